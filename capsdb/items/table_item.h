// TableItem: a value made of rows with a fixed set of columns (chapter pages, paper settings).
// The row count is bounded by an ordered list of row-count limits, each of which its own
// constraints can disable. The item owns its limits.
#ifndef CAPSDB_ITEMS_TABLE_ITEM_H_
#define CAPSDB_ITEMS_TABLE_ITEM_H_

#include "capsdb/base/table_text.h"
#include "capsdb/items/caps_item.h"

namespace capsdb {

struct TableLimit {
  TableLimitInfo info;
  ConstraintList constraints;

  bool IsDisabled() { return AnyConstraintActive(constraints); }
  bool Admits(size_t rows) const {
    return static_cast<int64_t>(rows) >= info.min && static_cast<int64_t>(rows) <= info.max;
  }
};

class TableItem : public CapsItem {
 public:
  TableItem(ItemDefinition definition, std::vector<std::u16string> columns,
            std::vector<std::unique_ptr<TableLimit>> limits);
  // The body of a "table" record of the description cache; null when it is cut short.
  static std::unique_ptr<TableItem> ReadRecord(SerialStream& stream, ItemValues* model);

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool SetCurrentValueForced(const std::u16string& value) override;
  bool SetDefaultValue(const std::u16string& value) override;
  std::vector<DataItem> DataItems() override;
  ItemDescription Describe() override;
  std::u16string TypeName() const override;
  std::u16string DataValue(int32_t id) override;
  bool Serialize(SerialStream& stream) const override;

  const std::vector<std::u16string>& columns() const { return columns_; }
  const std::vector<std::unique_ptr<TableLimit>>& limits() const { return limits_; }

 protected:
  // Parses with this table's column count and checks the row count against the limits the
  // way a validated set does.
  bool ParseAndCheck(const std::u16string& value, std::vector<TableRow>* rows) const;
  // The limit text followed by the column names, "a:b;"-style.
  std::u16string DescribedLimitText(const TableLimitInfo& limit) const;

 private:
  TableItem() = default;

  std::vector<std::u16string> columns_;
  std::vector<std::unique_ptr<TableLimit>> limits_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_TABLE_ITEM_H_
