#include "model_list.h"

#include <memory>
#include <set>

#include "capsdb/xml/description_archive.h"
#include "capsdb/xml/psd_document.h"
#include "text.h"

namespace capsdb::tool {

std::optional<std::vector<std::string>> ListModels(const std::string& archive_path) {
  std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(archive_path);
  if (!archive) return std::nullopt;
  // Copied: reading entries moves the archive's position under the list.
  const std::vector<std::u16string> entries = archive->EntryNames();
  std::set<std::string> models;
  std::string bytes;
  for (const std::u16string& entry : entries) {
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

}  // namespace capsdb::tool
