#include "capsdb/psd/indexed_source.h"

#include "capsdb/xml/xpath_literal.h"

namespace capsdb {

namespace {

// Names are inserted into the format's queries verbatim; one that cannot be quoted selects
// nothing.
bool Selectable(const std::u16string& value) { return IsQuotableInXPath(value); }

void AppendChildren(XmlElement parent, std::u16string_view element, IndexedSource::NodeSet* out) {
  for (XmlElement child = parent.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (child.IsNamed(element)) out->push_back(child);
  }
}

}  // namespace

IndexedSource::IndexedSource(const XmlDocument& model, const XmlDocument* inner,
                             const std::u16string& name) {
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
    if (innerRoot && innerRoot.IsNamed(u"innerpsd")) AppendChildren(innerRoot, u"item", &innerItems_);
  }
  IndexByName(innerItems_, &innerIndex_);
}

void IndexedSource::IndexByName(const NodeSet& items, Index* index) {
  for (const XmlElement& item : items) {
    const OptionalText name = item.SelectableAttribute(u"name");
    if (name.IsPresent()) (*index)[name.Value()].push_back(item);
  }
}

OptionalText IndexedSource::PsdVersion() const {
  return modelRoot_ ? modelRoot_.Attribute(u"version") : OptionalText();
}

IndexedSource::NodeSet IndexedSource::ModelItemsNamed(const std::u16string& name) const {
  if (!Selectable(name)) return {};
  auto it = modelIndex_.find(name);
  return it == modelIndex_.end() ? NodeSet() : it->second;
}

IndexedSource::NodeSet IndexedSource::InnerItemsNamed(const std::u16string& name) const {
  if (!Selectable(name)) return {};
  auto it = innerIndex_.find(name);
  return it == innerIndex_.end() ? NodeSet() : it->second;
}

IndexedSource::NodeSet IndexedSource::Children(const NodeSet& set,
                                               std::u16string_view element) const {
  NodeSet children;
  for (const XmlElement& parent : set) AppendChildren(parent, element, &children);
  return children;
}

IndexedSource::NodeSet IndexedSource::ChildrenNamed(const NodeSet& set,
                                                    std::u16string_view element,
                                                    const std::u16string& name) const {
  NodeSet children;
  if (!Selectable(name)) return children;
  for (const XmlElement& parent : set) {
    for (XmlElement child = parent.FirstChildElement(); child; child = child.NextSiblingElement()) {
      if (!child.IsNamed(element)) continue;
      const OptionalText value = child.SelectableAttribute(u"name");
      if (value.IsPresent() && value.Value() == name) children.push_back(child);
    }
  }
  return children;
}

IndexedSource::NodeSet IndexedSource::NthChildren(const NodeSet& set, std::u16string_view element,
                                                  size_t k) const {
  NodeSet children;
  for (const XmlElement& parent : set) {
    size_t position = 0;
    for (XmlElement child = parent.FirstChildElement(); child; child = child.NextSiblingElement()) {
      if (child.IsNamed(element) && ++position == k) {
        children.push_back(child);
        break;
      }
    }
  }
  return children;
}

}  // namespace capsdb
