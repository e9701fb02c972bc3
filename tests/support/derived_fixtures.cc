/*
 * Supports tests that build items by hand or load them from a description written on the spot.
 * ReadTestModel wraps item markup in a model document, zips it through a ScratchArchive and runs
 * the description reader over it into a new table. The remaining helpers pull limits, option names
 * and values out of the results.
 */
#include "support/derived_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <utility>
#include <variant>

#include "capsdb/psd/psd_reader.h"

namespace capsdb::testing {

namespace fs = std::filesystem;

CountedItem::CountedItem(std::u16string name, std::u16string value, int* destroyed)
    : AttributeItem(Definition(std::move(name), u"attribute", std::move(value))),
      destroyed_(destroyed) {}

// Writes through the caller's pointer, so the counter must outlive the item.
CountedItem::~CountedItem() { ++*destroyed_; }

void DisableOption(const ModelBuilder& model, PickOneItem* item, const std::u16string& option,
                   const std::vector<std::u16string>& expressions) {
  PickOneOption* found = item->FindOption(option);
  // A missing option ends only this helper with a fatal failure; the calling test carries on.
  ASSERT_NE(found, nullptr) << Utf8(option);
  found->constraints().push_back(model.When(expressions));
}

TableLimitInfo TableLimitOf(const ItemDescription& description) {
  // Uses a nonfatal failure below because the function returns a value, so the caller gets a
  // default limit along with the recorded failure.
  if (const auto* limit = std::get_if<TableLimitInfo>(&description.typeData)) return *limit;
  ADD_FAILURE() << Utf8(description.name) << " reports no table limit";
  return {};
}

std::vector<std::u16string> OptionNames(const ItemDescription& description) {
  std::vector<std::u16string> names;
  // Other kinds of item hold a different alternative in typeData and give an empty list.
  if (const auto* options = std::get_if<std::vector<OptionDescription>>(&description.typeData)) {
    for (const OptionDescription& option : *options) names.push_back(option.name);
  }
  return names;
}

std::vector<std::u16string> DisabledOptionNames(const ItemDescription& description) {
  std::vector<std::u16string> names;
  if (const auto* options = std::get_if<std::vector<OptionDescription>>(&description.typeData)) {
    for (const OptionDescription& option : *options) {
      if (option.disabled) names.push_back(option.name);
    }
  }
  return names;
}

std::u16string ChapterRows(int count, const std::u16string& mode, const std::u16string& tray) {
  std::u16string rows;
  for (int page = 1; page <= count; ++page) {
    // Digits are ASCII, so each widens directly to a UTF-16 unit: page 12 becomes "12" ahead of
    // ":mode:tray;". A count of 0 gives an empty text.
    for (char digit : std::to_string(page)) rows.push_back(static_cast<char16_t>(digit));
    rows += u":" + mode + u":" + tray + u";";
  }
  return rows;
}

std::u16string ValueOf(ItemTable* table, const std::u16string& name) {
  // A null table is accepted, so the result of a failed ReadTestModel shows up as "(missing)".
  CapsItem* item = table ? table->find(name) : nullptr;
  return item ? item->CurrentValue() : u"(missing)";
}

// Both arguments go in as they are, so they must already be valid XML.
std::string ModelDescriptionXml(const std::string& model, const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psd version=\"1.0\"><model id=\"" + model +
         "\">" + items + "</model></psd>\n";
}

ScratchArchive::ScratchArchive(const std::vector<ZipEntry>& entries) {
  // Tests may run in parallel processes, and one test may make several archives.
  static std::atomic<int> serial{0};
  directory_ = (fs::path(::testing::TempDir()) /
                ("capsdb_derived_" + std::to_string(getpid()) + "_" + std::to_string(++serial)))
                   .string();
  std::error_code ignored;
  fs::create_directories(directory_, ignored);
  const std::string path = (fs::path(directory_) / "archive.psz").string();
  // If writing fails, archive_ stays null, and archive() reports that to the caller.
  if (WriteZip(path, entries)) archive_ = DescriptionArchive::Open(path);
}

ScratchArchive::~ScratchArchive() {
  // Closes the archive before the directory holding its file is removed.
  archive_.reset();
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

std::unique_ptr<ItemTable> ReadTestModel(const std::string& items) {
  ScratchArchive scratch({{"test_model.psd", ModelDescriptionXml("Test Model", items)},
                          {"InnerData.psd", "<?xml version=\"1.0\"?><innerpsd/>"}});
  if (!scratch.archive()) return nullptr;
  auto table = std::make_unique<ItemTable>();
  PsdReader reader(DataStore(), HostStrings(), 0);
  bool checkFailed = false;
  // The name must equal the id given to ModelDescriptionXml above. The scratch archive is gone
  // once this function returns, while the table lives on with the caller.
  if (!reader.ReadDescriptionFrom(*scratch.archive(), u"Test Model", table.get(), &checkFailed,
                                  {})) {
    return nullptr;
  }
  return table;
}

}  // namespace capsdb::testing
