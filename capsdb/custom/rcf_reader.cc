/*
 * Answers path queries over a parsed XML document in two ways that are meant to agree. SelectNodes
 * hands one finished path to the XPath engine, while PoolChildren walks the tree itself and files
 * the matching children under their key values, so that Pools::Find is only a map lookup. Both
 * routes give an empty result for a value that cannot be quoted.
 */
#include "capsdb/custom/rcf_reader.h"

#include "capsdb/xml/xpath_literal.h"

namespace capsdb {

RcfQuery RcfQuery::Where(std::u16string_view attribute, std::u16string_view value) const {
  RcfQuery narrowed = *this;
  // The flag is only ever cleared here, and Where and Child start from a copy, so one unquotable
  // value also disables each query built on top of this one.
  if (!IsQuotableInXPath(value)) narrowed.selectable_ = false;
  narrowed.text_.append(u"[@").append(attribute).append(u"='").append(value).append(u"']");
  return narrowed;
}

RcfQuery RcfQuery::Child(std::u16string_view element) const {
  RcfQuery child = *this;
  child.text_.append(u"/").append(element);
  return child;
}

std::unique_ptr<RcfReader> RcfReader::Create(std::string_view bytes) {
  std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  if (!document) return nullptr;
  return std::unique_ptr<RcfReader>(new RcfReader(std::move(document)));
}

std::vector<ElementRecord> RcfReader::SelectNodes(const RcfQuery& query) const {
  if (!query.IsSelectable()) return {};
  return document_->Select(query.Text());
}

}  // namespace capsdb

namespace capsdb {

const std::vector<XmlElement>& RcfReader::Pools::Find(
    const std::vector<std::u16string>& values) const {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const std::vector<XmlElement> kNone;
  for (const std::u16string& value : values) {
    // PoolChildren files sections under their raw values, quotable or not, so this check is what
    // keeps Find in step with SelectNodes.
    if (!IsQuotableInXPath(value)) return kNone;
  }
  auto it = pools_.find(values);
  return it == pools_.end() ? kNone : it->second;
}

RcfReader::Pools RcfReader::PoolChildren(const std::vector<std::u16string_view>& path,
                                         const std::vector<std::u16string_view>& keys,
                                         std::u16string_view child) const {
  Pools pools;
  std::vector<XmlElement> level;
  // The root takes the place of the leading /rcf step; with another root the level stays empty and
  // so do the pools.
  if (XmlElement root = document_->Root(); root.IsNamed(u"rcf")) level.push_back(root);
  for (std::u16string_view step : path) {
    std::vector<XmlElement> next;
    for (const XmlElement& parent : level) {
      for (XmlElement element = parent.FirstChildElement(); element;
           element = element.NextSiblingElement()) {
        if (element.IsNamed(step)) next.push_back(element);
      }
    }
    level = std::move(next);
  }
  std::vector<std::u16string> values;
  for (const XmlElement& section : level) {
    // A predicate on an attribute the section lacks selects nothing, not even for "".
    values.clear();
    for (std::u16string_view key : keys) {
      const OptionalText value = section.SelectableAttribute(key);
      if (!value.IsPresent()) break;
      values.push_back(value.Value());
    }
    // A missing key ended the loop above early, leaving fewer values than keys. With no keys at
    // all both sizes are 0, and every section pools under the empty tuple.
    if (values.size() != keys.size()) continue;
    std::vector<XmlElement>& pool = pools.pools_[values];
    for (XmlElement element = section.FirstChildElement(); element;
         element = element.NextSiblingElement()) {
      if (element.IsNamed(child)) pool.push_back(element);
    }
  }
  return pools;
}

}  // namespace capsdb
