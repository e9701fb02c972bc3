/*
 * Checks how a reference text expands into the strings it stands for. ExpandValueReference gives
 * values and ExpandItemReference gives item names; both answer a list, so an empty list (nothing
 * found) and a list holding one empty string (found, but blank) are different results and are
 * compared as such. Depending on the keyword, the answer comes from the model's item table, from
 * the user's measurement system or from the text alone. Tests that depend on the measurement
 * system hold a ScopedMeasurement while they expand.
 */
#include "capsdb/constraints/references.h"

#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using platform::Measurement;
using testing::AddCombination;
using testing::Definition;
using testing::ModelBuilder;
using testing::ScopedMeasurement;
using testing::Utf8;
using Values = std::vector<std::u16string>;

TEST(ValueReferenceExpansion, PlainTextsAndUnknownKeywordsStandForThemselves) {
  ModelBuilder model;
  // A text without a known keyword must come back as a list of one, so even the empty text gives
  // one empty string and not an empty list. "mail@example" shows that an "@" alone does not make a
  // reference.
  for (const std::u16string text :
       {u"", u"on", u"a:b,c", u"@unknown", u"@chapterpages_mediatype", u"mail@example"}) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(ExpandValueReference(model.table(), text), Values{text});
    EXPECT_EQ(ExpandValueReference(nullptr, text), Values{text});
  }
}

TEST(ValueReferenceExpansion, RefItemGivesTheItemsCurrentValue) {
  ModelBuilder model;
  model.AddAttribute(u"duplex", u"long");
  model.AddAttribute(u"empty", u"");
  EXPECT_EQ(ExpandValueReference(model.table(), u"@refitem:duplex"), Values{u"long"});
  EXPECT_EQ(ExpandValueReference(model.table(), u"@refitem:empty"), Values{u""});
  // A missing item gives no value at all, while the item "empty" above gives one blank value.
  // Without a colon there is no item name to look up, which also ends in an empty list.
  EXPECT_EQ(ExpandValueReference(model.table(), u"@refitem:missing"), Values{});
  EXPECT_EQ(ExpandValueReference(model.table(), u"@refitem"), Values{});
  EXPECT_EQ(ExpandValueReference(nullptr, u"@refitem:duplex"), Values{});
  // FirstValue turns the empty list into an empty text, so its result cannot tell a missing item
  // from a blank one.
  EXPECT_EQ(FirstValue(model.table(), u"@refitem:missing"), u"");
}

TEST(ValueReferenceExpansion, MeasureFollowsTheUserMeasurementSystem) {
  struct Case {
    Measurement measurement;
    std::u16string text;
    Values values;
  };
  // An unknown measurement system selects neither part and gives an empty list. Without a comma
  // the whole argument is the metric part and the inch part is blank: "@measure:210" gives "210"
  // for metric and one empty string for inch.
  const Case cases[] = {
      {Measurement::kMetric, u"@measure:210,8.5", {u"210"}},
      {Measurement::kInch, u"@measure:210,8.5", {u"8.5"}},
      {Measurement::kUnknown, u"@measure:210,8.5", {}},
      // The inch value is everything after the first comma.
      {Measurement::kInch, u"@measure:210,8.5,x", {u"8.5,x"}},
      {Measurement::kMetric, u"@measure:210,8.5,x", {u"210"}},
      {Measurement::kMetric, u"@measure:210", {u"210"}},
      {Measurement::kInch, u"@measure:210", {u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " measurement " + std::to_string(static_cast<int>(c.measurement)));
    ScopedMeasurement measurement(c.measurement);
    // A null table is enough here, because this keyword reads no item.
    EXPECT_EQ(ExpandValueReference(nullptr, c.text), c.values);
  }
}

TEST(ValueReferenceExpansion, ChapterPagesTrayListsTheTrayOfEveryRow) {
  ModelBuilder model;
  EXPECT_EQ(ExpandValueReference(model.table(), u"@chapterpages_inputtray"), Values{});
  AttributeItem* rows = model.AddAttribute(u"chapterpages_setting", u"");
  EXPECT_EQ(ExpandValueReference(model.table(), u"@chapterpages_inputtray"), Values{});
  // Each row ends with a semicolon and has its tray in the third colon-separated field.
  // "4:leadchapterpage:" has a blank third field, which stays in the list as an empty string so
  // that the results line up with the rows. The last semicolon does not start a fourth row.
  rows->SetCurrentValue(u"1:oneside:tray1;4:leadchapterpage:;9:bothsides:tray2;", kSetForced);
  EXPECT_EQ(ExpandValueReference(model.table(), u"@chapterpages_inputtray"),
            (Values{u"tray1", u"", u"tray2"}));
}

TEST(ValueReferenceExpansion, BasePickOneElementGivesTheElementsBaseName) {
  ModelBuilder model;
  PickOneItem* media =
      model.AddPickOne(Definition(u"tray1_mediatype", u"feature", u"plain"), {u"plain", u"thick"});
  // The combination "+custom1" is built on "thick", so the expansion answers "thick" for it, while
  // a plain option answers its own name.
  AddCombination(media, u"+custom1", u"thick");
  // An unknown element or item gives one empty string here, unlike "@refitem", which gives an
  // empty list for a missing item.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"@base_pickoneelement:tray1_mediatype,+custom1", u"thick"},
      {u"@base_pickoneelement:tray1_mediatype,plain", u"plain"},
      {u"@base_pickoneelement:tray1_mediatype,missing", u""},
      {u"@base_pickoneelement:no_such_item,plain", u""},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(ExpandValueReference(model.table(), text), Values{value});
  }
}

// One splitter serves the expansion and the reason a condition reports.
TEST(PickOneElementReference, SplitsAtTheFirstColonAndTheNextComma) {
  // The comma is searched for only after the first colon: in "x,y@base_pickoneelement:a,b" the
  // comma between x and y is ignored and the parts are "a" and "b". Later separators stay in the
  // text, so "a:b,c" gives item "a:b" and element "c". Without a comma the element is empty, and
  // without a colon both are.
  struct Case {
    std::u16string text;
    std::u16string item;
    std::u16string element;
  } const kCases[] = {
      {u"@base_pickoneelement:tray1_mediatype,+custom1", u"tray1_mediatype", u"+custom1"},
      {u"@base_pickoneelement:a,b,c", u"a", u"b,c"},
      {u"@base_pickoneelement:a:b,c", u"a:b", u"c"},
      {u"@base_pickoneelement:only_item", u"only_item", u""},
      {u"@base_pickoneelement:,x", u"", u"x"},
      {u"@base_pickoneelement", u"", u""},
      {u"x,y@base_pickoneelement:a,b", u"a", u"b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.text));
    const PickOneElementReference split = SplitPickOneElementReference(c.text);
    EXPECT_EQ(Utf8(split.item), Utf8(c.item));
    EXPECT_EQ(Utf8(split.element), Utf8(c.element));
  }
}

TEST(ValueReferenceExpansion, FirstMatchingKeywordDecides) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"from-x");
  ScopedMeasurement metric(Measurement::kMetric);
  // "@refitem" is tested before "@measure", which is tested before "@chapterpages_inputtray".
  EXPECT_EQ(ExpandValueReference(model.table(), u"@measure@refitem:x"), Values{u"from-x"});
  // Keywords match anywhere in the text, not just at its start. The argument after the colon is
  // "1,2", of which metric takes "1"; had the chapter pages keyword won, the list would be empty,
  // since the model has no "chapterpages_setting".
  EXPECT_EQ(ExpandValueReference(model.table(), u"@chapterpages_inputtray@measure:1,2"),
            Values{u"1"});
}

TEST(ItemReferenceExpansion, ListsThePageKindsInOrder) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::u16string, std::u16string>> switches;
    std::u16string text;
    Values names;
  };
  const std::vector<std::pair<std::u16string, std::u16string>> allOn = {{u"slipsheet", u"on"},
                                                                        {u"frontcover", u"on"},
                                                                        {u"backcover", u"on"},
                                                                        {u"chapterpages", u"on"}};
  // With slip sheets on, the transparency and slip sheet names take the place of the standard
  // pages name. "@all" then adds the covers and the chapter pages, while "@documentbody" stops
  // before them. The chapter pages entry is left as a reference with its "@", not expanded
  // further.
  const Case cases[] = {
      {"all on",
       allOn,
       u"@all_inputtray",
       {u"transparency_inputtray", u"slipsheet_inputtray", u"frontcover_inputtray",
        u"backcover_inputtray", u"@chapterpages_inputtray"}},
      {"all on, media types",
       allOn,
       u"@all_mediatype",
       {u"transparency_mediatype", u"slipsheet_mediatype", u"frontcover_mediatype",
        u"backcover_mediatype", u"@chapterpages_mediatype"}},
      {"none present", {}, u"@all_inputtray", {u"standardpages_inputtray"}},
      {"values other than on count as off",
       {{u"slipsheet", u"On"}, {u"frontcover", u"yes"}, {u"chapterpages", u"on "}},
       u"@all_inputtray",
       {u"standardpages_inputtray"}},
      {"body only",
       allOn,
       u"@documentbody_inputtray",
       {u"transparency_inputtray", u"slipsheet_inputtray"}},
      {"slip sheets off",
       {{u"slipsheet", u"off"}},
       u"@documentbody_mediatype",
       {u"standardpages_mediatype"}},
      {"covers without slip sheets",
       {{u"backcover", u"on"}, {u"chapterpages", u"off"}},
       u"@all_mediatype",
       {u"standardpages_mediatype", u"backcover_mediatype"}},
      {"plain text", allOn, u"duplex", {u"duplex"}},
      {"unknown keyword", allOn, u"@refitem:duplex", {u"@refitem:duplex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new model for each case keeps one case's switches out of the next. With an empty switch
    // list the items are absent, which counts as off.
    ModelBuilder model;
    for (const auto& [name, value] : c.switches) model.AddAttribute(name, value);
    EXPECT_EQ(ExpandItemReference(model.table(), c.text), c.names);
  }
}

TEST(ItemReferenceExpansion, MeasureAndMissingModel) {
  ScopedMeasurement inch(Measurement::kInch);
  // The same keyword picks an item name here: inch takes the part after the comma, "size_in".
  EXPECT_EQ(ExpandItemReference(nullptr, u"@measure:size_mm,size_in"), Values{u"size_in"});
  // Without a model no page kind item is on.
  EXPECT_EQ(ExpandItemReference(nullptr, u"@all_inputtray"), Values{u"standardpages_inputtray"});
}

}  // namespace
}  // namespace capsdb
