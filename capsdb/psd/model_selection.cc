#include "capsdb/psd/model_selection.h"

#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

std::optional<ModelDocument> FindModelDocument(DescriptionArchive& archive,
                                               const std::u16string& model) {
  const std::vector<std::u16string>& names = archive.EntryNames();
  std::string bytes;
  for (const std::u16string& name : names) {
    if (!archive.ReadEntry(name, &bytes)) continue;
    std::unique_ptr<PsdDocument> document = PsdDocument::FromMemory(bytes);
    if (!document) continue;
    for (const ElementRecord& element : document->Document().Select(u"/psd/model")) {
      if (element.Attribute(u"id").Value() != model || !element.Attribute(u"id").IsPresent()) {
        continue;
      }
      ModelDocument found;
      found.document = std::move(document);
      found.entryName = name;
      found.psdhash = PsdHash(bytes);
      found.checkFailed = ComputeCheckFailed(name, archive, found.psdhash);
      return found;
    }
  }
  return std::nullopt;
}

std::unique_ptr<PsdDocument> OpenInnerDocument(DescriptionArchive& archive) {
  std::string bytes;
  if (!archive.ReadEntry(u"InnerData.psd", &bytes) || bytes.empty()) return nullptr;
  return PsdDocument::FromMemory(bytes);
}

}  // namespace capsdb
