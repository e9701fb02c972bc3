// Wrapping items: an item that takes the place of a model item, owns it, forwards every item
// operation to it and runs rules at one hook point — value rules before each re-evaluation, or
// setter rules after each successful validated set. Callers cannot tell a wrapper from the item
// it wraps. The model is a link, not owned.
#ifndef CAPSDB_DERIVED_WRAPPING_ITEM_H_
#define CAPSDB_DERIVED_WRAPPING_ITEM_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/items/caps_item.h"

namespace capsdb {

class ItemTable;

// Forces a value when all its conditions hold.
class ValueRule {
 public:
  ValueRule(std::vector<std::unique_ptr<Condition>> conditions, OptionalText value,
            ItemTable* model);
  // Every condition holds (stopping at the first that fails) and the value is present.
  bool Applies();
  // The first value the rule's value expands to, or empty.
  std::u16string Value() const;

 private:
  std::vector<std::unique_ptr<Condition>> conditions_;
  OptionalText value_;
  ItemTable* model_;
};

// After the wrapped item was set to the trigger value, sets another item.
class SetterRule {
 public:
  SetterRule(std::u16string trigger, std::u16string target, std::u16string targetValue,
             std::vector<std::unique_ptr<Condition>> conditions);
  // A validated set of the target when the new value is the trigger and the conditions hold.
  bool Fire(ItemTable* model, const std::u16string& newValue);

 private:
  std::u16string trigger_;
  std::u16string target_;
  std::u16string targetValue_;
  std::vector<std::unique_ptr<Condition>> conditions_;
};

class WrappingItem : public CapsItem {
 public:
  ~WrappingItem() override;

  // Takes ownership of the wrapped item once the wrapper stands in its place.
  void adoptWrapped(std::unique_ptr<CapsItem> wrapped);

  CapsItem* Underlying() override;
  CapsItem* Wrapped() override;
  const std::u16string& Name() const override;
  const std::u16string& Category() const override;
  const std::u16string& ReservedText() const override;
  int32_t ReservedNumber() const override;
  int32_t Priority() const override;
  std::u16string CurrentValue() override;
  bool CurrentValueEquals(const std::u16string& text) override { return CurrentValue() == text; }
  std::u16string CopyCurrentValue() override;
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  std::vector<DataItem> DataItems() override;
  ItemDescription Describe() override;
  bool Reevaluate() override;
  bool ApplyConstraints() override;
  bool SetDefaultValue(const std::u16string& value) override;
  bool ResetToDefault() override;
  capsdb::StaticInfo StaticInfo() override;
  void ChooseByDeviceCodes(const std::u16string& category,
                           const std::vector<int32_t>& codes) override;
  void ChooseByPlugins(const std::vector<std::u16string>& plugins) override;
  bool SetCustomMediaType(const std::u16string& slotName, const std::u16string& baseName,
                          const std::u16string& value) override;
  bool AttachLock(std::unique_ptr<FeatureLock> lock) override;
  bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) override;
  std::u16string TypeName() const override;
  bool SetCurrentValueForced(const std::u16string& value) override;
  std::u16string ElementValue(const std::u16string& name) override;
  bool ApplyFixValue(Constraint& constraint) override;
  bool IsHidden() const override;
  bool HasDataInfo() const override;
  void SetDataInfo(std::vector<DataInfo> entries) override;
  bool HasPriority() const override;
  void SetPriority(int32_t value) override;
  bool CarriesDataValues() const override;
  bool IsKnownValue(const std::u16string& name) override;
  bool SetRequired(bool required) override;
  void ReleaseLock() override;
  bool IsPluginItem() const override;
  bool Serialize(SerialStream& stream) const override;
  std::u16string Source() const override;
  std::optional<std::vector<OptionStaticInfo>> StaticOptions() override;
  std::u16string DataValue(int32_t id) override;

 protected:
  WrappingItem(CapsItem* wrapped, ItemTable* model);

  CapsItem* wrapped_;  // owned through ownedWrapped_ once installed
  std::unique_ptr<CapsItem> ownedWrapped_;
  ItemTable* model_;
};

class ValueRuleWrapper : public WrappingItem {
 public:
  ValueRuleWrapper(CapsItem* wrapped, ItemTable* model,
                   std::vector<std::unique_ptr<ValueRule>> rules);
  // Applies every applying rule by a validated set, then re-evaluates the wrapped item.
  bool Reevaluate() override;

 private:
  std::vector<std::unique_ptr<ValueRule>> rules_;
};

class SetterRuleWrapper : public WrappingItem {
 public:
  SetterRuleWrapper(CapsItem* wrapped, ItemTable* model,
                    std::vector<std::unique_ptr<SetterRule>> rules);
  // After a successful validated set: resolve the model, then fire every rule.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;

 private:
  std::vector<std::unique_ptr<SetterRule>> rules_;
};

// Null (building nothing) when the wrapped item or the model is null.
std::unique_ptr<ValueRuleWrapper> MakeValueRuleWrapper(
    const std::u16string& name, CapsItem* wrapped, ItemTable* model,
    std::vector<std::unique_ptr<ValueRule>> rules);
std::unique_ptr<SetterRuleWrapper> MakeSetterRuleWrapper(
    const std::u16string& name, CapsItem* wrapped, ItemTable* model,
    std::vector<std::unique_ptr<SetterRule>> rules);
// Installs the wrapper in place of its wrapped item; the wrapper takes the item over.
void ReplaceItem(ItemTable* model, std::unique_ptr<WrappingItem> wrapper);

}  // namespace capsdb

#endif  // CAPSDB_DERIVED_WRAPPING_ITEM_H_
