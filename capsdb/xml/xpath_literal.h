// Whether a value may be quoted into an XPath predicate as '<value>'. The description and
// customisation queries insert values verbatim; a value this rejects could end the literal
// early (an apostrophe) or cut the expression short (a zero unit), so its query must select
// nothing instead of being evaluated.
#ifndef CAPSDB_XML_XPATH_LITERAL_H_
#define CAPSDB_XML_XPATH_LITERAL_H_

#include <string_view>

namespace capsdb {

inline bool IsQuotableInXPath(std::u16string_view value) {
  return value.find_first_of(std::u16string_view(u"'\0", 2)) == std::u16string_view::npos;
}

}  // namespace capsdb

#endif  // CAPSDB_XML_XPATH_LITERAL_H_
