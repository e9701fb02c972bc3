#include "capsdb/xml/checksum_document.h"

#include <utility>

namespace capsdb {

std::unique_ptr<ChecksumDocument> ChecksumDocument::FromMemory(std::string_view bytes) {
  std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  if (document == nullptr) return nullptr;
  std::unique_ptr<ChecksumDocument> checksum(new ChecksumDocument(std::move(document)));
  if (!checksum->Validate()) return nullptr;
  return checksum;
}

OptionalText ChecksumDocument::Attribute(std::u16string_view name) const {
  return document_->CursorAttribute(name);
}

bool ChecksumDocument::Validate() {
  XmlDocument& document = *document_;
  if (document.CursorIsNotElement() || document.CursorName() != u"psdhash") return false;
  if (document.CursorAttribute(u"version").Value() != u"1.0") return false;
  if (!document.MoveToFirstChild()) return false;
  do {
    if (!document.CursorIsNotElement() && document.CursorName() == u"key") return true;
  } while (document.MoveToNextSibling());
  return false;
}

}  // namespace capsdb
