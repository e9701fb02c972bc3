/*
 * Checks the items that loading a model adds to those in its description, and the later step that
 * derives "colorspec". Some items are added on every load, others only when the description has
 * the item they depend on. The load tests join XML fragments into a description and inspect the
 * resulting table. The derivation is a separate call on the database, so a loaded table holds a
 * provisional colour value until that call is made.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "capsdb/derived/chapter_pages.h"
#include "capsdb/derived/paper_settings.h"
#include "support/derived_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::DisableOption;
using testing::ModelBuilder;
using testing::ReadTestModel;
using testing::TableLimitOf;
using testing::Utf8;
using testing::ValueOf;

// Offers monochrome only. A loaded "colorspec" of "color" therefore cannot have come from this
// item, and the derivation has something to change.
constexpr char kColorbw[] =
    R"(<item name="colorbw" category="feature" type="pickone" default="monochrome">)"
    R"(<pickone name="monochrome"/></item>)";
constexpr char kTrays[] =
    R"(<item name="papersettings_inputtray" category="option" type="pickone" default="tray1">)"
    R"(<pickone name="tray1"/><pickone name="tray2"/></item>)";
// The attribute's 20 is the entry limit that the chapter pages table reports later.
constexpr char kChapterPages[] =
    R"(<item name="chapterpages" category="feature" type="pickone" default="off">)"
    R"(<pickone name="off"/><pickone name="on"/></item>)"
    R"(<item name="chapterpages_maxentries" category="attribute" default="20"/>)";

// For these items the type name equals the category, so both are compared with the same expected
// string.
TEST(SynthesizedItems, EveryLoadAddsTheStorageAndAttributeItems) {
  struct Expected {
    const char16_t* name;
    const char16_t* category;
    const char16_t* value;
  };
  const Expected expected[] = {
      {u"definedpages_setting", u"storage", u""},
      {u"custommediatype_info", u"attribute", u""},
      // Before the object derives it, whatever "colorbw" offers.
      {u"colorspec", u"attribute", u"color"},
  };
  auto table = ReadTestModel(kColorbw);
  ASSERT_NE(table, nullptr);
  for (const Expected& item : expected) {
    SCOPED_TRACE(Utf8(item.name));
    CapsItem* found = table->find(item.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Category(), item.category);
    EXPECT_EQ(found->TypeName(), item.category);
    EXPECT_EQ(found->CurrentValue(), item.value);
  }
}

TEST(SynthesizedItems, PaperSettingsAndChapterItemsOnlyWhenTheModelHasTheirItems) {
  struct Case {
    const char* name;
    std::string items;
    bool paperSettings;
    bool chapterPages;
  };
  // Each row adds fragments to the same base, so the flags show that trays and chapter pages are
  // judged separately. The two chapter items appear or stay away together.
  const Case cases[] = {
      {"neither", std::string(kColorbw), false, false},
      {"trays", std::string(kColorbw) + kTrays, true, false},
      {"chapter pages", std::string(kColorbw) + kChapterPages, false, true},
      {"both", std::string(kColorbw) + kTrays + kChapterPages, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = ReadTestModel(c.items);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->find(u"papersettings_list") != nullptr, c.paperSettings);
    EXPECT_EQ(table->find(u"chapterpages_setting") != nullptr, c.chapterPages);
    EXPECT_EQ(table->find(u"chapterpages_combination") != nullptr, c.chapterPages);
  }
}

// The load itself binds the list: no evaluation is requested here, yet both trays are already in
// the map and in the value.
TEST(SynthesizedItems, PaperSettingsListIsBoundToTheDescribedTrays) {
  auto table = ReadTestModel(kTrays);
  ASSERT_NE(table, nullptr);

  auto* list = dynamic_cast<PaperSettingsList*>(table->find(u"papersettings_list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->trays(), (std::map<std::u16string, std::u16string>{{u"tray1", u"unspecified"},
                                                                     {u"tray2", u"unspecified"}}));
  EXPECT_EQ(list->CurrentValue(), u"tray1:unspecified;tray2:unspecified;");
}

// The two tables report different maximums, 20 for the setting and 100 for the combination, and
// only the combination is hidden.
TEST(SynthesizedItems, ChapterItemsTakeTheirLimitsFromTheDescription) {
  auto table = ReadTestModel(kChapterPages);
  ASSERT_NE(table, nullptr);

  CapsItem* setting = table->find(u"chapterpages_setting");
  CapsItem* combination = table->find(u"chapterpages_combination");
  ASSERT_NE(dynamic_cast<ChapterPagesSetting*>(setting), nullptr);
  ASSERT_NE(dynamic_cast<ChapterPagesCombination*>(combination), nullptr);
  EXPECT_EQ(TableLimitOf(setting->Describe()).max, 20);
  EXPECT_EQ(TableLimitOf(combination->Describe()).max, 100);
  EXPECT_FALSE(setting->IsHidden());
  EXPECT_TRUE(combination->IsHidden());
}

// Lists the items in the order the reader adds them, which differs from the order of iteration
// because the table sorts by priority.
TEST(SynthesizedItems, AreAddedInTheirFixedOrder) {
  auto table = ReadTestModel(std::string(kColorbw) + kTrays + kChapterPages);
  ASSERT_NE(table, nullptr);
  const std::vector<std::u16string> added = {u"definedpages_setting", u"papersettings_list",
                                             u"custommediatype_info", u"colorspec",
                                             u"wimportname",          u"btn_webimagemonitor",
                                             u"chapterpages_setting", u"chapterpages_combination"};
  // Runs parallel to the list above: the entry at an index is the priority of the name at the same
  // index, so both must be edited together.
  const std::vector<int32_t> priorities = {-1, 0, -1, -1, 300, 800, 0, 0};
  for (size_t i = 0; i < added.size(); ++i) {
    ASSERT_NE(table->find(added[i]), nullptr) << Utf8(added[i]);
    EXPECT_EQ(table->find(added[i])->Priority(), priorities[i]) << Utf8(added[i]);
  }

  // The table keeps the order of addition among equal priorities, so iteration shows the
  // reader's order within each priority.
  const std::set<std::u16string> synthesized(added.begin(), added.end());
  std::vector<std::u16string> iterated;
  // Items from the description are filtered out, since they share the table and would otherwise
  // mix with the added ones.
  for (const auto& item : table->items()) {
    if (synthesized.count(item->Name())) iterated.push_back(item->Name());
  }
  // Priority -1 comes first with three items, then 0 with three, then 300 and 800. The paper
  // settings list was added second but lands fourth, behind the other two items of priority -1.
  EXPECT_EQ(iterated, (std::vector<std::u16string>{
                          u"definedpages_setting", u"custommediatype_info", u"colorspec",
                          u"papersettings_list", u"chapterpages_setting",
                          u"chapterpages_combination", u"wimportname", u"btn_webimagemonitor"}));
}

// ---- "colorspec" ----

enum class Colorbw { kAbsent, kWithColor, kWithDisabledColor, kWithoutColor, kAttributeColor };

// The derivation asks whether "colorbw" has the option, not what its value is. Its value is
// monochrome in the first two rows and the result is still "color", even with the option disabled.
// An attribute has no options, so its value "color" does not count.
TEST(ColorspecDerivation, IsColorWhenColorbwKnowsTheOptionColor) {
  struct Case {
    const char* name;
    Colorbw colorbw;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"option color", Colorbw::kWithColor, u"color"},
      {"disabled option color", Colorbw::kWithDisabledColor, u"color"},
      {"no option color", Colorbw::kWithoutColor, u"monochrome"},
      {"attribute whose value is color", Colorbw::kAttributeColor, u"monochrome"},
      {"no colorbw", Colorbw::kAbsent, u"monochrome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBuilder model;
    // Starts from a value that is neither outcome, so both "color" and "monochrome" prove that the
    // derivation wrote something.
    model.AddAttribute(u"colorspec", u"unset");
    if (c.colorbw == Colorbw::kAttributeColor) {
      model.AddAttribute(u"colorbw", u"color");
    } else if (c.colorbw != Colorbw::kAbsent) {
      std::vector<std::u16string> options = {u"monochrome"};
      if (c.colorbw != Colorbw::kWithoutColor) options.push_back(u"color");
      PickOneItem* colorbw =
          model.AddPickOne(Definition(u"colorbw", u"feature", u"monochrome"), options);
      if (c.colorbw == Colorbw::kWithDisabledColor) DisableOption(model, colorbw, u"color");
    }
    auto database = model.Build();

    database->deriveColorspec();

    EXPECT_EQ(ValueOf(database->items(), u"colorspec"), c.expected);
  }
}

// The derivation only updates an existing item. Here "colorbw" offers color, yet no "colorspec" is
// created and the table keeps its single item.
TEST(ColorspecDerivation, ModelWithoutColorspecIsLeftAlone) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"colorbw", u"feature", u"color"), {u"color", u"monochrome"});
  auto database = model.Build();

  database->deriveColorspec();

  EXPECT_EQ(database->items()->find(u"colorspec"), nullptr);
  EXPECT_EQ(database->items()->size(), 1u);
}

TEST(ColorspecDerivation, LoadedMonochromeModelTurnsTheSynthesizedColorIntoMonochrome) {
  auto table = ReadTestModel(kColorbw);
  ASSERT_NE(table, nullptr);
  // This has to be read before the table is moved into the database below, which leaves the local
  // pointer null.
  ASSERT_EQ(ValueOf(table.get(), u"colorspec"), u"color");
  auto database = CapsDatabase::MakeForTesting(std::move(table), u"Test Model");

  database->deriveColorspec();

  std::u16string value;
  // Reads through the database, so the derived value is also shown to survive the evaluation that
  // a read performs.
  ASSERT_TRUE(database->getCurrentValue(u"colorspec", &value));
  EXPECT_EQ(value, u"monochrome");
}

}  // namespace
}  // namespace capsdb
