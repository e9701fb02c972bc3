// FileStore: the driver's per-printer store of named values, kept as a folder with one file per
// value so that the description cache, "UI_Customize" and "CDB_CUSTOM_MEDIA_TYPE" persist
// between runs. The store owns its folder path, the values it stands in for and the problems it
// met; the callbacks record it hands to the library points back at it and is valid while the
// store lives. The folder is made by the first write, so a run that stores nothing leaves none.
#ifndef CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_
#define CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capsdb/capsdb.h"

namespace capsdb::tool {

class FileStore {
 public:
  explicit FileStore(std::string directory) : directory_(std::move(directory)) {}
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // Checks the folder without making it. False, with a message, when the path exists and is not
  // a folder; a folder that cannot be read or searched is noted in problems().
  bool Prepare(std::string* error);

  // The file name a value is kept under: ASCII letters, digits, "_" and "-" stay, every other
  // byte of the UTF-8 form becomes %XX. No name can leave the folder ("/" and "." are encoded)
  // and no two names share a file ("%" is encoded too).
  static std::string FileNameFor(std::u16string_view name);

  // Makes the folder when missing. A failure is noted in problems() and answers false.
  bool Write(std::u16string_view name, const void* data, size_t size);
  // The value's bytes; nothing when it is absent or cannot be read (the latter noted).
  std::optional<std::string> Read(std::u16string_view name);
  // Until Write or Remove of the same name, reads of it answer these bytes and not the file's:
  // the library sees a candidate value that is stored only once it proved usable.
  void StandIn(std::u16string_view name, std::string bytes);
  enum class Removal { kRemoved, kAbsent, kFailed };
  Removal Remove(std::u16string_view name);
  // The file a value is kept in.
  std::string PathFor(std::u16string_view name) const;

  // What went wrong while reading or writing, each message once, in the order met.
  const std::vector<std::string>& problems() const { return problems_; }

  DataStoreCallbacks Callbacks();
  const std::string& directory() const { return directory_; }

 private:
  void Note(const std::string& problem);

  std::string directory_;
  std::optional<std::pair<std::u16string, std::string>> stand_in_;
  std::vector<std::string> problems_;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_FILE_STORE_H_
