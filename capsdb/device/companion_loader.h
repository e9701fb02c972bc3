// Opens the companion libraries (the device link library and the device-management client) and
// hands out their symbols. The default opener is the dynamic loader; tests install an opener of
// their own so that the device classes run against in-process function tables.
#ifndef CAPSDB_DEVICE_COMPANION_LOADER_H_
#define CAPSDB_DEVICE_COMPANION_LOADER_H_

#include <functional>
#include <memory>
#include <string>

namespace capsdb {

// One opened companion library; closed when destroyed.
class CompanionLibrary {
 public:
  virtual ~CompanionLibrary() = default;
  // The address of an exported function, or null.
  virtual void* Symbol(const char* name) const = 0;
};

// Opens the library at |path| (a full path, or a bare name for the loader's search); null when it
// cannot be opened.
using CompanionOpener = std::function<std::unique_ptr<CompanionLibrary>(const std::string& path)>;

std::unique_ptr<CompanionLibrary> OpenCompanionLibrary(const std::string& path);

// A table of companion functions, one member per name of an X-macro list such as
// CDB_DEVICE_LINK_FUNCTIONS, with Resolve() filling every member from an opened library.
#define CAPSDB_COMPANION_FIELD(name) CDB_##name##Fn name = nullptr;
#define CAPSDB_COMPANION_RESOLVE(name)                            \
  name = reinterpret_cast<CDB_##name##Fn>(library.Symbol(#name)); \
  complete = complete && name != nullptr;
#define CAPSDB_COMPANION_FUNCTION_TABLE(Table, LIST) \
  struct Table {                                     \
    LIST(CAPSDB_COMPANION_FIELD)                     \
    /* False when the library lacks one of them. */  \
    bool Resolve(const CompanionLibrary& library) {  \
      bool complete = true;                          \
      LIST(CAPSDB_COMPANION_RESOLVE)                 \
      return complete;                               \
    }                                                \
  };

// Opens |path| and resolves a whole function table from it. On any failure nothing stays open
// and |functions| is left as it was.
template <typename Functions>
std::unique_ptr<CompanionLibrary> OpenCompanionFunctions(const std::string& path,
                                                         Functions* functions) {
  std::unique_ptr<CompanionLibrary> library = OpenCompanionLibrary(path);
  Functions resolved;
  if (!library || !resolved.Resolve(*library)) return nullptr;
  *functions = resolved;
  return library;
}

// Test seam: replaces the dynamic loader for every later open in the process; an empty opener
// restores it. Not for concurrent use with updates on other threads.
void SetCompanionOpenerForTesting(CompanionOpener opener);

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_COMPANION_LOADER_H_
