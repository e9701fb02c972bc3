/*
 * Keeps two tables in step: a set on the full table cleans the submitted rows, passes their mode
 * and tray columns to the combination item found in the model, and stores its own text only if
 * that item accepts. The combination reduces what it receives to distinct pairs and checks their
 * count itself. The factories need the item "chapterpages" and take each table's row limit from
 * the model at that moment, so a later change of the limit item does not reach a table already
 * made.
 */
#include "capsdb/derived/chapter_pages.h"

#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/range_item.h"

namespace capsdb {

namespace {

constexpr int32_t kDefaultRowLimit = 100;

// The row limit an item of the model gives, read once when the table items are made.
int32_t RowLimit(ItemTable* model, const char16_t* limitItem) {
  CapsItem* item = model->find(limitItem);
  return item ? ParseDecimal(item->CurrentValue()) : kDefaultRowLimit;
}

ItemDefinition ChapterDefinition(const char16_t* name, bool hidden, ItemTable* model) {
  ItemDefinition definition;
  definition.name = name;
  definition.category = u"feature";
  definition.hidden = hidden;
  definition.priority = 0;
  // Marks the item constrained while chapter pages are off; it forces nothing.
  std::vector<std::unique_ptr<Condition>> conditions;
  conditions.push_back(std::make_unique<Condition>(u"chapterpages", u"!=", u"on", model));
  definition.constraints.emplace_back(OptionalText(), OptionalText(), std::move(conditions), model);
  return definition;
}

std::vector<std::unique_ptr<TableLimit>> RowLimits(int32_t max) {
  std::vector<std::unique_ptr<TableLimit>> limits;
  auto limit = std::make_unique<TableLimit>();
  limit->info.min = 0;
  limit->info.max = max;
  limits.push_back(std::move(limit));
  return limits;
}

bool IsSidedMode(const std::u16string& mode) { return mode == u"oneside" || mode == u"bothsides"; }

// The tray item's option of that name, when no active constraint disables it.
bool TrayAvailable(CapsItem* trayItem, const std::u16string& tray) {
  // The tray item may sit behind a wrapping item, on which the cast would fail, so the cast is
  // made on the underlying item. A tray item of another type makes each tray count as unavailable.
  auto* pickOne = dynamic_cast<PickOneItem*>(trayItem->Underlying());
  PickOneOption* option = pickOne ? pickOne->FindOption(tray) : nullptr;
  return option && !option->IsDisabled();
}

}  // namespace

ChapterPagesSetting::ChapterPagesSetting(ItemDefinition definition,
                                         std::vector<std::unique_ptr<TableLimit>> limits,
                                         ItemTable* model)
    : TableItem(std::move(definition),
                {u"chapterpages_pagenumber", u"chapterpages_printmode", u"chapterpages_inputtray"},
                std::move(limits)),
      model_(model) {}

bool ChapterPagesSetting::SetCurrentValue(const std::u16string& value, int32_t mode) {
  // A constrained or locked table changes only by a forced set; the combination applies the same
  // test to the mode passed on to it.
  if ((constrained_ || lock_) && mode != kSetForced) return false;
  std::vector<TableRow> rows;
  for (TableRow& row : SplitTableRows(value)) {
    if (row.size() != 3) break;
    rows.push_back(std::move(row));
  }
  // When the model has no tray item the rows go on unfiltered, and lead chapter pages keep the
  // tray they came with.
  if (CapsItem* trayItem = model_->find(u"chapterpages_inputtray")) {
    std::vector<TableRow> kept;
    for (TableRow& row : rows) {
      if (row[1] == u"leadchapterpage") {
        row[2].clear();
        // Lead chapter pages skip the availability test, so they survive even if the tray they
        // named is disabled.
        kept.push_back(std::move(row));
      } else if (TrayAvailable(trayItem, row[2])) {
        kept.push_back(std::move(row));
      }
    }
    rows = std::move(kept);
  }
  const std::u16string text = JoinTableRows(rows);
  if (CapsItem* combination = model_->find(u"chapterpages_combination")) {
    std::vector<TableRow> pairs;
    // The page number is dropped: {3, oneside, tray1} and {7, oneside, tray1} both become
    // {oneside, tray1}, which the combination then merges into one row.
    for (const TableRow& row : rows) pairs.push_back({row[1], row[2]});
    // The combination goes first because it can refuse, for example when there are too many
    // distinct pairs; returning here leaves this table's own value as it was.
    if (!combination->SetCurrentValue(JoinTableRows(pairs), mode)) return false;
  }
  return TableItem::SetCurrentValue(text, mode);
}

ChapterPagesCombination::ChapterPagesCombination(ItemDefinition definition,
                                                 std::vector<std::unique_ptr<TableLimit>> limits)
    : TableItem(std::move(definition), {u"chapterpages_printmode", u"chapterpages_inputtray"},
                std::move(limits)) {}

// A blank page needs no pair of its own when a sided mode already uses its tray, whichever row
// comes first. For {leaveblank, tray1}, {oneside, tray1}, {leaveblank, tray1} the first row is
// added, the second turns it into {oneside, tray1} and the third is dropped, leaving one row. A
// later {bothsides, tray1} is still added, since two different sided modes stay separate.
bool ChapterPagesCombination::SetCurrentValue(const std::u16string& value, int32_t mode) {
  if ((constrained_ || lock_) && mode != kSetForced) return false;
  std::vector<TableRow> rows;
  // Unlike the full table, which keeps the rows before a bad one, a parse failure here refuses the
  // whole value.
  if (!ParseTableRows(value, 2, &rows)) return false;
  std::vector<TableRow> merged;
  for (TableRow& row : rows) {
    const std::u16string& printMode = row[0];
    const std::u16string& tray = row[1];
    if (printMode == u"leadchapterpage") continue;
    bool handled = false;
    for (const TableRow& existing : merged) handled = handled || existing == row;
    if (handled) continue;
    if (printMode == u"leaveblank") {
      for (const TableRow& existing : merged) {
        handled = handled || (existing[1] == tray && IsSidedMode(existing[0]));
      }
      if (handled) continue;
    }
    if (IsSidedMode(printMode)) {
      for (TableRow& existing : merged) {
        if (existing[1] == tray && existing[0] == u"leaveblank") {
          // Overwriting the blank row in place keeps its position. At most one such row exists per
          // tray, because equal rows were filtered out above, so the search can stop.
          existing[0] = printMode;
          handled = true;
          break;
        }
      }
      if (handled) continue;
    }
    merged.push_back(std::move(row));
  }
  // The limit is asked about the merged count, not the submitted one: 150 rows that merge into 4
  // are tested as 4. Modes other than kSetValidated store the result without this test.
  if (mode == kSetValidated) {
    bool admitted = false;
    for (const auto& limit : limits()) {
      if (!limit->IsDisabled()) admitted = limit->Admits(merged.size());
    }
    if (!admitted) return false;
  }
  currentValue_ = JoinTableRows(merged);
  return true;
}

std::unique_ptr<ChapterPagesSetting> MakeChapterPagesSetting(ItemTable* model) {
  if (!model || !model->find(u"chapterpages")) return nullptr;
  return std::make_unique<ChapterPagesSetting>(
      ChapterDefinition(u"chapterpages_setting", false, model),
      RowLimits(RowLimit(model, u"chapterpages_maxentries")), model);
}

std::unique_ptr<ChapterPagesCombination> MakeChapterPagesCombination(ItemTable* model) {
  if (!model || !model->find(u"chapterpages")) return nullptr;
  return std::make_unique<ChapterPagesCombination>(
      ChapterDefinition(u"chapterpages_combination", true, model),
      RowLimits(RowLimit(model, u"chapterpages_combinationnumber")));
}

}  // namespace capsdb
