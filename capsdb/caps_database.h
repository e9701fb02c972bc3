// CapsDatabase: the object behind every handle. It owns the item table of the model it
// describes, the wrappers of the caller's store and host strings, and one record per plug-in;
// it loads the model at creation, answers the queries of the exported functions, and keeps
// track of whether constraints were evaluated since the last change (resolved).
#ifndef CAPSDB_CAPS_DATABASE_H_
#define CAPSDB_CAPS_DATABASE_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/capsdb.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/host/plugin_record.h"
#include "capsdb/items/item_table.h"
#include "capsdb/plugin_callbacks.h"

namespace capsdb {

class CapsDatabase final : public StoredValueSource {
 public:
  CapsDatabase();
  ~CapsDatabase();
  CapsDatabase(const CapsDatabase&) = delete;
  CapsDatabase& operator=(const CapsDatabase&) = delete;

  // Takes the plug-ins, loads the model and evaluates it; false when the model cannot be
  // loaded (the object must then be destroyed).
  bool initialise(const std::u16string& model, DataStore dataStore, HostStrings hostStrings,
                  const std::u16string& loginName, bool popupFlag, int32_t reserved,
                  PluginHost* pluginHost);

  const std::vector<std::u16string>& extensionLibraryNames() const { return extensionNames_; }
  void featureNames(std::vector<std::u16string>* out, ItemTable* table = nullptr);
  void optionNames(std::vector<std::u16string>* out, ItemTable* table = nullptr);
  void attributeNames(std::vector<std::u16string>* out, ItemTable* table = nullptr);
  void namesByCategory(std::vector<std::u16string>* out, ItemTable* table,
                       const std::u16string& category);
  // Resolves first when needed; nullopt for an unknown item.
  std::optional<ItemDescription> getItemDescription(const std::u16string& name);
  // Mode 1 defers evaluation; every other mode validates and evaluates at once.
  bool setCurrentValue(const std::u16string& name, const std::u16string& value, int32_t mode);
  // Resolves first when needed; empty for an unknown item.
  std::vector<DataItem> getDataItems(const std::u16string& name);
  // 0 same model, 1 other model loaded, 2 generic model loaded, 4/5/6 failures.
  int32_t updateNow();
  const std::u16string& modelName() const { return modelName_; }
  bool resetCurrentValue(const std::u16string& name);
  // Without resolving; an empty name when the item is unknown.
  StaticInfo getStaticInfo(const std::u16string& name);
  // Takes a completely loaded table in place of the current one.
  bool replaceDescription(std::unique_ptr<ItemTable> table, std::u16string model,
                          std::vector<std::u16string> extensionNames);
  void resolve(ItemTable* table);
  bool reload(const std::u16string& model, ItemTable* table,
              std::vector<std::u16string>* extensionNames, bool popupFlag, int32_t reserved);
  bool load(const std::u16string& model, ItemTable* table,
            std::vector<std::u16string>* extensionNames, bool popupFlag, int32_t reserved);
  // Resolves first when needed; false for an unknown item.
  bool getCurrentValue(const std::u16string& name, std::u16string* value);
  // The stored value without resolving (plug-ins read values through this).
  bool getStoredValue(const std::u16string& name, std::u16string* value) override;
  void setMultiple(const std::vector<std::pair<std::u16string, std::u16string>>& pairs);
  void resetMultiple(const std::vector<std::u16string>& names);
  // "colorspec" follows whether "colorbw" knows a "color" option.
  void deriveColorspec();

  ItemTable* items() const { return items_.get(); }
  bool resolved() const { return resolved_; }
  const DataStore& dataStore() const { return dataStore_; }
  const HostStrings& hostStrings() const { return hostStrings_; }
  const std::u16string& loginName() const { return loginName_; }
  const std::vector<std::unique_ptr<PluginRecord>>& plugins() const { return plugins_; }

  // Assembles an object around a ready table, for tests of everything above the loader.
  static std::unique_ptr<CapsDatabase> MakeForTesting(std::unique_ptr<ItemTable> table,
                                                      std::u16string model);

 private:
  void takePlugins(PluginHost* host);
  void connectPlugins();

  std::vector<std::u16string> extensionNames_;
  std::u16string modelName_;
  DataStore dataStore_;
  HostStrings hostStrings_;
  std::u16string loginName_;
  std::unique_ptr<ItemTable> items_;
  bool resolved_ = false;
  std::vector<std::unique_ptr<PluginRecord>> plugins_;
};

}  // namespace capsdb

#endif  // CAPSDB_CAPS_DATABASE_H_
