// Loading the capabilities library as a driver does: dlopen of the module file and dlsym of the
// eighteen CDB_ functions. Library owns the loaded module and unloads it when destroyed, so
// every object and record taken from it must be released first. ArchiveFolder owns a private
// temporary folder that pairs a library with another archive under the names the archive rule
// expects, with the device link library beside it when the library has one; it removes the
// folder when destroyed, or when SIGHUP, SIGINT, SIGPIPE or SIGTERM ends the run first. One
// archive folder exists at a time.
#ifndef CAPSDB_TOOLS_CAPSDB_LIBRARY_H_
#define CAPSDB_TOOLS_CAPSDB_LIBRARY_H_

#include <memory>
#include <string>

#include "capsdb/capsdb.h"

namespace capsdb::tool {

#define CAPSDB_TOOL_FUNCTIONS(X) \
  X(CreateObject)                \
  X(ReleaseObject)               \
  X(DoUpdateNow)                 \
  X(GetFeatureNameList)          \
  X(GetOptionNameList)           \
  X(GetAttributeNameList)        \
  X(GetItem)                     \
  X(GetItemStaticInfo)           \
  X(GetItemCurrentValue)         \
  X(SetItemCurrentValue)         \
  X(SetMultiItemCurrentValue)    \
  X(ResetItemCurrentValue)       \
  X(ResetMultiItemCurrentValue)  \
  X(GetDataItemList)             \
  X(GetModelName)                \
  X(GetExtendDLLFileNameList)    \
  X(ReleaseList)                 \
  X(ReleaseStream)

// The library's exported functions, typed by the public header; member F is CDB_F.
struct Api {
#define CAPSDB_TOOL_MEMBER(name) decltype(&::CDB_##name) name = nullptr;
  CAPSDB_TOOL_FUNCTIONS(CAPSDB_TOOL_MEMBER)
#undef CAPSDB_TOOL_MEMBER
};

class Library {
 public:
  // The loaded library with all eighteen functions resolved; null, with a message, when the
  // file cannot be loaded or lacks one of them. The path is used as given, because the library
  // finds its archive from the path the loader reports.
  static std::unique_ptr<Library> Load(const std::string& path, std::string* error);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const Api& api() const { return api_; }
  const std::string& path() const { return path_; }

 private:
  Library(void* module, std::string path) : module_(module), path_(std::move(path)) {}

  void* module_;
  std::string path_;
  Api api_;
};

class ArchiveFolder {
 public:
  // A new folder holding the links libvomelqcd.so -> library and libvomelqcd.psz -> archive,
  // and libvomelqcb.so -> the library's device link library when that exists; null, with a
  // message, when the archive is not a readable file or the folder cannot be made.
  static std::unique_ptr<ArchiveFolder> Create(const std::string& library,
                                               const std::string& archive, std::string* error);
  ~ArchiveFolder();
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;

  std::string LibraryPath() const { return folder_ + "/libvomelqcd.so"; }
  std::string ArchivePath() const { return folder_ + "/libvomelqcd.psz"; }
  std::string DeviceLinkPath() const { return folder_ + "/libvomelqcb.so"; }

 private:
  explicit ArchiveFolder(std::string folder) : folder_(std::move(folder)) {}

  std::string folder_;
};

// ../lib/libvomelqcd.so beside the running executable's folder; empty when it cannot be found.
std::string DefaultLibraryPath();
// The version in the name of the file the path leads to ("libvomelqcd.so.1.0.0" -> "1.0.0");
// empty when the file has no such name.
std::string LibraryFileVersion(const std::string& library);
// The library's device link library, by the library's own rule (a version suffix after ".so" is
// dropped, then the last five characters become "cb.so"); empty for a shorter path.
std::string DeviceLinkPathFor(const std::string& library);
// The library's archive: the last ".so" of the path, without a version suffix, replaced by
// ".psz"; or the path unchanged.
std::string ArchivePathFor(const std::string& library);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_LIBRARY_H_
