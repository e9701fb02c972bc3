#include "capsdb/custom/rcf_reader.h"

#include "capsdb/xml/xpath_literal.h"

namespace capsdb {

RcfQuery RcfQuery::Where(std::u16string_view attribute, std::u16string_view value) const {
  RcfQuery narrowed = *this;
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
