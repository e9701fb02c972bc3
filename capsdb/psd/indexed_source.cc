#include "capsdb/psd/indexed_source.h"

#include <algorithm>

#include "capsdb/base/limits.h"
#include "capsdb/base/platform.h"
#include "capsdb/xml/xpath_literal.h"

namespace capsdb {

namespace {

// Names are inserted into the format's queries verbatim; one that cannot be quoted selects
// nothing.
bool Selectable(const std::u16string& value) { return IsQuotableInXPath(value); }

// The number of children walked.
size_t AppendChildren(XmlElement parent, std::u16string_view element, IndexedSource::NodeSet* out) {
  return parent.AppendChildrenNamed(element, out);
}

size_t CountElements(const XmlDocument* document) {
  return document == nullptr ? 0 : document->ElementCount();
}

}  // namespace

IndexedSource::IndexedSource(const XmlDocument& model, const XmlDocument* inner,
                             const std::u16string& name, size_t selectionBudget)
    : budget_(selectionBudget) {
  if (budget_ == 0) {
    budget_ =
        std::max(limits::kMinReaderSelections, (CountElements(&model) + CountElements(inner)) *
                                                   limits::kReaderSelectionsPerElement);
  }
  XmlElement root = model.Root();
  if (root && root.IsNamed(u"psd")) {
    modelRoot_ = root;
    if (Selectable(name)) {
      for (XmlElement child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (!child.IsNamed(u"model")) continue;
        const OptionalText id = child.SelectableAttribute(u"id");
        if (id.IsPresent() && id.Value() == name) AppendChildren(child, u"item", &modelItems_);
      }
    }
  }
  modelIndex_.Build(modelItems_);
  if (inner) {
    XmlElement innerRoot = inner->Root();
    if (innerRoot && innerRoot.IsNamed(u"innerpsd"))
      AppendChildren(innerRoot, u"item", &innerItems_);
  }
  innerIndex_.Build(innerItems_);
}

void IndexedSource::NameIndex::Build(const NodeSet& elements) {
  entries_.clear();
  entries_.reserve(elements.size());
  for (const XmlElement& element : elements) {
    const std::optional<std::string_view> name = element.SelectableAttributeBytes(u"name");
    if (!name) continue;
    entries_.emplace_back(*name, element);
  }
  // A few entries are scanned in document order; many are sorted once for binary search.
  sorted_ = entries_.size() > kScannedEntries;
  if (sorted_) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

void IndexedSource::NameIndex::AppendNamed(std::string_view utf8Name, NodeSet* out) const {
  if (!sorted_) {
    // Sibling names tend to share a length and a stem ("tray1", "tray2"): the last byte tells
    // most of them apart before the whole text is compared.
    for (const auto& [name, element] : entries_) {
      if (name.size() == utf8Name.size() && (name.empty() || name.back() == utf8Name.back()) &&
          name == utf8Name) {
        out->push_back(element);
      }
    }
    return;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), utf8Name,
                             [](const std::pair<std::string_view, XmlElement>& entry,
                                std::string_view name) { return entry.first < name; });
  for (; it != entries_.end() && it->first == utf8Name; ++it) out->push_back(it->second);
}

bool IndexedSource::LookupKey(const std::u16string& name) const {
  lookupKey_.resize(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] >= 0x80) {
      // Document text is well-formed UTF-8, whose UTF-16 form converts back to the same bytes;
      // a name that does not survive the round trip (a lone surrogate) equals no such text.
      lookupKey_ = platform::Utf8FromUtf16(name);
      return platform::Utf16FromUtf8(lookupKey_) == name;
    }
    lookupKey_[i] = static_cast<char>(name[i]);
  }
  return true;
}

void IndexedSource::Charge(size_t size, size_t visited) const {
  selected_ += size + visited + 1;
  if (selected_ > budget_) throw SelectionBudgetExceeded();
}

IndexedSource::ChildIndex& IndexedSource::ChildrenOf(XmlElement parent,
                                                     std::u16string_view element) const {
  // The options of an item ask for its index in turn.
  if (lastIndex_ != nullptr && lastParent_ == parent.Identity() && lastIndex_->element == element) {
    return *lastIndex_;
  }
  std::vector<ChildIndex>& indexes = childIndexes_[parent.Identity()];
  lastParent_ = parent.Identity();
  for (ChildIndex& index : indexes) {
    if (index.element == element) return *(lastIndex_ = &index);
  }
  // Growing the vector moves its indexes; the one remembered is then this new one.
  lastIndex_ = nullptr;
  ChildIndex& index = indexes.emplace_back();
  index.element = std::u16string(element);
  AppendChildren(parent, element, &index.ordered);
  return *(lastIndex_ = &index);
}

OptionalText IndexedSource::PsdVersion() const {
  return modelRoot_ ? modelRoot_.Attribute(u"version") : OptionalText();
}

IndexedSource::NodeSet IndexedSource::ModelItemsNamed(const std::u16string& name) const {
  if (!Selectable(name) || !LookupKey(name)) return {};
  NodeSet items;
  modelIndex_.AppendNamed(lookupKey_, &items);
  if (!items.empty()) Charge(items.size());
  return items;
}

IndexedSource::NodeSet IndexedSource::InnerItemsNamed(const std::u16string& name) const {
  if (!Selectable(name) || !LookupKey(name)) return {};
  NodeSet items;
  innerIndex_.AppendNamed(lookupKey_, &items);
  if (!items.empty()) Charge(items.size());
  return items;
}

IndexedSource::NodeSet IndexedSource::Children(const NodeSet& set,
                                               std::u16string_view element) const {
  NodeSet children;
  size_t walked = 0;
  for (const XmlElement& parent : set) walked += AppendChildren(parent, element, &children);
  Charge(children.size(), walked);
  return children;
}

IndexedSource::NodeSet IndexedSource::ChildrenNamed(const NodeSet& set, std::u16string_view element,
                                                    const std::u16string& name) const {
  NodeSet children;
  if (!Selectable(name)) return children;
  const bool known = LookupKey(name);
  for (const XmlElement& parent : set) {
    ChildIndex& index = ChildrenOf(parent, element);
    if (!index.named) {
      index.byName.Build(index.ordered);
      index.named = true;
    }
    if (known) index.byName.AppendNamed(lookupKey_, &children);
  }
  Charge(children.size(), set.size());
  return children;
}

IndexedSource::NodeSet IndexedSource::NthChildren(const NodeSet& set, std::u16string_view element,
                                                  size_t k) const {
  NodeSet children;
  for (const XmlElement& parent : set) {
    XmlElement child;
    if (k > 1 && k == nthK_ + 1 && parent.Identity() == nthParent_ && element == nthElement_) {
      child = nthChild_.NextSiblingNamed(element);
    } else {
      // An element has few children as a rule: walking them is cheaper than indexing them, and
      // the bounded walk keeps many children from costing their square.
      bool cut = false;
      child = parent.NthChildNamed(element, k, kWalkedChildren, &cut);
      if (cut) {
        const NodeSet& ordered = ChildrenOf(parent, element).ordered;
        if (k >= 1 && k <= ordered.size()) child = ordered[k - 1];
      }
    }
    if (!child) continue;
    children.push_back(child);
    if (parent.Identity() != nthParent_ || element != nthElement_) {
      nthParent_ = parent.Identity();
      nthElement_.assign(element);
    }
    nthK_ = k;
    nthChild_ = child;
  }
  Charge(children.size(), set.size());
  return children;
}

}  // namespace capsdb
