// StringItem: free text checked against an ordered list of limits (length, character class,
// required). The limit in force is the first one none of whose constraints is active. The item
// owns its limits; each limit owns its constraints.
#ifndef CAPSDB_ITEMS_STRING_ITEM_H_
#define CAPSDB_ITEMS_STRING_ITEM_H_

#include "capsdb/items/caps_item.h"

namespace capsdb {

struct StringLimit {
  StringLimitInfo info;  // reservedFlag is false for limits read from a description
  ConstraintList constraints;

  // Evaluates every constraint of the limit; true when any is active (the limit is out of force).
  bool AnyConstraintActive() { return capsdb::AnyConstraintActive(constraints); }
};

class StringItem : public CapsItem {
 public:
  StringItem(ItemDefinition definition, std::vector<std::unique_ptr<StringLimit>> limits);
  // The body of a "string" record of the description cache; null when it is cut short.
  static std::unique_ptr<StringItem> ReadRecord(SerialStream& stream, ItemValues* model);

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool SetCurrentValueForced(const std::u16string& value) override;
  bool SetDefaultValue(const std::u16string& value) override;
  ItemDescription Describe() override;
  bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) override;
  bool SetRequired(bool required) override;
  std::u16string TypeName() const override;
  std::u16string DataValue(int32_t id) override;
  bool Serialize(SerialStream& stream) const override;

  // The first limit not put out of force by its constraints, or null.
  StringLimit* LimitInForce();
  const std::vector<std::unique_ptr<StringLimit>>& limits() const { return limits_; }
  std::vector<std::unique_ptr<StringLimit>>& mutableLimits() { return limits_; }

 private:
  StringItem() = default;

  std::vector<std::unique_ptr<StringLimit>> limits_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_STRING_ITEM_H_
