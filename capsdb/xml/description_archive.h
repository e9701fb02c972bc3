// DescriptionArchive: read access to the ZIP file that holds the description documents
// (minizip underneath). The object owns the open archive and closes it when destroyed; entries are
// opened and closed within ReadEntry. Entry names cross the ZIP layer in the thread's ANSI code
// page. The central directory is read once, at opening, into a sorted name list and a lookup
// index. One archive serves one load: its reads share one inflation budget. One archive is used
// by one thread at a time.
#ifndef CAPSDB_XML_DESCRIPTION_ARCHIVE_H_
#define CAPSDB_XML_DESCRIPTION_ARCHIVE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capsdb/base/limits.h"
#include "capsdb/xml/xml_source.h"

namespace capsdb {

// Inflated bytes one open archive may produce: per entry and in all (limits.h).
struct ArchiveBudget {
  size_t entryBytes = limits::kMaxEntryBytes;
  size_t totalBytes = limits::kMaxLoadBytes;
};

// An entry's deflate stream as the archive stores it, which inflates to the entry's bytes again
// without the archive: a document read from the entry keeps this instead of the bytes.
class DeflatedEntry final : public XmlSource {
 public:
  DeflatedEntry(std::unique_ptr<char[]> stream, size_t streamBytes, size_t size)
      : stream_(std::move(stream)), streamBytes_(streamBytes), size_(size) {}
  std::string Bytes() const override;

 private:
  std::unique_ptr<char[]> stream_;
  size_t streamBytes_;
  size_t size_;
};

class DescriptionArchive {
 public:
  // The opened archive, or null when the path is not a regular file (a FIFO would block) or not
  // a ZIP archive. The path is converted to the thread's ANSI code page.
  static std::unique_ptr<DescriptionArchive> Open(const std::u16string& path);
  // The same for a path already in the file system's own bytes, as the platform layer gives the
  // module path; nothing is converted.
  static std::unique_ptr<DescriptionArchive> Open(const std::string& native_path,
                                                  ArchiveBudget budget = ArchiveBudget());

  ~DescriptionArchive();
  DescriptionArchive(const DescriptionArchive&) = delete;
  DescriptionArchive& operator=(const DescriptionArchive&) = delete;

  // The names of all file entries, sorted by code unit, directories left out.
  const std::vector<std::u16string>& EntryNames() const { return names_; }
  // The entry's uncompressed bytes in *out. "\" counts as "/", a leading "./" or "/" is dropped
  // and ASCII letters match either case; of several matching entries the first in the directory
  // counts. False with *out empty when the entry is missing or cannot be opened, when its data
  // turn out corrupt or fail their CRC, or when it would inflate beyond what is left of the
  // budget (which it then uses up as far as it got).
  bool ReadEntry(std::u16string_view name, std::string* out);
  // The same; when the bytes were inflated from one deflate stream, that stream goes to
  // *deflated (else null), so that a reader can keep it instead of the bytes.
  bool ReadEntry(std::u16string_view name, std::string* out,
                 std::unique_ptr<DeflatedEntry>* deflated);
  // The name of the entry the archive is positioned on; empty for a directory or on error.
  std::u16string CurrentEntryName() const;

 private:
  struct Position {
    uint64_t directoryOffset;
    uint64_t entryNumber;
  };

  explicit DescriptionArchive(ArchiveBudget budget) : budget_(budget) {}
  bool OpenFile(const std::string& native_path);
  void IndexEntries();
  bool Inflate(std::string* out);
  // Reads the current entry whole: its deflate stream in one piece, inflated in one call and
  // checked against the recorded CRC. kNotTried leaves the entry to the streaming read above,
  // which then gives the answer it always gave; only its usual cases take this shorter way.
  enum class WholeRead { kRead, kRefused, kNotTried };
  WholeRead InflateWhole(std::string* out, std::unique_ptr<DeflatedEntry>* deflated);

  void* archive_ = nullptr;       // minizip's unzFile
  void* decompressor_ = nullptr;  // libdeflate's decompressor, made at the first whole read
  ArchiveBudget budget_;
  std::vector<std::u16string> names_;
  // Entry names as minizip compares them (cut at a stored zero, ASCII letters folded).
  std::unordered_map<std::string, Position> index_;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_DESCRIPTION_ARCHIVE_H_
