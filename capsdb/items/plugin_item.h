// PluginItem: an item whose value and choices live in a plug-in. The item keeps only what the
// plug-in's definition gave it (name, default, hidden, priority, resettable) and the last value
// it read; whenever it needs more it asks the plug-in for a fresh description, and every value
// it accepts goes to the plug-in to store. Its PluginRecord is a link: the capabilities object
// owns it and outlives every table. The four kinds (plugin_items.h) differ in their checks.
#ifndef CAPSDB_ITEMS_PLUGIN_ITEM_H_
#define CAPSDB_ITEMS_PLUGIN_ITEM_H_

#include <optional>
#include <string>

#include "capsdb/host/plugin_record.h"
#include "capsdb/items/caps_item.h"

namespace capsdb {

// What a plug-in's definition node says about one item.
struct PluginDefinition {
  std::u16string name;
  std::u16string defaultValue;
  bool hidden = false;
  int32_t priority = -1;
  std::u16string typeName;
  bool resettable = false;
};

class PluginItem : public CapsItem {
 public:
  PluginItem(const PluginDefinition& definition, PluginRecord* plugin);

  // Asks the plug-in and keeps the answer; empty when the plug-in answers nothing.
  std::u16string CurrentValue() override;
  bool CurrentValueEquals(const std::u16string& text) override { return CurrentValue() == text; }
  std::u16string CopyCurrentValue() override;
  // Range and table kinds: StoreValue.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  std::vector<DataItem> DataItems() override;
  ItemDescription Describe() override;
  // True when the plug-in evaluated the item itself.
  bool Reevaluate() override;
  // An allowed value becomes the default and goes to the plug-in (whose answer is not asked).
  bool SetDefaultValue(const std::u16string& value) override;
  // Stores the default (forced) when the definition allows a reset; otherwise refuses.
  bool ResetToDefault() override;
  // Empty: plug-in items have no static information.
  capsdb::StaticInfo StaticInfo() override;
  std::u16string TypeName() const override;
  // Writes nothing: plug-in items are made anew from the plug-ins at every load.
  bool Serialize(SerialStream& stream) const override;
  std::u16string DataValue(int32_t id) override;

  // Checks the value (IsValidValue when mode is non-zero, IsAllowedValue when it is 0) and hands
  // it to the plug-in; true when the plug-in took it. The item's own value is not changed.
  bool StoreValue(const std::u16string& value, int32_t mode);
  // The value may be stored at all, on a fresh description.
  bool IsValidValue(const std::u16string& value);
  // The value may be stored now: the fresh description is not constrained and admits it.
  bool IsAllowedValue(const std::u16string& value);

  bool resettable() const { return resettable_; }
  PluginRecord* plugin() const { return plugin_; }

 protected:
  // A fresh description from the plug-in with this item's name and default; nullopt when the
  // plug-in answered null.
  std::optional<ItemDescription> AskPlugin();
  // The same, but only when it describes this item's kind: a description of another type
  // gives nothing to check against.
  std::optional<ItemDescription> AskPluginForOwnType();
  // Whether the kind admits the value by the description's type data; `now` asks for the
  // stricter check of a value chosen in the current state (enabled options only).
  virtual bool Admits(const ItemDescription& fresh, const std::u16string& value,
                      bool now) const = 0;
  // Lets a lock adjust a description (pick-one and string kinds).
  virtual void AdjustForLock(ItemDescription* description) const;

 private:
  std::u16string typeName_;
  PluginRecord* plugin_;
  bool resettable_;
};

// What the plug-in's description record says, with the item's own name and default. The type
// data is read as the record's own type name says, never as anything else.
ItemDescription DescriptionFromRecord(const CDB_PluginItemRecord& record);

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_PLUGIN_ITEM_H_
