// The web image monitor items: the address fetched once on first read, and the button that
// follows it.
#include "capsdb/derived/web_image_monitor.h"

#include <gtest/gtest.h>

#include "capsdb/device/device_update.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::FakeDriverHost;
using testing::FakePrinter;
using testing::FakePrinterScope;

// The fetch callback captures this object's address, so a Monitor has to stay where it was built;
// a copy or move would leave the callback using the old one. The answer and success flag are read
// when the fetch runs, so a test can still set them after construction, up to the first read.
struct Monitor {
  ItemTable table;
  int fetches = 0;
  std::u16string answer;
  bool succeed = true;
  CapsItem* address;
  CapsItem* button;

  Monitor() {
    table.add(MakeWebImageMonitorAddress(
        DataStore(), HostStrings(),
        [this](const DataStore&, const HostStrings&, std::u16string* out) {
          // Counted before the outcome is known, so failed fetches are included. On failure the
          // output string is left untouched.
          ++fetches;
          if (succeed) *out = answer;
          return succeed;
        }));
    // The button gets the table and not the address item, so it can also be made for a table that
    // has no address.
    table.add(MakeWebImageMonitorButton(&table));
    address = table.find(u"wimportname");
    button = table.find(u"btn_webimagemonitor");
  }
};

TEST(WebImageMonitor, ItemsHaveTheirFixedProperties) {
  Monitor monitor;
  EXPECT_EQ(monitor.address->Category(), u"feature");
  EXPECT_EQ(monitor.address->TypeName(), u"string");
  EXPECT_EQ(monitor.address->Priority(), 300);
  EXPECT_EQ(monitor.button->Category(), u"feature");
  EXPECT_EQ(monitor.button->TypeName(), u"string");
  EXPECT_EQ(monitor.button->Priority(), 800);
  EXPECT_FALSE(monitor.button->IsHidden());
}

// A failed fetch is remembered as an empty address just as a successful one is remembered with its
// text. All three ways of reading share that single fetch.
TEST(WebImageMonitor, TheAddressIsFetchedOnceEvenWhenTheFetchFails) {
  for (bool succeed : {true, false}) {
    Monitor monitor;
    monitor.succeed = succeed;
    monitor.answer = u"192.0.2.5";
    EXPECT_EQ(monitor.fetches, 0) << "nothing is fetched before the first read";
    const std::u16string expected = succeed ? u"192.0.2.5" : u"";
    EXPECT_EQ(monitor.address->CurrentValue(), expected);
    EXPECT_EQ(monitor.address->CopyCurrentValue(), expected);
    EXPECT_EQ(monitor.address->Describe().currentValue, expected);
    // From here a second fetch would succeed, so an address that is still empty proves that the
    // failure is not retried.
    monitor.succeed = true;
    EXPECT_EQ(monitor.address->CurrentValue(), expected);
    EXPECT_EQ(monitor.fetches, 1);
  }
}

// Describing the button is itself a first read of the address and sets off the fetch. An empty
// result gives constrained 1, a known address gives 0.
TEST(WebImageMonitor, TheButtonIsConstrainedWhileTheAddressIsEmpty) {
  Monitor empty;
  empty.answer = u"";
  EXPECT_EQ(empty.button->Describe().constrained, 1);
  Monitor known;
  known.answer = u"192.0.2.5";
  EXPECT_EQ(known.button->Describe().constrained, 0);
  EXPECT_EQ(known.fetches, 1) << "the button's description reads the address";
}

// Both kinds of set and the reset report success, but nothing is stored: the value stays empty.
TEST(WebImageMonitor, SettingOrResettingTheButtonChangesNothing) {
  Monitor monitor;
  EXPECT_TRUE(monitor.button->SetCurrentValue(u"pressed", kSetValidated));
  EXPECT_TRUE(monitor.button->SetCurrentValue(u"pressed", kSetForced));
  EXPECT_TRUE(monitor.button->ResetToDefault());
  const ItemDescription description = monitor.button->Describe();
  EXPECT_EQ(description.currentValue, u"");
  EXPECT_EQ(description.defaultValue, u"");
  EXPECT_EQ(description.optionCount, 0);
  EXPECT_EQ(monitor.button->CurrentValue(), u"");
}

// An absent address item is not treated like an empty address: the button is constrained only in
// the second case.
TEST(WebImageMonitor, WithoutTheAddressItemTheButtonIsFree) {
  ItemTable table;
  table.add(MakeWebImageMonitorButton(&table));
  EXPECT_EQ(table.find(u"btn_webimagemonitor")->Describe().constrained, 0);
}

TEST(WebImageMonitor, FetchesThePrintersAddressThroughADeviceSource) {
  FakePrinter printer;
  printer.address = "192.0.2.44";
  printer.mibTexts[".1.3.6.1.2.1.1.5.0"] = "Zorel Test 1";
  FakePrinterScope scope(&printer);
  FakeDriverHost host;
  host.printerName = u"office";
  ItemTable table;
  table.add(MakeWebImageMonitorAddress(DataStore(host.store()), HostStrings(host.strings()),
                                       FetchPrinterAddress));
  EXPECT_EQ(table.find(u"wimportname")->CurrentValue(), u"192.0.2.44");
  EXPECT_GE(printer.CountCalls("link PMGetWinPrnAddr office"), 1);
  // The fetch has to release what it acquires, so no device stays open and no MIB stays loaded
  // afterwards.
  EXPECT_EQ(printer.openDevices, 0);
  EXPECT_EQ(printer.loadedMibs, 0);

  // No route: the address stays empty, and is not asked for again.
  printer.linkPresent = false;
  // Both ways to the printer are now off. A new table is needed because the first one already
  // holds its fetched address.
  printer.clientPresent = false;
  ItemTable offline;
  offline.add(MakeWebImageMonitorAddress(DataStore(host.store()), HostStrings(host.strings()),
                                         FetchPrinterAddress));
  EXPECT_EQ(offline.find(u"wimportname")->CurrentValue(), u"");
  // Taken after the first failed read, so the comparison below detects any further attempt made by
  // the second one.
  const int loads = printer.CountCalls("link load");
  EXPECT_EQ(offline.find(u"wimportname")->CurrentValue(), u"");
  EXPECT_EQ(printer.CountCalls("link load"), loads);
}

}  // namespace
}  // namespace capsdb
