// The layers a description adds after the model's own items: the fallback items, the inner
// document (new items and supplements), the support items, the default data layout and the
// items derived from option attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::DumpConstraints;
using testing::DumpOptionHead;
using testing::DumpTable;
using testing::ItemNames;
using testing::LoadModel;
using testing::LoadResult;
using testing::OptionNames;
using Lines = std::vector<std::string>;
using Names = std::vector<std::u16string>;

// The entry that a pick-one without any datainfo receives: id 0, offset -1, type "char" and size
// 1.
const std::vector<DataInfo> kDefaultLayout = {{0, -1, u"char", 1}};

// Lists the dumped options in order, so that one comparison covers names, data values and the
// other child lists. Constraints are not part of the dump.
std::vector<std::string> OptionHeads(const PickOneItem& item) {
  std::vector<std::string> heads;
  for (PickOneOption* option : item.Options()) heads.push_back(DumpOptionHead(*option));
  return heads;
}

// Returns the index of the first item with this name in iteration order. A name that is not in the
// table gives the number of items, so it compares as later than every real position.
size_t Position(ItemTable& table, const std::u16string& name) {
  const Names names = ItemNames(table);
  return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// ---- Fallbacks ----

TEST(PsdReaderFallbacks, EnableCollateIsSynthesizedWhenTheModelHasNone) {
  // With an empty model body, whatever the lookups find was added by the reader.
  LoadResult result = LoadModel("");
  PickOneItem* collate = result.pickOne(u"enablecollate");
  ASSERT_NE(collate, nullptr);
  EXPECT_EQ(collate->Category(), u"feature");
  EXPECT_TRUE(collate->IsHidden());
  EXPECT_EQ(collate->Priority(), -1);
  EXPECT_EQ(OptionNames(*collate), Names{u"printer"});
  EXPECT_EQ(collate->CurrentValue(), u"printer");
  EXPECT_TRUE(collate->constraints().empty());
  // It had no datainfo, so the default layout reached it as well.
  EXPECT_EQ(collate->dataInfo(), kDefaultLayout);
  // The data value "0" is not written in any document: the default layout numbers the options from
  // 0, and "printer" is the first one.
  EXPECT_EQ(OptionHeads(*collate),
            Lines{R"("printer" values=[0:"0"] attributes=[] codes=[] local=[] plugins=[])"});

  // An item of that name in the model keeps the fallback out altogether. The options are not
  // merged, and the count of 1 shows that no second item was added beside it.
  LoadResult own = LoadModel(R"(<item name="enablecollate" type="pickone" default="off">
      <pickone name="on"/><pickone name="off"/></item>)");
  ASSERT_NE(own.pickOne(u"enablecollate"), nullptr);
  EXPECT_EQ(OptionNames(*own.pickOne(u"enablecollate")), (Names{u"on", u"off"}));
  EXPECT_EQ(own.all(u"enablecollate").size(), 1u);
}

// Here the fallback is a plain attribute with the value "1", and it is added only when the model
// has no item of that name.
TEST(PsdReaderFallbacks, ControllerPlatformTypeDefaultsToOne) {
  LoadResult result = LoadModel("");
  CapsItem* type = result.find(u"controllerplatformtype");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->TypeName(), u"attribute");
  EXPECT_EQ(type->Category(), u"attribute");
  EXPECT_EQ(type->CurrentValue(), u"1");

  LoadResult own =
      LoadModel(R"(<item name="controllerplatformtype" category="attribute" default="3"/>)");
  // The count matters as much as the value, because a lookup by name would hide a second item with
  // the value "1".
  ASSERT_EQ(own.all(u"controllerplatformtype").size(), 1u);
  EXPECT_EQ(own.find(u"controllerplatformtype")->CurrentValue(), u"3");
}

TEST(PsdReaderFallbacks, WithEncryptionOnlyForPlatformTypeTwo) {
  struct Case {
    const char* label;
    std::string model;
    std::string inner;
    Names options;  // empty: no item "withencryption"
  };
  // The fallback is added when the current value of "controllerplatformtype" is exactly "2".
  // Whether that item is an attribute or a pick-one makes no difference, but " 2" with its blank
  // does not match. If the model brings its own "withencryption", its two options stay as they
  // are.
  const Case cases[] = {
      {"no platform type", "", "", {}},
      {"platform type 2",
       R"(<item name="controllerplatformtype" category="attribute" default="2"/>)",
       "",
       {u"on"}},
      {"platform type chosen as a pick-one",
       R"(<item name="controllerplatformtype" type="pickone" default="2">
            <pickone name="1"/><pickone name="2"/></item>)",
       "",
       {u"on"}},
      {"platform type with a space",
       R"(<item name="controllerplatformtype" category="attribute" default=" 2"/>)",
       "",
       {}},
      {"model's own item",
       R"(<item name="controllerplatformtype" category="attribute" default="2"/>
          <item name="withencryption" type="pickone" default="off">
            <pickone name="off"/><pickone name="on"/></item>)",
       "",
       {u"off", u"on"}},
      // The inner document comes after the fallbacks, which already added the value "1".
      {"platform type only in the inner document",
       "",
       R"(<item name="controllerplatformtype" category="attribute" default="2"/>)",
       {}},
  };
  for (const Case& c : cases) {
    LoadResult result = LoadModel(c.model, c.inner);
    ASSERT_TRUE(result.loaded) << c.label;
    PickOneItem* item = result.pickOne(u"withencryption");
    if (c.options.empty()) {
      EXPECT_EQ(result.find(u"withencryption"), nullptr) << c.label;
      continue;
    }
    ASSERT_NE(item, nullptr) << c.label;
    EXPECT_EQ(OptionNames(*item), c.options) << c.label;
    // Among these rows a single option means the item was built by the reader, so only then are
    // the properties of the fallback checked. The model's own item has two options and properties
    // of its own.
    if (c.options.size() == 1) {
      EXPECT_TRUE(item->IsHidden()) << c.label;
      EXPECT_EQ(item->Priority(), -1) << c.label;
      EXPECT_EQ(item->CurrentValue(), u"on") << c.label;
      EXPECT_EQ(item->Category(), u"feature") << c.label;
    }
  }
}

// ---- Inner document ----

TEST(PsdReaderInner, ItemsWithoutInnerItemAreReadFromTheInnerDocument) {
  // The two orientation items differ on purpose: "model-only" exists in the model alone,
  // "landscape" in the inner document alone. If the reader merged them, one of the option lists
  // below would show it.
  LoadResult result = LoadModel(
      R"(<item name="orientation" type="pickone" default="portrait"><pickone name="portrait"/>
           <pickone name="model-only"/></item>)",
      R"(<item name="orientation" type="pickone" default="landscape" priority="100">
           <datainfo id="0" offset="8" type="short" size="1"/>
           <constraint fixvalue="portrait"><condition expression="x == y"/></constraint>
           <pickone name="portrait"><datavalue id="0" value="1"/></pickone>
           <pickone name="landscape"><datavalue id="0" value="2"/></pickone></item>
         <item name="rotate" type="pickone" default="off" inneritem="Yes">
           <pickone name="off"/></item>)");
  // Both orientation items are in the table; a lookup finds the model's.
  const std::vector<CapsItem*> both = result.all(u"orientation");
  ASSERT_EQ(both.size(), 2u);
  PickOneItem* found = result.pickOne(u"orientation");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(OptionNames(*found), (Names{u"portrait", u"model-only"}));
  // The order in which all() returns items of the same name is not assumed. The inner item is
  // whichever one the lookup did not return.
  auto* inner = dynamic_cast<PickOneItem*>(both[0] == found ? both[1] : both[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Priority(), 100);
  EXPECT_EQ(inner->CurrentValue(), u"landscape");
  EXPECT_EQ(inner->dataInfo(), (std::vector<DataInfo>{{0, 8, u"short", 1}}));
  EXPECT_EQ(DumpConstraints(inner->constraints(), result.table.get()),
            Lines{R"(fix="portrait" hidden=- [x|==|y])"});
  EXPECT_EQ(OptionHeads(*inner),
            (Lines{R"("portrait" values=[0:"1"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("landscape" values=[0:"2"] attributes=[] codes=[] local=[] plugins=[])"}));
  // inneritem is a flag: anything but "yes" reads the element as a new item.
  ASSERT_NE(result.pickOne(u"rotate"), nullptr);
}

// A model priority of -1 counts as none, whether it was left out or written, while 0 counts as set
// and stays. The supplement's value is then taken even if it has no priority attribute: it reads
// as 0, so an item supplemented without one moves from -1 to 0.
TEST(PsdReaderInner, SupplementSetsPriorityOnlyWhenTheItemHasNone) {
  struct Case {
    const char* model;  // priority attribute of the model item
    const char* inner;  // priority attribute of the supplement
    int32_t expected;
  };
  const Case cases[] = {
      {"", " priority=\"5\"", 5},
      {" priority=\"7\"", " priority=\"5\"", 7},
      {"", "", 0},
      {"", " priority=\"abc\"", 0},
      {" priority=\"0\"", " priority=\"5\"", 0},
      {" priority=\"-1\"", " priority=\"5\"", 5},
  };
  for (const Case& c : cases) {
    // The attribute text starts with a blank, so it can be pasted directly behind the tag, and an
    // empty string leaves the attribute out.
    LoadResult result =
        LoadModel(std::string(R"(<item name="x" type="range")") + c.model + "><range/></item>",
                  std::string(R"(<item name="x" inneritem="yes")") + c.inner + "/>");
    ASSERT_NE(result.find(u"x"), nullptr) << c.model << c.inner;
    EXPECT_EQ(result.find(u"x")->Priority(), c.expected) << c.model << c.inner;
  }
}

// Items are iterated by rising priority. Before the supplement "a" has -1 and comes ahead of "b"
// with 3; with 5 it has to come after it. The table must therefore take the new priority into its
// order, not just store it on the item.
TEST(PsdReaderInner, SupplementedPriorityMovesTheItemInIterationOrder) {
  LoadResult result = LoadModel(
      R"(<item name="a" type="range"><range/></item>
         <item name="b" type="range" priority="3"><range/></item>)",
      R"(<item name="a" inneritem="yes" priority="5"/>)");
  EXPECT_LT(Position(*result.table, u"b"), Position(*result.table, u"a"));
}

// Data info is taken over as a whole or not at all. "a" has none and receives both entries. "b"
// keeps its single entry with id 1, although the supplement offers an id 0 that it lacks, so
// nothing is merged by id.
TEST(PsdReaderInner, SupplementGivesDataInfoOnlyToItemsWithout) {
  LoadResult result = LoadModel(
      R"(<item name="a" type="range"><range/></item>
         <item name="b" type="range"><range/><datainfo id="1" offset="2" type="long" size="4"/>
         </item>)",
      R"(<item name="a" inneritem="yes"><datainfo id="0" offset="9" type="char" size="1"/>
           <datainfo id="1" offset="10" type="char" size="1"/></item>
         <item name="b" inneritem="yes"><datainfo id="0" offset="9" type="char" size="1"/></item>)");
  ASSERT_NE(result.find(u"a"), nullptr);
  ASSERT_NE(result.find(u"b"), nullptr);
  EXPECT_EQ(result.find(u"a")->dataInfo(),
            (std::vector<DataInfo>{{0, 9, u"char", 1}, {1, 10, u"char", 1}}));
  EXPECT_EQ(result.find(u"b")->dataInfo(), (std::vector<DataInfo>{{1, 2, u"long", 4}}));
}

// The first option decides for the whole item. If it has data values, no option receives any, so
// in the second row "b" stays empty although the supplement has a value for it. If it has none,
// values are filled in by option name, but "b" keeps the "m-b" it already had.
TEST(PsdReaderInner, SupplementGivesDataValuesOnlyWhenTheFirstOptionHasNone) {
  // Gives the item a datainfo of its own, which keeps the default layout from overwriting the
  // values under test. The last row leaves it out to show that effect.
  const std::string layout = R"(<datainfo id="0" offset="4" type="char" size="1"/>)";
  // "zz" matches no option of the model. It must not be added, which the three-entry lists below
  // would reveal.
  const std::string supplement = R"(<item name="x" inneritem="yes">
      <pickone name="a"><datavalue id="0" value="i-a"/><datavalue id="1" value="i-a1"/></pickone>
      <pickone name="b"><datavalue id="0" value="i-b"/></pickone>
      <pickone name="c"/>
      <pickone name="zz"><datavalue id="0" value="i-zz"/></pickone></item>)";
  struct Case {
    const char* label;
    std::string model;
    Lines values;  // the values part of each option
  };
  const Case cases[] = {
      {"first option without values",
       R"(<item name="x" type="pickone" default="a">)" + layout + R"(<pickone name="a"/>
          <pickone name="b"><datavalue id="0" value="m-b"/></pickone><pickone name="c"/></item>)",
       {R"([0:"i-a",1:"i-a1"])", R"([0:"m-b"])", "[]"}},
      {"first option with values",
       R"(<item name="x" type="pickone" default="a">)" + layout +
           R"(<pickone name="a"><datavalue id="0" value="m-a"/></pickone>
          <pickone name="b"/><pickone name="c"/></item>)",
       {R"([0:"m-a"])", "[]", "[]"}},
      // Without any datainfo the default layout replaces what the supplement gave.
      {"no datainfo anywhere",
       R"(<item name="x" type="pickone" default="a"><pickone name="a"/><pickone name="b"/>
          <pickone name="c"/></item>)",
       {R"([0:"0"])", R"([0:"1"])", R"([0:"2"])"}},
  };
  for (const Case& c : cases) {
    LoadResult result = LoadModel(c.model, supplement);
    PickOneItem* item = result.pickOne(u"x");
    ASSERT_NE(item, nullptr) << c.label;
    Lines values;
    for (PickOneOption* option : item->Options()) {
      const std::string head = DumpOptionHead(*option);
      // Cuts out the text between "values=", which is 7 characters long, and " attributes=". An
      // option without data values thus yields "[]".
      const size_t start = head.find("values=") + 7;
      values.push_back(head.substr(start, head.find(" attributes=") - start));
    }
    EXPECT_EQ(values, c.values) << c.label;
  }
}

// The model is empty, so both the item and its supplement come from the inner document, the item
// first. A supplement therefore searches the items read so far, not just those of the model.
TEST(PsdReaderInner, SupplementReachesItemsOfTheInnerDocumentItself) {
  LoadResult result = LoadModel("", R"(
      <item name="x" type="range"><range/></item>
      <item name="x" inneritem="yes" priority="8"><datainfo id="0" offset="1" type="char" size="1"/>
      </item>)");
  ASSERT_NE(result.find(u"x"), nullptr);
  EXPECT_EQ(result.find(u"x")->Priority(), 8);
  EXPECT_EQ(result.find(u"x")->dataInfo().size(), 1u);
}

// The supplement carries all that a new pick-one needs, including a default that names its option,
// so the inneritem flag alone keeps it from becoming an item. Comparing the complete dumps shows
// that no other item was touched.
TEST(PsdReaderInner, SupplementNamingNoItemChangesNothing) {
  const std::string model =
      R"(<item name="x" type="pickone" default="a"><pickone name="a"/></item>)";
  LoadResult plain = LoadModel(model);
  LoadResult supplemented = LoadModel(model, R"(
      <item name="nosuch" inneritem="yes" priority="5" type="pickone" default="a">
        <datainfo id="0" offset="1" type="char" size="1"/><pickone name="a"/></item>)");
  EXPECT_EQ(supplemented.find(u"nosuch"), nullptr);
  EXPECT_EQ(DumpTable(*supplemented.table), DumpTable(*plain.table));
}

// ---- Support items ----

TEST(PsdReaderSupport, DuplexFromSupportDuplex) {
  // These items give the conditions below something to refer to: two device options, one plug-in
  // option and one feature. They stay the same in every row, and only the support element and the
  // inner document change.
  const std::string items = R"(
      <item name="duplexunit" category="option" type="pickone" default="no">
        <pickone name="no"/><pickone name="yes"/></item>
      <item name="finisher" category="option" type="pickone" default="no">
        <pickone name="no"/><pickone name="yes"/></item>
      <item name="pluginunit" category="plugin" type="pickone" default="no"><pickone name="no"/>
      </item>
      <item name="papersize" category="feature" type="pickone" default="a4"><pickone name="a4"/>
      </item>)";
  // The options field also gives the expected default, which is its first entry: "on" where duplex
  // is supported and "off" where it is not.
  struct Case {
    const char* label;
    std::string support;
    std::string inner;
    Names options;
    Lines constraints;
  };
  // The unconditional constraint that closes the list wherever the "on" option exists. Constraints
  // taken over from the support element stand before it.
  const std::string on = R"(fix="on" hidden=-)";
  // Any option not called "off" counts as support. A constraint is copied only if each of its
  // conditions starts with the name of a device option from the model, so mixing in a feature
  // rules it out. In the copy the fix value becomes "off" and the hidden attribute is gone:
  // fixvalue "x" with hidden "yes" turns into fix="off" hidden=-. A constraint without conditions
  // has nothing to fail on and is copied too.
  const Case cases[] = {
      {"no supportduplex", "", "", {u"off"}, {}},
      {"only off", R"(<item name="supportduplex"><pickone name="off"/></item>)", "", {u"off"}, {}},
      {"off and on",
       R"(<item name="supportduplex"><pickone name="off"/><pickone name="on"/></item>)",
       "",
       {u"on", u"off"},
       {on}},
      {"any option but off",
       R"(<item name="supportduplex" category="attribute"><pickone name="yes"/></item>)",
       "",
       {u"on", u"off"},
       {on}},
      {"constraint on a device option",
       R"(<item name="supportduplex"><pickone name="off"/><pickone name="on"/>
            <constraint fixvalue="x" hidden="yes"><condition expression="duplexunit == no"/>
            </constraint></item>)",
       "",
       {u"on", u"off"},
       {R"(fix="off" hidden=- [duplexunit|==|no])", on}},
      {"constraints on device options in order",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="duplexunit == no"/>
              <condition expression="finisher != yes"/></constraint>
            <constraint><condition expression="papersize == a4"/></constraint>
            <constraint><condition expression="finisher == no"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {R"(fix="off" hidden=- [duplexunit|==|no] [finisher|!=|yes])",
        R"(fix="off" hidden=- [finisher|==|no])", on}},
      {"constraint on a feature",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="papersize == a4"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {on}},
      {"constraint mixing a device option and a feature",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="duplexunit == no"/>
              <condition expression="papersize == a4"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {on}},
      {"constraint on a missing item",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="nosuch is nothing"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {on}},
      // The category is the document's: "plugin" items report "option" but do not qualify.
      {"constraint on a plug-in option",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="pluginunit == no"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {on}},
      {"constraint on a device option of the inner document",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="innerunit == no"/></constraint></item>)",
       R"(<item name="innerunit" category="option" type="pickone" default="no">
            <pickone name="no"/></item>)",
       {u"on", u"off"},
       {on}},
      {"constraint without conditions",
       R"(<item name="supportduplex"><pickone name="on"/><constraint fixvalue="on"/></item>)",
       "",
       {u"on", u"off"},
       {R"(fix="off" hidden=-)", on}},
      // The first word names a device option, so the constraint qualifies; its condition does
      // not compile, which leaves it unconditional.
      {"qualifying condition that does not compile",
       R"(<item name="supportduplex"><pickone name="on"/>
            <constraint><condition expression="duplexunit ==no"/></constraint></item>)",
       "",
       {u"on", u"off"},
       {R"(fix="off" hidden=-)", on}},
  };
  for (const Case& c : cases) {
    // The support element mostly has no type and so creates no item of that name. The support pass
    // has to read it from the model document itself, not from the table.
    LoadResult result = LoadModel(items + c.support, c.inner);
    PickOneItem* duplex = result.pickOne(u"duplex");
    ASSERT_NE(duplex, nullptr) << c.label;
    EXPECT_EQ(OptionNames(*duplex), c.options) << c.label;
    EXPECT_EQ(duplex->defaultValue(), c.options.front()) << c.label;
    ASSERT_NE(duplex->currentOption(), nullptr) << c.label;
    EXPECT_EQ(duplex->currentOption()->name(), c.options.front()) << c.label;
    EXPECT_EQ(DumpConstraints(duplex->constraints(), result.table.get()), c.constraints) << c.label;
    EXPECT_EQ(duplex->Category(), u"feature") << c.label;
    EXPECT_TRUE(duplex->IsHidden()) << c.label;
    EXPECT_EQ(duplex->Priority(), 200) << c.label;
    // The built item has no datainfo at first, so the default layout has to be applied after the
    // support items are added.
    EXPECT_EQ(duplex->dataInfo(), kDefaultLayout) << c.label;
    // Restrictions from the support element go on the item alone. Its options stay free of
    // constraints and are never combinations.
    for (PickOneOption* option : duplex->Options()) {
      EXPECT_TRUE(option->constraints().empty()) << c.label;
      EXPECT_FALSE(option->IsCombination()) << c.label;
    }
  }
}

// The check goes by name and not by kind: a range called "staple" is enough to keep the pick-one
// from being built, even though the support element offers "on".
TEST(PsdReaderSupport, ModelItemsAreNeverReplaced) {
  LoadResult result = LoadModel(R"(
      <item name="duplex" type="pickone" default="long"><pickone name="long"/></item>
      <item name="supportduplex"><pickone name="on"/></item>
      <item name="staple" type="range"><range/></item>
      <item name="supportstaple"><pickone name="on"/></item>)");
  ASSERT_EQ(result.all(u"duplex").size(), 1u);
  ASSERT_NE(result.pickOne(u"duplex"), nullptr);
  EXPECT_EQ(OptionNames(*result.pickOne(u"duplex")), Names{u"long"});
  ASSERT_EQ(result.all(u"staple").size(), 1u);
  EXPECT_EQ(result.find(u"staple")->TypeName(), u"range");
}

// The rule is the same as for duplex: a support element with an option other than "off" gives "on"
// and "off" with "on" as the default, and without the element the item still exists, with "off"
// alone.
TEST(PsdReaderSupport, StapleFromSupportStaple) {
  LoadResult supported = LoadModel(R"(<item name="supportstaple"><pickone name="on"/></item>)");
  ASSERT_NE(supported.pickOne(u"staple"), nullptr);
  EXPECT_EQ(OptionNames(*supported.pickOne(u"staple")), (Names{u"on", u"off"}));
  EXPECT_EQ(supported.find(u"staple")->CurrentValue(), u"on");
  LoadResult unsupported = LoadModel("");
  ASSERT_NE(unsupported.pickOne(u"staple"), nullptr);
  EXPECT_EQ(OptionNames(*unsupported.pickOne(u"staple")), Names{u"off"});
}

// The fallback enablecollate exists before the support pass, which therefore never builds one,
// not even the forced one.
TEST(PsdReaderSupport, CollateComesFromTheFallbackNotTheSupportPass) {
  // Without a support element, with "on" and with "off", the result has to be the same, so the
  // support element has no influence on this item.
  for (const char* support : {"", R"(<item name="supportcollate"><pickone name="on"/></item>)",
                              R"(<item name="supportcollate"><pickone name="off"/></item>)"}) {
    LoadResult result = LoadModel(support);
    ASSERT_EQ(result.all(u"enablecollate").size(), 1u) << support;
    PickOneItem* collate = result.pickOne(u"enablecollate");
    ASSERT_NE(collate, nullptr) << support;
    EXPECT_EQ(OptionNames(*collate), Names{u"printer"}) << support;
    // Priority -1 and the empty constraint list identify the fallback. An item from the support
    // pass would look like duplex above, with priority 200.
    EXPECT_EQ(collate->Priority(), -1) << support;
    EXPECT_TRUE(collate->constraints().empty()) << support;
  }
}

// ---- Default data layout ----

TEST(PsdReaderLayout, PickOneWithoutDataInfoGetsTheDefaultLayout) {
  // The layout replaces data values instead of adding to them. Every option ends up with one
  // value, id 0 holding its index: "b" loses 3:"x" and gets 0:"1", and the two values of "c" give
  // way to 0:"2". "q" has a datainfo, so nothing in it changes and its option "b" stays without a
  // value.
  LoadResult result = LoadModel(R"(
      <item name="p" type="pickone" default="a"><pickone name="a"/>
        <pickone name="b"><datavalue id="3" value="x"/></pickone>
        <pickone name="c"><datavalue id="0" value="y"/><datavalue id="1" value="z"/></pickone>
      </item>
      <item name="q" type="pickone" default="a"><datainfo id="1" offset="3" type="short" size="2"/>
        <pickone name="a"><datavalue id="1" value="7"/></pickone><pickone name="b"/></item>
      <item name="r" type="range"><range/></item>
      <item name="s" type="string"><string/></item>)");
  PickOneItem* p = result.pickOne(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dataInfo(), kDefaultLayout);
  EXPECT_EQ(OptionHeads(*p),
            (Lines{R"("a" values=[0:"0"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("b" values=[0:"1"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("c" values=[0:"2"] attributes=[] codes=[] local=[] plugins=[])"}));
  PickOneItem* q = result.pickOne(u"q");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->dataInfo(), (std::vector<DataInfo>{{1, 3, u"short", 2}}));
  EXPECT_EQ(OptionHeads(*q),
            (Lines{R"("a" values=[1:"7"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("b" values=[] attributes=[] codes=[] local=[] plugins=[])"}));
  // Ranges, strings and attributes have no options to number, so they get no default layout.
  for (const char16_t* name : {u"r", u"s", u"psdversion", u"controllerplatformtype"}) {
    ASSERT_NE(result.find(name), nullptr);
    EXPECT_TRUE(result.find(name)->dataInfo().empty());
  }
}

// ---- Option-attribute items ----

TEST(PsdReaderOptionAttributes, DeviceOptionAttributesBecomeHiddenItems) {
  // Option attributes are grouped by name, and each group becomes one pick-one. For example,
  // option "one" of "unitb" has maxtrays 2, which yields an option "2" and a constraint that fixes
  // the item to "2" while unitb == one. Plug-in options take part here, although they do not
  // qualify for the constraints of the support items.
  LoadResult result = LoadModel(R"(
      <item name="unitb" category="option" type="pickone" default="none" priority="20">
        <pickone name="none"/>
        <pickone name="one"><optionattribute name="maxtrays" value="2"/></pickone>
        <pickone name="two"><optionattribute name="maxtrays" value="3"/>
          <optionattribute name="Speed" value="fast"/></pickone></item>
      <item name="unita" category="option" type="pickone" default="x" priority="10">
        <pickone name="x"><optionattribute name="maxtrays" value="1"/></pickone></item>
      <item name="plug" category="plugin" type="pickone" default="p" priority="30">
        <pickone name="p"><optionattribute name="maxtrays" value="4"/></pickone></item>
      <item name="papersize" category="feature" type="pickone" default="a4">
        <pickone name="a4"><optionattribute name="maxtrays" value="9"/>
          <optionattribute name="paperattr" value="1"/></pickone></item>)");
  PickOneItem* maxtrays = result.pickOne(u"maxtrays");
  ASSERT_NE(maxtrays, nullptr);
  EXPECT_EQ(maxtrays->Category(), u"feature");
  EXPECT_TRUE(maxtrays->IsHidden());
  EXPECT_EQ(maxtrays->Priority(), 600);
  EXPECT_EQ(maxtrays->CurrentValue(), u"0");
  // These items bring a layout of their own, with type "short", so the default layout leaves them
  // alone.
  EXPECT_EQ(maxtrays->dataInfo(), (std::vector<DataInfo>{{0, -1, u"short", 1}}));
  // Records follow the iteration order of the items (unita before unitb), not the document's.
  EXPECT_EQ(OptionHeads(*maxtrays),
            (Lines{R"("0" values=[] attributes=[] codes=[] local=[] plugins=[])",
                   R"("1" values=[0:"0"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("2" values=[0:"1"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("3" values=[0:"2"] attributes=[] codes=[] local=[] plugins=[])",
                   R"("4" values=[0:"3"] attributes=[] codes=[] local=[] plugins=[])"}));
  // Each record gives one constraint, by item priority: "unita" with 10, "unitb" with 20, "plug"
  // with 30. The unconditional fix to "0", the default, comes last. The option numbering above
  // follows the same records: "0" has no data value and "1" to "4" hold the values 0 to 3.
  EXPECT_EQ(DumpConstraints(maxtrays->constraints(), result.table.get()),
            (Lines{R"(fix="1" hidden=- [unita|==|x])", R"(fix="2" hidden=- [unitb|==|one])",
                   R"(fix="3" hidden=- [unitb|==|two])", R"(fix="4" hidden=- [plug|==|p])",
                   R"(fix="0" hidden=-)"}));
  // The attribute name is used as the item name with its case unchanged. Only one record carries
  // "Speed", so its options are the leading "0" and that single value.
  PickOneItem* speed = result.pickOne(u"Speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(OptionNames(*speed), (Names{u"0", u"fast"}));
  // Features contribute nothing; groups are added by ordinal name order ("S" before "m").
  EXPECT_EQ(result.find(u"paperattr"), nullptr);
  EXPECT_LT(Position(*result.table, u"Speed"), Position(*result.table, u"maxtrays"));
  for (PickOneOption* option : maxtrays->Options()) EXPECT_TRUE(option->constraints().empty());
}

// The device option here has no option attributes. Priority 600 is what marks a derived item in
// the test above, so finding it on no item shows that no empty group was turned into one.
TEST(PsdReaderOptionAttributes, NoDeviceOptionAttributesNoItems) {
  LoadResult result = LoadModel(R"(
      <item name="unit" category="option" type="pickone" default="a"><pickone name="a"/></item>)");
  for (const auto& item : result.table->items()) EXPECT_NE(item->Priority(), 600);
}

}  // namespace
}  // namespace capsdb
