// How the reader turns one item element of a model description into an item: the common
// attributes, each kind's children, constraints and conditions, option children and the
// combination options of media types.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::DumpConstraints;
using testing::DumpOptionHead;
using testing::ItemNames;
using testing::LoadArchive;
using testing::LoadModel;
using testing::LoadResult;
using testing::MeasurementOverride;
using testing::ModelXml;
using testing::OptionNames;
using Lines = std::vector<std::string>;

// Gives one dumped line per option in Options() order, so comparing a single vector checks the
// number of options, their order and their contents together. The dumped line has no constraints
// in it, which is why tests compare those separately with DumpConstraints.
std::vector<std::string> OptionHeads(const PickOneItem& item) {
  std::vector<std::string> heads;
  for (PickOneOption* option : item.Options()) heads.push_back(DumpOptionHead(*option));
  return heads;
}

// The model body is empty, so the item found here comes from the version passed to ModelXml and
// not from an item element. Two versions are tried so that a fixed value could not pass.
TEST(PsdReaderItems, PsdVersionItemCarriesTheDocumentVersion) {
  for (const char* version : {"1.0", "1.1"}) {
    LoadResult result = LoadArchive(
        {{"m.psd", ModelXml("M", "", version)}, {"InnerData.psd", testing::InnerXml("")}}, u"M");
    ASSERT_TRUE(result.loaded) << version;
    CapsItem* item = result.find(u"psdversion");
    ASSERT_NE(item, nullptr) << version;
    // The pointer-pair constructor widens each char to one char16_t, which is enough here because
    // the versions are plain ASCII.
    EXPECT_EQ(item->CurrentValue(), std::u16string(version, version + std::strlen(version)));
    EXPECT_EQ(item->Category(), u"attribute");
    EXPECT_EQ(item->TypeName(), u"attribute");
    // The first layer: nothing with the same (absent) priority comes before it.
    EXPECT_EQ(ItemNames(*result.table).front(), u"psdversion");
  }
}

// Each row loads a model whose body is a single item "x" and checks the same attributes on it,
// whatever its kind. The rows also fix how category maps to source: "option" reports the source
// "device", while "plugin" reports the category "option" and the source "plugin". The other rows
// report "nooption".
TEST(PsdReaderItems, CommonAttributesOfEveryKind) {
  struct Case {
    const char* xml;
    const char16_t* typeName;
    const char16_t* category;
    const char16_t* source;
    const char16_t* value;
    // An absent priority reads as -1, so the range row that writes -1 cannot be told apart from
    // the rows that leave the attribute out.
    int32_t priority;
    bool hidden;
  };
  // Numbers are read leniently: "abc" gives 0, " 42x" skips the blank and stops at the x to give
  // 42, and 99999999999 is clamped to INT32_MAX instead of wrapping. The hidden flag is strict:
  // "Yes", "yes " and an empty value all count as not hidden. The type "stringlimit" is reported
  // as "string".
  const Case cases[] = {
      {R"(<item name="x" category="feature" type="pickone" default="b" priority="40" hidden="yes">
            <pickone name="a"/><pickone name="b"/></item>)",
       u"pickone", u"feature", u"nooption", u"b", 40, true},
      {R"(<item name="x" category="feature" type="range" default="5" priority="-1">
            <range min="1" max="9"/></item>)",
       u"range", u"feature", u"nooption", u"5", -1, false},
      {R"(<item name="x" type="string" default="abc"><string max="8"/></item>)", u"string", u"",
       u"nooption", u"abc", -1, false},
      {R"(<item name="x" type="stringlimit" default="d" hidden="Yes"><string max="8"/></item>)",
       u"string", u"", u"nooption", u"d", -1, false},
      {R"(<item name="x" category="attribute" default="v"/>)", u"attribute", u"attribute",
       u"nooption", u"v", -1, false},
      {R"(<item name="x" category="option" type="pickone" default="a" priority="abc">
            <pickone name="a"/></item>)",
       u"pickone", u"option", u"device", u"a", 0, false},
      {R"(<item name="x" category="plugin" type="pickone" default="a" priority=" 42x">
            <pickone name="a"/></item>)",
       u"pickone", u"option", u"plugin", u"a", 42, false},
      {R"(<item name="x" type="range" priority="99999999999" hidden=""><range/></item>)", u"range",
       u"", u"nooption", u"", INT32_MAX, false},
      {R"(<item name="x" type="range" priority="-99999999999" hidden="yes "><range/></item>)",
       u"range", u"", u"nooption", u"", INT32_MIN, false},
  };
  for (const Case& c : cases) {
    LoadResult result = LoadModel(c.xml);
    ASSERT_TRUE(result.loaded) << c.xml;
    CapsItem* item = result.find(u"x");
    ASSERT_NE(item, nullptr) << c.xml;
    EXPECT_EQ(item->TypeName(), c.typeName) << c.xml;
    EXPECT_EQ(item->Category(), c.category) << c.xml;
    EXPECT_EQ(item->Source(), c.source) << c.xml;
    EXPECT_EQ(item->CurrentValue(), c.value) << c.xml;
    // Nothing is selected after loading, so the current value and the default must both equal the
    // same field. For the two clamped ranges, which have no default attribute, that is the empty
    // string.
    EXPECT_EQ(item->defaultValue(), c.value) << c.xml;
    EXPECT_EQ(item->Priority(), c.priority) << c.xml;
    // No row carries a constraint, so the item's own flag and the overall answer have to agree.
    EXPECT_EQ(item->IsHidden(), c.hidden) << c.xml;
    EXPECT_EQ(item->ownHidden(), c.hidden) << c.xml;
  }
}

// Type names are matched exactly: a different case, a trailing blank or an empty type is as
// unknown as "table". The element holds an option matching its default, a range and a string
// child, so only the type can be the reason it is missing.
TEST(PsdReaderItems, ElementsOfOtherTypesAreIgnoredUnlessTheyAreAttributes) {
  const char* const ignored[] = {"table", "storage", "other", "PickOne", "pickone ", ""};
  for (const char* type : ignored) {
    const std::string xml = std::string("<item name=\"x\" category=\"feature\" type=\"") + type +
                            "\" default=\"a\"><pickone name=\"a\"/><range/><string/></item>";
    LoadResult result = LoadModel(xml);
    // An element of an unknown type is skipped without failing the whole load.
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.find(u"x"), nullptr) << type;
    // The same type under category "attribute" does produce an item, which shows that the category
    // is decisive and the type is not consulted.
    LoadResult attribute =
        LoadModel(std::string("<item name=\"x\" category=\"attribute\" type=\"") + type +
                  "\" default=\"a\"/>");
    ASSERT_NE(attribute.find(u"x"), nullptr) << type;
    EXPECT_EQ(attribute.find(u"x")->TypeName(), u"attribute") << type;
  }
  // Leaving the type out has the same effect as an unknown type, even though the children would
  // make a valid pick-one.
  LoadResult untyped = LoadModel(R"(<item name="x" default="a"><pickone name="a"/></item>)");
  EXPECT_EQ(untyped.find(u"x"), nullptr);
}

// The markup would be a valid pick-one, since its default "b" names an option, yet the category
// turns it into a plain attribute. Priority 5 and hidden "yes" are dropped, leaving the values of
// an item without those attributes: -1 and false.
TEST(PsdReaderItems, AttributeCategoryKeepsOnlyNameCategoryAndDefault) {
  LoadResult result = LoadModel(R"(
      <item name="x" category="attribute" type="pickone" default="b" hidden="yes" priority="5">
        <datainfo id="0" offset="4" type="char" size="1"/>
        <constraint fixvalue="a"/>
        <pickone name="a"/><pickone name="b"/>
      </item>)");
  CapsItem* item = result.find(u"x");
  ASSERT_NE(item, nullptr);
  // A null cast shows that the object itself is not a PickOneItem, which the type name alone would
  // not prove.
  EXPECT_EQ(dynamic_cast<PickOneItem*>(item), nullptr);
  EXPECT_EQ(item->TypeName(), u"attribute");
  EXPECT_EQ(item->CurrentValue(), u"b");
  EXPECT_EQ(item->Priority(), -1);
  EXPECT_FALSE(item->IsHidden());
  EXPECT_TRUE(item->constraints().empty());
  EXPECT_TRUE(item->dataInfo().empty());
}

// Children of different kinds are mixed on purpose. Each kind goes to a list of its own and keeps
// its order there: the option ids 211 and -3 end up next to each other although local options
// stand between them in the document.
TEST(PsdReaderItems, OptionsKeepTheirChildrenInDocumentOrder) {
  LoadResult result = LoadModel(R"(
      <item name="x" category="option" type="pickone" default="b">
        <datainfo id="0" offset="2" type="short" size="2"/>
        <pickone name="a">
          <option id="211"/>
          <datavalue id="0" value="x"/><datavalue id="2" value="y"/><datavalue/>
          <optionattribute name="n1" value="v1"/><optionattribute name="n0" value="v0"/>
          <optionattribute/>
          <plgfunc id="plug1"/><plgfunc id="plug0"/><plgfunc/>
          <localoption id="7"/><localoption id=" 8z"/>
          <option id="-3"/><option/>
        </pickone>
        <pickone name="b"/>
        <pickone name="c"><datavalue id="0" value="z"/></pickone>
      </item>)");
  PickOneItem* item = result.pickOne(u"x");
  ASSERT_NE(item, nullptr);
  // An element without attributes still adds an entry, with 0 for a number and an empty string for
  // text: <datavalue/> becomes 0:"" and the last <option/> becomes code 0. The local option " 8z"
  // reads as 8. Names are not sorted either, so n1 stays before n0.
  EXPECT_EQ(OptionHeads(*item),
            (Lines{R"("a" values=[0:"x",2:"y",0:""] attributes=[n1="v1",n0="v0",=""])"
                   R"( codes=[211,-3,0] local=[7,8] plugins=["plug1","plug0",""])",
                   R"("b" values=[] attributes=[] codes=[] local=[] plugins=[])",
                   R"("c" values=[0:"z"] attributes=[] codes=[] local=[] plugins=[])"}));
  // The default "b" is the second option, so the current option must have been found by name and
  // not taken as the first.
  ASSERT_NE(item->currentOption(), nullptr);
  EXPECT_EQ(item->currentOption()->name(), u"b");
}

// Each row misses the match between default and option name in its own way: unknown name, wrong
// case, empty default, no default, no options. In the last row "y" has the value "a" and "x" has
// an option "a", yet the reference does not select it and "x" is discarded as well.
TEST(PsdReaderItems, PickOneWhoseDefaultNamesNoOptionIsDiscarded) {
  const char* const cases[] = {
      R"(<item name="x" type="pickone" default="c"><pickone name="a"/><pickone name="b"/></item>)",
      R"(<item name="x" type="pickone" default="A"><pickone name="a"/></item>)",
      R"(<item name="x" type="pickone" default=""><pickone name="a"/></item>)",
      R"(<item name="x" type="pickone"><pickone name="a"/></item>)",
      R"(<item name="x" type="pickone" default="a"/>)",
      R"(<item name="x" type="pickone" default="@refitem:y"><pickone name="a"/></item>)",
  };
  for (const char* xml : cases) {
    // A valid item "y" follows the discarded one, so the test also shows that reading goes on
    // after it.
    LoadResult result =
        LoadModel(std::string(xml) +
                  R"(<item name="y" type="pickone" default="a"><pickone name="a"/></item>)");
    ASSERT_TRUE(result.loaded) << xml;
    EXPECT_EQ(result.find(u"x"), nullptr) << xml;
    // Looking up all items of that name as well makes sure that none stayed in the table.
    EXPECT_TRUE(result.all(u"x").empty()) << xml;
    EXPECT_NE(result.find(u"y"), nullptr) << xml;
  }
  // An option may be called "", and then an empty default names it.
  LoadResult empty =
      LoadModel(R"(<item name="x" type="pickone" default=""><pickone name=""/></item>)");
  EXPECT_NE(empty.pickOne(u"x"), nullptr);
}

// The text after "@measure:" holds the metric value first and the inch value second. An unknown
// system selects neither and yields an empty value, which names no option, so the pick-one is
// discarded. A range has no option to match and therefore stays, with an empty value.
TEST(PsdReaderItems, MeasureDefaultFollowsTheUserMeasurementSystem) {
  struct Case {
    platform::Measurement measurement;
    const char16_t* selected;  // null: the item is discarded
  };
  const Case cases[] = {{platform::Measurement::kMetric, u"A4"},
                        {platform::Measurement::kInch, u"letter"},
                        {platform::Measurement::kUnknown, nullptr}};
  for (const Case& c : cases) {
    // Must be constructed before LoadModel, because the default is matched against the options
    // while the document is read.
    MeasurementOverride measurement(c.measurement);
    LoadResult result = LoadModel(R"(
        <item name="papersize" type="pickone" default="@measure:A4,letter">
          <pickone name="letter"/><pickone name="A4"/></item>
        <item name="width" type="range" default="@measure:210,85"><range max="999"/></item>)");
    ASSERT_TRUE(result.loaded);
    PickOneItem* item = result.pickOne(u"papersize");
    CapsItem* width = result.find(u"width");
    ASSERT_NE(width, nullptr);
    // The raw expression is kept even when it resolves to nothing.
    EXPECT_EQ(width->defaultExpression(), u"@measure:210,85");
    if (!c.selected) {
      EXPECT_EQ(item, nullptr);
      EXPECT_EQ(width->CurrentValue(), u"");
      continue;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->currentOption(), nullptr);
    EXPECT_EQ(item->currentOption()->name(), c.selected);
    // After loading, defaultValue holds the resolved name, while defaultExpression still holds the
    // text from the document.
    EXPECT_EQ(item->defaultValue(), c.selected);
    EXPECT_EQ(item->defaultExpression(), u"@measure:A4,letter");
    EXPECT_EQ(width->CurrentValue(),
              c.measurement == platform::Measurement::kMetric ? u"210" : u"85");
  }
}

// Three string elements give four limits: the last one is added by the reader, with lengths 0 and
// the chartype "numeric" that the first element has. Code that walks the limits has to expect this
// extra entry at the end.
TEST(PsdReaderItems, StringLimitsInOrderPlusAFallbackLimit) {
  LoadResult result = LoadModel(R"(
      <item name="x" type="stringlimit" default="">
        <constraint fixvalue="i"/>
        <string min="1" max="8" chartype="numeric" required="yes">
          <constraint fixvalue="l"><condition expression="a == b"/></constraint>
          <constraint hidden="yes"/>
        </string>
        <string max="20" chartype="alphanumeric" required="Yes"/>
        <string min=" -2"><constraint/></string>
      </item>
      <item name="bare" type="string" default="z"/>)");
  auto* item = dynamic_cast<StringItem*>(result.find(u"x"));
  ASSERT_NE(item, nullptr);
  // The constraint placed directly under the item stays with the item. Those inside a string
  // element belong to that limit and must not show up here.
  EXPECT_EQ(DumpConstraints(item->constraints(), result.table.get()), Lines{R"(fix="i" hidden=-)"});
  struct Expected {
    int32_t min, max;
    const char16_t* chartype;
    bool required;
    Lines constraints;
  };
  // Missing attributes read as 0, empty or false. The second row shows that "Yes" does not count
  // as required, and the third that " -2" is read as a negative minimum and that a bare
  // <constraint/> still adds an entry.
  const Expected expected[] = {
      {1, 8, u"numeric", true, {R"(fix="l" hidden=- [a|==|b])", R"(fix=- hidden="yes")"}},
      {0, 20, u"alphanumeric", false, {}},
      {-2, 0, u"", false, {"fix=- hidden=-"}},
      {0, 0, u"numeric", false, {}},
  };
  // Asserted, not just expected, because the loop below uses the same index on both lists.
  ASSERT_EQ(item->limits().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const StringLimit& limit = *item->limits()[i];
    EXPECT_EQ(limit.info.minLength, expected[i].min) << i;
    EXPECT_EQ(limit.info.maxLength, expected[i].max) << i;
    EXPECT_EQ(limit.info.chartype, expected[i].chartype) << i;
    EXPECT_EQ(limit.info.required, expected[i].required) << i;
    EXPECT_FALSE(limit.info.reservedFlag) << i;
    EXPECT_EQ(DumpConstraints(limit.constraints, result.table.get()), expected[i].constraints) << i;
  }
  // Without any limit element there is no chartype to derive a fallback from: no limits at all.
  auto* bare = dynamic_cast<StringItem*>(result.find(u"bare"));
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->limits().empty());
  EXPECT_EQ(bare->CurrentValue(), u"z");
}

// The second range element would give 5 and 6, so the values 1 and 9 show that it is neither used
// nor merged. What counts is that a range child exists: "empty" has one without attributes and is
// kept, while "none" has a default and a datainfo but no range and is discarded.
TEST(PsdReaderItems, RangeReadsOnlyItsFirstRangeChild) {
  LoadResult result = LoadModel(R"(
      <item name="x" type="range" default="3">
        <range min="1" max="9" step="2" magnification="10"/><range min="5" max="6"/></item>
      <item name="empty" type="range"><range/></item>
      <item name="none" type="range" default="1"><datainfo id="0"/></item>)");
  auto* item = dynamic_cast<RangeItem*>(result.find(u"x"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->limits().min, 1);
  EXPECT_EQ(item->limits().max, 9);
  EXPECT_EQ(item->limits().step, 2);
  EXPECT_EQ(item->limits().magnification, 10);
  auto* empty = dynamic_cast<RangeItem*>(result.find(u"empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->limits().max, 0);
  // A missing magnification reads as 0, not 1, so users of the limits have to be ready for it.
  EXPECT_EQ(empty->limits().magnification, 0);
  EXPECT_EQ(result.find(u"none"), nullptr);
}

// The same block of constraints is loaded in four places: on a pick-one, on its option, on a range
// and inside a string limit. One expected list for all four shows that they are read by the same
// rules.
TEST(PsdReaderItems, ConstraintsKeepPresenceOrderAndCompiledConditions) {
  const std::string constraints = R"(
      <constraint/>
      <constraint fixvalue=""/>
      <constraint fixvalue="on" hidden="yes"/>
      <constraint hidden=""/>
      <constraint fixvalue="@measure:a,b" hidden="Yes"/>
      <constraint fixvalue="x">
        <condition expression="a == b"/>
        <condition expression="a ==b"/>
        <condition expression="single"/>
        <condition/>
        <condition expression="c != d  tail"/>
        <condition expression="e  == f"/>
        <condition expression="t is nothing"/>
      </constraint>
      <constraint fixvalue="y"><condition expression="broken"/></constraint>)";
  // A dash marks an absent attribute and "" one that is present but empty. An expression is split
  // at each single blank and its first three words are used: "c != d  tail" loses its tail, and "e
  // == f" has an empty second word. "a ==b" gives two words only and is dropped, as are "single"
  // and the empty condition. A constraint whose conditions were all dropped stays in the list.
  const Lines expected = {
      "fix=- hidden=-",
      R"(fix="" hidden=-)",
      R"(fix="on" hidden="yes")",
      R"(fix=- hidden="")",
      R"(fix="@measure:a,b" hidden="Yes")",
      R"(fix="x" hidden=- [a|==|b] [c|!=|d] [e||==] [t|is|nothing])",
      R"(fix="y" hidden=-)",
  };
  LoadResult result = LoadModel(
      R"(<item name="p" type="pickone" default="a">)" + constraints + R"(<pickone name="a">)" +
      constraints + R"(</pickone></item><item name="r" type="range"><range/>)" + constraints +
      R"(</item><item name="s" type="string"><string>)" + constraints + "</string></item>");
  PickOneItem* pickOne = result.pickOne(u"p");
  ASSERT_NE(pickOne, nullptr);
  const ItemTable* table = result.table.get();
  EXPECT_EQ(DumpConstraints(pickOne->constraints(), table), expected);
  EXPECT_EQ(DumpConstraints(pickOne->Options().front()->constraints(), table), expected);
  ASSERT_NE(result.find(u"r"), nullptr);
  EXPECT_EQ(DumpConstraints(result.find(u"r")->constraints(), table), expected);
  auto* string = dynamic_cast<StringItem*>(result.find(u"s"));
  ASSERT_NE(string, nullptr);
  // Guards the call to front() below, which is undefined on an empty vector.
  ASSERT_FALSE(string->limits().empty());
  EXPECT_EQ(DumpConstraints(string->limits().front()->constraints, table), expected);
}

// The ids come out as 2, 0, 1, so entries are not sorted by id. An empty datainfo is kept as zeros
// and an empty type, and the offset -1 is passed through unchanged.
TEST(PsdReaderItems, DataInfoEntriesInDocumentOrder) {
  LoadResult result = LoadModel(R"(
      <item name="r" type="range"><range/>
        <datainfo id="2" offset="16" type="short" size="2"/><datainfo/>
        <datainfo id="1" offset="-1" type="string" size="32"/></item>)");
  ASSERT_NE(result.find(u"r"), nullptr);
  const std::vector<DataInfo> expected = {
      {2, 16, u"short", 2}, {0, 0, u"", 0}, {1, -1, u"string", 32}};
  EXPECT_EQ(result.find(u"r")->dataInfo(), expected);
}

// A leading plus sign makes an option a combination, so "+c1" and "+" are, while "x+" is not. The
// base is set only where the item name contains "_mediatype" in lower case: "x_mediatype_y"
// qualifies, but the bare "mediatype" has no underscore and does not.
TEST(PsdReaderItems, CombinationOptionsOfMediaTypesStandOnPlain) {
  struct Case {
    const char16_t* item;
    bool linked;
  };
  const Case cases[] = {{u"standardpages_mediatype", true},
                        {u"x_mediatype_y", true},
                        {u"mediatype", false},
                        {u"standardpages_Mediatype", false},
                        {u"papertype", false}};
  for (const Case& c : cases) {
    // The quoted form supplies the quotation marks of the attribute value, so it is pasted
    // straight after "name=".
    const std::string name = testing::Quote(c.item);
    LoadResult result = LoadModel("<item name=" + name + R"( type="pickone" default="thick">
        <pickone name="thick"/><pickone name="+c1"/><pickone name="plain"/><pickone name="+"/>
        <pickone name="plain"/><pickone name="x+"/></item>)");
    PickOneItem* item = result.pickOne(c.item);
    ASSERT_NE(item, nullptr) << name;
    const std::vector<PickOneOption*> options = item->Options();
    ASSERT_EQ(options.size(), 6u);
    // Option 1 stands before its base, option 2, so the link can only be made once the later
    // option has been read.
    for (size_t i : {1u, 3u}) {
      ASSERT_TRUE(options[i]->IsCombination()) << name << i;
      // The first option named "plain", not the second.
      EXPECT_EQ(options[i]->base(), c.linked ? options[2] : nullptr) << name << i;
    }
    for (size_t i : {0u, 2u, 4u, 5u}) EXPECT_FALSE(options[i]->IsCombination()) << name << i;
  }
  // The name of the base is matched with its case, so "Plain" does not serve. The item is kept all
  // the same, with a combination as its default and a null base that callers must check for.
  LoadResult withoutPlain = LoadModel(R"(<item name="a_mediatype" type="pickone" default="+c">
      <pickone name="+c"/><pickone name="Plain"/></item>)");
  PickOneItem* item = withoutPlain.pickOne(u"a_mediatype");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Options().front()->base(), nullptr);
}

// The same options are loaded under two media type items. Only "transparency_mediatype" gets the
// extra constraint on its combinations; "standardpages_mediatype" is the control that shows the
// rule depends on the item name.
TEST(PsdReaderItems, TransparencyCombinationOptionsGetTheBaseConstraint) {
  const std::string options = R"(
      <constraint fixvalue="plain"/>
      <pickone name="plain"><constraint fixvalue="z"/></pickone>
      <pickone name="+c"><constraint hidden="yes"><condition expression="a == b"/></constraint>
      </pickone><pickone name="+d"/>)";
  LoadResult result =
      LoadModel(R"(<item name="transparency_mediatype" type="pickone" default="plain">)" + options +
                R"(</item><item name="standardpages_mediatype" type="pickone" default="plain">)" +
                options + "</item>");
  const ItemTable* table = result.table.get();
  PickOneItem* transparency = result.pickOne(u"transparency_mediatype");
  ASSERT_NE(transparency, nullptr);
  EXPECT_EQ(DumpConstraints(transparency->constraints(), table), Lines{R"(fix="plain" hidden=-)"});
  const std::vector<PickOneOption*> own = transparency->Options();
  ASSERT_EQ(own.size(), 3u);
  // "plain" is not a combination, so it keeps just the constraint from the document.
  EXPECT_EQ(DumpConstraints(own[0]->constraints(), table), Lines{R"(fix="z" hidden=-)"});
  // The added constraint comes after the option's own. Its fix value and hidden attribute are
  // present but empty, and its condition names both the item and the option, here
  // "transparency_mediatype,+c", so each combination gets a condition of its own.
  EXPECT_EQ(
      DumpConstraints(own[1]->constraints(), table),
      (Lines{
          R"(fix=- hidden="yes" [a|==|b])",
          R"(fix="" hidden="" [@base_pickoneelement:transparency_mediatype,+c|!=|transparency])"}));
  // "+d" has no constraint in the document, so the added one stands alone.
  EXPECT_EQ(
      DumpConstraints(own[2]->constraints(), table),
      Lines{
          R"(fix="" hidden="" [@base_pickoneelement:transparency_mediatype,+d|!=|transparency])"});
  PickOneItem* standard = result.pickOne(u"standardpages_mediatype");
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(DumpConstraints(standard->Options()[1]->constraints(), table),
            Lines{R"(fix=- hidden="yes" [a|==|b])"});
  EXPECT_TRUE(standard->Options()[2]->constraints().empty());
}

}  // namespace
}  // namespace capsdb
