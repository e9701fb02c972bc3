// XmlSource: gives a loaded document's bytes again. A document that only its element views
// read never needs them; XPath and the cursor's moves parse them a second time, into libxml2's
// tree. A source lets a document keep something smaller than the bytes (the archive entry's
// deflate stream) and is owned by the document.
#ifndef CAPSDB_XML_XML_SOURCE_H_
#define CAPSDB_XML_XML_SOURCE_H_

#include <string>

namespace capsdb {

class XmlSource {
 public:
  virtual ~XmlSource() = default;
  // The bytes the document was loaded from; empty when they cannot be had any more.
  virtual std::string Bytes() const = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_XML_SOURCE_H_
