// The four kinds of plug-in items ("pickone", "range", "string", "table") and how they are made
// from a plug-in's definition chain. Each kind checks values against a fresh description from
// the plug-in; pick-one and string kinds also honour a feature lock. The table owns the items;
// the PluginRecord each one points to is the capabilities object's.
#ifndef CAPSDB_ITEMS_PLUGIN_ITEMS_H_
#define CAPSDB_ITEMS_PLUGIN_ITEMS_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/items/item_table.h"
#include "capsdb/items/plugin_item.h"

namespace capsdb {

// A value names an option of the description; now: an enabled one.
class PluginPickOneItem : public PluginItem {
 public:
  using PluginItem::PluginItem;

  // A lock that does not accept the value refuses it; then StoreValue.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  // When the plug-in did not evaluate the item, an attached lock's enforcement answers.
  bool Reevaluate() override;
  bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) override;
  bool IsKnownValue(const std::u16string& name) override;

 protected:
  bool Admits(const ItemDescription& fresh, const std::u16string& value, bool now) const override;
  void AdjustForLock(ItemDescription* description) const override;
};

// A decimal number within the description's range.
class PluginRangeItem : public PluginItem {
 public:
  using PluginItem::PluginItem;

 protected:
  bool Admits(const ItemDescription& fresh, const std::u16string& value, bool now) const override;
};

// Text that passes the description's string limit (strict length).
class PluginStringItem : public PluginItem {
 public:
  using PluginItem::PluginItem;

  // Any lock refuses. Modes 0 and 1 store; mode 2 stores the value when allowed, else the value
  // shortened to the limit's maximum when its characters pass.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) override;

 protected:
  bool Admits(const ItemDescription& fresh, const std::u16string& value, bool now) const override;
  void AdjustForLock(ItemDescription* description) const override;
};

// Table text whose rows all have the same number of cells. A plug-in gives no table limits, so
// the shape of the value is all there is to check.
class PluginTableItem : public PluginItem {
 public:
  using PluginItem::PluginItem;

 protected:
  bool Admits(const ItemDescription& fresh, const std::u16string& value, bool now) const override;
};

// The kind the definition's type names; null for any other type.
std::unique_ptr<PluginItem> MakePluginItem(const PluginDefinition& definition,
                                           PluginRecord* plugin);
// Asks the plug-in for its item definitions and adds one item per usable node to the table, in
// chain order. Nodes without a name or of another type are skipped.
void AddPluginItems(ItemTable* table, PluginRecord* plugin);

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_PLUGIN_ITEMS_H_
