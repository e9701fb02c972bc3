/*
 * Parses table text into rows, checks how many there are against the enabled limits and stores the
 * rows joined back into text, not the caller's string. Each setter parses before it assigns, so a
 * refused value leaves the item as it was; they differ in which limits they consult and whether a
 * lock stops them. ReadRecord and Serialize mirror each other field by field and have to change
 * together.
 */
#include "capsdb/items/table_item.h"

#include "capsdb/base/serial_stream.h"

namespace capsdb {

TableItem::TableItem(ItemDefinition definition, std::vector<std::u16string> columns,
                     std::vector<std::unique_ptr<TableLimit>> limits)
    : CapsItem(std::move(definition)), columns_(std::move(columns)), limits_(std::move(limits)) {}

bool TableItem::ParseAndCheck(const std::u16string& value, std::vector<TableRow>* rows) const {
  if (!ParseTableRows(value, columns_.size(), rows)) return false;
  // The last limit that no constraint disables decides; without one nothing is admitted.
  const TableLimit* deciding = nullptr;
  for (const auto& limit : limits_) {
    if (!limit->IsDisabled()) deciding = limit.get();
  }
  return deciding != nullptr && deciding->Admits(rows->size());
}

bool TableItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  if ((constrained_ || lock_) && mode != kSetForced) return false;
  std::vector<TableRow> rows;
  // Only kSetValidated consults the limits; in other modes text that parses for the column count
  // is enough.
  if (mode == kSetValidated) {
    if (!ParseAndCheck(value, &rows)) return false;
  } else if (!ParseTableRows(value, columns_.size(), &rows)) {
    return false;
  }
  currentValue_ = JoinTableRows(rows);
  return true;
}

bool TableItem::SetCurrentValueForced(const std::u16string& value) {
  std::vector<TableRow> rows;
  if (!ParseTableRows(value, columns_.size(), &rows)) return false;
  // One enabled limit that admits the rows is enough here, unlike in ParseAndCheck. With enabled
  // limits 1..2 and then 3..5, two rows pass here but fail there, because 3..5 comes last.
  for (const auto& limit : limits_) {
    if (limit->IsDisabled() || !limit->Admits(rows.size())) continue;
    currentValue_ = JoinTableRows(rows);
    return true;
  }
  return false;
}

// Looks at neither constrained_ nor lock_, and success replaces the current value along with the
// default.
bool TableItem::SetDefaultValue(const std::u16string& value) {
  std::vector<TableRow> rows;
  if (!ParseAndCheck(value, &rows)) return false;
  setDefaultValueText(JoinTableRows(rows));
  currentValue_ = defaultValue();
  return true;
}

std::vector<DataItem> TableItem::DataItems() {
  const std::u16string value = CurrentValue();
  return {DataItem{-1, u"string", static_cast<int32_t>(value.size() + 1), value}};
}

std::u16string TableItem::DescribedLimitText(const TableLimitInfo& limit) const {
  std::u16string text = limit.text;
  for (size_t i = 0; i < columns_.size(); ++i) {
    text += columns_[i];
    text += i + 1 < columns_.size() ? u":" : u";";
  }
  return text;
}

ItemDescription TableItem::Describe() {
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  for (const auto& limit : limits_) {
    if (limit->IsDisabled()) continue;
    // Copied because the column names are appended to the text, while the limit's own text must
    // stay as Serialize writes it. The first enabled limit is described, though ParseAndCheck goes
    // by the last.
    TableLimitInfo info = limit->info;
    info.text = DescribedLimitText(info);
    description.typeData = std::move(info);
    break;
  }
  return description;
}

std::u16string TableItem::TypeName() const { return u"table"; }

std::u16string TableItem::DataValue(int32_t) { return currentValue_; }

std::unique_ptr<TableItem> TableItem::ReadRecord(SerialStream& stream, ItemValues* model) {
  constexpr size_t kMinimumColumn = 6;
  // 19 bytes: min and max at 4 each, 6 for the text, 1 for the flag and 4 for the constraints. It
  // lets ReadCount refuse a count the remaining bytes cannot hold.
  constexpr size_t kMinimumLimit = 4 + 4 + 6 + 1 + 4;
  std::unique_ptr<TableItem> item(new TableItem());
  uint32_t count = 0;
  if (!item->ReadBaseRecord(stream, model) || !stream.ReadCount(&count, kMinimumColumn)) {
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string column;
    if (!stream.ReadText(&column)) return nullptr;
    item->columns_.push_back(std::move(column));
  }
  if (!stream.ReadCount(&count, kMinimumLimit)) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    auto limit = std::make_unique<TableLimit>();
    uint32_t min = 0, max = 0;
    uint8_t flag = 0;
    if (!stream.ReadU32(&min) || !stream.ReadU32(&max) || !stream.ReadText(&limit->info.text) ||
        !stream.ReadByte(&flag) || !ReadConstraints(stream, model, &limit->constraints)) {
      return nullptr;
    }
    // A negative bound survives the unsigned field: -1 is written as 0xFFFFFFFF and comes back as
    // -1.
    limit->info.min = static_cast<int32_t>(min);
    limit->info.max = static_cast<int32_t>(max);
    limit->info.flag = flag != 0;
    item->limits_.push_back(std::move(limit));
  }
  return item;
}

bool TableItem::Serialize(SerialStream& stream) const {
  // ReadRecord does not read this tag; the cache loader has already consumed it to choose the item
  // kind.
  stream.WriteText(TypeName());
  WriteBaseRecord(stream);
  stream.WriteU32(static_cast<uint32_t>(columns_.size()));
  for (const std::u16string& column : columns_) stream.WriteText(column);
  stream.WriteU32(static_cast<uint32_t>(limits_.size()));
  for (const auto& limit : limits_) {
    stream.WriteU32(static_cast<uint32_t>(limit->info.min));
    stream.WriteU32(static_cast<uint32_t>(limit->info.max));
    stream.WriteText(limit->info.text);
    stream.WriteByte(limit->info.flag);
    WriteConstraints(stream, limit->constraints);
  }
  return true;
}

}  // namespace capsdb
