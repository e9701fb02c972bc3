// Diagnostics for tools that write or check descriptions: the first fault libxml2 finds in a
// document, with its line, parsed with the same options the library loads with. The library's
// own loading stays quiet and never calls this.
#ifndef CAPSDB_XML_XML_CHECK_H_
#define CAPSDB_XML_XML_CHECK_H_

#include <optional>
#include <string>
#include <string_view>

namespace capsdb {

struct XmlProblem {
  int line = 0;         // 0 when libxml2 gives none
  std::string message;  // libxml2's own text, without the trailing newline
};

// Nullopt when the bytes are a well-formed document.
std::optional<XmlProblem> FindXmlProblem(std::string_view bytes);

}  // namespace capsdb

#endif  // CAPSDB_XML_XML_CHECK_H_
