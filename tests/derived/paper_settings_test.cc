/*
 * Exercises the paper settings table, an item whose value is a string of "tray:size;" rows rebuilt
 * from a map, and the device update that writes into that same map. Each test builds a small
 * model, changes the table through its database or through device records, then compares the map
 * with the string a read returns. The two can differ: the map may hold trays that are not on
 * offer, while the string has rows only for those that are. The tray item has to exist and be
 * evaluated before the table is made, because the first rows are bound at that moment.
 */
#include "capsdb/derived/paper_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "support/derived_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::DisableOption;
using testing::ModelBuilder;
using testing::TableLimitOf;
using testing::Utf8;

using TrayMap = std::map<std::u16string, std::u16string>;

constexpr char16_t kList[] = u"papersettings_list";

// The list pointer does not own anything. It refers to the item inside the database's table, so it
// is valid only while the database member lives.
struct PaperModel {
  std::unique_ptr<CapsDatabase> database;
  PaperSettingsList* list = nullptr;

  bool Set(const char16_t* name, const std::u16string& value) {
    return database->setCurrentValue(name, value, kSetValidated);
  }
  // A failed read gives "(missing)", which no expected value equals, so it cannot pass for an
  // empty string. Reading is not passive: it can add a newly available tray to the map, which is
  // why the tests here compare the map first when they check both.
  std::u16string Value() const {
    std::u16string value;
    return database->getCurrentValue(kList, &value) ? value : u"(missing)";
  }
};

// Trays tray1, tray2, tray3 and bypass, of which tray3 is available only while "tray3unit" is
// "installed" (it starts "notinstalled"); sizes a4, letter and a3.
PaperModel BuildPaperModel(bool withSizeItem = true) {
  ModelBuilder model;
  model.AddAttribute(u"tray3unit", u"notinstalled");
  PickOneItem* trays = model.AddPickOne(Definition(u"papersettings_inputtray", u"option", u"tray1"),
                                        {u"tray1", u"tray2", u"tray3", u"bypass"});
  // The condition holds for the attribute's starting value, so tray3 begins disabled and is left
  // out when the list is bound.
  DisableOption(model, trays, u"tray3", {u"tray3unit == notinstalled"});
  if (withSizeItem) {
    model.AddPickOne(Definition(u"papersettings_papersize", u"feature", u"a4"),
                     {u"a4", u"letter", u"a3"});
  }
  // Binding reads the disabled marks of the tray item's description, which come from its last
  // evaluation.
  trays->Reevaluate();
  PaperModel built;
  // The factory looks for the tray item in the table, so this must follow the AddPickOne call for
  // the trays; without that item it returns null.
  built.list = model.Add(MakePaperSettingsList(model.table()));
  built.database = model.Build();
  return built;
}

// The map right after binding. The disabled tray3 has no entry, and tests that expect changes copy
// this map and overwrite or add entries.
const TrayMap kBound = {
    {u"tray1", u"unspecified"}, {u"tray2", u"unspecified"}, {u"bypass", u"unspecified"}};

TEST(PaperSettingsList, BindsEveryAvailableTrayAsUnspecified) {
  PaperModel model = BuildPaperModel();
  ASSERT_NE(model.list, nullptr);

  EXPECT_EQ(model.list->trays(), kBound);
  // Finding the very same pointer shows that the table holds the list itself, not a wrapper around
  // it.
  EXPECT_EQ(model.database->items()->find(kList), model.list);
  EXPECT_EQ(model.list->Category(), u"feature");
  EXPECT_EQ(model.list->Priority(), 0);
  EXPECT_FALSE(model.list->IsHidden());
  EXPECT_EQ(model.list->TypeName(), u"table");
  EXPECT_EQ(model.list->defaultValue(), u"");
  EXPECT_EQ(model.list->columns(),
            (std::vector<std::u16string>{u"papersettings_inputtray", u"papersettings_papersize"}));
}

// The size item alone is not enough to get a list, and a null table gives null as well.
TEST(PaperSettingsList, IsMadeOnlyForAModelWithTheTrayItem) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"papersettings_papersize", u"feature", u"a4"), {u"a4"});

  EXPECT_EQ(MakePaperSettingsList(model.table()), nullptr);
  EXPECT_EQ(MakePaperSettingsList(nullptr), nullptr);
}

// The first row with a size wins for each tray. In "tray1:a4;tray2:;tray1:letter;" tray1 becomes
// a4, the empty size leaves tray2 unspecified, and the second tray1 row is ignored. A row without
// a tray name is skipped, the last semicolon may be absent, and an unknown size such as "nonsense"
// is stored as given.
TEST(PaperSettingsList, SetRecordsEachTraysFirstRowAndValidatesNothing) {
  struct Case {
    const char16_t* value;
    TrayMap changes;  // entries that differ from the bound map
    const char16_t* current;
  };
  const Case cases[] = {
      {u"tray1:a4;tray2:;tray1:letter;",
       {{u"tray1", u"a4"}},
       u"tray1:a4;tray2:unspecified;bypass:unspecified;"},
      {u":a4;tray2:letter;",
       {{u"tray2", u"letter"}},
       u"tray1:unspecified;tray2:letter;bypass:unspecified;"},
      {u"tray2:letter;tray2:a3;",
       {{u"tray2", u"letter"}},
       u"tray1:unspecified;tray2:letter;bypass:unspecified;"},
      {u"bypass:a4", {{u"bypass", u"a4"}}, u"tray1:unspecified;tray2:unspecified;bypass:a4;"},
      {u"tray1:nonsense;",
       {{u"tray1", u"nonsense"}},
       u"tray1:nonsense;tray2:unspecified;bypass:unspecified;"},
      // Trays the tray item does not offer are kept in the map but never written.
      {u"tray9:a3;tray3:letter;",
       {{u"tray9", u"a3"}, {u"tray3", u"letter"}},
       u"tray1:unspecified;tray2:unspecified;bypass:unspecified;"},
      {u"", {}, u"tray1:unspecified;tray2:unspecified;bypass:unspecified;"},
  };
  // A new model for each value keeps rows stored by one case out of the map of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value));
    PaperModel model = BuildPaperModel();
    TrayMap expected = kBound;
    // This can add keys as well as replace them: tray9 and tray3 are not in the bound map, so that
    // case expects five entries.
    for (const auto& [tray, size] : c.changes) expected[tray] = size;

    EXPECT_TRUE(model.Set(kList, c.value));
    EXPECT_EQ(model.list->trays(), expected);
    EXPECT_EQ(model.Value(), c.current);
  }
}

// The rows follow the option order of the tray item, not the sorted order of the map, which would
// put bypass first.
TEST(PaperSettingsList, ValueListsTheTraysOnOfferAndAddsNewOnesAsUnspecified) {
  PaperModel model = BuildPaperModel();
  ASSERT_TRUE(model.Set(kList, u"tray2:letter;"));

  ASSERT_TRUE(model.Set(u"tray3unit", u"installed"));
  // A tray missing from the map is written without a size the first time, then as unspecified.
  EXPECT_EQ(model.Value(), u"tray1:unspecified;tray2:letter;tray3:;bypass:unspecified;");
  EXPECT_EQ(model.list->trays().at(u"tray3"), u"unspecified");
  EXPECT_EQ(model.Value(), u"tray1:unspecified;tray2:letter;tray3:unspecified;bypass:unspecified;");

  ASSERT_TRUE(model.Set(u"tray3unit", u"notinstalled"));
  // Disabling the tray again only hides its row. The map entry stays, as the count below shows.
  EXPECT_EQ(model.Value(), u"tray1:unspecified;tray2:letter;bypass:unspecified;");
  EXPECT_EQ(model.list->trays().count(u"tray3"), 1u);
}

// The maximum counts map entries, not written rows. Three bound trays plus the unknown tray9 make
// 4, although the current value has only three rows.
TEST(PaperSettingsList, DescriptionReportsTheNumberOfMappedTraysAsMaximum) {
  PaperModel model = BuildPaperModel();
  ASSERT_TRUE(model.Set(kList, u"tray9:a3;tray1:a4;"));

  const auto description = model.database->getItemDescription(kList);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->currentValue, u"tray1:a4;tray2:unspecified;bypass:unspecified;");
  EXPECT_EQ(description->typeName, u"table");
  const TableLimitInfo limit = TableLimitOf(*description);
  EXPECT_EQ(limit.min, 0);
  EXPECT_EQ(limit.max, 4);
  EXPECT_EQ(limit.text, u"papersettings_inputtray:papersettings_papersize;");
}

// The reset builds the map anew instead of overwriting sizes, so the tray9 entry disappears too.
TEST(PaperSettingsList, ResetMakesEveryAvailableTrayUnspecifiedAgain) {
  PaperModel model = BuildPaperModel();
  ASSERT_TRUE(model.Set(kList, u"tray1:a4;tray9:a3;"));

  EXPECT_TRUE(model.database->resetCurrentValue(kList));

  EXPECT_EQ(model.list->trays(), kBound);
  EXPECT_EQ(model.Value(), u"tray1:unspecified;tray2:unspecified;bypass:unspecified;");
}

TEST(PaperSettingsList, DataItemIsOneStringOfTheRebuiltValue) {
  PaperModel model = BuildPaperModel();
  ASSERT_TRUE(model.Set(kList, u"tray1:a4;"));

  const std::vector<DataItem> items = model.database->getDataItems(kList);

  const std::u16string value = u"tray1:a4;tray2:unspecified;bypass:unspecified;";
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].number, -1);
  EXPECT_EQ(items[0].type, u"string");
  // The size is counted in UTF-16 units plus one. The three rows have 9, 18 and 19 units, so 46 in
  // total and a size of 47.
  EXPECT_EQ(items[0].size, static_cast<int32_t>(value.size() + 1));
  EXPECT_EQ(items[0].value, value);
}

TEST(ApplyPaperSettings, WritesTheKnownTraysAndSizesOfTheDevice) {
  struct Case {
    const char* name;
    std::vector<InputTrayRecord> records;
    TrayMap changes;  // from the starting map, where tray2 holds letter
  };
  // A record for a tray missing from the map is dropped. A known tray with a size the size item
  // lacks, such as b5jis, is set to unspecified instead of keeping its old size.
  const Case cases[] = {
      {"known tray and size", {{u"tray1", u"a4", u"plain"}}, {{u"tray1", u"a4"}}},
      {"unknown tray", {{u"tray9", u"a4", u"plain"}}, {}},
      {"unknown size", {{u"tray2", u"b5jis", u"plain"}}, {{u"tray2", u"unspecified"}}},
      {"several",
       {{u"tray1", u"a3", u""}, {u"tray9", u"letter", u""}, {u"bypass", u"letter", u""}},
       {{u"tray1", u"a3"}, {u"bypass", u"letter"}}},
      {"no records", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaperModel model = BuildPaperModel();
    // Starting tray2 at letter makes the unknown-size case visible: from unspecified, an overwrite
    // would look the same as no change.
    ASSERT_TRUE(model.Set(kList, u"tray2:letter;"));
    TrayMap expected = kBound;
    expected[u"tray2"] = u"letter";
    for (const auto& [tray, size] : c.changes) expected[tray] = size;

    ApplyPaperSettings(model.database->items(), c.records);

    EXPECT_EQ(model.list->trays(), expected);
  }
}

// Without the size item no size can be checked, so even a known tray keeps its entry. A null table
// is accepted and does nothing.
TEST(ApplyPaperSettings, ChangesNothingWithoutThePaperSizeItem) {
  PaperModel model = BuildPaperModel(/*withSizeItem=*/false);
  ASSERT_TRUE(model.Set(kList, u"tray2:letter;"));
  TrayMap expected = kBound;
  expected[u"tray2"] = u"letter";

  ApplyPaperSettings(model.database->items(), {{u"tray1", u"a4", u"plain"}});
  ApplyPaperSettings(nullptr, {{u"tray1", u"a4", u"plain"}});

  EXPECT_EQ(model.list->trays(), expected);
}

}  // namespace
}  // namespace capsdb
