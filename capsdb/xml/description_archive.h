// DescriptionArchive: read access to the ZIP file that holds the description documents
// (minizip underneath). The object owns the open archive and closes it when destroyed; entries are
// opened and closed within ReadEntry. Entry names cross the ZIP layer in the thread's ANSI code
// page. One archive is used by one thread at a time.
#ifndef CAPSDB_XML_DESCRIPTION_ARCHIVE_H_
#define CAPSDB_XML_DESCRIPTION_ARCHIVE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace capsdb {

class DescriptionArchive {
 public:
  // Entries that would inflate beyond this are treated as unreadable rather than exhausting
  // memory; real descriptions are a few megabytes at most.
  static constexpr size_t kMaxEntryBytes = size_t{256} << 20;

  // The opened archive, or null when the file is missing or not a ZIP archive. The path is
  // converted to the thread's ANSI code page.
  static std::unique_ptr<DescriptionArchive> Open(const std::u16string& path);
  // The same for a path already in the file system's own bytes, as the platform layer gives the
  // module path; nothing is converted.
  static std::unique_ptr<DescriptionArchive> Open(const std::string& native_path);

  ~DescriptionArchive();
  DescriptionArchive(const DescriptionArchive&) = delete;
  DescriptionArchive& operator=(const DescriptionArchive&) = delete;

  // The names of all file entries, sorted by code unit, directories left out. Listed once, on the
  // first call; the position within the archive moves while listing.
  const std::vector<std::u16string>& EntryNames();
  // The entry's uncompressed bytes in *out. "\" counts as "/", a leading "./" or "/" is dropped
  // and ASCII letters match either case. False with *out empty when the entry is missing, cannot
  // be opened, or its data turn out corrupt while inflating.
  bool ReadEntry(std::u16string_view name, std::string* out);
  // The name of the entry the archive is positioned on; empty for a directory or on error.
  std::u16string CurrentEntryName() const;

 private:
  DescriptionArchive() = default;
  bool OpenFile(const std::string& native_path);

  void* archive_ = nullptr;  // minizip's unzFile
  bool names_listed_ = false;
  std::vector<std::u16string> names_;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_DESCRIPTION_ARCHIVE_H_
