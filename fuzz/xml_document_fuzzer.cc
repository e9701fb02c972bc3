// Feeds arbitrary bytes to the XML wrapper and the validated document kinds: loading, walking
// and selecting must neither crash, leak nor print, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capsdb/xml/checksum_document.h"
#include "capsdb/xml/psd_document.h"
#include "capsdb/xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto document = capsdb::XmlDocument::FromMemory(bytes)) {
    document->Select(u"/psd/model[@id= 'm']/item");
    document->Select(u"//*[@name='x'y']");
    for (capsdb::XmlElement child = document->Root().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
      child.ToRecord();
      child.SelectableAttribute(u"name");
    }
    while (document->MoveToFirstChild() || document->MoveToNextSibling()) {
      document->CursorAttribute(u"name");
    }
  }
  capsdb::PsdDocument::FromMemory(bytes);
  if (auto checksum = capsdb::ChecksumDocument::FromMemory(bytes)) checksum->Attribute(u"value");
  return 0;
}
