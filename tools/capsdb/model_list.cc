/*
 * Lists the model ids found in a description archive and words the messages for an archive or a
 * model that cannot be used. ListModels opens the archive, parses its entries one at a time and
 * gathers ids in a set. NoModelMessage builds on that list to suggest near names, while
 * ArchiveProblem asks just the file system and never opens the archive through the library.
 */
#include "model_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "capsdb/xml/description_archive.h"
#include "capsdb/xml/psd_document.h"
#include "suggest.h"
#include "text.h"

namespace capsdb::tool {

std::optional<std::vector<std::string>> ListModels(const std::string& archive_path) {
  std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(archive_path);
  if (!archive) return std::nullopt;
  // Copied: reading entries moves the archive's position under the list.
  const std::vector<std::u16string> entries = archive->EntryNames();
  // The set drops ids that several entries share and leaves them sorted for the return.
  std::set<std::string> models;
  std::string bytes;
  for (const std::u16string& entry : entries) {
    // An entry that cannot be read or parsed is skipped, so one bad entry does not hide the models
    // of the others.
    if (!archive->ReadEntry(entry, &bytes)) continue;
    const std::unique_ptr<PsdDocument> document = PsdDocument::FromMemory(bytes);
    if (!document) continue;
    for (const ElementRecord& model : document->Document().Select(u"/psd/model")) {
      const OptionalText id = model.Attribute(u"id");
      if (id.IsPresent()) models.insert(Utf16ToUtf8(id.Value()));
    }
  }
  return std::vector<std::string>(models.begin(), models.end());
}

std::optional<std::string> ArchiveProblem(const std::string& archive_path) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(archive_path, code);
  // Tested before code, because a missing path may set code as well and would then get the vaguer
  // message.
  if (status.type() == std::filesystem::file_type::not_found) {
    return "the archive " + archive_path + " is missing";
  }
  if (code) return "cannot read the archive " + archive_path + ": " + code.message();
  if (status.type() != std::filesystem::file_type::regular) {
    return "the archive " + archive_path + " is not a file";
  }
  // A regular file may still deny reading; access leaves the reason in errno, so nothing may run
  // between the call and strerror.
  if (access(archive_path.c_str(), R_OK) != 0) {
    return "cannot read the archive " + archive_path + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

std::string NoModelMessage(const std::string& model, const std::string& archive_path) {
  std::string message = "no description for model \"" + model + "\" in " + archive_path;
  const std::optional<std::vector<std::string>> models = ListModels(archive_path);
  // Without a list there is nothing to suggest, and the plain message still holds.
  if (!models) return message;
  const std::vector<std::string> nearest = NearestNames(model, *models);
  if (nearest.empty()) return message + "; capsdb models lists the models it has";
  message += "; did you mean";
  for (size_t i = 0; i < nearest.size(); ++i) {
    // Three names A, B and C come out as "A", "B" or "C"; with two, the second already gets the
    // "or".
    message += std::string(i == 0                    ? " "
                           : i + 1 == nearest.size() ? " or "
                                                     : ", ") +
               "\"" + nearest[i] + "\"";
  }
  return message + "?";
}

}  // namespace capsdb::tool
