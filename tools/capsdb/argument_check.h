// Checks of the command line that need more than its shape: the JSON texts of the multi-item
// edits, and what a command needs besides its arguments. Stateless.
#ifndef CAPSDB_TOOLS_CAPSDB_ARGUMENT_CHECK_H_
#define CAPSDB_TOOLS_CAPSDB_ARGUMENT_CHECK_H_

#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace capsdb::tool {

// What is wrong with the command line, or nothing. The library quietly ignores a multi-item
// text that is not what it expects, so the tool refuses it before anything is applied.
std::optional<std::string> CheckArguments(const Options& options);

// The item names a checked --set-many or --reset-many text names, in its order.
std::vector<std::string> MultiEditNames(const Edit& edit);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_ARGUMENT_CHECK_H_
