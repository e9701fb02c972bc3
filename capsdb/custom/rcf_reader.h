// RcfReader: one parsed copy of the customisation document ("UI_Customize"), searched with
// absolute XPath paths. Every section of the document gets a reader of its own, made from the
// same bytes, and drops it when the section is done.
// RcfQuery builds those paths, inserting attribute values read from the document into
// predicates. A value that cannot stand inside an XPath literal makes the whole query select
// nothing, so document text can never widen a query to other elements.
#ifndef CAPSDB_CUSTOM_RCF_READER_H_
#define CAPSDB_CUSTOM_RCF_READER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capsdb/xml/element_record.h"
#include "capsdb/xml/xml_document.h"

namespace capsdb {

class RcfQuery {
 public:
  explicit RcfQuery(std::u16string path) : text_(std::move(path)) {}

  // This query narrowed by "[@attribute='value']". A value holding an apostrophe (which would
  // end the literal) or a zero code unit (which would cut the expression short) leaves a query
  // that selects nothing.
  RcfQuery Where(std::u16string_view attribute, std::u16string_view value) const;
  // This query followed by "/element".
  RcfQuery Child(std::u16string_view element) const;

  bool IsSelectable() const { return selectable_; }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
  bool selectable_ = true;
};

class RcfReader {
 public:
  // Null when the bytes are not a well-formed XML document (an empty blob included). The root
  // is not checked: queries start at /rcf, so another root simply matches nothing.
  static std::unique_ptr<RcfReader> Create(std::string_view bytes);

  // The matching elements in document order; empty for a query that is not selectable or that
  // the XPath engine refuses.
  std::vector<ElementRecord> SelectNodes(const RcfQuery& query) const;

  // What the queries /rcf/<path>[@key1='v1']...[@keyN='vN']/<child> select, for every tuple of
  // values at once, in one walk of the document: sections that repeat the same values pool
  // their children, and a query per section would cost time quadratic in the repeats. The
  // elements point into this reader's document.
  class Pools {
   public:
    // The children the query narrowed by these values selects, in document order; empty when a
    // value cannot be quoted into a query.
    const std::vector<XmlElement>& Find(const std::vector<std::u16string>& values) const;

   private:
    friend class RcfReader;
    std::map<std::vector<std::u16string>, std::vector<XmlElement>> pools_;
  };
  Pools PoolChildren(const std::vector<std::u16string_view>& path,
                     const std::vector<std::u16string_view>& keys, std::u16string_view child) const;

 private:
  explicit RcfReader(std::unique_ptr<XmlDocument> document) : document_(std::move(document)) {}

  std::unique_ptr<XmlDocument> document_;
};

}  // namespace capsdb

#endif  // CAPSDB_CUSTOM_RCF_READER_H_
