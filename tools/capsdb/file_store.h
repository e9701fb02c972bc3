// FileStore: the driver's per-printer store of named values, kept as a folder with one file per
// value so that the description cache, "UI_Customize" and "CDB_CUSTOM_MEDIA_TYPE" persist
// between runs. The store owns nothing but its folder path; the callbacks record it hands to the
// library points back at it and is valid while the store lives.
#ifndef CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_
#define CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "capsdb/capsdb.h"

namespace capsdb::tool {

class FileStore {
 public:
  explicit FileStore(std::string directory) : directory_(std::move(directory)) {}
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // Creates the folder (and its parents) when missing. False, with a message, when it cannot.
  bool Prepare(std::string* error) const;

  // The file name a value is kept under: ASCII letters, digits, "_" and "-" stay, every other
  // byte of the UTF-8 form becomes %XX. No name can leave the folder ("/" and "." are encoded)
  // and no two names share a file ("%" is encoded too).
  static std::string FileNameFor(std::u16string_view name);

  bool Write(std::u16string_view name, const void* data, size_t size) const;
  // The value's bytes; nothing when it is absent or cannot be read.
  std::optional<std::string> Read(std::u16string_view name) const;

  DataStoreCallbacks Callbacks();
  const std::string& directory() const { return directory_; }

 private:
  std::string PathFor(std::u16string_view name) const;

  std::string directory_;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_
