/*
 * Prepends a compiled-in folder to the path unchanged, adding no slash between them.
 */
#include "support/test_paths.h"

namespace capsdb::testing {

std::string SourcePath(const char* relative) { return std::string(CAPSDB_SOURCE_DIR) + relative; }

std::string BinaryPath(const char* relative) { return std::string(CAPSDB_BINARY_DIR) + relative; }

}  // namespace capsdb::testing
