/*
 * Adds rules to an existing item by standing in front of it. The wrapper forwards nearly
 * everything to the wrapped item; one subclass steps in at re-evaluation to impose values on its
 * own item, the other after a set to change other items. Build a wrapper with a Make function and
 * install it with ReplaceItem, which moves ownership of the wrapped item from the table to the
 * wrapper. Until then the wrapper only borrows it.
 */
#include "capsdb/derived/wrapping_item.h"

#include "capsdb/constraints/references.h"
#include "capsdb/items/feature_lock.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

ValueRule::ValueRule(std::vector<std::unique_ptr<Condition>> conditions, OptionalText value,
                     ItemTable* model)
    : conditions_(std::move(conditions)), value_(std::move(value)), model_(model) {}

// All conditions must hold, and an empty list counts as holding. A rule without a value never
// applies, so Value may be called only after this has returned true.
bool ValueRule::Applies() {
  for (const auto& condition : conditions_) {
    if (!condition->Evaluate()) return false;
  }
  return value_.IsPresent();
}

std::u16string ValueRule::Value() const { return FirstValue(model_, value_.Value()); }

SetterRule::SetterRule(std::u16string trigger, std::u16string target, std::u16string targetValue,
                       std::vector<std::unique_ptr<Condition>> conditions)
    : trigger_(std::move(trigger)),
      target_(std::move(target)),
      targetValue_(std::move(targetValue)),
      conditions_(std::move(conditions)) {}

// The trigger must match the new value exactly, and it is compared first so that conditions are
// evaluated only for a matching set.
bool SetterRule::Fire(ItemTable* model, const std::u16string& newValue) {
  if (newValue != trigger_) return false;
  for (const auto& condition : conditions_) {
    if (!condition->Evaluate()) return false;
  }
  // The target is looked up by name at each firing, so a wrapper installed over it later is found
  // too. As the set is a validated one, a target with setter rules of its own fires them in turn;
  // rules must therefore not trigger each other in a circle.
  CapsItem* target = model ? model->find(target_) : nullptr;
  return target && target->SetCurrentValue(targetValue_, kSetValidated);
}

WrappingItem::WrappingItem(CapsItem* wrapped, ItemTable* model) : wrapped_(wrapped), model_(model) {
  // The wrapped item is dereferenced here, so it must not be null; the Make functions check that.
  // The copy keeps the inherited name field equal to what Name() forwards.
  name_ = wrapped->Name();
}

WrappingItem::~WrappingItem() = default;

void WrappingItem::adoptWrapped(std::unique_ptr<CapsItem> wrapped) {
  // Ownership is taken only of the very item this wrapper points to. Any other item passed in is
  // destroyed with the parameter.
  if (wrapped.get() == wrapped_) ownedWrapped_ = std::move(wrapped);
}

// Recurses through nested wrappers, whereas Wrapped goes down a single layer. Code that needs the
// concrete item type has to use this one.
CapsItem* WrappingItem::Underlying() { return wrapped_->Underlying(); }
CapsItem* WrappingItem::Wrapped() { return wrapped_; }
const std::u16string& WrappingItem::Name() const { return wrapped_->Name(); }
const std::u16string& WrappingItem::Category() const { return wrapped_->Category(); }
const std::u16string& WrappingItem::ReservedText() const { return wrapped_->ReservedText(); }
int32_t WrappingItem::ReservedNumber() const { return wrapped_->ReservedNumber(); }
int32_t WrappingItem::Priority() const { return wrapped_->Priority(); }
std::u16string WrappingItem::CurrentValue() { return wrapped_->CurrentValue(); }
std::u16string WrappingItem::CopyCurrentValue() { return wrapped_->CopyCurrentValue(); }
bool WrappingItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  return wrapped_->SetCurrentValue(value, mode);
}
std::vector<DataItem> WrappingItem::DataItems() { return wrapped_->DataItems(); }
ItemDescription WrappingItem::Describe() { return wrapped_->Describe(); }
bool WrappingItem::Reevaluate() { return wrapped_->Reevaluate(); }
bool WrappingItem::ApplyConstraints() { return wrapped_->ApplyConstraints(); }
bool WrappingItem::SetDefaultValue(const std::u16string& value) {
  return wrapped_->SetDefaultValue(value);
}
bool WrappingItem::ResetToDefault() { return wrapped_->ResetToDefault(); }
StaticInfo WrappingItem::StaticInfo() { return wrapped_->StaticInfo(); }
void WrappingItem::ChooseByDeviceCodes(const std::u16string& category,
                                       const std::vector<int32_t>& codes) {
  wrapped_->ChooseByDeviceCodes(category, codes);
}
// Plug-in option sources never reach a wrapped item.
void WrappingItem::ChooseByPlugins(const std::vector<std::u16string>&) {}
bool WrappingItem::SetCustomMediaType(const std::u16string& slotName,
                                      const std::u16string& baseName,
                                      const std::u16string& displayName) {
  return wrapped_->SetCustomMediaType(slotName, baseName, displayName);
}
bool WrappingItem::AttachLock(std::unique_ptr<FeatureLock> lock) {
  return wrapped_->AttachLock(std::move(lock));
}
bool WrappingItem::NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) {
  return wrapped_->NormaliseLock(fixedValue, names);
}
std::u16string WrappingItem::TypeName() const { return wrapped_->TypeName(); }
// Goes straight to the wrapped item's forced set and not through this wrapper's SetCurrentValue,
// so it does not run the setter rules there.
bool WrappingItem::SetCurrentValueForced(const std::u16string& value) {
  return wrapped_->SetCurrentValueForced(value);
}
std::u16string WrappingItem::ElementValue(const std::u16string& name) {
  return wrapped_->ElementValue(name);
}
bool WrappingItem::ApplyFixValue(Constraint& constraint) {
  return wrapped_->ApplyFixValue(constraint);
}
bool WrappingItem::IsHidden() const { return wrapped_->IsHidden(); }
bool WrappingItem::HasDataInfo() const { return wrapped_->HasDataInfo(); }
void WrappingItem::SetDataInfo(std::vector<DataInfo> entries) {
  wrapped_->SetDataInfo(std::move(entries));
}
bool WrappingItem::HasPriority() const { return wrapped_->HasPriority(); }
void WrappingItem::SetPriority(int32_t value) { wrapped_->SetPriority(value); }
bool WrappingItem::CarriesDataValues() const { return wrapped_->CarriesDataValues(); }
bool WrappingItem::IsKnownValue(const std::u16string& name) { return wrapped_->IsKnownValue(name); }
bool WrappingItem::SetRequired(bool required) { return wrapped_->SetRequired(required); }
void WrappingItem::ReleaseLock() { wrapped_->ReleaseLock(); }
bool WrappingItem::IsPluginItem() const { return wrapped_->IsPluginItem(); }
bool WrappingItem::Serialize(SerialStream& stream) const { return wrapped_->Serialize(stream); }
// Device option updates treat a wrapped item as one of the library's own.
std::u16string WrappingItem::Source() const { return u"nooption"; }
std::optional<std::vector<OptionStaticInfo>> WrappingItem::StaticOptions() {
  return wrapped_->StaticOptions();
}
std::u16string WrappingItem::DataValue(int32_t id) { return wrapped_->DataValue(id); }

ValueRuleWrapper::ValueRuleWrapper(CapsItem* wrapped, ItemTable* model,
                                   std::vector<std::unique_ptr<ValueRule>> rules)
    : WrappingItem(wrapped, model), rules_(std::move(rules)) {}

bool ValueRuleWrapper::Reevaluate() {
  // Every applying rule is applied, so a later one overrides an earlier one.
  for (const auto& rule : rules_) {
    // Conditions are evaluated as the loop goes, so a later rule sees what an earlier one stored.
    // A refused value is ignored and the item keeps the one it had.
    if (rule->Applies()) wrapped_->SetCurrentValue(rule->Value(), kSetValidated);
  }
  // Comes after the rules so that the wrapped item re-evaluates itself with the value they
  // imposed.
  return wrapped_->Reevaluate();
}

SetterRuleWrapper::SetterRuleWrapper(CapsItem* wrapped, ItemTable* model,
                                     std::vector<std::unique_ptr<SetterRule>> rules)
    : WrappingItem(wrapped, model), rules_(std::move(rules)) {}

// For "documentsize" set to a3, the wrapped item takes the value, the model re-evaluates, and then
// the rules triggered by a3 set their targets. Refused sets and modes other than kSetValidated
// stop after the first step.
bool SetterRuleWrapper::SetCurrentValue(const std::u16string& value, int32_t mode) {
  const bool accepted = wrapped_->SetCurrentValue(value, mode);
  if (accepted && mode == kSetValidated) {
    // Runs before the rules so that their conditions are evaluated against a model that has
    // already reacted to the new value.
    if (model_) model_->reevaluate();
    // Rules compare the value as it was requested. Their results are not used: a target that
    // refuses stops neither the remaining rules nor the success reported for this set.
    for (const auto& rule : rules_) rule->Fire(model_, value);
  }
  return accepted;
}

std::unique_ptr<ValueRuleWrapper> MakeValueRuleWrapper(
    const std::u16string&, CapsItem* wrapped, ItemTable* model,
    std::vector<std::unique_ptr<ValueRule>> rules) {
  // A null result is a valid argument for ReplaceItem, which then leaves the table alone. The name
  // parameter is unused, as the wrapper takes its name from the wrapped item.
  if (!wrapped || !model) return nullptr;
  return std::make_unique<ValueRuleWrapper>(wrapped, model, std::move(rules));
}

std::unique_ptr<SetterRuleWrapper> MakeSetterRuleWrapper(
    const std::u16string&, CapsItem* wrapped, ItemTable* model,
    std::vector<std::unique_ptr<SetterRule>> rules) {
  if (!wrapped || !model) return nullptr;
  return std::make_unique<SetterRuleWrapper>(wrapped, model, std::move(rules));
}

void ReplaceItem(ItemTable* model, std::unique_ptr<WrappingItem> wrapper) {
  if (!model || !wrapper) return;
  // The plain pointer is taken before the move, because afterwards the table owns the wrapper and
  // the local is empty.
  WrappingItem* installed = wrapper.get();
  std::unique_ptr<CapsItem> displaced = model->replace(std::move(wrapper));
  // Without this step the displaced item would be destroyed at the end of the function, and the
  // installed wrapper would forward to a dead object.
  installed->adoptWrapped(std::move(displaced));
}

}  // namespace capsdb
