/*
 * Builds the text that tells why a set was refused, working only from the item record it is given
 * and keeping no state. ExplainRefusal picks the helper that fits the record: the choices of a
 * pickone, then a range, then string limits, then the item-wide state, then table limits. The
 * helpers share a convention: an empty string from LockOrConstraint means there is nothing to
 * report and the caller goes on to its next explanation. The order of the tests therefore decides
 * which cause is named when several apply.
 */
#include "explain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "text.h"

namespace capsdb::tool {

namespace {

// The separator goes before each part but the first, so "a" and "b" with ", " give "a, b". No
// parts give an empty string, which callers test for.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// Inactive reasons are left out. Reasons are parted by "; " because each may already hold several
// conditions joined by " and ".
std::string ActiveReasons(const std::vector<ReasonView>& reasons) {
  std::vector<std::string> texts;
  for (const ReasonView& reason : reasons) {
    if (reason.active) texts.push_back(Because(reason));
  }
  return Joined(texts, "; ");
}

// What the item-wide state says: a lock or an active constraint on the item itself.
std::string LockOrConstraint(const ItemView& item, int mode) {
  if (item.locked) {
    return Shown(item.name) + " is locked by the customisation document" +
           (item.type == "string" && mode == 0 ? " (a forced set still passes)" : "");
  }
  const std::string reasons = ActiveReasons(item.reasons);
  // A constraint is reported even when no active reason is recorded; the text then ends at "is
  // constrained".
  if (item.constrained) {
    return Shown(item.name) + " is constrained" + (reasons.empty() ? "" : " " + reasons);
  }
  return "";
}

std::string PickOneReason(const ItemView& item, const std::string& value, int mode) {
  std::vector<std::string> choices;
  std::vector<std::string> allowed;
  const OptionView* chosen = nullptr;
  for (const OptionView& option : item.options) {
    choices.push_back(Shown(option.name));
    // This list ignores the mode: a disabled choice is left out even in mode 1, where being
    // disabled is not given as the cause below.
    if (!option.disabled && !option.locked_out) allowed.push_back(Shown(option.name));
    if (option.name == value) chosen = &option;
  }
  // Names are compared exactly. This test must come first, as the code below dereferences chosen.
  if (!chosen) {
    return Shown(value) + " is not one of the choices of " + Shown(item.name) + ": " +
           Joined(choices, ", ");
  }
  const std::string others = allowed.empty() ? "" : "; allowed now: " + Joined(allowed, ", ");
  if (chosen->locked_out)
    return Shown(value) + " is locked out by the customisation document" + others;
  // In mode 1 a disabled choice falls through to the lock or constraint of the whole item, while a
  // locked-out choice was reported above in every mode.
  if (chosen->disabled && mode != 1) {
    const std::string reasons = ActiveReasons(chosen->reasons);
    return Shown(value) + " is disabled" + (reasons.empty() ? "" : " " + reasons) + others;
  }
  const std::string state = LockOrConstraint(item, mode);
  if (!state.empty()) return state;
  // A validated set also fails when an active constraint then forces another value.
  return "a constraint would force another value of " + Shown(item.name) + others;
}

std::string RangeReason(const ItemView& item, const std::string& value) {
  const RangeView& range = *item.range;
  const std::string bounds = std::to_string(range.min) + ".." + std::to_string(range.max);
  // The library reads the leading decimal integer, as strtol does; no digits read as 0.
  const long number = std::strtol(value.c_str(), nullptr, 10);
  // With a range of 1..99, "100" and "abc" (read as 0) are outside, while "12x" reads as 12 and
  // gets the general text below.
  if (number < range.min || number > range.max) {
    return Shown(value) + " is outside the range " + bounds + " of " + Shown(item.name);
  }
  return "the range of " + Shown(item.name) + " is " + bounds;
}

std::string StringReason(const ItemView& item, const std::string& value, int mode) {
  const std::string state = LockOrConstraint(item, mode);
  if (!state.empty()) return state;
  const StringLimitView& limit = *item.string_limit;
  // Lengths are counted in UTF-16 units, not UTF-8 bytes: "é" counts as 1, a character beyond the
  // 16-bit range as 2.
  const std::u16string wide = Utf8ToUtf16(value);
  const std::string lengths =
      std::to_string(limit.min_length) + ".." + std::to_string(limit.max_length);
  if (static_cast<long>(wide.size()) < limit.min_length ||
      static_cast<long>(wide.size()) > limit.max_length) {
    return "the length " + std::to_string(wide.size()) + " is outside " + lengths;
  }
  // The length fits here, so the text lists all the limits without claiming which one failed.
  return "the value does not fit the limits of " + Shown(item.name) + ": length " + lengths +
         ", characters " + Shown(limit.chartype) + (limit.required ? ", required" : "");
}

}  // namespace

std::string Because(const ReasonView& reason) {
  if (reason.conditions.empty()) return "because of conditions not shown";
  std::vector<std::string> parts;
  for (const ConditionView& condition : reason.conditions) {
    parts.push_back(Shown(condition.name) + " " + condition.op + " " + Shown(condition.value));
  }
  return "because " + Joined(parts, " and ");
}

std::string ExplainRefusal(const std::optional<ItemView>& item, const std::string& value,
                           int mode) {
  if (!item) return "the item has no description";
  // A pickone is known by its type, the others by which limit the record holds. RangeReason and
  // StringReason dereference that limit unchecked, so they may be called only behind these tests.
  if (item->type == "pickone") return PickOneReason(*item, value, mode);
  if (item->range) return RangeReason(*item, value);
  if (item->string_limit) return StringReason(*item, value, mode);
  const std::string state = LockOrConstraint(*item, mode);
  if (!state.empty()) return state;
  if (item->table_limit) {
    return "rows of " + Shown(item->name) +
           " are cells separated by \":\", each row ended by "
           "\";\", " +
           std::to_string(item->table_limit->min) + ".." + std::to_string(item->table_limit->max) +
           " rows";
  }
  return "the library gave no reason";
}

}  // namespace capsdb::tool
