// The object's update through CDB_DoUpdateNow, over the fake companion libraries.
#include <gtest/gtest.h>

#include "capsdb/derived/web_image_monitor.h"
#include "capsdb/device/device_update.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::FakePrinter;
using testing::FakePrinterScope;
using testing::Handle;
using testing::ModelBuilder;

// The device code 5 is what ties the "stapler" option to a printer; the in-place test has the fake
// printer report that same code and expects the option to be selected.
std::unique_ptr<CapsDatabase> FinisherModel() {
  ModelBuilder model;
  PickOneItem* finisher =
      model.AddPickOne(Definition(u"finisher", u"option", u"none"), {u"none", u"stapler"});
  finisher->FindOption(u"stapler")->deviceCodes() = {5};
  return model.Build(u"Zorel Test 1");
}

TEST(ObjectUpdate, WithoutCompanionLibrariesEveryRouteFailsAndTheUpdateAnswersSix) {
  FakePrinter printer;
  printer.linkPresent = false;
  printer.clientPresent = false;
  FakePrinterScope scope(&printer);
  auto database = FinisherModel();
  // Moves the value off its default "none", so the check after the failed update can tell a kept
  // value from one that was reset.
  database->setCurrentValue(u"finisher", u"stapler", kSetForced);
  EXPECT_EQ(CDB_DoUpdateNow(Handle(database.get())), 6);
  std::u16string value;
  ASSERT_TRUE(database->getCurrentValue(u"finisher", &value));
  EXPECT_EQ(value, u"stapler");
  // Port and link ask for the link library, the client route for its own.
  EXPECT_EQ(printer.CountCalls("link load"), 2);
  EXPECT_EQ(printer.CountCalls("client load"), 1);
}

TEST(ObjectUpdate, TheSameModelIsUpdatedInPlace) {
  FakePrinter printer;
  printer.model = "Zorel Test 1";
  printer.mibTexts[".1.3.6.1.2.1.1.5.0"] = "Zorel Test 1";
  printer.mibColumns[".1.3.6.1.2.1.43.15.1.1.5.1"] = {"PCL XL Emulation"};
  printer.optionCodes = {5};
  FakePrinterScope scope(&printer);
  auto database = FinisherModel();
  // Remembered to show that the update changed the items inside the existing table. Had the model
  // been loaded anew into another table, item pointers held by callers would no longer be good.
  ItemTable* before = database->items();
  EXPECT_EQ(CDB_DoUpdateNow(Handle(database.get())), 0);
  EXPECT_EQ(database->items(), before);
  std::u16string value;
  ASSERT_TRUE(database->getCurrentValue(u"finisher", &value));
  EXPECT_EQ(value, u"stapler");
  // Both counters must be back at zero: each device opened and each MIB loaded during the update
  // has to be released on the successful route too.
  EXPECT_EQ(printer.openDevices, 0);
  EXPECT_EQ(printer.loadedMibs, 0);
}

}  // namespace
}  // namespace capsdb
