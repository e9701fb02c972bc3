// The chapter-pages table items: "chapterpages_setting", the user's chapter pages (page number,
// print mode, input tray), and "chapterpages_combination", the distinct print mode and tray
// pairs those pages use, which the setting keeps up to date. Both belong to the model's table.
#ifndef CAPSDB_DERIVED_CHAPTER_PAGES_H_
#define CAPSDB_DERIVED_CHAPTER_PAGES_H_

#include <memory>

#include "capsdb/items/table_item.h"

namespace capsdb {

class ItemTable;

class ChapterPagesSetting : public TableItem {
 public:
  ChapterPagesSetting(ItemDefinition definition, std::vector<std::unique_ptr<TableLimit>> limits,
                      ItemTable* model);
  // Keeps the rows before the first malformed one, drops rows whose tray is unavailable, empties
  // the tray of lead chapter pages, then updates the combination with the same mode.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;

 private:
  ItemTable* model_;
};

class ChapterPagesCombination : public TableItem {
 public:
  ChapterPagesCombination(ItemDefinition definition,
                          std::vector<std::unique_ptr<TableLimit>> limits);
  // Merges the rows into distinct (print mode, tray) pairs.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
};

// Null when the model has no item "chapterpages".
std::unique_ptr<ChapterPagesSetting> MakeChapterPagesSetting(ItemTable* model);
std::unique_ptr<ChapterPagesCombination> MakeChapterPagesCombination(ItemTable* model);

}  // namespace capsdb

#endif  // CAPSDB_DERIVED_CHAPTER_PAGES_H_
