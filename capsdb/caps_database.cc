/*
 * Loads a model into an item table, reads and changes its items, and swaps in another table on
 * update. Loading fills and customises the table; a separate resolve then evaluates it. The flag
 * resolved_ ties changes to reads: forced sets and resets clear it, and getItemDescription,
 * getDataItems and getCurrentValue evaluate first when they find it clear. UpdateAdapter gives the
 * device update the means to load a separate table and put it in place.
 */
#include "capsdb/caps_database.h"

#include "capsdb/custom/customisation_pass.h"
#include "capsdb/derived/print_size_rules.h"
#include "capsdb/device/custom_media_types.h"
#include "capsdb/device/device_update.h"
#include "capsdb/plugin_callbacks.h"
#include "capsdb/psd/psd_reader.h"

namespace capsdb {

CapsDatabase::CapsDatabase() = default;

CapsDatabase::~CapsDatabase() {
  // The table goes first: its items may still refer to plug-ins, which are detached in order.
  items_.reset();
  // Resetting one by one fixes the order as first to last, which destroying the vector's elements
  // in one go does not promise.
  for (auto& plugin : plugins_) plugin.reset();
  plugins_.clear();
}

bool CapsDatabase::initialise(const std::u16string& model, DataStore dataStore,
                              HostStrings hostStrings, const std::u16string& loginName,
                              bool popupFlag, int32_t reserved, PluginHost* pluginHost) {
  dataStore_ = dataStore;
  hostStrings_ = hostStrings;
  loginName_ = loginName;
  items_ = std::make_unique<ItemTable>();
  // Must come before load, which hands these records to the reader and then connects them.
  takePlugins(pluginHost);
  if (!load(model, items_.get(), &extensionNames_, popupFlag, reserved)) return false;
  // Runs before resolve, so that what it changes in the table is covered by the evaluation.
  LoadStoredCustomMediaTypes(dataStore_, items_.get());
  resolve(items_.get());
  resolved_ = true;
  // Set only once loading has succeeded; a failed load returns earlier and leaves the name empty
  // on a new object.
  modelName_ = model;
  deriveColorspec();
  return true;
}

void CapsDatabase::takePlugins(PluginHost* host) { plugins_ = PluginRecord::TakeAll(host); }

void CapsDatabase::connectPlugins() {
  for (const auto& plugin : plugins_) {
    // Each plug-in gets a fresh set of callbacks made for this object. The set is a local that
    // ends with the loop pass, so connect must not keep its address.
    PluginCallbacks callbacks = MakePluginCallbacks(this);
    plugin->connect(&callbacks);
  }
}

// Fills the given table, which need not be items_, and leaves evaluation to the caller: initialise
// and reload both resolve afterwards. When the description cannot be read it returns before any
// rule is installed or plug-in connected.
bool CapsDatabase::load(const std::u16string& model, ItemTable* table, std::vector<std::u16string>*,
                        bool popupFlag, int32_t reserved) {
  PsdReader reader(dataStore_, hostStrings_, reserved, FetchPrinterAddress);
  // Set by the reader and used only by the customisation's last step; it does not make the load
  // fail.
  bool checkFailed = false;
  if (!reader.ReadDescription(model, table, &checkFailed, plugins_)) return false;
  InstallPrintSizeRules(table);
  InstallTabStockRules(table);
  CustomisationPass customisation(dataStore_, table, loginName_);
  // Plug-ins are connected between the two customisation steps, so the first works before they
  // have their callbacks and the second after. Moving connectPlugins changes what each step can
  // rely on.
  customisation.ApplyBeforePlugins(hostStrings_);
  connectPlugins();
  resolved_ = false;
  customisation.ApplyAfterPlugins(popupFlag);
  customisation.Finish(checkFailed);
  return true;
}

// Leaves items_, modelName_ and the stored custom media types alone; putting the table in place is
// replaceDescription's work.
bool CapsDatabase::reload(const std::u16string& model, ItemTable* table,
                          std::vector<std::u16string>* extensionNames, bool popupFlag,
                          int32_t reserved) {
  if (!load(model, table, extensionNames, popupFlag, reserved)) return false;
  resolve(table);
  return true;
}

void CapsDatabase::namesByCategory(std::vector<std::u16string>* out, ItemTable* table,
                                   const std::u16string& category) {
  // Null stands for the object's own table. Names are appended in table order and *out is not
  // cleared, so a caller can gather several categories.
  if (!table) table = items_.get();
  if (!table) return;
  for (const auto& item : table->items()) {
    if (item->Category() == category) out->push_back(item->Name());
  }
}

void CapsDatabase::featureNames(std::vector<std::u16string>* out, ItemTable* table) {
  namesByCategory(out, table, u"feature");
}

void CapsDatabase::optionNames(std::vector<std::u16string>* out, ItemTable* table) {
  namesByCategory(out, table, u"option");
}

void CapsDatabase::attributeNames(std::vector<std::u16string>* out, ItemTable* table) {
  namesByCategory(out, table, u"attribute");
}

std::optional<ItemDescription> CapsDatabase::getItemDescription(const std::u16string& name) {
  // Harmless without a table: resolve ignores null and the lookup below then yields no item.
  if (!resolved_) resolve(items_.get());
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return std::nullopt;
  return item->Describe();
}

bool CapsDatabase::setCurrentValue(const std::u16string& name, const std::u16string& value,
                                   int32_t mode) {
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return false;
  // Every mode other than kSetForced is treated as kSetValidated, so an unknown number from a
  // caller still gets validation.
  const bool forced = mode == kSetForced;
  const bool accepted = item->SetCurrentValue(value, forced ? kSetForced : kSetValidated);
  if (accepted) {
    // A forced value only marks the table stale, so a run of forced sets costs one evaluation at
    // the next resolving read. A rejected value changes neither the flag nor the evaluation.
    if (forced) {
      resolved_ = false;
    } else {
      resolve(items_.get());
    }
  }
  return accepted;
}

std::vector<DataItem> CapsDatabase::getDataItems(const std::u16string& name) {
  if (!resolved_) resolve(items_.get());
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return {};
  return item->DataItems();
}

namespace {

// What the device update may do to the object.
class UpdateAdapter : public UpdateHost {
 public:
  // Holds a reference only, so the database must outlive the adapter; updateNow keeps the adapter
  // on its stack for one run.
  explicit UpdateAdapter(CapsDatabase& database) : database_(database) {}
  ItemTable* currentItems() override { return database_.items(); }
  const std::u16string& currentModel() override { return database_.modelName(); }
  const DataStore& updateDataStore() override { return database_.dataStore(); }
  const HostStrings& updateHostStrings() override { return database_.hostStrings(); }
  std::vector<std::u16string> optionItemNames(ItemTable* items) override {
    std::vector<std::u16string> names;
    database_.optionNames(&names, items);
    return names;
  }
  void resolveItems(ItemTable* items) override { database_.resolve(items); }
  bool reloadInto(const std::u16string& model, ItemTable* items) override {
    std::vector<std::u16string> extensionNames;
    // Reloads during an update pass no popup flag and a reserved value of 0, whatever the object
    // was created with.
    return database_.reload(model, items, &extensionNames, false, 0);
  }
  bool replaceWith(std::unique_ptr<ItemTable> items, const std::u16string& model) override {
    // The extension names are passed by value, so the copy is made before replaceDescription
    // overwrites the member it came from; the object keeps the names it had.
    return database_.replaceDescription(std::move(items), model, database_.extensionLibraryNames());
  }
  void refreshColourSpecification() override { database_.deriveColorspec(); }

 private:
  CapsDatabase& database_;
};

}  // namespace

int32_t CapsDatabase::updateNow() {
  UpdateAdapter adapter(*this);
  return RunUpdate(adapter);
}

bool CapsDatabase::resetCurrentValue(const std::u16string& name) {
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return false;
  const bool accepted = item->ResetToDefault();
  // Evaluation is deferred, as for a forced set; getStoredValue can therefore see the default
  // before constraints have been applied to it.
  if (accepted) resolved_ = false;
  return accepted;
}

StaticInfo CapsDatabase::getStaticInfo(const std::u16string& name) {
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return {};
  return item->StaticInfo();
}

bool CapsDatabase::replaceDescription(std::unique_ptr<ItemTable> table, std::u16string model,
                                      std::vector<std::u16string> extensionNames) {
  if (!items_ || !table) return false;
  // The new table is evaluated while the old one is still in place, so an exception here leaves
  // the current description standing. The assignment after it destroys the old table, and pointers
  // obtained earlier from items() end with it.
  resolve(table.get());
  items_ = std::move(table);
  modelName_ = std::move(model);
  extensionNames_ = std::move(extensionNames);
  return true;
}

void CapsDatabase::resolve(ItemTable* table) {
  // Null leaves resolved_ as it was, so a missing table never counts as evaluated.
  if (!table) return;
  table->reevaluate();
  resolved_ = true;
}

bool CapsDatabase::getCurrentValue(const std::u16string& name, std::u16string* value) {
  if (!resolved_) resolve(items_.get());
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return false;
  *value = item->CurrentValue();
  return true;
}

// Must not resolve: plug-ins read through this, and they may be called while an evaluation is
// under way.
bool CapsDatabase::getStoredValue(const std::u16string& name, std::u16string* value) {
  CapsItem* item = items_ ? items_->find(name) : nullptr;
  if (!item) return false;
  *value = item->CopyCurrentValue();
  return true;
}

void CapsDatabase::setMultiple(
    const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  for (const auto& [name, value] : pairs) {
    // Unknown names are skipped and the remaining pairs still apply. Later pairs for the same name
    // are applied after earlier ones.
    if (CapsItem* item = items_ ? items_->find(name) : nullptr) {
      item->SetCurrentValue(value, kSetForced);
    }
  }
  // One evaluation at the next resolving read then covers the whole batch, so the items never meet
  // the constraints half set.
  resolved_ = false;
}

void CapsDatabase::resetMultiple(const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    if (CapsItem* item = items_ ? items_->find(name) : nullptr) item->ResetToDefault();
  }
  // The table is evaluated at once, and the flag is then cleared, so the next resolving read
  // evaluates it again.
  resolve(items_.get());
  resolved_ = false;
}

void CapsDatabase::deriveColorspec() {
  if (!items_) return;
  CapsItem* colorbw = items_->find(u"colorbw");
  // A missing "colorbw" counts as monochrome, the same as one that does not know "color". What
  // matters is whether the option is known, not whether it is the current value.
  const std::u16string value =
      colorbw && colorbw->IsKnownValue(u"color") ? u"color" : u"monochrome";
  // A model without "colorspec" is left as it is. The value goes through validation, and its
  // acceptance is not checked.
  if (CapsItem* colorspec = items_->find(u"colorspec")) {
    colorspec->SetCurrentValue(value, kSetValidated);
  }
}

// Evaluates the table but skips the rest of initialise: no store, host strings or plug-ins are
// set, and "colorspec" is not derived.
std::unique_ptr<CapsDatabase> CapsDatabase::MakeForTesting(std::unique_ptr<ItemTable> table,
                                                           std::u16string model) {
  auto database = std::make_unique<CapsDatabase>();
  database->items_ = std::move(table);
  database->modelName_ = std::move(model);
  database->resolve(database->items_.get());
  return database;
}

}  // namespace capsdb
