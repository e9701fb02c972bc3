// Feeds arbitrary bytes to the XML wrapper and the validated document kinds: loading, walking
// and selecting must neither crash, leak nor print, whatever the input. The element views read
// the compact tree and XPath reads libxml2's own tree of the same bytes; they must agree on
// every element, name and attribute value, or the input is kept as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "capsdb/xml/checksum_document.h"
#include "capsdb/xml/psd_document.h"
#include "capsdb/xml/xml_document.h"

namespace {

void CheckViewsAgainstXPath(const capsdb::XmlDocument& document) {
  std::vector<capsdb::XmlElement> elements;
  std::vector<capsdb::XmlElement> pending{document.Root()};
  while (!pending.empty()) {
    const capsdb::XmlElement element = pending.back();
    pending.pop_back();
    if (!element) continue;
    elements.push_back(element);
    pending.push_back(element.NextSiblingElement());
    pending.push_back(element.FirstChildElement());
  }
  const std::vector<capsdb::ElementRecord> records = document.Select(u"//*");
  if (records.size() != elements.size() || elements.size() != document.ElementCount()) abort();
  for (size_t i = 0; i < records.size(); ++i) {
    const capsdb::ElementRecord view = elements[i].ToRecord();
    if (view.Name() != records[i].Name() || view.Attributes() != records[i].Attributes()) abort();
    for (const auto& [name, value] : view.Attributes()) {
      if (elements[i].Attribute(name).Value() != value) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto document = capsdb::XmlDocument::FromMemory(bytes)) {
    document->Select(u"/psd/model[@id= 'm']/item");
    document->Select(u"//*[@name='x'y']");
    CheckViewsAgainstXPath(*document);
    for (capsdb::XmlElement child = document->Root().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
      child.ToRecord();
      child.SelectableAttribute(u"name");
      document->SetCursor(child);
      document->CursorAttribute(u"name");
    }
    document->ResetCursor();
    while (document->MoveToFirstChild() || document->MoveToNextSibling()) {
      document->CursorAttribute(u"name");
    }
  }
  capsdb::PsdDocument::FromMemory(bytes);
  if (auto checksum = capsdb::ChecksumDocument::FromMemory(bytes)) checksum->Attribute(u"value");
  return 0;
}
