// Plug-ins that hand over broken answers. The library must neither crash nor read past or after
// a record (the fake host gives every node its own allocation, so the sanitizers would see it),
// and every answer, null included, goes back to the plug-in exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/items/plugin_items.h"
#include "support/fake_plugin_host.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::CurrentValueOf;
using testing::FakePluginHost;
using testing::Names;
using testing::OwnedList;
using testing::PluginObject;
using testing::Text;
using Item = FakePluginHost::Item;
using Option = FakePluginHost::Option;
using Strings = std::vector<std::u16string>;

// Sets only the name and the options. The other fields keep Item's defaults, and the tests then
// overwrite those they need to spoil an answer.
Item PickOne(std::u16string name, std::vector<Option> options) {
  Item item;
  item.name = std::move(name);
  item.options = std::move(options);
  return item;
}

// Runs the usual driver calls on every item of the object.
void ExerciseEveryItem(CDB_HANDLE handle, const Strings& names) {
  // Only the record is checked. The results of the other calls are dropped on purpose, because
  // here it matters just that they run through, with the set tried in both modes.
  for (const std::u16string& name : names) {
    OwnedList<CDB_ItemRecord> record(CDB_GetItem(handle, name.c_str()));
    EXPECT_NE(record, nullptr);
    CurrentValueOf(handle, name);
    CDB_SetItemCurrentValue(handle, name.c_str(), u"x", 0);
    CDB_SetItemCurrentValue(handle, name.c_str(), u"x", 1);
    CDB_ResetItemCurrentValue(handle, name.c_str());
  }
}

TEST(HostilePlugin, NullItemListGivesNoItemsAndIsGivenBack) {
  FakePluginHost::Plugin plugin{u"quiet", {PickOne(u"never", {})}};
  plugin.listNull = true;
  FakePluginHost host({plugin});
  testing::ModelBuilder model;
  model.AddAttribute(u"fact", u"v");
  {
    // The inner block destroys the object before the host's counts are read, so that answers given
    // back on destruction are included.
    PluginObject object(host, model);
    EXPECT_EQ(object.find(u"never"), nullptr);
  }
  EXPECT_EQ(host.nullsGivenBack(), 1u);
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, NullDescriptionGivesAnEmptyItemThatRefusesEverything) {
  Item item = PickOne(u"fold", {Option{u"half"}});
  item.value = u"half";
  // The item is still listed by the plug-in; only the request for its description is answered with
  // null.
  item.describeNull = true;
  FakePluginHost host({{u"finisher", {item}}});
  testing::ModelBuilder model;
  {
    PluginObject object(host, model);
    OwnedList<CDB_ItemRecord> record(CDB_GetItem(object.handle(), u"fold"));
    ASSERT_NE(record, nullptr);
    // The name is known although the description is null, because it comes from the item's
    // definition. Everything the description would supply stays empty.
    EXPECT_EQ(Text(record->name), u"fold");
    EXPECT_EQ(Text(record->currentValue), u"");
    EXPECT_EQ(Text(record->typeName), u"");
    EXPECT_EQ(record->typeData, nullptr);
    EXPECT_EQ(CurrentValueOf(object.handle(), u"fold"), u"");
    // Drops the calls made so far, so the count below covers only the set and the reset. Both must
    // be turned down without asking the plug-in to set anything, even in mode 1 and for a value
    // the plug-in itself lists.
    host.ClearCalls();
    EXPECT_EQ(CDB_SetItemCurrentValue(object.handle(), u"fold", u"half", 1), 0);
    CDB_ResetItemCurrentValue(object.handle(), u"fold");
    EXPECT_EQ(host.CallCount("setValue"), 0u);
  }
  // The exact number is left open; it is enough that more than three null answers came back.
  EXPECT_GT(host.nullsGivenBack(), 3u);
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, DefinitionsWithoutNameOrTypeAreSkipped) {
  Item noName = PickOne(u"unnamed", {});
  noName.nullName = true;
  Item noType = PickOne(u"untyped", {});
  noType.nullType = true;
  Item empty = PickOne(u"", {});
  // The good definition stands between bad ones, so reading must go on past a bad node instead of
  // ending there. An empty name is dropped just like a null one.
  FakePluginHost host({{u"finisher", {noName, PickOne(u"kept", {Option{u"a"}}), noType, empty}}});
  testing::ModelBuilder model;
  {
    PluginObject object(host, model);
    OwnedList<CDB_NameRecord> names(CDB_GetFeatureNameList(object.handle()));
    EXPECT_EQ(Names(names.get()), (Strings{u"kept"}));
  }
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, HundredThousandDefinitionsAllBecomeItems) {
  FakePluginHost::Plugin plugin{u"bulk", {}};
  plugin.generatedItems = 100000;
  FakePluginHost host({plugin});
  testing::ModelBuilder model;
  {
    PluginObject object(host, model);
    OwnedList<CDB_NameRecord> names(CDB_GetFeatureNameList(object.handle()));
    EXPECT_EQ(testing::ChainLength(names.get()), 100000u);
    // Finding this name shows that the far end of the chain was turned into items too, not just
    // counted.
    ASSERT_NE(object.find(u"g99999"), nullptr);
    EXPECT_EQ(object.find(u"g99999")->TypeName(), u"range");
  }
  // One request must deliver the whole list; neither the name list nor the lookups may ask for it
  // again.
  EXPECT_EQ(host.CallCount("listItems"), 1u);
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, DefinitionChainThatLoopsEndsWhereItRepeats) {
  FakePluginHost::Plugin plugin{u"looping", {PickOne(u"first", {}), PickOne(u"second", {})}};
  // The chain leads back to a node already visited, so a reader that waits for null would never
  // finish. Each definition must be taken once, in order.
  plugin.loopDefinitions = true;
  FakePluginHost host({plugin});
  testing::ModelBuilder model;
  {
    PluginObject object(host, model);
    OwnedList<CDB_NameRecord> names(CDB_GetFeatureNameList(object.handle()));
    EXPECT_EQ(Names(names.get()), (Strings{u"first", u"second"}));
  }
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, OptionWithoutNameIsLeftOut) {
  Option unnamed{u"ghost"};
  unnamed.nullName = true;
  // The nameless option sits in the middle, so "half" shows up only if reading continues after it.
  Item item = PickOne(u"fold", {Option{u"none"}, unnamed, Option{u"half"}});
  item.value = u"none";
  FakePluginHost host({{u"finisher", {item}}});
  testing::ModelBuilder model;
  {
    PluginObject object(host, model);
    OwnedList<CDB_ItemRecord> record(CDB_GetItem(object.handle(), u"fold"));
    Strings options;
    for (auto* pick = static_cast<CDB_PickRecord*>(record->typeData); pick; pick = pick->next) {
      options.push_back(Text(pick->name));
    }
    EXPECT_EQ(options, (Strings{u"none", u"half"}));
    // An empty value must not select the option that was left out, not even in mode 1.
    EXPECT_EQ(CDB_SetItemCurrentValue(object.handle(), u"fold", u"", 1), 0);
    EXPECT_EQ(CDB_SetItemCurrentValue(object.handle(), u"fold", u"half", 0), 1);
  }
  EXPECT_TRUE(host.AllGivenBackOnce());
}

TEST(HostilePlugin, DescriptionOfAnotherTypeIsReadAsItsOwnTypeAndAdmitsNothing) {
  struct Case {
    const char* label;
    std::u16string defined;
    std::u16string described;
  };
  const Case cases[] = {
      {"pick-one described as range", u"pickone", u"range"},
      {"pick-one described as string", u"pickone", u"string"},
      {"range described as pick-one", u"range", u"pickone"},
      {"string described as range", u"string", u"range"},
      {"table described as pick-one", u"table", u"pickone"},
      {"string described as a type of its own", u"string", u"gauge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The option "5", the range 0 to 9 and the string limit of 9 characters would each admit the
    // value "5". When a set is refused below, the cause is therefore the mismatch between defined
    // and described type, not an unfit value.
    Item item = PickOne(u"odd", {Option{u"5"}});
    item.type = c.defined;
    item.describedType = c.described;
    item.range = RangeLimits{0, 9, 1, 1};
    item.stringLimit = StringLimitInfo{0, 9, u"nocheck", false, false};
    FakePluginHost host({{u"strange", {item}}});
    testing::ModelBuilder model;
    {
      PluginObject object(host, model);
      // The two types are kept apart: the item object goes by the definition, while the record
      // reports what the description says.
      EXPECT_EQ(object.find(u"odd")->TypeName(), c.defined);
      OwnedList<CDB_ItemRecord> record(CDB_GetItem(object.handle(), u"odd"));
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(Text(record->typeName), c.described);
      // typeData may be cast to a range record only when the description says range; its layout
      // follows the described type, not the defined one.
      if (c.described == u"range") {
        ASSERT_NE(record->typeData, nullptr);
        EXPECT_EQ(static_cast<CDB_RangeRecord*>(record->typeData)->max, 9);
      }
      host.ClearCalls();
      for (int32_t mode : {0, 1}) {
        EXPECT_EQ(CDB_SetItemCurrentValue(object.handle(), u"odd", u"5", mode), 0);
      }
      // The refusals must come from the library itself, before the plug-in is asked to set the
      // value.
      EXPECT_EQ(host.CallCount("setValue"), 0u);
      ExerciseEveryItem(object.handle(), {u"odd"});
    }
    EXPECT_TRUE(host.AllGivenBackOnce());
  }
}

}  // namespace
}  // namespace capsdb
