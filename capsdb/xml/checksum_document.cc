/*
 * Parses bytes and returns the wrapped document only if its root name, version and a direct key
 * child all check out; a rejected document is destroyed with its wrapper.
 */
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

// Walks element views, so that a check never builds libxml2's tree.
bool ChecksumDocument::Validate() {
  XmlDocument& document = *document_;
  const XmlElement root = document.Root();
  if (root.Name() != u"psdhash") return false;
  // Reads through the cursor, so it must run before the loop moves the cursor to the key. The text
  // is compared exactly: "1.00" is refused.
  if (document.CursorAttribute(u"version").Value() != u"1.0") return false;
  for (XmlElement child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (child.Name() == u"key") {
      document.SetCursor(child);
      return true;
    }
  }
  return false;
}

}  // namespace capsdb
