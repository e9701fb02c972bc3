/*
 * Gives the fuzz targets a rewritable file that exists only in memory, ways to cut and decode raw
 * input, and a walk over an object's items through the exported functions. Setup and write
 * failures abort, so they can't pass as results of the code under test.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace capsdb::fuzz {

MemoryFile::MemoryFile() {
  fd_ = memfd_create("capsdb-fuzz", 0);
  if (fd_ < 0) std::abort();
  // The path works only within this process and while fd_ stays open.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

void MemoryFile::Write(std::string_view bytes) {
  // Without this, a shorter input would keep the previous one's tail.
  if (ftruncate(fd_, 0) != 0) std::abort();
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result =
        pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    // Zero counts as failure too, since retrying without progress would never end.
    if (result <= 0) std::abort();
    written += static_cast<size_t>(result);
  }
}

std::string ReadSourceFile(const std::string& relative_path) {
  std::ifstream file(std::string(CAPSDB_SOURCE_DIR) + "/" + relative_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::u16string Utf16(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Low byte first: 41 00 42 gives the single unit 0x0041, and the odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

std::string_view TakeUntil(std::string_view* bytes, std::string_view separator) {
  const size_t at = bytes->find(separator);
  // With no separator left the rest is handed over and *bytes emptied, which ends callers' loops.
  if (at == std::string_view::npos) {
    const std::string_view all = *bytes;
    *bytes = std::string_view();
    return all;
  }
  const std::string_view front = bytes->substr(0, at);
  bytes->remove_prefix(at + separator.size());
  return front;
}

void ReadEveryItem(CDB_HANDLE handle) {
  for (auto list : {CDB_GetFeatureNameList, CDB_GetOptionNameList, CDB_GetAttributeNameList}) {
    CDB_NameRecord* names = list(handle);
    for (const CDB_NameRecord* name = names; name; name = name->next) {
      CDB_ReleaseList(CDB_GetItem(handle, name->name));
      CDB_ReleaseList(CDB_GetItemStaticInfo(handle, name->name));
      CDB_ReleaseList(CDB_GetDataItemList(handle, name->name));
      CDB_ReleaseStream(CDB_GetItemCurrentValue(handle, name->name));
    }
    // Freed last, because the queries above read their names from it.
    CDB_ReleaseList(names);
  }
  CDB_ReleaseStream(CDB_GetModelName(handle));
}

}  // namespace capsdb::fuzz
