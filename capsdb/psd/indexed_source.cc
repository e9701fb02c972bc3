#include "capsdb/psd/indexed_source.h"

#include <algorithm>

#include "capsdb/base/limits.h"
#include "capsdb/xml/xpath_literal.h"

namespace capsdb {

namespace {

// Names are inserted into the format's queries verbatim; one that cannot be quoted selects
// nothing.
bool Selectable(const std::u16string& value) { return IsQuotableInXPath(value); }

// The number of children walked.
size_t AppendChildren(XmlElement parent, std::u16string_view element, IndexedSource::NodeSet* out) {
  size_t walked = 0;
  for (XmlElement child = parent.FirstChildElement(); child; child = child.NextSiblingElement()) {
    ++walked;
    if (child.IsNamed(element)) out->push_back(child);
  }
  return walked;
}

size_t CountElements(const XmlDocument* document) {
  if (document == nullptr) return 0;
  size_t count = 0;
  std::vector<XmlElement> pending;
  if (XmlElement root = document->Root()) pending.push_back(root);
  while (!pending.empty()) {
    const XmlElement element = pending.back();
    pending.pop_back();
    ++count;
    for (XmlElement child = element.FirstChildElement(); child;
         child = child.NextSiblingElement()) {
      pending.push_back(child);
    }
  }
  return count;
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
  IndexByName(modelItems_, &modelIndex_);
  if (inner) {
    XmlElement innerRoot = inner->Root();
    if (innerRoot && innerRoot.IsNamed(u"innerpsd"))
      AppendChildren(innerRoot, u"item", &innerItems_);
  }
  IndexByName(innerItems_, &innerIndex_);
}

void IndexedSource::IndexByName(const NodeSet& items, Index* index) {
  for (const XmlElement& item : items) {
    const OptionalText name = item.SelectableAttribute(u"name");
    if (name.IsPresent()) (*index)[name.Value()].push_back(item);
  }
}

IndexedSource::NodeSet IndexedSource::Charged(NodeSet set, size_t visited) const {
  selected_ += set.size() + visited + 1;
  if (selected_ > budget_) throw SelectionBudgetExceeded();
  return set;
}

const IndexedSource::ChildIndex& IndexedSource::ChildrenOf(XmlElement parent,
                                                           std::u16string_view element) const {
  auto [it, added] = childIndexes_.try_emplace({parent.Identity(), std::u16string(element)});
  ChildIndex& index = it->second;
  if (added) {
    AppendChildren(parent, element, &index.ordered);
    IndexByName(index.ordered, &index.byName);
  }
  return index;
}

OptionalText IndexedSource::PsdVersion() const {
  return modelRoot_ ? modelRoot_.Attribute(u"version") : OptionalText();
}

IndexedSource::NodeSet IndexedSource::ModelItemsNamed(const std::u16string& name) const {
  if (!Selectable(name)) return {};
  auto it = modelIndex_.find(name);
  return it == modelIndex_.end() ? NodeSet() : Charged(it->second);
}

IndexedSource::NodeSet IndexedSource::InnerItemsNamed(const std::u16string& name) const {
  if (!Selectable(name)) return {};
  auto it = innerIndex_.find(name);
  return it == innerIndex_.end() ? NodeSet() : Charged(it->second);
}

IndexedSource::NodeSet IndexedSource::Children(const NodeSet& set,
                                               std::u16string_view element) const {
  NodeSet children;
  size_t walked = 0;
  for (const XmlElement& parent : set) walked += AppendChildren(parent, element, &children);
  return Charged(std::move(children), walked);
}

IndexedSource::NodeSet IndexedSource::ChildrenNamed(const NodeSet& set, std::u16string_view element,
                                                    const std::u16string& name) const {
  NodeSet children;
  if (!Selectable(name)) return children;
  for (const XmlElement& parent : set) {
    const Index& byName = ChildrenOf(parent, element).byName;
    auto it = byName.find(name);
    if (it != byName.end()) children.insert(children.end(), it->second.begin(), it->second.end());
  }
  return Charged(std::move(children), set.size());
}

IndexedSource::NodeSet IndexedSource::NthChildren(const NodeSet& set, std::u16string_view element,
                                                  size_t k) const {
  NodeSet children;
  for (const XmlElement& parent : set) {
    const NodeSet& ordered = ChildrenOf(parent, element).ordered;
    if (k >= 1 && k <= ordered.size()) children.push_back(ordered[k - 1]);
  }
  return Charged(std::move(children), set.size());
}

}  // namespace capsdb
