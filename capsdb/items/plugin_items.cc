/*
 * Judges which values a plug-in item may hand to its plug-in, and builds such items from the
 * plug-in's definition chain. AddPluginItems turns a node into a PluginDefinition, MakePluginItem
 * picks the class by type name, and the table takes ownership. From then on PluginItem fetches a
 * fresh description for a check and the kind's Admits gives the verdict, so no limits are cached
 * here. Pick-one and string items test their lock before they reach StoreValue, and their
 * NormaliseLock trims a lock's values to what the plug-in currently describes.
 */
#include "capsdb/items/plugin_items.h"

#include <algorithm>
#include <variant>

#include "capsdb/base/table_text.h"
#include "capsdb/items/feature_lock.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_validation.h"

namespace capsdb {

namespace {

// Null when the type data holds another alternative, which callers treat as "nothing to choose
// from" rather than as an error.
const std::vector<OptionDescription>* OptionsOf(const ItemDescription& description) {
  return std::get_if<std::vector<OptionDescription>>(&description.typeData);
}

}  // namespace

// ---- pick-one ----

bool PluginPickOneItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  // The lock is tested first, so a value it refuses never reaches the plug-in.
  if (lock() && !lock()->Accepts(value)) return false;
  return StoreValue(value, mode);
}

// The plug-in's own evaluation has precedence. The lock is enforced only when the plug-in reports
// that it did not evaluate the item, and the result is then the lock's.
bool PluginPickOneItem::Reevaluate() {
  const bool evaluated = PluginItem::Reevaluate();
  if (!evaluated && lock()) return lock()->Enforce(*this);
  return evaluated;
}

// Reduces a lock to values the plug-in knows; false means that nothing usable is left. A valid
// fixed value wins over the list: fixed "A" with names B and C gives "A" and no names. If the
// plug-in knows only B, fixed "X" with names B and X gives an empty fixed value and the single
// name B. When no description of this type comes back, both end up empty.
bool PluginPickOneItem::NormaliseLock(std::u16string* fixedValue,
                                      std::vector<std::u16string>* names) {
  // One description serves every name, so that they are judged on the same answer.
  const std::optional<ItemDescription> fresh = AskPluginForOwnType();
  // Passing false for now lets a disabled option count as valid, because a lock may name an option
  // that is only unavailable in the current state.
  const auto valid = [&](const std::u16string& name) {
    return fresh && Admits(*fresh, name, false);
  };
  if (!valid(*fixedValue)) fixedValue->clear();
  std::vector<std::u16string> kept;
  for (std::u16string& name : *names) {
    if (valid(name)) kept.push_back(std::move(name));
  }
  // A fixed value leaves no choice, so the list is dropped even if its names are valid.
  if (!fixedValue->empty()) kept.clear();
  *names = std::move(kept);
  return !fixedValue->empty() || !names->empty();
}

bool PluginPickOneItem::IsKnownValue(const std::u16string& name) { return IsValidValue(name); }

// Compares names exactly. A disabled option is refused only when now is set, so the same name can
// be valid in general yet not allowed at this moment.
bool PluginPickOneItem::Admits(const ItemDescription& fresh, const std::u16string& value,
                               bool now) const {
  const std::vector<OptionDescription>* options = OptionsOf(fresh);
  if (!options) return false;
  return std::any_of(options->begin(), options->end(), [&](const OptionDescription& option) {
    return option.name == value && !(now && option.disabled);
  });
}

void PluginPickOneItem::AdjustForLock(ItemDescription* description) const {
  if (!lock()) return;
  if (auto* options = std::get_if<std::vector<OptionDescription>>(&description->typeData)) {
    // The current value goes along with the options, so it must already be filled in when this
    // hook is called.
    lock()->MarkLockedOut(options, description->currentValue);
  }
}

// ---- range ----

bool PluginRangeItem::Admits(const ItemDescription& fresh, const std::u16string& value,
                             bool) const {
  // Both ends of the range are included. The text is judged by the number ParseDecimal reads from
  // it, so with limits 1 to 99 the text "12" passes and "100" does not.
  const auto* limits = std::get_if<RangeLimits>(&fresh.typeData);
  if (!limits) return false;
  const int32_t n = ParseDecimal(value);
  return n >= limits->min && n <= limits->max;
}

// ---- string ----

bool PluginStringItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  // A lock refuses before the mode is looked at, so not even a forced set gets past it.
  if (lock()) return false;
  if (mode == kSetValidated || mode == kSetForced) return StoreValue(value, mode);
  if (mode != kSetFromLoginName) return false;
  // The login name is first tried unchanged. Only when it is refused are its characters checked
  // and the text cut: with a maximum of 8, "administrator" is stored as "administ". A name refused
  // for another reason, such as a constrained item, is not too long, so Shorten returns false and
  // the set fails.
  if (IsAllowedValue(value)) return StoreValue(value, kSetValidated);
  const std::optional<ItemDescription> fresh = AskPluginForOwnType();
  const auto* limit = fresh ? std::get_if<StringLimitInfo>(&fresh->typeData) : nullptr;
  if (!limit || !CharacterCheck(value, limit->chartype)) return false;
  std::u16string shortened = value;
  if (!Shorten(&shortened, *limit)) return false;
  // StoreValue checks the shortened text again, so a cut that no longer satisfies the plug-in's
  // limit is still refused.
  return StoreValue(shortened, kSetValidated);
}

bool PluginStringItem::NormaliseLock(std::u16string* fixedValue,
                                     std::vector<std::u16string>* names) {
  // The length test is lenient here, so an empty fixed value passes even if the item is required.
  // On success the names stay as they were; on failure they are cleared and the fixed value is
  // left alone.
  const std::optional<ItemDescription> fresh = AskPluginForOwnType();
  const auto* limit = fresh ? std::get_if<StringLimitInfo>(&fresh->typeData) : nullptr;
  if (limit && ValueCheck(*fixedValue, *limit, false)) return true;
  names->clear();
  return false;
}

bool PluginStringItem::Admits(const ItemDescription& fresh, const std::u16string& value,
                              bool) const {
  const auto* limit = std::get_if<StringLimitInfo>(&fresh.typeData);
  return limit && ValueCheck(value, *limit, true);
}

void PluginStringItem::AdjustForLock(ItemDescription* description) const {
  if (lock()) description->locked = true;
}

// ---- table ----

bool PluginTableItem::Admits(const ItemDescription&, const std::u16string& value, bool) const {
  // Without column names or row limits from the plug-in, a table is sound when every row is
  // complete and as wide as the first: text after the last ";" leaves a row one cell short.
  const std::vector<TableRow> rows = SplitTableRows(value);
  // An empty table has no row that could be malformed and is admitted. The width test below
  // refuses rows without cells, which would otherwise all agree on a width of 0.
  if (rows.empty()) return true;
  const size_t width = rows.front().size();
  return width > 0 && std::all_of(rows.begin(), rows.end(),
                                  [&](const TableRow& row) { return row.size() == width; });
}

// ---- creation ----

std::unique_ptr<PluginItem> MakePluginItem(const PluginDefinition& definition,
                                           PluginRecord* plugin) {
  // Type names are matched exactly, including case. The null result for other names is what
  // AddPluginItems relies on to skip a node.
  const std::u16string& type = definition.typeName;
  if (type == u"pickone") return std::make_unique<PluginPickOneItem>(definition, plugin);
  if (type == u"range") return std::make_unique<PluginRangeItem>(definition, plugin);
  if (type == u"string") return std::make_unique<PluginStringItem>(definition, plugin);
  if (type == u"table") return std::make_unique<PluginTableItem>(definition, plugin);
  return nullptr;
}

// Works through a callback: the plug-in passes its chain to the lambda, and the return inside the
// inner lambda skips one node, not the rest of the chain.
void AddPluginItems(ItemTable* table, PluginRecord* plugin) {
  if (!table || !plugin) return;
  plugin->listItems([&](const CDB_PluginItemDefinition* chain) {
    ForEachNode(chain, [&](const CDB_PluginItemDefinition& node) {
      // An item without a name could be neither found nor set.
      if (!node.name || node.name[0] == 0) return;
      PluginDefinition definition;
      definition.name = node.name;
      definition.defaultValue = PluginText(node.defaultValue);
      // Only the value 1 counts as set; any other number, here and for resettable, reads as false.
      definition.hidden = node.hidden == 1;
      definition.priority = node.priority;
      definition.typeName = PluginText(node.typeName);
      definition.resettable = node.resettable == 1;
      if (std::unique_ptr<PluginItem> item = MakePluginItem(definition, plugin)) {
        table->add(std::move(item));
      }
    });
  });
}

}  // namespace capsdb
