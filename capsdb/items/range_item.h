// RangeItem: an integer value between a minimum and a maximum, kept as the text it was set to.
#ifndef CAPSDB_ITEMS_RANGE_ITEM_H_
#define CAPSDB_ITEMS_RANGE_ITEM_H_

#include "capsdb/items/caps_item.h"

namespace capsdb {

// Reads a decimal integer the way the C library's atoi does: leading white space, an optional
// sign, digits up to the first non-digit; no digits give 0. Saturates instead of overflowing.
int32_t ParseDecimal(const std::u16string& text);

class RangeItem : public CapsItem {
 public:
  RangeItem(ItemDefinition definition, RangeLimits limits);
  // The body of a "range" record of the description cache; null when it is cut short.
  static std::unique_ptr<RangeItem> ReadRecord(SerialStream& stream, ItemValues* model);

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool SetDefaultValue(const std::u16string& value) override;
  ItemDescription Describe() override;
  std::u16string TypeName() const override;
  std::u16string DataValue(int32_t id) override;
  bool Serialize(SerialStream& stream) const override;

  const RangeLimits& limits() const { return limits_; }

 private:
  RangeItem() = default;
  bool InRange(const std::u16string& value) const;

  RangeLimits limits_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_RANGE_ITEM_H_
