/*
 * Implements an integer setting that is checked as a number but stored as text. Setters pass the
 * text through ParseDecimal by way of InRange and, if it fits, keep the original string.
 * ReadRecord and Serialize must stay in step, since the record has no field names, only an order.
 */
#include "capsdb/items/range_item.h"

#include <limits>

#include "capsdb/base/serial_stream.h"

namespace capsdb {

// Never fails: text without digits gives 0, so a caller cannot tell "abc" from "0". At most one
// sign is taken, which makes "+-5" read as 0.
int32_t ParseDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The bound is one above the largest int32_t so that "-2147483648" can be read in full before
    // it is negated. Stopping just past it keeps the next multiplication within int64_t, and the
    // clamps below settle the result: "99999999999" becomes 2147483647.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

RangeItem::RangeItem(ItemDefinition definition, RangeLimits limits)
    : CapsItem(std::move(definition)), limits_(limits) {}

bool RangeItem::InRange(const std::u16string& value) const {
  const int32_t n = ParseDecimal(value);
  return n >= limits_.min && n <= limits_.max;
}

// The mode makes no difference for this kind. The text is kept as given, so " 7" stays " 7" and is
// not rewritten as "7".
bool RangeItem::SetCurrentValue(const std::u16string& value, int32_t) {
  if (!InRange(value)) return false;
  currentValue_ = value;
  return true;
}

// A new default also replaces the current value; a refused one changes neither.
bool RangeItem::SetDefaultValue(const std::u16string& value) {
  if (!InRange(value)) return false;
  setDefaultValueText(value);
  currentValue_ = value;
  return true;
}

ItemDescription RangeItem::Describe() {
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  description.typeData = limits_;
  return description;
}

std::u16string RangeItem::TypeName() const { return u"range"; }

std::u16string RangeItem::DataValue(int32_t) { return currentValue_; }

// Reads the fields in the order Serialize writes them after the type name. A failed read discards
// the partly filled item.
std::unique_ptr<RangeItem> RangeItem::ReadRecord(SerialStream& stream, ItemValues* model) {
  std::unique_ptr<RangeItem> item(new RangeItem());
  uint32_t min = 0, max = 0, step = 0, magnification = 0;
  if (!item->ReadBaseRecord(stream, model) || !stream.ReadU32(&min) || !stream.ReadU32(&max) ||
      !stream.ReadU32(&step) || !stream.ReadU32(&magnification)) {
    return nullptr;
  }
  // The casts undo those in Serialize: a minimum of -5 travels as 4294967291 and comes back as -5.
  item->limits_ = RangeLimits{static_cast<int32_t>(min), static_cast<int32_t>(max),
                              static_cast<int32_t>(step), static_cast<int32_t>(magnification)};
  return item;
}

bool RangeItem::Serialize(SerialStream& stream) const {
  stream.WriteText(TypeName());
  WriteBaseRecord(stream);
  stream.WriteU32(static_cast<uint32_t>(limits_.min));
  stream.WriteU32(static_cast<uint32_t>(limits_.max));
  stream.WriteU32(static_cast<uint32_t>(limits_.step));
  stream.WriteU32(static_cast<uint32_t>(limits_.magnification));
  return true;
}

}  // namespace capsdb
