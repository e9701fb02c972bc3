/*
 * Runs CustomisationPass over a fake store and a small item table, in the order a load uses:
 * ApplyBeforePlugins, ApplyAfterPlugins, then Finish. The "UI_Customize" document goes into the
 * store before the pass is built, and the effects are mostly read back from the item table, which
 * the pass changes or extends. Lock, device default and modify sections act in the first step, and
 * pop-up items appear in the second. After the last step "customize_enable" is present and "on" if
 * a section applied or the description check failed.
 */
#include "capsdb/custom/customisation_pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "custom/rcf_test_support.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::FakeHost;
using testing::FakeStore;
using testing::Limit;
using testing::ModelBuilder;
using testing::Utf8;

// The items that the documents below refer to. "duplex" starts at "off", and the limit of
// "usercode" ends at 4, so a longer value needs a modify section first.
void AddModelItems(ModelBuilder& model) {
  model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on", u"auto"});
  model.AddString(Definition(u"usercode", u"feature", u""), {Limit(0, 4, u"numeric")});
}

// Runs every step of a load's customisation with the given "UI_Customize" blob (none when
// nullopt) and answers the value of "customize_enable", or "(none)".
std::u16string CustomizeEnable(const std::optional<std::string>& blob, bool checkFailed) {
  FakeStore store;
  // With nullopt nothing is stored, which differs from storing an empty string: that is a document
  // which exists but has no content.
  if (blob) store.Put(u"UI_Customize", *blob);
  FakeHost host(u"Office");
  ModelBuilder model;
  AddModelItems(model);
  CustomisationPass pass(store.Store(), model.table(), u"alice");
  pass.ApplyBeforePlugins(host.Strings());
  pass.ApplyAfterPlugins(false);
  pass.Finish(checkFailed);
  CapsItem* item = model.table()->find(u"customize_enable");
  if (!item) return u"(none)";
  // These are EXPECT checks because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_EQ(item->Category(), u"attribute");
  EXPECT_EQ(item->TypeName(), u"attribute");
  return item->CurrentValue();
}

TEST(CustomisationPass, CustomizeEnableFollowsTheSectionsAndTheDescriptionCheck) {
  struct Case {
    const char* label;
    std::optional<std::string> blob;
    bool checkFailed;
    std::u16string expected;
  };
  // A lock or modify section counts once it holds an item entry, even if the table has no such
  // item; an empty one does not. A device settings section counts by its addressee instead, even
  // without items: either it is independent or its driver name equals the host's "Office". A
  // malformed document counts for nothing, even where a lock entry could be read before the break.
  // A failed check gives "on" whatever the document holds.
  const Case cases[] = {
      {"no document", std::nullopt, false, u"(none)"},
      {"no document, check failed", std::nullopt, true, u"on"},
      {"empty document", std::string(), false, u"(none)"},
      {"malformed document", "<rcf><featurelock><item name=\"duplex\" fixvalue=\"on\">", false,
       u"(none)"},
      {"malformed document, check failed", "<rcf><featurelock>", true, u"on"},
      {"no sections", "<rcf version=\"1.0\"/>", false, u"(none)"},
      {"other root", "<custom><modifyitem><item name=\"usercode\"/></modifyitem></custom>", false,
       u"(none)"},
      {"empty sections", "<rcf><featurelock/><modifyitem/></rcf>", false, u"(none)"},
      {"feature lock of a missing item",
       "<rcf><featurelock><item name=\"nosuchitem\"/></featurelock></rcf>", false, u"on"},
      {"modify item of a missing item",
       "<rcf><modifyitem><item name=\"nosuchitem\"/></modifyitem></rcf>", false, u"on"},
      {"device settings for every driver, without items",
       "<rcf><devicesettings independent=\"yes\" drivername=\"\"/></rcf>", false, u"on"},
      {"device settings for this driver",
       "<rcf><devicesettings independent=\"no\" drivername=\"Office\"/></rcf>", false, u"on"},
      {"device settings for another driver only",
       "<rcf><devicesettings independent=\"no\" drivername=\"Graphic\">"
       "<item name=\"duplex\" value=\"on\"/></devicesettings></rcf>",
       false, u"(none)"},
      {"pop-up section", "<rcf><popupbeforeprint type=\"nosuchgroup\"/></rcf>", false, u"on"},
      {"nothing applies, check failed",
       "<rcf><devicesettings independent=\"no\" drivername=\"Graphic\"/></rcf>", true, u"on"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CustomizeEnable(c.blob, c.checkFailed), c.expected) << c.label;
}

TEST(CustomisationPass, SectionsApplyInLoadOrder) {
  FakeStore store;
  // The device default fits only the modified limit, and the lock comes after the device
  // default it overrides.
  store.Put(u"UI_Customize",
            "<rcf>"
            "<featurelock><item name=\"duplex\"><pickone name=\"on\"/><pickone name=\"auto\"/>"
            "</item></featurelock>"
            "<devicesettings independent=\"yes\" drivername=\"\">"
            "<item name=\"usercode\" value=\"123456\"/><item name=\"duplex\" value=\"off\"/>"
            "</devicesettings>"
            "<modifyitem><item name=\"usercode\"><string max=\"8\"/></item></modifyitem>"
            "</rcf>");
  FakeHost host(u"Office");
  ModelBuilder model;
  AddModelItems(model);
  CustomisationPass pass(store.Store(), model.table(), u"alice");
  pass.ApplyBeforePlugins(host.Strings());
  // The document lists its sections in the reverse of the order they apply. "123456" has six
  // characters, too long for the original limit of 4 but within the modified 8, so the modify
  // section must have run before the device default.
  EXPECT_EQ(model.table()->find(u"usercode")->CurrentValue(), u"123456");
  // The device default sets "off", which the lock does not list, and the lock then leaves "on",
  // the first option it names.
  EXPECT_EQ(model.table()->find(u"duplex")->CurrentValue(), u"on");
  EXPECT_TRUE(pass.changed());
}

TEST(CustomisationPass, PopupItemsComeOnlyAfterThePluginsConnect) {
  FakeStore store;
  store.Put(u"UI_Customize",
            "<rcf><popupbeforeprint type=\"usercode\">"
            "<item name=\"usercode\" defaultstring=\"blank\"/></popupbeforeprint></rcf>");
  FakeHost host(u"Office");
  ModelBuilder model;
  AddModelItems(model);
  CustomisationPass pass(store.Store(), model.table(), u"alice");
  pass.ApplyBeforePlugins(host.Strings());
  EXPECT_EQ(model.table()->find(u"popup_usercode"), nullptr);
  // The first step does not report a pending pop-up section as a change; changed() turns true only
  // once the second step has added the items.
  EXPECT_FALSE(pass.changed());
  pass.ApplyAfterPlugins(true);
  // ASSERT stops the test here, because the next line dereferences the item found.
  ASSERT_NE(model.table()->find(u"popup_usercode"), nullptr);
  EXPECT_EQ(model.table()->find(u"popup_usercode")->CurrentValue(), u"on");
  EXPECT_EQ(model.table()->find(u"popup_usercode_display")->CurrentValue(), u"blank");
  EXPECT_TRUE(pass.changed());
}

TEST(CustomisationPass, DriverNameIsAskedOnlyWhenADocumentWasRead) {
  struct Case {
    std::optional<std::string> blob;
    bool read;
    int driverNameCalls;
  };
  // documentRead() follows whether a blob was stored, not whether it parses, so the broken "<rcf"
  // counts as read. The fake host counts the queries for its driver name: one when a document was
  // read, none otherwise.
  const Case cases[] = {
      {std::nullopt, false, 0},
      {"<rcf/>", true, 1},
      {"<rcf", true, 1},  // read but unusable: each section finds nothing
  };
  for (const Case& c : cases) {
    FakeStore store;
    if (c.blob) store.Put(u"UI_Customize", *c.blob);
    FakeHost host(u"Office");
    ModelBuilder model;
    CustomisationPass pass(store.Store(), model.table(), u"alice");
    pass.ApplyBeforePlugins(host.Strings());
    EXPECT_EQ(pass.documentRead(), c.read) << (c.blob ? *c.blob : "(none)");
    EXPECT_EQ(host.driverNameCalls(), c.driverNameCalls) << (c.blob ? *c.blob : "(none)");
  }
}

TEST(CustomisationPass, MissingDocumentAddsNoPopupItems) {
  FakeStore store;
  FakeHost host(u"Office");
  ModelBuilder model;
  AddModelItems(model);
  // Counted after the model's own items are in, so a difference at the end can come only from the
  // pass.
  const size_t before = model.table()->size();
  CustomisationPass pass(store.Store(), model.table(), u"alice");
  pass.ApplyBeforePlugins(host.Strings());
  pass.ApplyAfterPlugins(false);
  // The check must be reported as passed here: a failed one adds "customize_enable" even without a
  // document, and the count would grow by that item.
  pass.Finish(false);
  EXPECT_EQ(model.table()->size(), before);
}

}  // namespace
}  // namespace capsdb
