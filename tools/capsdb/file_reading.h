// Reading a whole file the user named (a customisation document, a plug-in file, a description)
// for the capsdb tool.
#ifndef CAPSDB_TOOLS_CAPSDB_FILE_READING_H_
#define CAPSDB_TOOLS_CAPSDB_FILE_READING_H_

#include <optional>
#include <string>

namespace capsdb::tool {

// The bytes of a regular file; nullopt when it is missing, not a regular file (a FIFO would
// block the tool) or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_FILE_READING_H_
