/*
 * Holds free text that must satisfy one of several limits, each of which can be switched off by
 * its constraints. The set mode decides which limits are consulted: a validated set tries those
 * not switched off, while forced sets, login names and defaults go by the first limit alone,
 * whatever its constraints say. Length and character tests are left to the string_validation
 * functions. ReadRecord and Serialize carry the limits through the cache in list order, which must
 * be kept because the order decides which limit applies.
 */
#include "capsdb/items/string_item.h"

#include "capsdb/base/serial_stream.h"
#include "capsdb/items/string_validation.h"

namespace capsdb {

StringItem::StringItem(ItemDefinition definition, std::vector<std::unique_ptr<StringLimit>> limits)
    : CapsItem(std::move(definition)), limits_(std::move(limits)) {}

// Constraints are evaluated anew at each call, so the answer can change when other items do. Null
// means that each limit is switched off or that there are none.
StringLimit* StringItem::LimitInForce() {
  for (const auto& limit : limits_) {
    if (!limit->AnyConstraintActive()) return limit.get();
  }
  return nullptr;
}

bool StringItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  const bool free = !constrained_ && !lock_;
  // A constrained or locked item refuses ordinary sets, but forced values and login names still go
  // through.
  if (!free && mode != kSetForced && mode != kSetFromLoginName) return false;
  if (mode == kSetForced) {
    // The lenient length test lets a forced set empty the item even when the limit marks it as
    // required.
    if (limits_.empty() || !ValueCheck(value, limits_.front()->info, false)) return false;
    currentValue_ = value;
    return true;
  }
  if (mode == kSetFromLoginName) {
    if (limits_.empty()) return false;
    // Characters are checked before the length because cutting cannot cure a wrong character at
    // the front. A name that fits is kept whole, a longer one is cut from the end.
    const StringLimitInfo& first = limits_.front()->info;
    if (!CharacterCheck(value, first.chartype)) return false;
    if (LengthCheck(value, first, false)) {
      currentValue_ = value;
    } else {
      std::u16string shortened = value;
      if (Shorten(&shortened, first)) currentValue_ = std::move(shortened);
    }
    // A value shorter than the minimum is dropped, yet the set still counts as accepted.
    return true;
  }
  // Not only the limit in force counts: if the first active limit refuses the value, a later one
  // that is also active may still accept it. The strict test refuses an empty value where the
  // limit is required, unless its minimum length allows it.
  for (const auto& limit : limits_) {
    if (limit->AnyConstraintActive()) continue;
    if (ValueCheck(value, limit->info, true)) {
      currentValue_ = value;
      return true;
    }
  }
  return false;
}

// Differs from a set with kSetForced: it skips limits that are switched off and tries the others
// in turn instead of using the first. It looks at neither the lock nor the constrained state.
bool StringItem::SetCurrentValueForced(const std::u16string& value) {
  for (const auto& limit : limits_) {
    if (limit->AnyConstraintActive()) continue;
    if (ValueCheck(value, limit->info, false)) {
      currentValue_ = value;
      return true;
    }
  }
  return false;
}

// Without limits there is nothing to check against and the default is refused. An accepted default
// becomes the current value too.
bool StringItem::SetDefaultValue(const std::u16string& value) {
  if (limits_.empty() || !ValueCheck(value, limits_.front()->info, false)) return false;
  setDefaultValueText(value);
  currentValue_ = value;
  return true;
}

ItemDescription StringItem::Describe() {
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  // With no limit in force the type data stays as DescribeBase left it, so readers must not assume
  // that it holds a StringLimitInfo.
  if (StringLimit* limit = LimitInForce()) description.typeData = limit->info;
  if (lock_) description.locked = true;
  return description;
}

// Constraints are ignored here: one limit that admits the fixed value is enough, even if it is
// switched off at the moment. Success leaves the names untouched.
bool StringItem::NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) {
  for (const auto& limit : limits_) {
    if (ValueCheck(*fixedValue, limit->info, false)) return true;
  }
  names->clear();
  return false;
}

// Applies to switched-off limits as well, so the setting holds whichever limit comes into force
// later.
bool StringItem::SetRequired(bool required) {
  for (const auto& limit : limits_) limit->info.required = required;
  return true;
}

std::u16string StringItem::TypeName() const { return u"string"; }

std::u16string StringItem::DataValue(int32_t) { return currentValue_; }

std::unique_ptr<StringItem> StringItem::ReadRecord(SerialStream& stream, ItemValues* model) {
  // Smallest size of one limit, 20 bytes, with the terms in the order the loop reads them:
  // minimum, maximum, chartype, two flag bytes, constraints. A new field in the record must be
  // added here too.
  constexpr size_t kMinimumLimit = 4 + 4 + 6 + 1 + 1 + 4;
  std::unique_ptr<StringItem> item(new StringItem());
  uint32_t count = 0;
  if (!item->ReadBaseRecord(stream, model) || !stream.ReadCount(&count, kMinimumLimit)) {
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto limit = std::make_unique<StringLimit>();
    uint32_t min = 0, max = 0;
    uint8_t flag = 0, required = 0;
    if (!stream.ReadU32(&min) || !stream.ReadU32(&max) || !stream.ReadText(&limit->info.chartype) ||
        !stream.ReadByte(&flag) || !stream.ReadByte(&required) ||
        !ReadConstraints(stream, model, &limit->constraints)) {
      // Limits read so far are freed together with the item, so a caller never sees half a list.
      return nullptr;
    }
    limit->info.minLength = static_cast<int32_t>(min);
    limit->info.maxLength = static_cast<int32_t>(max);
    limit->info.reservedFlag = flag != 0;
    limit->info.required = required != 0;
    item->limits_.push_back(std::move(limit));
  }
  return item;
}

bool StringItem::Serialize(SerialStream& stream) const {
  stream.WriteText(TypeName());
  WriteBaseRecord(stream);
  stream.WriteU32(static_cast<uint32_t>(limits_.size()));
  for (const auto& limit : limits_) {
    stream.WriteU32(static_cast<uint32_t>(limit->info.minLength));
    stream.WriteU32(static_cast<uint32_t>(limit->info.maxLength));
    stream.WriteText(limit->info.chartype);
    // Written as false whatever the limit holds, but the byte must stay: ReadRecord expects one
    // between the chartype and the required flag.
    stream.WriteByte(false);
    stream.WriteByte(limit->info.required);
    WriteConstraints(stream, limit->constraints);
  }
  return true;
}

}  // namespace capsdb
