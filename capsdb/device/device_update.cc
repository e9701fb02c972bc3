/*
 * Runs one device update: it connects a DeviceSource, compares the printer's model with the host's
 * current one, and writes the printer's answers into an item table. The same model is updated in
 * place, while another model is built in a new table that replaces the host's, with the generic
 * model as fallback. Some steps take the table as a parameter and others fetch the host's current
 * one, which fixes their order around the replacement. RunUpdate answers 0, 1 or 2 for these three
 * outcomes, and 4 to 6 when the update did not get through.
 */
#include "capsdb/device/device_update.h"

#include "capsdb/derived/paper_settings.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

namespace {

constexpr char16_t kTrayItemMark[] = u"geneinneritem_inputtray_";

// The items take signed codes, so values above 2147483647 turn negative: 4294967295 becomes -1.
std::vector<int32_t> AsCodes(const std::vector<uint32_t>& codes) {
  return std::vector<int32_t>(codes.begin(), codes.end());
}

int32_t SameModel(DeviceSource& source, UpdateHost& host) {
  // The results of the steps are not looked at: one that fails does not stop the next, and the
  // update still answers 0.
  ItemTable* items = host.currentItems();
  ApplyDeviceOptions(&source, host, items, u"");
  ApplyPluginOptions(&source, host, items);
  ApplyDeviceMemory(&source, host, items);
  ApplyDeviceSecurityPrint(&source, host);
  ApplyDeviceCustomMediaTypes(&source, host);
  ApplyDeviceTrays(&source, host);
  return 0;
}

int32_t OtherModel(DeviceSource& source, UpdateHost& host) {
  const std::u16string model = source.DeviceModelName();
  auto items = std::make_unique<ItemTable>();
  if (host.reloadInto(model, items.get())) {
    ApplyDeviceOptions(&source, host, items.get(), u"");
    ApplyPluginOptions(&source, host, items.get());
    ApplyDeviceMemory(&source, host, items.get());
    // The steps above work on the new table through their parameter. Those below fetch
    // host.currentItems(), so they must follow the replacement or they would change the old
    // model's items. After the move, items is empty.
    if (!host.replaceWith(std::move(items), model)) return 6;
    ApplyDeviceSecurityPrint(&source, host);
    ApplyDeviceCustomMediaTypes(&source, host);
    ApplyDeviceTrays(&source, host);
    host.refreshColourSpecification();
    return 1;
  }
  // A failed load may have left items behind; the generic model starts from an empty table.
  items = std::make_unique<ItemTable>();
  if (!host.reloadInto(kGenericModel, items.get())) return 6;
  // Passing kGenericModel selects the generic query; the empty name used elsewhere selects the
  // ordinary one.
  ApplyDeviceOptions(&source, host, items.get(), kGenericModel);
  ApplyGenericColourAndPaper(&source, host, items.get());
  ApplyGenericTrays(&source, host, items.get());
  if (!host.replaceWith(std::move(items), kGenericModel)) return 6;
  // The trays are read a second time: ApplyGenericTrays switched tray items on or off in the new
  // table, while this step applies the paper settings to it now that it is current.
  ApplyDeviceTrays(&source, host);
  host.refreshColourSpecification();
  return 2;
}

}  // namespace

int32_t RunUpdate(UpdateHost& host) {
  auto source = std::make_unique<DeviceSource>();
  const int connected = source->Connect(host.updateDataStore(), host.updateHostStrings());
  // A failed connection ends the update before any item is touched.
  if (connected != 0) return connected;
  const int compared = source->CompareModel(host.currentModel());
  if (compared == 0) return SameModel(*source, host);
  if (compared == 1) return OtherModel(*source, host);
  return compared;
}

bool ApplyDeviceOptions(DeviceSource* source, UpdateHost& host, ItemTable* items,
                        const std::u16string& modelName) {
  if (!source || !items) return false;
  std::u16string category;
  std::vector<uint32_t> codes;
  // A failed query still applies: options without device codes then win.
  if (modelName == kGenericModel) {
    source->GetGenericInstalledOptions(&category, &codes);
  } else {
    source->GetInstalledOptions(&category, &codes);
  }
  const std::vector<int32_t> deviceCodes = AsCodes(codes);
  // Options with other sources are left as they are; those marked "plugin" belong to
  // ApplyPluginOptions.
  for (const std::u16string& name : host.optionItemNames(items)) {
    CapsItem* item = items->find(name);
    if (item && item->Source() == u"device") item->ChooseByDeviceCodes(category, deviceCodes);
  }
  host.resolveItems(items);
  return true;
}

bool ApplyPluginOptions(DeviceSource* source, UpdateHost& host, ItemTable* items) {
  if (!source || !items) return false;
  std::vector<std::u16string> names;
  // Unlike device codes, a failed plug-in query leaves the options untouched, yet still answers
  // true.
  if (!source->GetPlugins(&names)) return true;
  for (const std::u16string& name : host.optionItemNames(items)) {
    CapsItem* item = items->find(name);
    if (item && item->Source() == u"plugin") item->ChooseByPlugins(names);
  }
  host.resolveItems(items);
  return true;
}

bool ApplyDeviceMemory(DeviceSource* source, UpdateHost& host, ItemTable* items) {
  if (!source || !items) return false;
  CapsItem* memory = items->find(u"memory");
  if (!memory) return false;
  std::u16string keyword;
  if (!source->GetMemory(&keyword)) return false;
  memory->SetCurrentValue(keyword, 0);
  host.resolveItems(items);
  return true;
}

bool ApplyDeviceSecurityPrint(DeviceSource* source, UpdateHost& host) {
  ItemTable* items = host.currentItems();
  if (!source || !items) return false;
  CapsItem* item = items->find(u"printer_securityprint");
  if (!item) return false;
  bool available = false;
  // A failed query keeps the item's value. The true below says that the item exists, not that the
  // printer answered.
  if (source->GetSecurityPrint(&available)) item->SetCurrentValue(available ? u"on" : u"off", 0);
  return true;
}

int ApplyDeviceCustomMediaTypes(DeviceSource* source, UpdateHost& host) {
  if (!source) return 0;
  std::vector<CustomMediaType> list;
  const int result = source->StoreCustomMediaTypes(&list, host.updateDataStore());
  if (result == 1) ApplyCustomMediaTypes(host.currentItems(), list);
  return result;
}

bool ApplyDeviceTrays(DeviceSource* source, UpdateHost& host) {
  ItemTable* items = host.currentItems();
  if (!source || !items) return false;
  std::vector<InputTrayRecord> trays;
  // On failure the paper settings are still applied, with no trays, so a partly filled list is not
  // used.
  if (source->GetInputTrays(&trays) != 1) trays.clear();
  ApplyPaperSettings(items, trays);
  host.resolveItems(items);
  return true;
}

bool ApplyGenericColourAndPaper(DeviceSource* source, UpdateHost& host, ItemTable* items) {
  if (!source || !items) return false;
  std::pair<std::u16string, std::u16string> answer;
  if (!source->GetColourAndPaperClass(&answer)) return false;
  CapsItem* colour = items->find(u"geneinneritem_modelcolortype");
  if (!colour) return false;
  colour->SetCurrentValue(answer.first, 0);
  // Colour is set and resolved before the paper item is looked up. If that item is missing, the
  // answer is false although the colour has already changed.
  host.resolveItems(items);
  CapsItem* paper = items->find(u"geneinneritem_maxpapersize");
  if (!paper) return false;
  paper->SetCurrentValue(answer.second, 0);
  host.resolveItems(items);
  return true;
}

bool ApplyGenericTrays(DeviceSource* source, UpdateHost& host, ItemTable* items) {
  if (!source || !items) return false;
  std::vector<InputTrayRecord> trays;
  // Here a failed query leaves the tray items alone, while a successful empty list switches them
  // all off.
  if (source->GetInputTrays(&trays) != 1) return false;
  std::vector<CapsItem*> trayItems;
  for (const auto& item : items->items()) {
    if (item->Name().find(kTrayItemMark) != std::u16string::npos) trayItems.push_back(item.get());
  }
  for (CapsItem* item : trayItems) {
    const std::u16string& name = item->Name();
    // Takes what follows the last underscore: "geneinneritem_inputtray_x" gives "x". The mark
    // contains underscores, so rfind always finds one.
    const std::u16string keyword = name.substr(name.rfind(u'_') + 1);
    bool present = false;
    for (const InputTrayRecord& tray : trays) present = present || tray.tray == keyword;
    item->SetCurrentValue(present ? u"on" : u"off", 0);
  }
  host.resolveItems(items);
  return true;
}

bool FetchPrinterAddress(const DataStore& dataStore, const HostStrings& hostStrings,
                         std::u16string* address) {
  // Uses a source of its own, closed again on return. When no route opens, address is left
  // unwritten.
  DeviceSource source;
  if (source.Connect(dataStore, hostStrings) != 0) return false;
  return source.GetPrinterAddress(hostStrings.printerName(), address);
}

}  // namespace capsdb
