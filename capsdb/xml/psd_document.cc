#include "capsdb/xml/psd_document.h"

#include <utility>

namespace capsdb {

std::unique_ptr<PsdDocument> PsdDocument::FromMemory(std::string_view bytes) {
  std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  if (document == nullptr) return nullptr;
  std::unique_ptr<PsdDocument> psd(new PsdDocument(std::move(document)));
  if (!psd->Validate()) return nullptr;
  return psd;
}

bool PsdDocument::Validate() {
  XmlDocument& document = *document_;
  if (!document.CursorIsNotElement() && document.CursorName() == u"psd") {
    const OptionalText version = document.CursorAttribute(u"version");
    if (version.Value() == u"1.0" || version.Value() == u"1.1") {
      if (!document.MoveToFirstChild()) return false;
      do {
        if (!document.CursorIsNotElement() && document.CursorName() == u"model") return true;
      } while (document.MoveToNextSibling());
      return false;
    }
  }
  document.ResetCursor();
  return document.CursorName() == u"innerpsd";
}

}  // namespace capsdb
