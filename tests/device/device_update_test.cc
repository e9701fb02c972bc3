// The update from the printer: result codes, the apply operations on the current table, and the
// swap to another model's or the generic model's description, over the fake companion libraries
// with an update host whose descriptions are built in the test.
#include "capsdb/device/device_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "capsdb/derived/paper_settings.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::FakeDriverHost;
using testing::FakeMediaType;
using testing::FakePrinter;
using testing::FakePrinterScope;
using testing::Utf8;

// The key of the text that names the model. When the printer is reached over the link, this name
// decides which description RunUpdate loads.
constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
constexpr char kInterpreters[] = ".1.3.6.1.2.1.43.15.1.1.5.1";

// The table owns the item, and the returned pointer is just for setting codes and ids on its
// options. It is valid only as long as the table keeps the item.
PickOneItem* AddPickOne(ItemTable* table, const std::u16string& name,
                        const std::u16string& category, const std::u16string& value,
                        const std::vector<std::u16string>& options) {
  std::vector<std::unique_ptr<PickOneOption>> owned;
  for (const std::u16string& option : options) {
    // A leading plus marks a combination option, which is built by its own factory. The test for
    // an empty name comes first because front() must not be called on an empty string.
    if (!option.empty() && option.front() == u'+') {
      owned.push_back(PickOneOption::Combination(option));
    } else {
      owned.push_back(std::make_unique<PickOneOption>(option));
    }
  }
  auto item = std::make_unique<PickOneItem>(Definition(name, category, value), std::move(owned));
  // The pointer is taken before the move, because item is null afterwards.
  PickOneItem* added = item.get();
  table->add(std::move(item));
  return added;
}

// What every test model has: installed options, a plug-in option, memory, security print,
// trays with their paper settings, media types with two custom slots and the colour items.
void DescribedModel(ItemTable* table) {
  PickOneItem* finisher =
      AddPickOne(table, u"finisher", u"option", u"none", {u"none", u"stapler", u"booklet"});
  finisher->FindOption(u"stapler")->deviceCodes() = {5};
  // Stapler has two codes: 5 in the "option" category and 50 for codes read over the port. Booklet
  // has only the first kind.
  finisher->FindOption(u"stapler")->localDeviceCodes() = {50};
  finisher->FindOption(u"booklet")->deviceCodes() = {6};
  PickOneItem* kit = AddPickOne(table, u"kit", u"plugin", u"none", {u"none", u"scan"});
  // The id is shorter than the name "ScanKit 2" that the first test's printer reports, so that
  // test also covers a match that is not exact.
  kit->FindOption(u"scan")->pluginIds() = {u"ScanKit"};
  AddPickOne(table, u"memory", u"feature", u"128mb", {u"128mb", u"256mb", u"512mb"});
  AddPickOne(table, u"printer_securityprint", u"feature", u"off", {u"off", u"on"});
  AddPickOne(table, u"papersettings_inputtray", u"feature", u"tray1", {u"tray1", u"tray2"});
  AddPickOne(table, u"papersettings_papersize", u"feature", u"a4", {u"a4", u"letter"});
  // The list is made from the table, so it comes after the tray and paper size items whose names
  // appear in its value.
  table->add(MakePaperSettingsList(table));
  table->add(AttributeItem::Make(u"custommediatype_info", u"attribute", u""));
  PickOneItem* media = AddPickOne(table, u"paper_mediatype", u"feature", u"plain",
                                  {u"plain", u"thick", u"+custom1", u"+custom2"});
  for (const char16_t* slot : {u"+custom1", u"+custom2"}) {
    // Both custom slots build on plain, which must already be an option of the same item.
    media->FindOption(slot)->setBase(media->FindOption(u"plain"));
  }
  AddPickOne(table, u"colorbw", u"feature", u"color", {u"color", u"mono"});
  table->add(AttributeItem::Make(u"colorspec", u"attribute", u"unset"));
}

void GenericModel(ItemTable* table) {
  PickOneItem* finisher = AddPickOne(table, u"finisher", u"option", u"none", {u"none", u"stapler"});
  // The code 300 differs from the 5 of the described models, so a test can see which of the
  // printer's two code lists was applied.
  finisher->FindOption(u"stapler")->deviceCodes() = {300};
  // 512mb is offered on purpose: if memory were applied to the generic model, a printer with 600
  // MB would visibly change the value.
  AddPickOne(table, u"memory", u"feature", u"128mb", {u"128mb", u"512mb"});
  AddPickOne(table, u"geneinneritem_modelcolortype", u"feature", u"monochrome",
             {u"color", u"monochrome"});
  AddPickOne(table, u"geneinneritem_maxpapersize", u"feature", u"a4", {u"a4", u"nota4"});
  for (const char16_t* tray : {u"geneinneritem_inputtray_tray1", u"geneinneritem_inputtray_tray2",
                               u"geneinneritem_inputtray_bypasstray"}) {
    AddPickOne(table, tray, u"feature", u"off", {u"on", u"off"});
  }
  AddPickOne(table, u"papersettings_inputtray", u"feature", u"tray1", {u"tray1", u"tray2"});
  AddPickOne(table, u"papersettings_papersize", u"feature", u"a4", {u"a4", u"letter"});
  table->add(MakePaperSettingsList(table));
}

// An update host with its descriptions in a map of functions, keyed by model name. It records each
// reload, replacement and colour refresh in events_, so tests can check their order, and it owns
// the current table.
class TestHost : public UpdateHost {
 public:
  explicit TestHost(std::u16string model) : model_(std::move(model)) {
    descriptions_[u"Zorel Test 1"] = DescribedModel;
    descriptions_[u"Zorel Test 2"] = DescribedModel;
    descriptions_[kGenericModel] = GenericModel;
    items_ = std::make_unique<ItemTable>();
    // The descriptions have to be in the map before this call. The event it records is cleared
    // right after, so that events_ holds only what RunUpdate causes.
    reloadInto(model_, items_.get());
    events_.clear();
  }

  ItemTable* currentItems() override { return items_.get(); }
  const std::u16string& currentModel() override { return model_; }
  const DataStore& updateDataStore() override { return store_; }
  const HostStrings& updateHostStrings() override { return strings_; }
  std::vector<std::u16string> optionItemNames(ItemTable* items) override {
    std::vector<std::u16string> names;
    for (const auto& item : items->items()) {
      // Plug-in items have a category of their own and are left out, so kit is not among the names
      // returned.
      if (item->Category() == u"option") names.push_back(item->Name());
    }
    return names;
  }
  void resolveItems(ItemTable* items) override { items->reevaluate(); }
  bool reloadInto(const std::u16string& model, ItemTable* items) override {
    // The event is recorded before the lookup, so a model without a description shows up in
    // events_ too. In that case false is returned and the items are left untouched.
    events_.push_back("reload " + Utf8(model));
    auto found = descriptions_.find(model);
    if (found == descriptions_.end()) return false;
    found->second(items);
    items->reevaluate();
    return true;
  }
  bool replaceWith(std::unique_ptr<ItemTable> items, const std::u16string& model) override {
    events_.push_back("replace " + Utf8(model));
    // This assignment destroys the old table. A pointer from an earlier currentItems() may be
    // compared after it but no longer followed.
    items_ = std::move(items);
    model_ = model;
    return true;
  }
  void refreshColourSpecification() override { events_.push_back("colorspec"); }

  std::u16string Value(const std::u16string& name) {
    CapsItem* item = items_->find(name);
    // The marker keeps an absent item from being mistaken for one whose value is empty.
    return item ? item->CurrentValue() : u"(missing)";
  }
  // Call this only while the table has paper_mediatype with the given slot: neither lookup is
  // checked, and the generic model has no such item.
  std::u16string DisplayName(const std::u16string& slot) {
    auto* media = dynamic_cast<PickOneItem*>(items_->find(u"paper_mediatype"));
    return media->FindOption(slot)->displayName();
  }

  // Members are initialised in the order of their declaration, so the host has to stay above
  // store_ and strings_, which are made from it.
  FakeDriverHost host;
  std::map<std::u16string, std::function<void(ItemTable*)>> descriptions_;
  std::vector<std::string> events_;

 private:
  std::unique_ptr<ItemTable> items_;
  std::u16string model_;
  DataStore store_{host.store()};
  HostStrings strings_{host.strings()};
};

// The printer "Zorel Test 1" over the link with SNMP.
FakePrinter LinkPrinter(const std::string& model = "Zorel Test 1") {
  FakePrinter printer;
  printer.model = model;
  // The name is set for the client and for SNMP alike, so both routes report the same model.
  printer.mibTexts[kSysName] = model;
  printer.mibColumns[kInterpreters] = {"PCL XL Emulation"};
  return printer;
}

TEST(DeviceUpdate, SameModelFoldsEveryAnswerIntoTheCurrentTable) {
  FakePrinter printer = LinkPrinter();
  // The two codes match two options of one item, which can hold one value: 5 stands for stapler
  // and 6 for booklet, and booklet is what remains.
  printer.optionCodes = {5, 6};
  printer.plugins = {{"ScanKit 2", 1}};
  // There is no choice for 520 MB, so the value falls to 512mb, the largest choice that is not
  // above it.
  printer.memoryBytes = 520u << 20;
  printer.securityPrintState = 0;
  // Only tray 2 is reported. Its size 279 by 216 becomes letter, while tray 1, which has no
  // report, is listed as unspecified.
  printer.trays = {{"Tray 2", 279, 216, 1, {}, {}, 0}};
  // The first medium is not a custom one and is not stored. The second one names slot 2, so its
  // name goes to +custom2 and the 2 follows it in custommediatype_info.
  printer.mediaTypes = {{"Plain", 2252, 0, 1, {}, {}}, {"Heavy own", 2252, 1, 16777216, {}, {2}}};
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  ItemTable* before = host.currentItems();
  EXPECT_EQ(RunUpdate(host), 0);
  // For the same model the answers go into the existing table, so its address must not change and
  // no reload or replacement may be recorded.
  EXPECT_EQ(host.currentItems(), before);
  EXPECT_EQ(host.Value(u"finisher"), u"booklet");
  EXPECT_EQ(host.Value(u"kit"), u"scan");
  EXPECT_EQ(host.Value(u"memory"), u"512mb");
  EXPECT_EQ(host.Value(u"printer_securityprint"), u"on");
  EXPECT_EQ(host.Value(u"papersettings_list"), u"tray1:unspecified;tray2:letter;");
  EXPECT_EQ(host.DisplayName(u"+custom2"), u"Heavy own");
  EXPECT_EQ(host.Value(u"custommediatype_info"), u"Heavy own\n2\n\n\n\n");
  EXPECT_EQ(host.host.values.count("CDB_CUSTOM_MEDIA_TYPE"), 1u);
  // The streamed front() is evaluated only if the check fails, and then the list has at least one
  // entry.
  EXPECT_TRUE(host.events_.empty()) << host.events_.front();
  EXPECT_EQ(printer.openDevices, 0);
  EXPECT_EQ(printer.loadedMibs, 0);
  EXPECT_EQ(printer.outstanding, 0);
}

TEST(DeviceUpdate, FailedQueriesLeaveItemsExceptTheInstalledOptions) {
  FakePrinter printer = LinkPrinter();
  printer.infoErrors = {{64, 87}, {2048, 87}, {1, 87}, {2, 87}};
  printer.categoryErrors = {{1024, 87}};
  printer.mediaListError = 5;
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  // The values set here differ from the defaults in DescribedModel. An item that was left alone
  // can thus be told from one that was put back to its default, as happens to finisher.
  host.currentItems()->find(u"finisher")->SetCurrentValue(u"stapler", kSetForced);
  host.currentItems()->find(u"kit")->SetCurrentValue(u"scan", kSetForced);
  host.currentItems()->find(u"memory")->SetCurrentValue(u"256mb", kSetForced);
  host.currentItems()->find(u"printer_securityprint")->SetCurrentValue(u"on", kSetForced);
  EXPECT_EQ(RunUpdate(host), 0);
  EXPECT_EQ(host.Value(u"finisher"), u"none") << "an empty answer: the option without codes";
  EXPECT_EQ(host.Value(u"kit"), u"scan");
  EXPECT_EQ(host.Value(u"memory"), u"256mb");
  EXPECT_EQ(host.Value(u"printer_securityprint"), u"on");
  EXPECT_EQ(host.Value(u"papersettings_list"), u"tray1:unspecified;tray2:unspecified;")
      << "no trays reported: every tray unspecified";
  EXPECT_EQ(host.host.values.count("CDB_CUSTOM_MEDIA_TYPE"), 0u);
}

TEST(DeviceUpdate, ConnectAndCompareFailuresAreTheResult) {
  struct Case {
    const char* what;
    FakePrinter printer;
    int result;
  };
  FakePrinter nothing = LinkPrinter();
  nothing.linkPresent = false;
  nothing.clientPresent = false;
  FakePrinter timeout = LinkPrinter();
  // The link times out and the client then fails with another error. The result must still be 5,
  // so the time-out is remembered across the routes. The client's error 5 is not that result code.
  timeout.linkConnectError = 1053;
  timeout.clientConnectError = 5;
  FakePrinter unsupported = LinkPrinter();
  unsupported.mibColumns[kInterpreters] = {"PostScript"};
  FakePrinter noAddress = LinkPrinter();
  noAddress.addressError = 50;
  const Case cases[] = {{"no companion libraries", nothing, 6},
                        {"time-out", timeout, 5},
                        {"not a supported printer", unsupported, 4},
                        {"no network address", noAddress, 6}};
  for (const Case& c : cases) {
    FakePrinter printer = c.printer;
    FakePrinterScope scope(&printer);
    TestHost host(u"Zorel Test 1");
    // A value other than the default makes any change to the table visible, even if the table
    // itself stays in place.
    host.currentItems()->find(u"memory")->SetCurrentValue(u"256mb", kSetForced);
    ItemTable* before = host.currentItems();
    EXPECT_EQ(RunUpdate(host), c.result) << c.what;
    EXPECT_EQ(host.currentItems(), before) << c.what;
    EXPECT_EQ(host.Value(u"memory"), u"256mb") << c.what;
    EXPECT_EQ(printer.openDevices, 0) << c.what;
  }
}

TEST(DeviceUpdate, AnotherDescribedModelIsLoadedAndFilled) {
  FakePrinter printer = LinkPrinter("Zorel Test 2");
  printer.optionCodes = {5};
  printer.memoryBytes = 256u << 20;
  printer.securityPrintState = 0;
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  ItemTable* before = host.currentItems();
  // The result tells what became of the table: 0 kept for the same model, 1 exchanged for another
  // described model, 2 for the generic one. Failures use the higher codes.
  EXPECT_EQ(RunUpdate(host), 1);
  // Comparing the addresses is reliable because the new table exists before replaceWith frees the
  // old one, so the two cannot share an address.
  EXPECT_NE(host.currentItems(), before);
  EXPECT_EQ(host.currentModel(), u"Zorel Test 2");
  EXPECT_EQ(host.Value(u"finisher"), u"stapler");
  EXPECT_EQ(host.Value(u"memory"), u"256mb");
  EXPECT_EQ(host.Value(u"printer_securityprint"), u"on");
  // The colour refresh comes after the replacement, so it works on the new table and not on the
  // one being dropped.
  EXPECT_EQ(host.events_,
            (std::vector<std::string>{"reload Zorel Test 2", "replace Zorel Test 2", "colorspec"}));
}

TEST(DeviceUpdate, AnUndescribedModelGetsTheGenericDescription) {
  FakePrinter printer = LinkPrinter("Zorel Unknown 77");
  // Both code lists are filled. The generic stapler answers only to 300, so its selection below
  // shows that the second list was used.
  printer.optionCodes = {5};
  printer.genericOptionCodes = {300};
  printer.mibIntegers[".1.3.6.1.2.1.43.10.2.1.6.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.3.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.5.1.1"] = 420000;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.6.1.1"] = 297000;
  // The bypass tray counts as present although its size is -1 by -1. It has no entry in
  // papersettings_inputtray, so it appears in its on/off item but not in the list. Tray 2 is not
  // reported and is set to off.
  printer.trays = {{"Tray 1", 297, 210, 1, {}, {}, 0}, {"Bypass Tray", -1, -1, 1, {}, {}, 0}};
  printer.memoryBytes = 600u << 20;
  printer.mediaTypes = {{"Plain", 2252, 0, 1, {}, {}}, {"Mine", 2252, 1, 16777216, {}, {1}}};
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  EXPECT_EQ(RunUpdate(host), 2);
  EXPECT_EQ(host.currentModel(), kGenericModel);
  EXPECT_EQ(host.Value(u"finisher"), u"stapler") << "the generic codes";
  EXPECT_EQ(host.Value(u"geneinneritem_modelcolortype"), u"color");
  EXPECT_EQ(host.Value(u"geneinneritem_maxpapersize"), u"nota4");
  EXPECT_EQ(host.Value(u"geneinneritem_inputtray_tray1"), u"on");
  EXPECT_EQ(host.Value(u"geneinneritem_inputtray_tray2"), u"off");
  EXPECT_EQ(host.Value(u"geneinneritem_inputtray_bypasstray"), u"on");
  EXPECT_EQ(host.Value(u"papersettings_list"), u"tray1:a4;tray2:unspecified;");
  EXPECT_EQ(host.Value(u"memory"), u"128mb") << "memory is not applied to the generic model";
  // The printer does report a custom medium in slot 1, but the generic model must not cause it to
  // be stored.
  EXPECT_EQ(host.host.values.count("CDB_CUSTOM_MEDIA_TYPE"), 0u);
  // The printer's own name is tried first and fails, and only then the generic description is
  // loaded. A failed try causes no replacement.
  EXPECT_EQ(host.events_,
            (std::vector<std::string>{"reload Zorel Unknown 77", "reload Zorel Printer",
                                      "replace Zorel Printer", "colorspec"}));
}

TEST(DeviceUpdate, WhenNoDescriptionLoadsTheOldTableStays) {
  FakePrinter printer = LinkPrinter("Zorel Unknown 77");
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  // The entry is removed after the constructor has run, so the current table is complete and only
  // the two reloads made by RunUpdate fail.
  host.descriptions_.erase(kGenericModel);
  ItemTable* before = host.currentItems();
  EXPECT_EQ(RunUpdate(host), 6);
  // The replacement is prepared apart from the current table, so giving it up leaves the host with
  // its old table and model.
  EXPECT_EQ(host.currentItems(), before);
  EXPECT_EQ(host.currentModel(), u"Zorel Test 1");
  EXPECT_EQ(printer.openDevices, 0);
}

TEST(DeviceUpdate, GenericColourNeedsItsItems) {
  FakePrinter printer = LinkPrinter();
  printer.mibIntegers[".1.3.6.1.2.1.43.10.2.1.6.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.3.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.5.1.1"] = 1;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.6.1.1"] = 1;
  FakePrinterScope scope(&printer);
  TestHost host(u"Zorel Test 1");
  DeviceSource source;
  ASSERT_EQ(source.Connect(host.updateDataStore(), host.updateHostStrings()), 0);
  // The printer can answer, but the described model lacks the items for colour and paper size. The
  // same source succeeds with the generic table below, so the items alone make the difference.
  EXPECT_FALSE(ApplyGenericColourAndPaper(&source, host, host.currentItems()));
  ItemTable generic;
  GenericModel(&generic);
  EXPECT_TRUE(ApplyGenericColourAndPaper(&source, host, &generic));
  // The sizes 1 and 1 give a4, where 420000 and 297000 gave nota4 in the test of the generic
  // description.
  EXPECT_EQ(generic.find(u"geneinneritem_maxpapersize")->CurrentValue(), u"a4");
  // A null source or a null table is a plain failure for the apply functions, so callers may pass
  // one on unchecked.
  EXPECT_FALSE(ApplyGenericColourAndPaper(nullptr, host, &generic));
  EXPECT_FALSE(ApplyDeviceOptions(&source, host, nullptr, u""));
  EXPECT_FALSE(ApplyDeviceMemory(nullptr, host, &generic));
  ItemTable empty;
  EXPECT_FALSE(ApplyDeviceMemory(&source, host, &empty)) << "memory fails without its item";
  EXPECT_TRUE(ApplyDeviceMemory(&source, host, &generic));
  // The test sets no memory size, so this value comes from the fake printer's default and changes
  // if that default does.
  EXPECT_EQ(generic.find(u"memory")->CurrentValue(), u"512mb");
}

}  // namespace
}  // namespace capsdb
