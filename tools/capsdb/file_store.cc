#include "file_store.h"

#include <unistd.h>

#include <algorithm>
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

// Explicit ASCII ranges keep the file names independent of the locale.
bool IsKept(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
}

FileStore* StoreOf(void* context) { return static_cast<FileStore*>(context); }

int32_t SetData(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
  // Null data is accepted with size 0, which stores an empty value.
  if (!context || !name || (!data && size != 0)) return 0;
  return StoreOf(context)->Write(name, data, size) ? 1 : 0;
}

// The size query (null buffer, size 0) reports the size and succeeds. A read into a buffer
// smaller than the value copies nothing, reports the size and fails, as a driver's printer-data
// store answers "more data".
int32_t GetData(void* context, const CDB_WCHAR* name, void* buffer, uint32_t buffer_size,
                uint32_t* required_size) {
  // Cleared first, so that a failed call does not leave an old size with the caller.
  if (required_size) *required_size = 0;
  if (!context || !name) return 0;
  const std::optional<std::string> bytes = StoreOf(context)->Read(name);
  if (!bytes || bytes->size() > UINT32_MAX) return 0;
  const auto size = static_cast<uint32_t>(bytes->size());
  if (required_size) *required_size = size;
  if (!buffer && buffer_size == 0) return 1;
  if (size == 0) return 1;
  // A 10-byte value read into a 4-byte buffer ends here: the required size is 10 and nothing is
  // copied.
  if (!buffer || buffer_size < size) return 0;
  std::memcpy(buffer, bytes->data(), size);
  return 1;
}

}  // namespace

bool FileStore::Prepare(std::string* error) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(directory_, code);
  // Tested before the error code, since a missing path may set that too, and a missing folder is
  // fine here.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (code) {
    *error = "cannot use " + directory_ + " as data store: " + code.message();
    return false;
  }
  if (status.type() != std::filesystem::file_type::directory) {
    *error = "cannot use " + directory_ + " as data store: not a folder";
    return false;
  }
  // This is noted but does not fail, so the run can go on without the stored values.
  if (access(directory_.c_str(), R_OK | X_OK) != 0) {
    Note("cannot read the data store " + directory_ + ": " + std::strerror(errno) +
         "; its customisation, settings and cache are not used");
  }
  return true;
}

void FileStore::Note(const std::string& problem) {
  if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end()) {
    problems_.push_back(problem);
  }
}

std::string FileStore::FileNameFor(std::u16string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string file;
  // Works byte by byte: "a b" becomes "a%20b" and "é" becomes "%C3%A9". The unsigned cast keeps
  // the shifted index within 0 to 15.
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

bool FileStore::Write(std::u16string_view name, const void* data, size_t size) {
  if (name.empty()) return false;
  // Dropped before the write is tried, so even after a failed write reads answer from the file
  // again.
  if (stand_in_ && stand_in_->first == name) stand_in_.reset();
  const std::string path = PathFor(name);
  std::error_code code;
  // The return value is also false when the folder already exists, so the error code is what tells
  // failure.
  std::filesystem::create_directories(directory_, code);
  if (code) {
    Note("cannot create the data store " + directory_ + ": " + code.message());
    return false;
  }
  // Written beside the target and renamed, so that an interrupted run never leaves half a
  // value behind for the next one to trust. Encoded names hold no ".", so no clash.
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the X's in place, so temporary then holds the real name. Being in the same
  // folder, the file can be renamed over the target in one step.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    Note("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  int failure = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of
  // 0 counts as an I/O error, or the loop might never end.
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // close can report a late write error. The first failure is kept, and the rename happens only
  // when there was none, so a failed write leaves the earlier value in place.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (written != size || failure != 0) {
    std::remove(temporary.c_str());
    Note("cannot write " + path + ": " + std::strerror(failure ? failure : EIO));
    return false;
  }
  return true;
}

std::optional<std::string> FileStore::Read(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  if (stand_in_ && stand_in_->first == name) return stand_in_->second;
  const std::string path = PathFor(name);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  // An absent value is an ordinary answer and is not noted, unlike the failures below.
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (status.type() != std::filesystem::file_type::regular) {
    // Unsearchable folders land here too: the error says why.
    Note("cannot read " + path + ": " + (code ? code.message() : std::string("not a file")));
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Note("cannot read " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Note("cannot read " + path);
    return std::nullopt;
  }
  return bytes;
}

void FileStore::StandIn(std::u16string_view name, std::string bytes) {
  stand_in_.emplace(std::u16string(name), std::move(bytes));
}

FileStore::Removal FileStore::Remove(std::u16string_view name) {
  if (stand_in_ && stand_in_->first == name) stand_in_.reset();
  const std::string path = PathFor(name);
  std::error_code code;
  // remove gives false without an error when there was no file, which tells kAbsent from kFailed.
  if (std::filesystem::remove(path, code)) return Removal::kRemoved;
  if (!code) return Removal::kAbsent;
  Note("cannot remove " + path + ": " + code.message());
  return Removal::kFailed;
}

DataStoreCallbacks FileStore::Callbacks() {
  DataStoreCallbacks callbacks;
  callbacks.context = this;
  callbacks.setData = &SetData;
  callbacks.getData = &GetData;
  return callbacks;
}

}  // namespace capsdb::tool
