// IndexedSource: answers the description reader's element selections by walking the parsed
// documents directly. The model's items are indexed by name once, and an item's children by
// element and name the first time they are asked for, so a model loads in time close to linear
// in its size instead of one whole-document query per nested lookup. Every selection counts
// against a budget proportional to the documents' size: items that share a name read each
// other's children, so hostile duplicates could otherwise multiply the work. The documents are
// borrowed and must outlive the source.
#ifndef CAPSDB_PSD_INDEXED_SOURCE_H_
#define CAPSDB_PSD_INDEXED_SOURCE_H_

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capsdb/xml/xml_document.h"

namespace capsdb {

// Thrown by a selection once the reader has selected more elements than its budget allows; the
// description then counts as unreadable.
class SelectionBudgetExceeded : public std::runtime_error {
 public:
  SelectionBudgetExceeded() : std::runtime_error("Description selection budget exceeded.") {}
};

class IndexedSource {
 public:
  using NodeSet = std::vector<XmlElement>;
  using Record = XmlElement;

  // inner may be null. A budget of zero is computed from the documents (limits.h).
  IndexedSource(const XmlDocument& model, const XmlDocument* inner, const std::u16string& name,
                size_t selectionBudget = 0);

  // Moves the set through: range-for loops over Records(Children(...)) keep it alive.
  NodeSet Records(NodeSet set) const { return set; }
  OptionalText PsdVersion() const;
  NodeSet ModelItems() const { return Charged(modelItems_); }
  NodeSet ModelItemsNamed(const std::u16string& name) const;
  NodeSet InnerItems() const { return Charged(innerItems_); }
  NodeSet InnerItemsNamed(const std::u16string& name) const;
  NodeSet Children(const NodeSet& set, std::u16string_view element) const;
  NodeSet ChildrenNamed(const NodeSet& set, std::u16string_view element,
                        const std::u16string& name) const;
  // The k-th (1-based) child of that element name of every element of the set.
  NodeSet NthChildren(const NodeSet& set, std::u16string_view element, size_t k) const;

 private:
  using Index = std::unordered_map<std::u16string, NodeSet>;
  // The children of one element that have one element name: in order, and by name attribute.
  struct ChildIndex {
    NodeSet ordered;
    Index byName;
  };

  static void IndexByName(const NodeSet& items, Index* index);
  const ChildIndex& ChildrenOf(XmlElement parent, std::u16string_view element) const;
  // Counts the set and the elements visited to make it against the budget; throws
  // SelectionBudgetExceeded once it is spent.
  NodeSet Charged(NodeSet set, size_t visited = 0) const;

  XmlElement modelRoot_;
  NodeSet modelItems_;
  Index modelIndex_;
  NodeSet innerItems_;
  Index innerIndex_;
  mutable std::map<std::pair<const void*, std::u16string>, ChildIndex> childIndexes_;
  size_t budget_ = 0;
  mutable size_t selected_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_PSD_INDEXED_SOURCE_H_
