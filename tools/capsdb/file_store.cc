#include "file_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "text.h"

namespace capsdb::tool {

namespace {

bool IsKept(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
}

FileStore* StoreOf(void* context) { return static_cast<FileStore*>(context); }

int32_t SetData(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
  if (!context || !name || (!data && size != 0)) return 0;
  return StoreOf(context)->Write(name, data, size) ? 1 : 0;
}

// The size query (null buffer, size 0) reports the size and succeeds. A read into a buffer
// smaller than the value copies nothing, reports the size and fails, as a driver's printer-data
// store answers "more data".
int32_t GetData(void* context, const CDB_WCHAR* name, void* buffer, uint32_t buffer_size,
                uint32_t* required_size) {
  if (required_size) *required_size = 0;
  if (!context || !name) return 0;
  const std::optional<std::string> bytes = StoreOf(context)->Read(name);
  if (!bytes || bytes->size() > UINT32_MAX) return 0;
  const auto size = static_cast<uint32_t>(bytes->size());
  if (required_size) *required_size = size;
  if (!buffer && buffer_size == 0) return 1;
  if (size == 0) return 1;
  if (!buffer || buffer_size < size) return 0;
  std::memcpy(buffer, bytes->data(), size);
  return 1;
}

}  // namespace

bool FileStore::Prepare(std::string* error) const {
  std::error_code code;
  std::filesystem::create_directories(directory_, code);
  if (code || !std::filesystem::is_directory(directory_, code)) {
    *error = "cannot use " + directory_ + " as data store" +
             (code ? ": " + code.message() : std::string(": not a folder"));
    return false;
  }
  return true;
}

std::string FileStore::FileNameFor(std::u16string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string file;
  for (char c : Utf16ToUtf8(name)) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsKept(byte)) {
      file += c;
    } else {
      file += '%';
      file += kHex[byte >> 4];
      file += kHex[byte & 0xF];
    }
  }
  return file;
}

std::string FileStore::PathFor(std::u16string_view name) const {
  return directory_ + "/" + FileNameFor(name);
}

bool FileStore::Write(std::u16string_view name, const void* data, size_t size) const {
  if (name.empty()) return false;
  const std::string path = PathFor(name);
  // Written beside the target and renamed, so that an interrupted run never leaves half a
  // value behind for the next one to trust. Encoded names hold no ".", so no clash.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (written != size || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> FileStore::Read(std::u16string_view name) const {
  if (name.empty()) return std::nullopt;
  const std::string path = PathFor(name);
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

DataStoreCallbacks FileStore::Callbacks() {
  DataStoreCallbacks callbacks;
  callbacks.context = this;
  callbacks.setData = &SetData;
  callbacks.getData = &GetData;
  return callbacks;
}

}  // namespace capsdb::tool
