// The commands that work on a model's data store alone, without loading the library: printing
// and removing the stored customisation document, and forgetting saved settings. They never
// make a store folder, so a misspelt model leaves nothing behind.
#ifndef CAPSDB_TOOLS_CAPSDB_STORE_COMMANDS_H_
#define CAPSDB_TOOLS_CAPSDB_STORE_COMMANDS_H_

#include <ostream>

#include "file_store.h"
#include "options.h"

namespace capsdb::tool {

inline constexpr char16_t kCustomisationName[] = u"UI_Customize";

bool IsStoreCommand(Command command);

// Runs rcf, rcf-remove or reset; answers the exit status. Failures go to err as "capsdb: ...".
int RunStoreCommand(const Options& options, FileStore& store, std::ostream& out, std::ostream& err);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_STORE_COMMANDS_H_
