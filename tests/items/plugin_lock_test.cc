// Feature locks on plug-in items, attached the way the customisation attaches them: the lock
// moves the plug-in's value at once, limits what a set may choose, is enforced again when the
// plug-in does not evaluate a pick-one item itself, and shows in the item's description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/custom/feature_lock_applier.h"
#include "capsdb/items/feature_lock.h"
#include "support/fake_plugin_host.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::CurrentValueOf;
using testing::FakePluginHost;
using testing::OwnedList;
using testing::PluginObject;
using testing::Text;
using Item = FakePluginHost::Item;
using Option = FakePluginHost::Option;

// One plug-in with three kinds of item, so each test can lock the kind it needs. staple starts at
// its default, "off", and the banner's limit takes at most 8 letters: "alice" fits, "toolongvalue"
// with its 12 does not.
std::vector<FakePluginHost::Plugin> StapleAndBanner() {
  Item staple;
  staple.name = u"staple";
  staple.defaultValue = u"off";
  staple.value = u"off";
  staple.options = {Option{u"off"}, Option{u"left"}, Option{u"right"}, Option{u"dual"}};
  Item banner;
  banner.name = u"banner";
  banner.type = u"string";
  banner.value = u"hello";
  banner.stringLimit = StringLimitInfo{0, 8, u"alphabet", false, false};
  Item sheets;
  sheets.name = u"sheets";
  sheets.type = u"range";
  sheets.value = u"1";
  sheets.range = RangeLimits{1, 9, 1, 1};
  return {{u"finisher", {staple, banner, sheets}}};
}

// The object is built over host_ and model_, so it is declared after them and is destroyed before
// them.
class PluginLocks : public ::testing::Test {
 protected:
  PluginLocks() : host_(StapleAndBanner()) {}
  // The object has to go first: the host can only judge whether everything was given back once the
  // object no longer holds anything from it.
  void TearDown() override {
    object_.reset();
    EXPECT_TRUE(host_.AllGivenBackOnce());
  }

  // Builds the object with the customisation document's feature locks applied.
  void Build(const std::string& rcf) {
    object_ = std::make_unique<PluginObject>(host_, model_, [&](ItemTable* table) {
      FeatureLockApplier().ApplyFeatureLocks(table, rcf, u"alice");
    });
  }
  // Hands out the host's own item by reference, so a test can read what the plug-in really holds
  // and also change it without the library noticing.
  Item& item(const std::u16string& name) { return host_.item(u"finisher", name); }
  // Goes through the exported C function, which answers 1 for an accepted set and 0 for a refused
  // one. Mode 1 is the forced set.
  int32_t Set(const std::u16string& name, const std::u16string& value, int32_t mode) {
    return CDB_SetItemCurrentValue(object_->handle(), name.c_str(), value.c_str(), mode);
  }

  FakePluginHost host_;
  testing::ModelBuilder model_;
  std::unique_ptr<PluginObject> object_;
};

TEST_F(PluginLocks, PickOneTakesOnlyAllowedNamesAndMarksTheRestLockedOut) {
  Build(R"(<rcf><featurelock><item name="staple">
             <pickone name="left"/><pickone name="dual"/><pickone name="nosuch"/>
           </item></featurelock></rcf>)");
  ASSERT_NE(object_->find(u"staple")->lock(), nullptr);
  EXPECT_EQ(item(u"staple").value, u"left") << "off is not allowed: the first allowed name took";

  // Drops whatever calls Build caused, so the zero below speaks for the refused set alone.
  host_.ClearCalls();
  // Even the forced mode does not get past the lock.
  EXPECT_EQ(Set(u"staple", u"right", 1), 0);
  EXPECT_EQ(host_.CallCount("setValue"), 0u) << "refused before the plug-in is asked";
  EXPECT_EQ(Set(u"staple", u"dual", 0), 1);
  EXPECT_EQ(item(u"staple").value, u"dual");

  OwnedList<CDB_ItemRecord> record(CDB_GetItem(object_->handle(), u"staple"));
  std::vector<std::u16string> lockedOut;
  for (auto* pick = static_cast<CDB_PickRecord*>(record->typeData); pick; pick = pick->next) {
    if (pick->lockedOut) lockedOut.push_back(Text(pick->name));
  }
  // Names come in option order: off, left, right, dual, less the allowed left and dual. The
  // unknown "nosuch" adds nothing and did not keep the lock from being attached.
  EXPECT_EQ(lockedOut, (std::vector<std::u16string>{u"off", u"right"}));
}

TEST_F(PluginLocks, PickOneLockIsEnforcedAgainUnlessThePluginEvaluatesItself) {
  Build(R"(<rcf><featurelock><item name="staple" fixvalue="right"/></featurelock></rcf>)");
  EXPECT_EQ(item(u"staple").value, u"right");

  struct Case {
    const char* label;
    bool evaluates;
    std::u16string value;
  };
  // The lock stays attached through both rounds, so the evaluates flag alone decides whether "off"
  // survives the read.
  for (const Case& c : {Case{"plug-in does not evaluate", false, u"right"},
                        Case{"plug-in evaluates", true, u"off"}}) {
    item(u"staple").evaluates = c.evaluates;
    item(u"staple").value = u"off";         // changed behind the library's back
    ASSERT_EQ(Set(u"sheets", u"2", 1), 1);  // a forced set leaves the object unresolved
    // This read triggers the pending evaluation, and that is where the lock puts "right" back or
    // leaves the plug-in's value alone.
    EXPECT_EQ(CurrentValueOf(object_->handle(), u"staple"), c.value) << c.label;
  }
}

TEST_F(PluginLocks, StringLockStoresTheFixedValueAndRefusesEverySet) {
  Build(R"(<rcf><featurelock><item name="banner" fixvalue="@loginname"/></featurelock></rcf>)");
  // "@loginname" was replaced by the user name that Build hands to the applier.
  EXPECT_EQ(item(u"banner").value, u"alice");
  host_.ClearCalls();
  // "bob" would fit the banner's limit of 8 letters, so the refusal comes from the lock and not
  // from the length.
  for (int32_t mode : {0, 1}) EXPECT_EQ(Set(u"banner", u"bob", mode), 0);
  // The login-name mode is tried on the item itself and is refused as well, before the plug-in
  // sees a setValue.
  EXPECT_FALSE(object_->find(u"banner")->SetCurrentValue(u"bob", kSetFromLoginName));
  EXPECT_EQ(host_.CallCount("setValue"), 0u);
  OwnedList<CDB_ItemRecord> record(CDB_GetItem(object_->handle(), u"banner"));
  EXPECT_EQ(record->locked, 1);
}

TEST_F(PluginLocks, LocksThatTheDescriptionCannotHonourAreNotAttached) {
  // Each lock fails for its own reason: staple has neither of the two names among its options, and
  // the banner text has 13 characters, with spaces and a digit, against a limit of 8 letters. For
  // sheets, 3 lies within 1 to 9, so the value is not what rules the lock out.
  Build(R"(<rcf><featurelock>
             <item name="staple" fixvalue="nosuch"><pickone name="alsonot"/></item>
             <item name="banner" fixvalue="not 8 letters"/>
             <item name="sheets" fixvalue="3"/>
           </featurelock></rcf>)");
  for (const char16_t* name : {u"staple", u"banner", u"sheets"}) {
    EXPECT_EQ(object_->find(name)->lock(), nullptr) << testing::Utf8(name);
  }
  // With no lock left behind, ordinary sets go through again.
  EXPECT_EQ(Set(u"staple", u"left", 0), 1);
  EXPECT_EQ(Set(u"banner", u"hi", 0), 1);
}

TEST_F(PluginLocks, EnforcingOnAPluginStringItemIsAForcedStore) {
  Build("");
  item(u"banner").constrained = true;  // a validated store would be refused
  // The lock is enforced directly, without being attached to the item. Its answer tells whether
  // the store worked: "fixed" has 5 letters and fits.
  EXPECT_TRUE(FeatureLock(true, u"fixed", {}).Enforce(*object_->find(u"banner")));
  EXPECT_EQ(item(u"banner").value, u"fixed");
  // A forced store still keeps to the item's limit, so 12 letters against 8 make Enforce answer
  // false.
  EXPECT_FALSE(FeatureLock(true, u"toolongvalue", {}).Enforce(*object_->find(u"banner")));
}

}  // namespace
}  // namespace capsdb
