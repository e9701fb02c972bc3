// XPathSource: the plain reading of a description, one whole-document XPath query per nested
// lookup, exactly as the format's paths are written. Tests keep it as the reference the
// indexed reading must match.
#ifndef CAPSDB_TESTS_SUPPORT_XPATH_SOURCE_H_
#define CAPSDB_TESTS_SUPPORT_XPATH_SOURCE_H_

#include <optional>
#include <string>
#include <vector>

#include "capsdb/xml/xml_document.h"
#include "capsdb/xml/xpath_literal.h"

namespace capsdb::testing {

class XPathSource {
 public:
  // A path into one document; a path with no value selects nothing.
  struct NodeSet {
    const XmlDocument* document = nullptr;
    std::optional<std::u16string> path;
  };
  using Record = ElementRecord;

  XPathSource(const XmlDocument& model, const XmlDocument* inner, std::u16string name)
      : model_(model), inner_(inner), name_(std::move(name)) {}

  std::vector<ElementRecord> Records(const NodeSet& set) const {
    if (!set.document || !set.path) return {};
    return set.document->Select(*set.path);
  }
  OptionalText PsdVersion() const {
    std::vector<ElementRecord> psd = model_.Select(u"/psd");
    return psd.empty() ? OptionalText() : psd.front().Attribute(u"version");
  }
  NodeSet ModelItems() const {
    if (!Selectable(name_)) return {&model_, std::nullopt};
    return {&model_, u"/psd/model[@id= '" + name_ + u"']/item"};
  }
  NodeSet ModelItemsNamed(const std::u16string& name) const {
    return Predicate(ModelItems(), name);
  }
  NodeSet InnerItems() const { return {inner_, u"/innerpsd/item"}; }
  NodeSet InnerItemsNamed(const std::u16string& name) const {
    return Predicate(InnerItems(), name);
  }
  NodeSet Children(const NodeSet& set, std::u16string_view element) const {
    if (!set.path) return set;
    return {set.document, *set.path + u"/" + std::u16string(element)};
  }
  NodeSet ChildrenNamed(const NodeSet& set, std::u16string_view element,
                        const std::u16string& name) const {
    return Predicate(Children(set, element), name);
  }
  NodeSet NthChildren(const NodeSet& set, std::u16string_view element, size_t k) const {
    NodeSet children = Children(set, element);
    if (children.path) {
      const std::string position = std::to_string(k);
      *children.path += u"[" + std::u16string(position.begin(), position.end()) + u"]";
    }
    return children;
  }

 private:
  // Values go into the queries verbatim. A value with an apostrophe would end the literal
  // early and could make the query select other elements, so it selects nothing instead.
  static bool Selectable(const std::u16string& value) { return IsQuotableInXPath(value); }
  static NodeSet Predicate(NodeSet set, const std::u16string& name) {
    if (!set.path) return set;
    if (!Selectable(name)) return {set.document, std::nullopt};
    *set.path += u"[@name='" + name + u"']";
    return set;
  }

  const XmlDocument& model_;
  const XmlDocument* inner_;
  std::u16string name_;
};

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_XPATH_SOURCE_H_
