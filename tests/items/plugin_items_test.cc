// Plug-in items driven through the exported functions: their descriptions and values come from
// the plug-in on every read, accepted values go to the plug-in, and every record the plug-in
// hands over comes back to it exactly once.
#include "capsdb/items/plugin_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/base/serial_stream.h"
#include "support/fake_plugin_host.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Conditions;
using testing::CurrentValueOf;
using testing::Definition;
using testing::FakePluginHost;
using testing::Names;
using testing::OwnedList;
using testing::PluginObject;
using testing::Text;
using testing::Values;
using Item = FakePluginHost::Item;
using Option = FakePluginHost::Option;
using Strings = std::vector<std::u16string>;

// The returned reason holds one equality condition; `Because(u"duplex", u"on")` reads back through
// the record as "duplex == on".
ConstraintReason Because(std::u16string name, std::u16string value) {
  return ConstraintReason{true, {{std::move(name), u"==", std::move(value)}}};
}

// "finisher" offers one item of each kind; "tri" folding is disabled while duplex is on.
std::vector<FakePluginHost::Plugin> FinisherPlugin() {
  // `fold` leaves `type` at the fake's default, which describes as "pickone". The disabled flag
  // and reason of "tri" are fixed data, not evaluated against the model, so tests see it disabled
  // although the fixture's duplex starts at "off".
  Item fold;
  fold.name = u"fold";
  fold.defaultValue = u"none";
  fold.value = u"none";
  fold.priority = 900;
  fold.options = {Option{u"none", u"No folding", false, {u"0"}, {}},
                  Option{u"half", u"Half fold", false, {u"1"}, {}},
                  Option{u"tri", u"Tri-fold", true, {u"2"}, {Because(u"duplex", u"on")}}};
  // The maximum length of 8 and the "alphanumeric" set are what the string tests lean on:
  // "Report7" (7) fits, "Annual2026" (10) does not.
  Item cover;
  cover.name = u"covertext";
  cover.type = u"string";
  cover.stringLimit = StringLimitInfo{0, 8, u"alphanumeric", false, false};
  Item count;
  count.name = u"foldcount";
  count.type = u"range";
  count.defaultValue = u"1";
  count.value = u"1";
  count.range = RangeLimits{1, 4, 1, 1};
  // A table has no limits to report, so its description is expected to carry null type data.
  Item inserts;
  inserts.name = u"inserts";
  inserts.type = u"table";
  return {{u"finisher", {fold, cover, count, inserts}}};
}

// The tests change `host_`, which plays the plug-in, and look at the result through `object_`, the
// library's side. What is changed before `object_` is built shapes the items themselves; what is
// changed afterwards shows only in what the library asks for anew.
class PluginItems : public ::testing::Test {
 protected:
  PluginItems() : host_(FinisherPlugin()) {
    model_.AddPickOne(Definition(u"duplex", u"feature", u"off", 10), {u"off", u"on"});
  }
  // The object goes first, because releasing it may still hand records back; counting earlier
  // could report them as outstanding. Record lists held in a test body are gone by now, as the
  // body has returned.
  void TearDown() override {
    object_.reset();
    EXPECT_TRUE(host_.AllGivenBackOnce())
        << host_.recordsHandedOut() << " handed out, " << host_.recordsGivenBack()
        << " given back, " << host_.outstanding() << " outstanding, " << host_.strayReleases()
        << " stray";
  }

  // Built on first use, so that a test can still alter the plug-in's definitions beforehand. A
  // test that needs its changes to come after the build calls this first.
  PluginObject& object() {
    if (!object_) object_ = std::make_unique<PluginObject>(host_, model_);
    return *object_;
  }
  CDB_HANDLE handle() { return object().handle(); }
  // The plug-in's side of an item, by reference; calling this does not build the object.
  Item& item(const std::u16string& name) { return host_.item(u"finisher", name); }
  // The library's side of the same item, or null when the name finds nothing or an item of another
  // class.
  PluginItem* pluginItem(const std::u16string& name) {
    return dynamic_cast<PluginItem*>(object().find(name));
  }
  int32_t Set(const std::u16string& name, const std::u16string& value, int32_t mode) {
    return CDB_SetItemCurrentValue(handle(), name.c_str(), value.c_str(), mode);
  }

  // Declaration order matters: the object is built from the host and the model, so it stands last
  // and is destroyed before them.
  FakePluginHost host_;
  testing::ModelBuilder model_;
  std::unique_ptr<PluginObject> object_;
};

TEST_F(PluginItems, AreFeaturesWithoutStaticInformationOrDataItems) {
  OwnedList<CDB_NameRecord> features(CDB_GetFeatureNameList(handle()));
  // The order is by priority: `fold` (900) follows duplex (10), while the three items that set no
  // priority come first, in the order the plug-in defines them.
  EXPECT_EQ(Names(features.get()),
            (Strings{u"covertext", u"foldcount", u"inserts", u"duplex", u"fold"}));
  for (const char16_t* name : {u"fold", u"covertext", u"foldcount", u"inserts"}) {
    SCOPED_TRACE(testing::Utf8(name));
    CapsItem* found = object().find(name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsPluginItem());
    EXPECT_EQ(found->Category(), u"feature");
    EXPECT_EQ(found->Source(), u"nooption");
    EXPECT_EQ(CDB_GetItemStaticInfo(handle(), name), nullptr);
    EXPECT_EQ(CDB_GetDataItemList(handle(), name), nullptr);
  }
}

TEST_F(PluginItems, DescriptionIsThePluginsWithTheItemsOwnDefault) {
  // Building here fixes the item's default at "none". The changes below then separate what is kept
  // from what is read anew: value, reasons and hidden flag follow the plug-in, the default does
  // not.
  object();
  item(u"fold").value = u"half";
  item(u"fold").defaultValue = u"tri";  // later definitions do not count: the item keeps its own
  item(u"fold").reasons = {Because(u"media", u"thick")};
  item(u"fold").describedHidden = true;
  OwnedList<CDB_ItemRecord> fold(CDB_GetItem(handle(), u"fold"));
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(Text(fold->name), u"fold");
  EXPECT_EQ(Text(fold->currentValue), u"half");
  EXPECT_EQ(Text(fold->defaultValue), u"none");
  EXPECT_EQ(Text(fold->typeName), u"pickone");
  EXPECT_EQ(fold->hidden, 1);
  EXPECT_EQ(fold->optionCount, 3);
  ASSERT_NE(fold->reasons, nullptr);
  EXPECT_EQ(Conditions(fold->reasons->conditions), (Strings{u"media == thick"}));
  auto* pick = static_cast<CDB_PickRecord*>(fold->typeData);
  ASSERT_EQ(testing::ChainLength(pick), 3u);
  EXPECT_EQ(Text(pick->displayName), u"No folding");
  EXPECT_EQ(Values(pick->values), (Strings{u"0"}));
  // The chain keeps the order of the plug-in's options, so the third record is "tri".
  const CDB_PickRecord* tri = pick->next->next;
  EXPECT_EQ(Text(tri->name), u"tri");
  EXPECT_EQ(tri->disabled, 1);
  EXPECT_EQ(tri->lockedOut, 0);
  ASSERT_NE(tri->reasons, nullptr);
  EXPECT_EQ(Conditions(tri->reasons->conditions), (Strings{u"duplex == on"}));

  OwnedList<CDB_ItemRecord> cover(CDB_GetItem(handle(), u"covertext"));
  auto* limit = static_cast<CDB_StringLimitRecord*>(cover->typeData);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->maxLength, 8);
  EXPECT_EQ(Text(limit->chartype), u"alphanumeric");
  EXPECT_EQ(cover->locked, 0);

  OwnedList<CDB_ItemRecord> count(CDB_GetItem(handle(), u"foldcount"));
  auto* range = static_cast<CDB_RangeRecord*>(count->typeData);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->max, 4);

  OwnedList<CDB_ItemRecord> inserts(CDB_GetItem(handle(), u"inserts"));
  EXPECT_EQ(Text(inserts->typeName), u"table");
  EXPECT_EQ(inserts->typeData, nullptr);
}

TEST_F(PluginItems, CurrentValueIsAskedAtEveryRead) {
  EXPECT_EQ(CurrentValueOf(handle(), u"fold"), u"none");
  item(u"fold").value = u"half";
  EXPECT_EQ(CurrentValueOf(handle(), u"fold"), u"half");
  // With no description to read, the value is empty; the "half" read just before is not kept as a
  // fallback.
  item(u"fold").describeNull = true;
  EXPECT_EQ(CurrentValueOf(handle(), u"fold"), u"");
  EXPECT_EQ(object().find(u"fold")->CopyCurrentValue(), u"");
}

TEST_F(PluginItems, PickOneSetChecksTheFreshDescriptionByMode) {
  struct Case {
    const char* label;
    std::u16string value;
    int32_t mode;
    bool constrained;
    bool pluginAccepts;
    int32_t result;
    bool asked;  // the plug-in's setValue was called
  };
  // Mode 0 validates and mode 1 forces. Forcing passes over a disabled option and a constrained
  // description, but not over a name the description lacks. The last row differs from the other
  // refusals: the checks pass, the plug-in is asked, and its own answer fails the set.
  const Case cases[] = {
      {"enabled option", u"half", 0, false, true, 1, true},
      {"disabled option, validated", u"tri", 0, false, true, 0, false},
      {"disabled option, forced", u"tri", 1, false, true, 1, true},
      {"unknown option, forced", u"quad", 1, false, true, 0, false},
      {"constrained description, validated", u"half", 0, true, true, 0, false},
      {"constrained description, forced", u"half", 1, true, true, 1, true},
      {"plug-in refuses", u"half", 0, false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The fake keeps its state from row to row. Without this reset the "half" accepted in the
    // first row would still be there when the second expects "none" after a refusal.
    item(u"fold").value = u"none";
    item(u"fold").constrained = c.constrained;
    item(u"fold").acceptSet = c.pluginAccepts;
    host_.ClearCalls();
    EXPECT_EQ(Set(u"fold", c.value, c.mode), c.result);
    EXPECT_EQ(host_.CallCount("setValue finisher fold=" + testing::Utf8(c.value)),
              c.asked ? 1u : 0u);
    EXPECT_EQ(CurrentValueOf(handle(), u"fold"), c.result ? c.value : u"none");
  }
}

TEST_F(PluginItems, RangeStringAndTableChecks) {
  struct Case {
    const char* label;
    std::u16string item;
    std::u16string value;
    int32_t mode;
    int32_t result;
  };
  // These format checks hold in forced mode too. A range value is judged by its leading number, so
  // " 3 folds" counts as 3, within 1 to 4, yet is stored whole. In a table ":" parts cells and ";"
  // ends each row: "1:blue;5:red;" is two rows of two cells, "1:blue;5;" has rows of two and one,
  // and "1:blue;5:red" leaves its last row open.
  const Case cases[] = {
      {"range: inside", u"foldcount", u"4", 0, 1},
      {"range: number with trailing text", u"foldcount", u" 3 folds", 0, 1},
      {"range: above max", u"foldcount", u"5", 1, 0},
      {"string: fits", u"covertext", u"Report7", 0, 1},
      {"string: too long", u"covertext", u"Annual2026", 1, 0},
      {"string: wrong characters", u"covertext", u"a-b", 0, 0},
      {"table: complete rows", u"inserts", u"1:blue;5:red;", 0, 1},
      {"table: no rows", u"inserts", u"", 0, 1},
      {"table: rows of different widths", u"inserts", u"1:blue;5;", 0, 0},
      {"table: last row unterminated", u"inserts", u"1:blue;5:red", 1, 0},
      {"table: cell without a row end", u"inserts", u"1", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host_.ClearCalls();
    EXPECT_EQ(Set(c.item, c.value, c.mode), c.result);
    EXPECT_EQ(host_.CallCount("setValue"), c.result ? 1u : 0u);
    if (c.result) {
      EXPECT_EQ(CurrentValueOf(handle(), c.item), c.value) << "stored as given";
    }
  }
}

TEST_F(PluginItems, ConstrainedDescriptionRefusesValidatedSetsOfEveryKind) {
  for (const char16_t* name : {u"covertext", u"foldcount", u"inserts"}) {
    SCOPED_TRACE(testing::Utf8(name));
    item(name).constrained = true;
    // Each value is valid for its kind, so the constrained flag alone explains the refusal. The
    // names are compared as strings, since `==` on two `char16_t` pointers would compare
    // addresses.
    const std::u16string value = name == std::u16string(u"foldcount") ? u"2"
                                 : name == std::u16string(u"inserts") ? u"a;"
                                                                      : u"ok";
    EXPECT_EQ(Set(name, value, 0), 0);
    EXPECT_EQ(Set(name, value, 1), 1);
  }
}

TEST_F(PluginItems, StringFromTheLoginNameIsShortenedToTheLimit) {
  struct Case {
    const char* label;
    std::u16string value;
    bool result;
    std::u16string stored;
  };
  // "bartholomew" has 11 characters and is cut to the first 8, "bartholo". The dot in
  // "bart.holomew" is the fifth character, so cutting would not remove it; the name is refused and
  // nothing is stored.
  const Case cases[] = {
      {"fits", u"alice", true, u"alice"},
      {"too long", u"bartholomew", true, u"bartholo"},
      {"wrong characters", u"bart.holomew", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    item(u"covertext").value.clear();
    EXPECT_EQ(object().find(u"covertext")->SetCurrentValue(c.value, kSetFromLoginName), c.result);
    EXPECT_EQ(item(u"covertext").value, c.stored);
  }
  // Other modes are refused outright.
  EXPECT_FALSE(object().find(u"covertext")->SetCurrentValue(u"x", 7));
}

TEST_F(PluginItems, ResetStoresTheDefaultOnlyWhenTheDefinitionAllowsIt) {
  item(u"fold").value = u"half";
  // Set before the object is built, because the item takes `resettable` from its definition.
  item(u"foldcount").resettable = false;
  item(u"foldcount").value = u"3";
  object();
  host_.ClearCalls();

  CDB_ResetItemCurrentValue(handle(), u"fold");
  EXPECT_EQ(item(u"fold").value, u"none");

  host_.ClearCalls();
  CDB_ResetItemCurrentValue(handle(), u"foldcount");
  // The refused reset does not reach the plug-in in any way, not even for a description. `front()`
  // is evaluated only when the expectation fails, that is, when the list is not empty.
  EXPECT_TRUE(host_.calls().empty()) << host_.calls().front();
  EXPECT_FALSE(object().find(u"foldcount")->ResetToDefault());
  EXPECT_EQ(item(u"foldcount").value, u"3");
}

TEST_F(PluginItems, DefaultValueMustBeAllowedAndReachesThePlugin) {
  PluginItem* fold = pluginItem(u"fold");
  ASSERT_NE(fold, nullptr);
  EXPECT_FALSE(fold->SetDefaultValue(u"tri")) << "disabled option";
  EXPECT_EQ(fold->defaultValue(), u"none");

  item(u"fold").acceptSet = false;  // the plug-in's answer does not matter
  EXPECT_TRUE(fold->SetDefaultValue(u"half"));
  EXPECT_EQ(fold->defaultValue(), u"half");
  // The plug-in was asked once and refused, yet the new default stands; the record below shows the
  // item's own default, not the "none" the plug-in still defines.
  EXPECT_EQ(host_.CallCount("setValue finisher fold=half"), 1u);
  OwnedList<CDB_ItemRecord> record(CDB_GetItem(handle(), u"fold"));
  EXPECT_EQ(Text(record->defaultValue), u"half");
}

TEST_F(PluginItems, EvaluationAsksThePluginForEveryItem) {
  // Must precede `object()`, whose build already evaluates the four items once each. `Reevaluate`
  // then returns the plug-in's answer, true here and false for `foldcount`.
  item(u"inserts").evaluates = true;
  object();
  EXPECT_EQ(host_.CallCount("evaluateItem finisher"), 4u) << "once when the object was built";
  EXPECT_TRUE(object().find(u"inserts")->Reevaluate());
  EXPECT_FALSE(object().find(u"foldcount")->Reevaluate());
}

TEST_F(PluginItems, KnownValuesAreThePickOneOptionsOnly) {
  // Being known is a matter of name: "tri" counts although disabled, while "2" does not although
  // it lies within the range.
  EXPECT_TRUE(object().find(u"fold")->IsKnownValue(u"tri"));
  EXPECT_FALSE(object().find(u"fold")->IsKnownValue(u"quad"));
  EXPECT_FALSE(object().find(u"foldcount")->IsKnownValue(u"2"));
}

TEST_F(PluginItems, SerializeWritesNothing) {
  for (const char16_t* name : {u"fold", u"covertext", u"foldcount", u"inserts"}) {
    SerialStream stream;
    EXPECT_TRUE(object().find(name)->Serialize(stream));
    EXPECT_TRUE(stream.bytes().empty()) << testing::Utf8(name);
  }
}

// Stands outside the fixture because it needs definitions of its own, and so makes the give-back
// check itself.
TEST(PluginItemCreation, DefinitionGivesTheItemsFieldsAndKind) {
  Item fold;
  fold.name = u"fold";
  fold.defaultValue = u"@loginname";  // the plug-in's text, not a reference to expand
  fold.hidden = true;
  fold.priority = 42;
  fold.resettable = false;
  Item attribute;
  attribute.name = u"serial";
  attribute.type = u"attribute";
  FakePluginHost host({{u"finisher", {fold, attribute}}});
  testing::ModelBuilder model;
  {
    // The inner scope destroys the object before the host's records are counted at the end.
    PluginObject object(host, model);
    auto* item = dynamic_cast<PluginPickOneItem*>(object.find(u"fold"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->defaultValue(), u"@loginname");
    EXPECT_EQ(item->defaultExpression(), u"@loginname");
    EXPECT_TRUE(item->ownHidden());
    EXPECT_TRUE(item->IsHidden());
    EXPECT_EQ(item->Priority(), 42);
    EXPECT_FALSE(item->resettable());
    EXPECT_TRUE(item->constraints().empty());
    EXPECT_FALSE(item->HasDataInfo());
    EXPECT_EQ(object.find(u"serial"), nullptr) << "attribute definitions make no item";
  }
  EXPECT_TRUE(host.AllGivenBackOnce());
}

}  // namespace
}  // namespace capsdb
