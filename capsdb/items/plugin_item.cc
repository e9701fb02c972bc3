/*
 * Presents a feature whose value and state live in a plug-in. Questions go to the plug-in, whose
 * linked C records are converted into the program's own description types while the callback has
 * them at hand. The item itself supplies the name and the default. New values are first judged
 * against a freshly fetched description and then handed to the plug-in; the local current value is
 * a copy renewed by CurrentValue, not by the setters.
 */
#include "capsdb/items/plugin_item.h"

namespace capsdb {

namespace {

// Inactive reasons are kept as well, with their flag cleared; only a flag of exactly 1 counts as
// active.
std::vector<ConstraintReason> ReasonsFrom(const CDB_ReasonRecord* head) {
  std::vector<ConstraintReason> reasons;
  ForEachNode(head, [&](const CDB_ReasonRecord& reason) {
    ConstraintReason copy;
    copy.active = reason.active == 1;
    ForEachNode(static_cast<const CDB_ConditionRecord*>(reason.conditions),
                [&](const CDB_ConditionRecord& condition) {
                  copy.conditions.push_back({PluginText(condition.name), PluginText(condition.op),
                                             PluginText(condition.value)});
                });
    reasons.push_back(std::move(copy));
  });
  return reasons;
}

std::vector<OptionDescription> OptionsFrom(const CDB_PluginOptionRecord* head) {
  std::vector<OptionDescription> options;
  ForEachNode(head, [&](const CDB_PluginOptionRecord& option) {
    // An option without a name cannot be chosen or told apart; it is not shown.
    if (!option.name) return;
    OptionDescription copy;
    copy.name = option.name;
    copy.displayName = PluginText(option.displayName);
    copy.disabled = option.disabled == 1;
    ForEachNode(
        static_cast<const CDB_DataValueRecord*>(option.values),
        [&](const CDB_DataValueRecord& value) { copy.values.push_back(PluginText(value.value)); });
    copy.reasons = ReasonsFrom(option.reasons);
    options.push_back(std::move(copy));
  });
  return options;
}

}  // namespace

// The type name decides which record typeData is cast to, so a plug-in must set the two together.
// An unknown type, or a null limit or range record, leaves the type data unset. Flags count only
// when exactly 1: a constrained field of 2 becomes 0. Name and default are left for AskPlugin to
// fill in.
ItemDescription DescriptionFromRecord(const CDB_PluginItemRecord& record) {
  ItemDescription description;
  description.currentValue = PluginText(record.currentValue);
  description.constrained = record.constrained == 1 ? 1 : 0;
  description.hidden = record.hidden == 1;
  description.typeName = PluginText(record.typeName);
  description.optionCount = record.optionCount;
  description.reasons = ReasonsFrom(record.reasons);
  const std::u16string& type = description.typeName;
  if (type == u"pickone") {
    description.typeData = OptionsFrom(static_cast<const CDB_PluginOptionRecord*>(record.typeData));
  } else if (type == u"string") {
    if (const auto* limit = static_cast<const CDB_StringLimitRecord*>(record.typeData)) {
      description.typeData =
          StringLimitInfo{limit->minLength, limit->maxLength, PluginText(limit->chartype),
                          limit->reservedFlag == 1, limit->required == 1};
    }
  } else if (type == u"range") {
    if (const auto* range = static_cast<const CDB_RangeRecord*>(record.typeData)) {
      description.typeData = RangeLimits{range->min, range->max, range->step, range->magnification};
    }
  }
  return description;
}

// The plug-in record must stay valid while the item is in use, since the item's questions and
// changes go through this pointer.
PluginItem::PluginItem(const PluginDefinition& definition, PluginRecord* plugin)
    : CapsItem(ItemDefinition{
          definition.name, u"feature", u"", definition.hidden, definition.priority, {}, {}}),
      typeName_(definition.typeName),
      plugin_(plugin),
      resettable_(definition.resettable) {
  // The plug-in's default is taken as written: it is the plug-in's value, not an expression.
  setDefault(definition.defaultValue, definition.defaultValue);
  currentValue_ = definition.defaultValue;
  pluginItem_ = true;
}

// Empty when the plug-in hands the callback a null record or does not call it; callers treat that
// as no answer.
std::optional<ItemDescription> PluginItem::AskPlugin() {
  std::optional<ItemDescription> description;
  plugin_->describeItem(name_, [&](const CDB_PluginItemRecord* record) {
    if (record) description = DescriptionFromRecord(*record);
  });
  if (description) {
    description->name = name_;
    description->defaultValue = defaultValue();
  }
  return description;
}

// Value checks rest on limits that belong to one type. If an item defined as a range is answered
// as a string, the answer is dropped and both checks refuse the value.
std::optional<ItemDescription> PluginItem::AskPluginForOwnType() {
  std::optional<ItemDescription> description = AskPlugin();
  if (description && description->typeName != typeName_) description.reset();
  return description;
}

std::u16string PluginItem::CurrentValue() {
  std::optional<ItemDescription> description = AskPlugin();
  // Without an answer the copy is emptied, so an earlier value is not reported as current.
  currentValue_ = description ? std::move(description->currentValue) : std::u16string();
  return currentValue_;
}

std::u16string PluginItem::CopyCurrentValue() { return CurrentValue(); }

bool PluginItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  return StoreValue(value, mode);
}

std::vector<DataItem> PluginItem::DataItems() { return {}; }

// Unlike the value checks, this accepts an answer of another type. With no answer, only the name
// and default are filled in; the lock adjustment runs either way.
ItemDescription PluginItem::Describe() {
  std::optional<ItemDescription> fresh = AskPlugin();
  ItemDescription description;
  if (fresh) {
    description = std::move(*fresh);
  } else {
    description.name = name_;
    description.defaultValue = defaultValue();
  }
  AdjustForLock(&description);
  return description;
}

void PluginItem::AdjustForLock(ItemDescription*) const {}

bool PluginItem::Reevaluate() { return plugin_->evaluateItem(name_); }

// The stricter check applies, so a constrained item keeps its old default. An accepted value is
// also sent to the plug-in as the current one.
bool PluginItem::SetDefaultValue(const std::u16string& value) {
  if (!IsAllowedValue(value)) return false;
  setDefaultValueText(value);
  plugin_->setValue(name_, value);
  return true;
}

bool PluginItem::ResetToDefault() {
  if (!resettable_) return false;
  // The forced mode makes StoreValue use the check that ignores the constrained state, so a
  // constrained item can still be reset.
  return StoreValue(std::u16string(defaultValue()), kSetForced);
}

StaticInfo PluginItem::StaticInfo() { return {}; }

std::u16string PluginItem::TypeName() const { return typeName_; }

bool PluginItem::Serialize(SerialStream&) const { return true; }

std::u16string PluginItem::DataValue(int32_t) { return {}; }

// Only the validated mode demands an unconstrained item. False means either that the value was not
// admitted, in which case the plug-in is not asked to set it, or that the plug-in itself refused.
bool PluginItem::StoreValue(const std::u16string& value, int32_t mode) {
  const bool admitted = mode != kSetValidated ? IsValidValue(value) : IsAllowedValue(value);
  if (!admitted) return false;
  return plugin_->setValue(name_, value);
}

bool PluginItem::IsValidValue(const std::u16string& value) {
  std::optional<ItemDescription> fresh = AskPluginForOwnType();
  return fresh && Admits(*fresh, value, false);
}

bool PluginItem::IsAllowedValue(const std::u16string& value) {
  std::optional<ItemDescription> fresh = AskPluginForOwnType();
  return fresh && fresh->constrained == 0 && Admits(*fresh, value, true);
}

}  // namespace capsdb
