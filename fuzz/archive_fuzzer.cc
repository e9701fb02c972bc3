// A description archive end to end: opening it, choosing the model's documents, checking the
// checksum entry and reading the model into an item table, which is then resolved and described.
// An input that starts with "PK" is the archive itself; any other input is a model name on the
// first line followed by entries ("name" line, then content), separated by "\n====\n", which this
// target zips, so that the fuzzer can work on the documents with valid CRCs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "capsdb/items/item_table.h"
#include "capsdb/psd/model_selection.h"
#include "capsdb/psd/psd_reader.h"
#include "capsdb/xml/description_archive.h"
#include "fuzz_support.h"
#include "support/zip_writer.h"

namespace {

constexpr char16_t kRawArchiveModel[] = u"Zorel Pebbet C210";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  static fuzz::MemoryFile file;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string model = kRawArchiveModel;
  if (bytes.substr(0, 2) == "PK") {
    file.Write(bytes);
  } else {
    const std::string_view name = fuzz::TakeUntil(&bytes, "\n");
    model.assign(name.begin(), name.end());
    std::vector<testing::ZipEntry> entries;
    while (!bytes.empty() && entries.size() < 16) {
      std::string_view entry = fuzz::TakeUntil(&bytes, "\n====\n");
      const std::string_view entry_name = fuzz::TakeUntil(&entry, "\n");
      entries.push_back({std::string(entry_name), std::string(entry)});
    }
    if (!testing::WriteZip(file.path(), entries)) return 0;
  }
  std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(file.path());
  if (!archive) return 0;
  {
    // The model's document keeps the entry's deflate stream for XPath: the tree libxml2 parses
    // from it again must hold the elements the views walk.
    std::unique_ptr<PsdDocument> inner;
    if (const auto found = FindModelDocument(*archive, model, &inner)) {
      const XmlDocument& document = found->document->Document();
      if (document.Select(u"//*").size() != document.ElementCount()) abort();
    }
  }
  ItemTable table;
  bool checkFailed = true;
  PsdReader reader(DataStore(), HostStrings(), 0);
  if (!reader.ReadDescriptionFrom(*archive, model, &table, &checkFailed, {})) return 0;
  table.reevaluate();
  for (const auto& item : table.items()) {
    item->Describe();
    item->CurrentValue();
  }
  return 0;
}
