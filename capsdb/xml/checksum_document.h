// ChecksumDocument: an XML document accepted as a checksum document (root "psdhash" of version
// "1.0" with at least one "key" child). Once accepted, its cursor rests on the first key element,
// whose attributes Attribute() reads. It owns its XmlDocument.
#ifndef CAPSDB_XML_CHECKSUM_DOCUMENT_H_
#define CAPSDB_XML_CHECKSUM_DOCUMENT_H_

#include <memory>
#include <string_view>
#include <utility>

#include "capsdb/base/optional_text.h"
#include "capsdb/xml/xml_document.h"

namespace capsdb {

class ChecksumDocument {
 public:
  // Null when the bytes are not XML or not a checksum document.
  static std::unique_ptr<ChecksumDocument> FromMemory(std::string_view bytes);

  // An attribute of the cursor element, which is the first key element unless the cursor of
  // Document() was moved since.
  OptionalText Attribute(std::u16string_view name) const;

  XmlDocument& Document() { return *document_; }
  const XmlDocument& Document() const { return *document_; }

 private:
  explicit ChecksumDocument(std::unique_ptr<XmlDocument> document)
      : document_(std::move(document)) {}
  bool Validate();

  std::unique_ptr<XmlDocument> document_;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_CHECKSUM_DOCUMENT_H_
