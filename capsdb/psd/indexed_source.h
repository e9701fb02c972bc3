// IndexedSource: answers the description reader's element selections by walking the parsed
// documents directly. The model's items are indexed by name once, so a model loads in time
// close to linear in its size instead of one whole-document query per nested lookup. The
// documents are borrowed and must outlive the source.
#ifndef CAPSDB_PSD_INDEXED_SOURCE_H_
#define CAPSDB_PSD_INDEXED_SOURCE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "capsdb/xml/xml_document.h"

namespace capsdb {

class IndexedSource {
 public:
  using NodeSet = std::vector<XmlElement>;
  using Record = XmlElement;

  // inner may be null.
  IndexedSource(const XmlDocument& model, const XmlDocument* inner, const std::u16string& name);

  // Moves the set through: range-for loops over Records(Children(...)) keep it alive.
  NodeSet Records(NodeSet set) const { return set; }
  OptionalText PsdVersion() const;
  NodeSet ModelItems() const { return modelItems_; }
  NodeSet ModelItemsNamed(const std::u16string& name) const;
  NodeSet InnerItems() const { return innerItems_; }
  NodeSet InnerItemsNamed(const std::u16string& name) const;
  NodeSet Children(const NodeSet& set, std::u16string_view element) const;
  NodeSet ChildrenNamed(const NodeSet& set, std::u16string_view element,
                        const std::u16string& name) const;
  // The k-th (1-based) child of that element name of every element of the set.
  NodeSet NthChildren(const NodeSet& set, std::u16string_view element, size_t k) const;

 private:
  using Index = std::unordered_map<std::u16string, NodeSet>;
  static void IndexByName(const NodeSet& items, Index* index);

  XmlElement modelRoot_;
  NodeSet modelItems_;
  Index modelIndex_;
  NodeSet innerItems_;
  Index innerIndex_;
};

}  // namespace capsdb

#endif  // CAPSDB_PSD_INDEXED_SOURCE_H_
