// PsdDocument: an XML document accepted as a description document, either a model description
// (root "psd" of version "1.0" or "1.1" with at least one "model" child) or an inner description
// (root "innerpsd"). It owns its XmlDocument; readers query it through Document().
#ifndef CAPSDB_XML_PSD_DOCUMENT_H_
#define CAPSDB_XML_PSD_DOCUMENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "capsdb/xml/xml_document.h"

namespace capsdb {

class PsdDocument {
 public:
  // Null when the bytes are not XML or not a description document. The cursor is left where the
  // check stopped; reset it before walking the tree.
  static std::unique_ptr<PsdDocument> FromMemory(std::string_view bytes);
  // The same, keeping the caller's buffer instead of a copy of it.
  static std::unique_ptr<PsdDocument> FromString(std::string bytes);
  // The same, keeping source, which gives the bytes again, instead of a copy of them.
  static std::unique_ptr<PsdDocument> FromMemory(std::string_view bytes,
                                                 std::unique_ptr<const XmlSource> source);

  XmlDocument& Document() { return *document_; }
  const XmlDocument& Document() const { return *document_; }

 private:
  explicit PsdDocument(std::unique_ptr<XmlDocument> document) : document_(std::move(document)) {}
  static std::unique_ptr<PsdDocument> Accept(std::unique_ptr<XmlDocument> document);
  bool Validate();

  std::unique_ptr<XmlDocument> document_;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_PSD_DOCUMENT_H_
