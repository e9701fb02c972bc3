#include "capsdb/psd/model_selection.h"

#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

namespace {

constexpr char16_t kInnerEntry[] = u"InnerData.psd";

// What the query /psd/model would select: the root if it is an unprefixed "psd", then its
// unprefixed "model" children. A walk, so that no load pays for XPath's document ordering.
bool DescribesModel(const XmlDocument& document, const std::u16string& model) {
  const XmlElement root = document.Root();
  if (!root.IsNamed(u"psd")) return false;
  for (XmlElement child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (!child.IsNamed(u"model")) continue;
    const OptionalText id = child.Attribute(u"id");
    if (id.IsPresent() && id.Value() == model) return true;
  }
  return false;
}

// A document keeps what gives its bytes again for a later XPath query: the entry's deflate
// stream, a fraction of the bytes, or else the bytes themselves; a copy of the bytes would stay
// alive beside the tree through the whole reading of the model.
std::unique_ptr<PsdDocument> OpenDocument(std::string* bytes,
                                          std::unique_ptr<DeflatedEntry> deflated) {
  if (deflated != nullptr) return PsdDocument::FromMemory(*bytes, std::move(deflated));
  return PsdDocument::FromString(std::move(*bytes));
}

}  // namespace

std::optional<ModelDocument> FindModelDocument(DescriptionArchive& archive,
                                               const std::u16string& model,
                                               std::unique_ptr<PsdDocument>* innerDocument) {
  const std::vector<std::u16string>& names = archive.EntryNames();
  std::string bytes;
  for (const std::u16string& name : names) {
    std::unique_ptr<DeflatedEntry> deflated;
    if (!archive.ReadEntry(name, &bytes, &deflated)) continue;
    const uint32_t psdhash = PsdHash(bytes);
    std::unique_ptr<PsdDocument> document = OpenDocument(&bytes, std::move(deflated));
    if (!document) continue;
    if (!DescribesModel(document->Document(), model)) {
      if (innerDocument && name == kInnerEntry && !*innerDocument) {
        *innerDocument = std::move(document);
      }
      continue;
    }
    ModelDocument found;
    found.document = std::move(document);
    found.entryName = name;
    found.psdhash = psdhash;
    found.checkFailed = ComputeCheckFailed(name, archive, found.psdhash);
    return found;
  }
  return std::nullopt;
}

std::unique_ptr<PsdDocument> OpenInnerDocument(DescriptionArchive& archive) {
  std::string bytes;
  std::unique_ptr<DeflatedEntry> deflated;
  if (!archive.ReadEntry(kInnerEntry, &bytes, &deflated) || bytes.empty()) return nullptr;
  return OpenDocument(&bytes, std::move(deflated));
}

}  // namespace capsdb
