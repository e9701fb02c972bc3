// ElementRecord: one element taken out of an XML document, its name and every attribute.
// A record owns copies of its texts, so it stays valid after the query and the document that
// produced it are gone.
#ifndef CAPSDB_XML_ELEMENT_RECORD_H_
#define CAPSDB_XML_ELEMENT_RECORD_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "capsdb/base/optional_text.h"

namespace capsdb {

class ElementRecord {
 public:
  // Attribute name to value, ordered by UTF-16 code unit.
  using AttributeMap = std::map<std::u16string, std::u16string, std::less<>>;

  ElementRecord() = default;
  ElementRecord(std::u16string name, AttributeMap attributes)
      : name_(std::move(name)), attributes_(std::move(attributes)) {}

  // The attribute's value; absent (with an empty value) when the element has no such attribute.
  OptionalText Attribute(std::u16string_view name) const;
  const std::u16string& Name() const { return name_; }
  const AttributeMap& Attributes() const { return attributes_; }

 private:
  std::u16string name_;
  AttributeMap attributes_;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_ELEMENT_RECORD_H_
