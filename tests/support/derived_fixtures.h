// Helpers for the tests of the derived items and rules, on top of item_fixtures.h: an item that
// counts its destruction (to show who owns it), shortcuts into item descriptions, chapter rows,
// and a description archive written to a scratch directory at test time and read with the real
// description reader. A ScratchArchive owns its directory and removes it when destroyed.
#ifndef CAPSDB_TESTS_SUPPORT_DERIVED_FIXTURES_H_
#define CAPSDB_TESTS_SUPPORT_DERIVED_FIXTURES_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/items/attribute_item.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/xml/description_archive.h"
#include "support/item_fixtures.h"
#include "support/zip_writer.h"

namespace capsdb::testing {

// An attribute item that adds one to *destroyed when it goes.
class CountedItem : public AttributeItem {
 public:
  CountedItem(std::u16string name, std::u16string value, int* destroyed);
  ~CountedItem() override;

 private:
  int* destroyed_;
};

// Disables an option with a constraint that is active while every expression holds (always,
// without expressions).
void DisableOption(const ModelBuilder& model, PickOneItem* item, const std::u16string& option,
                   const std::vector<std::u16string>& expressions = {});

// The table limit a table item's description reports; a default limit when it has none.
TableLimitInfo TableLimitOf(const ItemDescription& description);
// The option names of a pick-one item's description, in option order.
std::vector<std::u16string> OptionNames(const ItemDescription& description);
// The options of a pick-one description that are marked disabled.
std::vector<std::u16string> DisabledOptionNames(const ItemDescription& description);

// `count` rows "n:mode:tray;" numbered from 1.
std::u16string ChapterRows(int count, const std::u16string& mode, const std::u16string& tray);
// The current value of an item of the table, or "(missing)".
std::u16string ValueOf(ItemTable* table, const std::u16string& name);

// A model description document for one model whose item elements are `items`.
std::string ModelDescriptionXml(const std::string& model, const std::string& items);

// A ZIP archive in a fresh scratch directory, opened as a description archive.
class ScratchArchive {
 public:
  explicit ScratchArchive(const std::vector<ZipEntry>& entries);
  ~ScratchArchive();
  ScratchArchive(const ScratchArchive&) = delete;
  ScratchArchive& operator=(const ScratchArchive&) = delete;

  // Null when the archive could not be written or opened.
  DescriptionArchive* archive() const { return archive_.get(); }

 private:
  std::string directory_;
  std::unique_ptr<DescriptionArchive> archive_;
};

// Reads the model "Test Model", whose item elements are `items`, from an archive holding its
// description and an empty inner description, as a load does. Null when the reader fails.
std::unique_ptr<ItemTable> ReadTestModel(const std::string& items);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_DERIVED_FIXTURES_H_
