// The update from the printer: connects a DeviceSource, compares the printer's model with the
// database's, and folds the printer's answers into the current item table, or loads the
// printer's model (or the generic model) into a new table and swaps it in whole. The object it
// updates is reached through UpdateHost; the new table is owned here until it is handed over.
#ifndef CAPSDB_DEVICE_DEVICE_UPDATE_H_
#define CAPSDB_DEVICE_DEVICE_UPDATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capsdb/device/device_source.h"

namespace capsdb {

class DataStore;
class HostStrings;
class ItemTable;

// The generic model loaded when the printer's own model has no description.
inline constexpr char16_t kGenericModel[] = u"Zorel Printer";

// What the update needs of the capabilities object.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual ItemTable* currentItems() = 0;
  virtual const std::u16string& currentModel() = 0;
  virtual const DataStore& updateDataStore() = 0;
  virtual const HostStrings& updateHostStrings() = 0;
  // The names of the option-category items of |items|.
  virtual std::vector<std::u16string> optionItemNames(ItemTable* items) = 0;
  virtual void resolveItems(ItemTable* items) = 0;
  // Builds |model|'s description into |items|; false when it cannot be loaded.
  virtual bool reloadInto(const std::u16string& model, ItemTable* items) = 0;
  // Installs a filled table and its model name in place of the current ones.
  virtual bool replaceWith(std::unique_ptr<ItemTable> items, const std::u16string& model) = 0;
  // Re-derives "colorspec" from the current table.
  virtual void refreshColourSpecification() = 0;
};

// 0 same model, 1 another model loaded, 2 the generic model loaded, 4 not a supported printer,
// 5 no answer in time, 6 any other failure.
int32_t RunUpdate(UpdateHost& host);

// The apply operations; each answers false for a null source or table.
bool ApplyDeviceOptions(DeviceSource* source, UpdateHost& host, ItemTable* items,
                        const std::u16string& modelName);
bool ApplyPluginOptions(DeviceSource* source, UpdateHost& host, ItemTable* items);
bool ApplyDeviceMemory(DeviceSource* source, UpdateHost& host, ItemTable* items);
bool ApplyDeviceSecurityPrint(DeviceSource* source, UpdateHost& host);
int ApplyDeviceCustomMediaTypes(DeviceSource* source, UpdateHost& host);
bool ApplyDeviceTrays(DeviceSource* source, UpdateHost& host);
bool ApplyGenericColourAndPaper(DeviceSource* source, UpdateHost& host, ItemTable* items);
bool ApplyGenericTrays(DeviceSource* source, UpdateHost& host, ItemTable* items);

// The network address of the host's printer, for the web image monitor: connects a source of
// its own and asks it once. False when no route opens or the address is not known.
bool FetchPrinterAddress(const DataStore& dataStore, const HostStrings& hostStrings,
                         std::u16string* address);

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_UPDATE_H_
