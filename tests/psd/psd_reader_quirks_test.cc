// What the format's location paths make of unusual documents: a model id used twice, item and
// option names used twice (their nested elements pool, constraint conditions per position),
// and names with an apostrophe, which select nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::DumpConstraints;
using testing::DumpOptionHead;
using testing::InnerXml;
using testing::LoadArchive;
using testing::LoadModel;
using testing::LoadResult;
using testing::OptionNames;
using Lines = std::vector<std::string>;
using Names = std::vector<std::u16string>;

// N stands between the two M elements, so the items of M must be gathered by id across a foreign
// model without picking up n.
TEST(PsdReaderQuirks, ModelElementsOfOneIdContributeTheirItemsInOrder) {
  LoadResult result = LoadArchive({{"m.psd", R"(<psd version="1.0">
          <model id="M"><item name="a" type="range"><range/></item></model>
          <model id="N"><item name="n" type="range"><range/></item></model>
          <model id="M"><item name="b" type="range"><range/></item></model></psd>)"},
                                   {"InnerData.psd", InnerXml("")}},
                                  u"M");
  ASSERT_TRUE(result.loaded);
  ASSERT_NE(result.find(u"a"), nullptr);
  ASSERT_NE(result.find(u"b"), nullptr);
  EXPECT_EQ(result.find(u"n"), nullptr);
  const Names names = testing::ItemNames(*result.table);
  // A missing b would give end() and still compare greater than a, so this order check relies on
  // the ASSERTs above having found both.
  EXPECT_LT(std::find(names.begin(), names.end(), u"a"),
            std::find(names.begin(), names.end(), u"b"));
}

TEST(PsdReaderQuirks, ItemsOfOneNamePoolTheirNestedElements) {
  // The two p elements differ in their own attributes (default, priority) and in their children,
  // which shows what is shared and what stays with each item.
  LoadResult result = LoadModel(R"(
      <item name="p" type="pickone" default="a" priority="1">
        <datainfo id="0" offset="1" type="char" size="1"/>
        <pickone name="a"><datavalue id="0" value="1"/></pickone></item>
      <item name="p" type="pickone" default="b" priority="2">
        <datainfo id="1" offset="2" type="short" size="2"/>
        <pickone name="b"/><pickone name="a"><option id="5"/></pickone></item>
      <item name="s" type="string" default="x"><string max="3" chartype="numeric"/></item>
      <item name="s" type="string" default="y"><string max="5" chartype="ascii"/></item>)");
  const std::vector<CapsItem*> items = result.all(u"p");
  ASSERT_EQ(items.size(), 2u);
  // Lookup by name gives the first of the namesakes; only all() reaches the second.
  EXPECT_EQ(result.find(u"p"), items[0]);
  for (CapsItem* item : items) {
    auto* pickOne = dynamic_cast<PickOneItem*>(item);
    ASSERT_NE(pickOne, nullptr);
    // Each reads the options of both elements, and an option name selects both "a" elements.
    EXPECT_EQ(OptionNames(*pickOne), (Names{u"a", u"b", u"a"}));
    // Neither "a" element holds both parts: value 1 comes from the first item's "a" and code 5
    // from the second item's.
    EXPECT_EQ(DumpOptionHead(*pickOne->Options()[0]),
              R"("a" values=[0:"1"] attributes=[] codes=[5] local=[] plugins=[])");
    EXPECT_EQ(DumpOptionHead(*pickOne->Options()[2]), DumpOptionHead(*pickOne->Options()[0]));
    // Both datainfo elements reach both items, in document order: id 0 from the first element, id
    // 1 from the second.
    EXPECT_EQ(item->dataInfo(), (std::vector<DataInfo>{{0, 1, u"char", 1}, {1, 2, u"short", 2}}));
  }
  // The default is an attribute of the item's own element, so it is not pooled: each item starts
  // with its own.
  EXPECT_EQ(items[0]->CurrentValue(), u"a");
  EXPECT_EQ(items[1]->CurrentValue(), u"b");
  const std::vector<CapsItem*> strings = result.all(u"s");
  ASSERT_EQ(strings.size(), 2u);
  for (CapsItem* item : strings) {
    auto* string = dynamic_cast<StringItem*>(item);
    ASSERT_NE(string, nullptr);
    // Two string elements give three limits, because the list ends with one extra entry that
    // belongs to no element. That entry has length 0 and chartype numeric, as checked below.
    ASSERT_EQ(string->limits().size(), 3u);
    EXPECT_EQ(string->limits()[0]->info.chartype, u"numeric");
    EXPECT_EQ(string->limits()[1]->info.chartype, u"ascii");
    EXPECT_EQ(string->limits()[2]->info.maxLength, 0);
    EXPECT_EQ(string->limits()[2]->info.chartype, u"numeric");
  }
}

// I/constraint[k] selects the k-th constraint of every element named like the item, so the
// k-th constraint gets the conditions of all of them, and the positions past the longest list
// select no conditions at all.
TEST(PsdReaderQuirks, ConstraintConditionsOfOneNamePoolByPosition) {
  LoadResult result = LoadModel(R"(
      <item name="r" type="range"><range/>
        <constraint fixvalue="a1"><condition expression="x == 1"/></constraint>
        <constraint fixvalue="a2"><condition expression="y == 2"/></constraint></item>
      <item name="r" type="range"><range/>
        <constraint fixvalue="b1"><condition expression="z == 3"/>
          <condition expression="w == 4"/></constraint></item>
      <item name="s" type="string"><string><constraint fixvalue="s1"/></string>
        <string><constraint fixvalue="s2"><condition expression="u == 5"/></constraint></string>
      </item>
      <item name="s" type="string"><string><constraint fixvalue="t1">
        <condition expression="v == 6"/></constraint></string></item>)");
  // The pooled constraints are a1, a2, b1, at positions 1, 2 and 3. Position 1 exists in both
  // elements, so a1 gets x from the first and z and w from the second. Position 2 exists only in
  // the first, giving y to a2. No element has a third constraint, so b1 ends up without
  // conditions, even those written inside it.
  const Lines expected = {R"(fix="a1" hidden=- [x|==|1] [z|==|3] [w|==|4])",
                          R"(fix="a2" hidden=- [y|==|2])", R"(fix="b1" hidden=-)"};
  const std::vector<CapsItem*> ranges = result.all(u"r");
  ASSERT_EQ(ranges.size(), 2u);
  for (CapsItem* item : ranges) {
    // Both items must give the same lines, since the path goes by their shared name and not by the
    // element an item was made from.
    EXPECT_EQ(DumpConstraints(item->constraints(), result.table.get()), expected);
  }
  // Limits pool the same way: S = I/string[k] is the k-th limit of both elements.
  auto* string = dynamic_cast<StringItem*>(result.find(u"s"));
  ASSERT_NE(string, nullptr);
  // Two string elements in the first item and one in the second make three, plus the extra closing
  // entry.
  ASSERT_EQ(string->limits().size(), 4u);
  const ItemTable* table = result.table.get();
  // string[1] selects the s1 limit of the first item and the t1 limit of the second, so both
  // constraints appear. Their conditions again go by position: constraint[1] of the two limits
  // yields only v == 6, which lands on s1 although it was written under t1.
  EXPECT_EQ(DumpConstraints(string->limits()[0]->constraints, table),
            (Lines{R"(fix="s1" hidden=- [v|==|6])", R"(fix="t1" hidden=-)"}));
  // Only the first item has a second string element, so nothing is mixed in here.
  EXPECT_EQ(DumpConstraints(string->limits()[1]->constraints, table),
            Lines{R"(fix="s2" hidden=- [u|==|5])"});
  // The third limit element is the second item's first; string[3] selects nothing.
  EXPECT_TRUE(string->limits()[2]->constraints.empty());
}

TEST(PsdReaderQuirks, OptionsOfOneNamePoolTheirChildren) {
  // The same pooling inside a single item: the two options named "a" differ in data value and
  // constraint, and each is read through a path that selects both.
  LoadResult result = LoadModel(R"(
      <item name="p" type="pickone" default="a">
        <datainfo id="0" offset="1" type="char" size="1"/>
        <pickone name="a"><datavalue id="0" value="1"/>
          <constraint fixvalue="c1"><condition expression="x == 1"/></constraint></pickone>
        <pickone name="a"><datavalue id="0" value="2"/>
          <constraint fixvalue="c2"><condition expression="y == 2"/></constraint></pickone>
      </item>)");
  PickOneItem* item = result.pickOne(u"p");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->Options().size(), 2u);
  for (PickOneOption* option : item->Options()) {
    // Both values carry id 0 and both are kept, in document order; a repeated id does not replace
    // the earlier value.
    EXPECT_EQ(DumpOptionHead(*option),
              R"("a" values=[0:"1",0:"2"] attributes=[] codes=[] local=[] plugins=[])");
    // Each option has one constraint, at position 1, so c1 collects x and y while c2, second in
    // the pooled list, finds no conditions.
    EXPECT_EQ(DumpConstraints(option->constraints(), result.table.get()),
              (Lines{R"(fix="c1" hidden=- [x|==|1] [y|==|2])", R"(fix="c2" hidden=-)"}));
  }
  // The first option of the name is the selected one.
  EXPECT_EQ(item->currentOption(), item->Options()[0]);
}

TEST(PsdReaderQuirks, NamesWithAnApostropheSelectNothing) {
  // Each element here has an apostrophe either in the item's name or in an option's name, to show
  // which parts are lost at each level.
  LoadResult result =
      LoadModel(R"(
      <item name="it's" type="pickone" default="a"><pickone name="a"/></item>
      <item name="r'" type="range"><range max="3"/></item>
      <item name="s'" type="string" default="v"><constraint fixvalue="x"/>
        <string max="3"/><datainfo id="0" offset="1" type="char" size="1"/></item>
      <item name="a'" category="attribute" default="kept"/>
      <item name="o" type="pickone" default="b'">
        <datainfo id="0" offset="1" type="char" size="1"/>
        <pickone name="b'"><datavalue id="0" value="1"/><option id="3"/>
          <constraint fixvalue="z"/></pickone>
        <pickone name="c"><datavalue id="0" value="2"/></pickone></item>)",
                // A supplement finds its item by name in the table, but its own children by a path.
                R"(<item name="s'" inneritem="yes" priority="4">
           <datainfo id="0" offset="9" type="char" size="1"/></item>)");
  ASSERT_TRUE(result.loaded);
  // A pickone whose options cannot be selected is left out of the table, and so is a range whose
  // range element cannot be.
  EXPECT_EQ(result.find(u"it's"), nullptr);
  EXPECT_EQ(result.find(u"r'"), nullptr);
  auto* string = dynamic_cast<StringItem*>(result.find(u"s'"));
  ASSERT_NE(string, nullptr);
  // Not even the extra closing entry is present: with no limit element selected the list stays
  // empty.
  EXPECT_TRUE(string->limits().empty());
  EXPECT_TRUE(string->constraints().empty());
  // Neither datainfo arrives, the description's with offset 1 nor the supplement's with offset 9,
  // as both are selected through the item's name.
  EXPECT_TRUE(string->dataInfo().empty());
  // The supplement did find the item, so the priority on its own element applies even though its
  // children are lost.
  EXPECT_EQ(string->Priority(), 4);
  // The default is read from the element itself, so it survives the apostrophe.
  EXPECT_EQ(string->CurrentValue(), u"v");
  ASSERT_NE(result.find(u"a'"), nullptr);
  // This item has no nested elements to lose and stays complete.
  EXPECT_EQ(result.find(u"a'")->CurrentValue(), u"kept");
  PickOneItem* options = result.pickOne(u"o");
  ASSERT_NE(options, nullptr);
  // The item's own name is plain, so the option is found and keeps its name, but the path to its
  // children fails: value 1 and code 3 are gone.
  EXPECT_EQ(DumpOptionHead(*options->Options()[0]),
            R"("b'" values=[] attributes=[] codes=[] local=[] plugins=[])");
  EXPECT_TRUE(options->Options()[0]->constraints().empty());
  // The loss is limited to the option with the apostrophe; its neighbour in the same item keeps
  // its value.
  EXPECT_EQ(DumpOptionHead(*options->Options()[1]),
            R"("c" values=[0:"2"] attributes=[] codes=[] local=[] plugins=[])");
}

TEST(PsdReaderQuirks, ModelNameWithAnApostropheReadsNoItems) {
  LoadResult result = LoadArchive(
      {{"m.psd", testing::ModelXml("M'", R"(<item name="a" type="range"><range/></item>)")},
       {"InnerData.psd", InnerXml(R"(<item name="shared" type="range"><range/></item>)")}},
      u"M'");
  // The model is found (ids are compared as texts), but its items are selected by a path.
  ASSERT_TRUE(result.loaded);
  // This entry does not come from the path to the model's items, so it is there even when that
  // path selects nothing.
  EXPECT_NE(result.find(u"psdversion"), nullptr);
  EXPECT_EQ(result.find(u"a"), nullptr);
  // Items of the inner document are not reached through the model's name, so they still load.
  EXPECT_NE(result.find(u"shared"), nullptr);
}

}  // namespace
}  // namespace capsdb
