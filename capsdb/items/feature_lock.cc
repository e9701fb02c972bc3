/*
 * Applies a lock in three ways: Accepts tests a value before a set, MarkLockedOut flags options in
 * a description, and Enforce moves the item onto a permitted value. A pick-one item calls Enforce
 * from Reevaluate when no constraint holds it, and falls back to its own selection when Enforce
 * returns false.
 */
#include "capsdb/items/feature_lock.h"

#include <algorithm>

#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/plugin_item.h"

namespace capsdb {

namespace {

// A plug-in item's value goes straight to its plug-in, past the lock test of its own set.
bool SetLocked(CapsItem* item, const std::u16string& value) {
  if (auto* plugin = dynamic_cast<PluginItem*>(item)) {
    return plugin->StoreValue(value, kSetValidated);
  }
  // A try that fails on an active constraint has already moved the item: SelectByName stores the
  // value before it applies the constraints.
  if (auto* pickOne = dynamic_cast<PickOneItem*>(item)) {
    return pickOne->SelectByName(value, kSetValidated);
  }
  return item->SetCurrentValue(value, kSetValidated);
}

}  // namespace

FeatureLock::FeatureLock(bool fixValuePresent, std::u16string fixedValue,
                         std::vector<std::u16string> allowedNames)
    : fixValuePresent_(fixValuePresent),
      fixedValue_(std::move(fixedValue)),
      allowedNames_(std::move(allowedNames)) {}

bool FeatureLock::Accepts(const std::u16string& value) const {
  return value == fixedValue_ ||
         std::find(allowedNames_.begin(), allowedNames_.end(), value) != allowedNames_.end();
}

void FeatureLock::MarkLockedOut(std::vector<OptionDescription>* options,
                                const std::u16string& currentValue) const {
  for (OptionDescription& option : *options) {
    bool allowed;
    // Allowed names, when present, decide without the fixed value: with names A and B and current
    // value C, option D is marked and C is not.
    if (!allowedNames_.empty()) {
      allowed =
          std::find(allowedNames_.begin(), allowedNames_.end(), option.name) != allowedNames_.end();
    } else {
      allowed = option.name == fixedValue_;
    }
    option.lockedOut = !allowed && option.name != currentValue;
  }
}

bool FeatureLock::Enforce(CapsItem& item) const {
  CapsItem* target = item.Underlying();
  if (target->TypeName() == u"string") {
    if (auto* plugin = dynamic_cast<PluginItem*>(target)) {
      return plugin->StoreValue(fixedValue_, kSetForced);
    }
    return target->SetCurrentValue(fixedValue_, kSetForced);
  }
  if (target->TypeName() != u"pickone") return false;
  const std::u16string current = target->CurrentValue();
  // An allowed current value is tried first so that a valid choice survives; then come the fixed
  // value and the names in order, up to the first success.
  if (std::find(allowedNames_.begin(), allowedNames_.end(), current) != allowedNames_.end() &&
      SetLocked(target, current)) {
    return true;
  }
  if (SetLocked(target, fixedValue_)) return true;
  for (const std::u16string& name : allowedNames_) {
    if (SetLocked(target, name)) return true;
  }
  return false;
}

}  // namespace capsdb
