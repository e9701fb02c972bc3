#include "capsdb/xml/psd_document.h"

#include <utility>

namespace capsdb {

std::unique_ptr<PsdDocument> PsdDocument::FromMemory(std::string_view bytes) {
  return Accept(XmlDocument::FromMemory(bytes));
}

std::unique_ptr<PsdDocument> PsdDocument::FromString(std::string bytes) {
  return Accept(XmlDocument::FromString(std::move(bytes)));
}

std::unique_ptr<PsdDocument> PsdDocument::FromMemory(std::string_view bytes,
                                                     std::unique_ptr<const XmlSource> source) {
  return Accept(XmlDocument::FromMemory(bytes, std::move(source)));
}

std::unique_ptr<PsdDocument> PsdDocument::Accept(std::unique_ptr<XmlDocument> document) {
  if (document == nullptr) return nullptr;
  std::unique_ptr<PsdDocument> psd(new PsdDocument(std::move(document)));
  if (!psd->Validate()) return nullptr;
  return psd;
}

// Reads the elements through views, so that a check never builds libxml2's tree; the version
// is read through the cursor, which on the root counts a default the DTD declares.
bool PsdDocument::Validate() {
  XmlDocument& document = *document_;
  const XmlElement root = document.Root();
  const std::u16string rootName = root.Name();
  if (rootName == u"psd") {
    const OptionalText version = document.CursorAttribute(u"version");
    if (version.Value() == u"1.0" || version.Value() == u"1.1") {
      for (XmlElement child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (child.Name() == u"model") {
          document.SetCursor(child);
          return true;
        }
      }
      return false;
    }
  }
  document.ResetCursor();
  return rootName == u"innerpsd";
}

}  // namespace capsdb
