// Listing the models an archive describes. The exported interface has no such query, so this
// reads the archive with the library's internal description reader.
#ifndef CAPSDB_TOOLS_CAPSDB_MODEL_LIST_H_
#define CAPSDB_TOOLS_CAPSDB_MODEL_LIST_H_

#include <optional>
#include <string>
#include <vector>

namespace capsdb::tool {

// The id of every /psd/model element of every valid description entry, each once, in byte
// order; nothing when the archive cannot be opened.
std::optional<std::vector<std::string>> ListModels(const std::string& archive_path);

// What keeps the archive from being read ("the archive PATH is missing", ...), or nothing.
std::optional<std::string> ArchiveProblem(const std::string& archive_path);

// The message for a model the archive does not describe, with the nearest model names.
std::string NoModelMessage(const std::string& model, const std::string& archive_path);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_MODEL_LIST_H_
