// Helpers shared by the fuzz targets: an in-memory file to hand minizip (a memfd, so nothing
// touches the disk), sample files of the repository, and splitting fuzzed bytes into the texts a
// target needs. The memory file owns its descriptor for the life of the process.
#ifndef CAPSDB_FUZZ_FUZZ_SUPPORT_H_
#define CAPSDB_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capsdb/capsdb.h"

namespace capsdb::fuzz {

class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // A path that opens the file afresh, at offset 0.
  const std::string& path() const { return path_; }
  // Replaces the contents.
  void Write(std::string_view bytes);

 private:
  int fd_ = -1;
  std::string path_;
};

// The bytes of a file below the source directory; empty when it cannot be read.
std::string ReadSourceFile(const std::string& relative_path);

// Pairs of bytes as UTF-16 code units (little-endian); an odd last byte is dropped.
std::u16string Utf16(std::string_view bytes);

// Takes the text up to the first `separator` off the front of *bytes (all of it when there is
// none).
std::string_view TakeUntil(std::string_view* bytes, std::string_view separator);

// Reads the object as a dialog draws itself: every listed item's record, static information,
// data items and current value, and the model name; everything is released again.
void ReadEveryItem(CDB_HANDLE handle);

}  // namespace capsdb::fuzz

#endif  // CAPSDB_FUZZ_FUZZ_SUPPORT_H_
