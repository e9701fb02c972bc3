// IndexedSource: answers the description reader's element selections by walking the parsed
// documents directly. The model's items are indexed by name once, and an item's children by
// element and name the first time they are asked for, so a model loads in time close to linear
// in its size instead of one whole-document query per nested lookup. Every selection counts
// against a budget proportional to the documents' size: items that share a name read each
// other's children, so hostile duplicates could otherwise multiply the work. The documents are
// borrowed and must outlive the source.
#ifndef CAPSDB_PSD_INDEXED_SOURCE_H_
#define CAPSDB_PSD_INDEXED_SOURCE_H_

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capsdb/xml/element_set.h"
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
  using NodeSet = ElementSet;
  using Record = XmlElement;

  // inner may be null. A budget of zero is computed from the documents (limits.h).
  IndexedSource(const XmlDocument& model, const XmlDocument* inner, const std::u16string& name,
                size_t selectionBudget = 0);

  // Moves the set through: range-for loops over Records(Children(...)) keep it alive.
  NodeSet Records(NodeSet set) const { return set; }
  OptionalText PsdVersion() const;
  NodeSet ModelItems() const {
    Charge(modelItems_.size());
    return modelItems_;
  }
  NodeSet ModelItemsNamed(const std::u16string& name) const;
  NodeSet InnerItems() const {
    Charge(innerItems_.size());
    return innerItems_;
  }
  NodeSet InnerItemsNamed(const std::u16string& name) const;
  NodeSet Children(const NodeSet& set, std::u16string_view element) const;
  NodeSet ChildrenNamed(const NodeSet& set, std::u16string_view element,
                        const std::u16string& name) const;
  // The k-th (1-based) child of that element name of every element of the set.
  NodeSet NthChildren(const NodeSet& set, std::u16string_view element, size_t k) const;

 private:
  // Elements by the value of their name attribute as [@name='V'] sees it. Values are UTF-8
  // views into the documents, so building allocates one table, not a string per element;
  // elements of one name come out in document order.
  class NameIndex {
   public:
    void Build(const NodeSet& elements);
    // Appends the elements named utf8Name.
    void AppendNamed(std::string_view utf8Name, NodeSet* out) const;

   private:
    static constexpr size_t kScannedEntries = 16;
    // In document order, or sorted by name (stably) when there are more than kScannedEntries.
    std::vector<std::pair<std::string_view, XmlElement>> entries_;
    bool sorted_ = false;
  };
  // The children of one element that have one element name: in order, and by name attribute
  // once a lookup by name asks for it.
  struct ChildIndex {
    std::u16string element;
    NodeSet ordered;
    NameIndex byName;
    bool named = false;
  };

  // NthChildren walks up to this many children of an element before it indexes them.
  static constexpr size_t kWalkedChildren = 32;

  ChildIndex& ChildrenOf(XmlElement parent, std::u16string_view element) const;
  // The UTF-8 form of a name to look up, in lookupKey_; false when no document text can equal it.
  bool LookupKey(const std::u16string& name) const;
  // Counts a set of that size and the elements visited to make it against the budget; throws
  // SelectionBudgetExceeded once it is spent.
  void Charge(size_t size, size_t visited = 0) const;

  XmlElement modelRoot_;
  NodeSet modelItems_;
  NameIndex modelIndex_;
  NodeSet innerItems_;
  NameIndex innerIndex_;
  // Keyed by the parent element; a parent has a handful of child element names at most.
  mutable std::unordered_map<const void*, std::vector<ChildIndex>> childIndexes_;
  // The index ChildrenOf answered last, and its parent.
  mutable const void* lastParent_ = nullptr;
  mutable ChildIndex* lastIndex_ = nullptr;
  // Where NthChildren found the k-th child of one parent last: readers ask for k, k + 1, ... in
  // turn, and the next one is found from there instead of walking from the first child again.
  mutable const void* nthParent_ = nullptr;
  mutable std::u16string nthElement_;
  mutable size_t nthK_ = 0;
  mutable XmlElement nthChild_;
  mutable std::string lookupKey_;
  size_t budget_ = 0;
  mutable size_t selected_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_PSD_INDEXED_SOURCE_H_
