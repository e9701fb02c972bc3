/*
 * Tests two linked table items: a setting with rows of page number, print mode and tray, and a
 * combination with the distinct pairs of mode and tray found in those rows. Setting the first
 * filters its rows, derives the pairs, sets the second and then checks its own row count, so what
 * remains after a refusal depends on which step refused. BuildChapterModel puts the feature, tray
 * and limit items into a model before making the two tables, because the factories look at them at
 * that moment. The tests then write and read by name through the database, in validated or forced
 * mode.
 */
#include "capsdb/derived/chapter_pages.h"

#include <gtest/gtest.h>

#include <optional>

#include "capsdb/constraints/references.h"
#include "capsdb/items/feature_lock.h"
#include "support/derived_fixtures.h"

namespace capsdb {
namespace {

using testing::ChapterRows;
using testing::Definition;
using testing::DisableOption;
using testing::ModelBuilder;
using testing::TableLimitOf;
using testing::Utf8;
using testing::ValueOf;

// The factories receive just the table and choose the item names themselves, so these constants
// have to match them.
constexpr char16_t kSetting[] = u"chapterpages_setting";
constexpr char16_t kCombination[] = u"chapterpages_combination";

struct ChapterSetup {
  // Any test that needs the two tables unconstrained has to leave this at on.
  const char16_t* chapterPages = u"on";
  // "chapterpages_inputtray" offers tray1, tray2 and tray3, of which tray3 is disabled.
  bool withTrayItem = true;
  // Without a value the limit item is not added to the model at all, and the table falls back to
  // 100 rows. That differs from an item whose text is no number, which gives 0.
  std::optional<std::u16string> maxEntries;         // "chapterpages_maxentries"
  std::optional<std::u16string> combinationNumber;  // "chapterpages_combinationnumber"
};

// The database keeps the items alive, and the two raw pointers refer to items inside it, so they
// must not be used after it is gone. Returning the struct by value is fine, since moving the
// unique_ptr leaves the database where it is.
struct ChapterModel {
  std::unique_ptr<CapsDatabase> database;
  ChapterPagesSetting* setting = nullptr;
  ChapterPagesCombination* combination = nullptr;

  ItemTable* table() const { return database->items(); }
  bool Set(const char16_t* name, const std::u16string& value, int32_t mode) {
    return database->setCurrentValue(name, value, mode);
  }
  // An item that does not exist reads as (missing), so it cannot pass for one whose value is
  // empty.
  std::u16string Value(const char16_t* name) const {
    std::u16string value;
    return database->getCurrentValue(name, &value) ? value : u"(missing)";
  }
};

ChapterModel BuildChapterModel(const ChapterSetup& setup) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"chapterpages", u"feature", setup.chapterPages), {u"off", u"on"});
  if (setup.withTrayItem) {
    PickOneItem* trays = model.AddPickOne(
        Definition(u"chapterpages_inputtray", u"option", u"tray1"), {u"tray1", u"tray2", u"tray3"});
    DisableOption(model, trays, u"tray3");
  }
  if (setup.maxEntries) model.AddAttribute(u"chapterpages_maxentries", *setup.maxEntries);
  if (setup.combinationNumber) {
    model.AddAttribute(u"chapterpages_combinationnumber", *setup.combinationNumber);
  }
  ChapterModel built;
  // Everything above has to be in the table by now: without chapterpages the factories return
  // null, and a limit item added later would not be read.
  built.setting = model.Add(MakeChapterPagesSetting(model.table()));
  built.combination = model.Add(MakeChapterPagesCombination(model.table()));
  built.database = model.Build();
  return built;
}

TEST(ChapterPages, ModelWithoutChapterPagesGetsNeitherItem) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"chapterpages_inputtray", u"option", u"tray1"), {u"tray1"});
  model.AddAttribute(u"chapterpages_maxentries", u"5");

  // The tray and limit items alone are not enough; the factories look for chapterpages and return
  // null without it, as they do for a null table.
  EXPECT_EQ(MakeChapterPagesSetting(model.table()), nullptr);
  EXPECT_EQ(MakeChapterPagesCombination(model.table()), nullptr);
  EXPECT_EQ(MakeChapterPagesSetting(nullptr), nullptr);
  EXPECT_EQ(MakeChapterPagesCombination(nullptr), nullptr);
}

TEST(ChapterPages, ItemsAreFeatureTablesThatDescribeTheirColumns) {
  struct Case {
    const char16_t* name;
    bool hidden;
    // The column names are joined and ended like a table row. The combination has the setting's
    // columns without the page number.
    const char16_t* limitText;
  };
  const Case cases[] = {
      {kSetting, false, u"chapterpages_pagenumber:chapterpages_printmode:chapterpages_inputtray;"},
      {kCombination, true, u"chapterpages_printmode:chapterpages_inputtray;"},
  };
  ChapterModel model = BuildChapterModel({});
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    CapsItem* item = model.table()->find(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Category(), u"feature");
    EXPECT_EQ(item->Priority(), 0);
    const auto description = model.database->getItemDescription(c.name);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->typeName, u"table");
    EXPECT_EQ(description->currentValue, u"");
    EXPECT_EQ(description->defaultValue, u"");
    EXPECT_EQ(description->hidden, c.hidden);
    EXPECT_EQ(description->constrained, 0);
    const TableLimitInfo limit = TableLimitOf(*description);
    EXPECT_EQ(limit.min, 0);
    EXPECT_EQ(limit.max, 100);
    EXPECT_EQ(limit.text, c.limitText);
  }
}

TEST(ChapterPages, RowLimitsAreReadFromTheLimitItemsWhenTheItemsAreMade) {
  struct Case {
    std::optional<std::u16string> maxEntries;
    std::optional<std::u16string> combinationNumber;
    int32_t settingMax;
    int32_t combinationMax;
  };
  // The limit text is read as a leading integer: spaces before it and characters after it are
  // ignored, so " 7x" gives 7. Text without digits gives 0, not the default of 100, and a negative
  // number is kept as it is.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 100, 100},
      {u"20", u"6", 20, 6},
      {u"abc", u" 7x", 0, 7},
      {u"-3", u"+4", -3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.maxEntries.value_or(u"(absent)") + u", " +
                      c.combinationNumber.value_or(u"(absent)")));
    ChapterSetup setup;
    setup.maxEntries = c.maxEntries;
    setup.combinationNumber = c.combinationNumber;
    ChapterModel model = BuildChapterModel(setup);
    // Later changes of the limit items do not reach the tables.
    model.Set(u"chapterpages_maxentries", u"50", kSetValidated);
    model.Set(u"chapterpages_combinationnumber", u"50", kSetValidated);

    EXPECT_EQ(TableLimitOf(*model.database->getItemDescription(kSetting)).max, c.settingMax);
    EXPECT_EQ(TableLimitOf(*model.database->getItemDescription(kCombination)).max,
              c.combinationMax);
  }
}

TEST(ChapterPages, ValidatedSetTakesAtMostTheRowLimitForcedSetAnyNumber) {
  struct Case {
    std::optional<std::u16string> maxEntries;
    int rows;
    int32_t mode;
    bool accepted;
  };
  // Each limit is tried at its edge: 100 rows fit the default and 101 do not, 3 fit a limit of 3
  // and 4 do not. Forced sets go past both.
  const Case cases[] = {
      {std::nullopt, 100, kSetValidated, true}, {std::nullopt, 101, kSetValidated, false},
      {std::nullopt, 150, kSetForced, true},    {u"3", 3, kSetValidated, true},
      {u"3", 4, kSetValidated, false},          {u"3", 4, kSetForced, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << Utf8(c.maxEntries.value_or(u"(absent)")) << " limit, "
                                      << c.rows << " rows, mode " << c.mode);
    ChapterSetup setup;
    setup.maxEntries = c.maxEntries;
    ChapterModel model = BuildChapterModel(setup);
    // tray1 is available, so no row is filtered out and the full count meets the limit. All rows
    // share one mode and tray, so the combination gets a single row and its own limit plays no
    // part.
    const std::u16string rows = ChapterRows(c.rows, u"oneside", u"tray1");

    EXPECT_EQ(model.Set(kSetting, rows, c.mode), c.accepted);
    EXPECT_EQ(model.Value(kSetting), c.accepted ? rows : u"");
  }
}

// One validated set of the setting, with the text that the setting then holds and the pairs that
// the combination then holds.
struct SettingCase {
  const char16_t* value;
  const char16_t* stored;
  const char16_t* combination;
};

void ExpectSettingCases(const ChapterSetup& setup, const std::vector<SettingCase>& cases) {
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(Utf8(c.value));
    // A new model for each case, so that no combination left by the case before can be taken for a
    // result.
    ChapterModel model = BuildChapterModel(setup);
    // The set succeeds even where rows are dropped or nothing remains; filtering is not a refusal.
    EXPECT_TRUE(model.Set(kSetting, c.value, kSetValidated));
    EXPECT_EQ(model.Value(kSetting), c.stored);
    EXPECT_EQ(model.Value(kCombination), c.combination);
  }
}

TEST(ChapterPages, SettingDropsRowsOfUnavailableTraysAndEmptiesLeadPageTrays) {
  // tray9 is not an option and tray3 is disabled, so their rows go, and so does a leaveblank row
  // with an empty tray. A leadchapterpage row is treated differently: it stays for its page
  // number, loses its tray whether or not that tray is available, and adds nothing to the
  // combination. Thus 3:leadchapterpage:tray3 is stored with an empty tray and leaves the
  // combination empty.
  ExpectSettingCases(
      {},
      {
          {u"1:oneside:tray1;4:leadchapterpage:tray2;", u"1:oneside:tray1;4:leadchapterpage:;",
           u"oneside:tray1;"},
          {u"1:oneside:tray9;2:bothsides:tray2;", u"2:bothsides:tray2;", u"bothsides:tray2;"},
          {u"1:oneside:tray3;5:leaveblank:tray1;", u"5:leaveblank:tray1;", u"leaveblank:tray1;"},
          {u"1:leaveblank:;", u"", u""},
          {u"3:leadchapterpage:tray3;", u"3:leadchapterpage:;", u""},
          {u"", u"", u""},
      });
}

TEST(ChapterPages, SettingKeepsTheRowsBeforeTheFirstMalformedOne) {
  // A row needs exactly three fields and a closing semicolon. In the first case the last row lacks
  // the semicolon, in the second the middle row has two fields and takes the good row after it
  // along, and in the third the very first row has four fields, so an empty value is stored. The
  // set still succeeds each time.
  ExpectSettingCases(
      {},
      {
          {u"1:oneside:tray1;4:oneside:tray2", u"1:oneside:tray1;", u"oneside:tray1;"},
          {u"1:oneside:tray1;2:oneside;3:oneside:tray2;", u"1:oneside:tray1;", u"oneside:tray1;"},
          {u"1:oneside:tray1:x;2:oneside:tray2;", u"", u""},
      });
}

TEST(ChapterPages, WithoutTheTrayItemEveryRowAndTrayStays) {
  ChapterSetup setup;
  // With no list of trays to compare against, even tray9 is kept and a leadchapterpage row holds
  // on to its tray. Such rows stay out of the combination all the same.
  setup.withTrayItem = false;
  ExpectSettingCases(setup, {
                                {u"1:oneside:tray9;4:leadchapterpage:tray2;",
                                 u"1:oneside:tray9;4:leadchapterpage:tray2;", u"oneside:tray9;"},
                                {u"2:leadchapterpage:tray1;", u"2:leadchapterpage:tray1;", u""},
                            });
}

TEST(ChapterPages, CombinationHoldsEachPrintModeAndTrayOnce) {
  struct Case {
    const char16_t* setting;  // every row is kept
    const char16_t* combination;
  };
  // A leaveblank pair counts only while no oneside or bothsides row uses the same tray, whichever
  // of them comes first. Two sided rows with different modes both stay, as the last case shows.
  const Case cases[] = {
      {u"2:leaveblank:tray1;6:bothsides:tray1;", u"bothsides:tray1;"},
      {u"2:bothsides:tray1;6:leaveblank:tray1;", u"bothsides:tray1;"},
      {u"2:oneside:tray1;6:oneside:tray1;9:oneside:tray2;", u"oneside:tray1;oneside:tray2;"},
      {u"1:leaveblank:tray1;2:leaveblank:tray1;", u"leaveblank:tray1;"},
      // A sided row takes the place of the blank row of its tray.
      {u"1:leaveblank:tray1;2:leaveblank:tray2;3:oneside:tray1;",
       u"oneside:tray1;leaveblank:tray2;"},
      {u"1:leaveblank:tray1;2:oneside:tray1;3:bothsides:tray1;", u"oneside:tray1;bothsides:tray1;"},
  };
  std::vector<SettingCase> settingCases;
  // The setting text serves as the expected stored value too, since these rows name available
  // trays and none is a leadchapterpage row.
  for (const Case& c : cases) settingCases.push_back({c.setting, c.setting, c.combination});
  ExpectSettingCases({}, settingCases);
}

TEST(ChapterPagesCombination, DirectSetMergesRowsAndRefusesMalformedOnes) {
  struct Case {
    const char16_t* value;
    bool accepted;
    const char16_t* stored;
  };
  // Written directly, the combination merges like a derived one: the leadchapterpage row goes and
  // the repeated row is kept once. Malformed text is handled more strictly than in the setting,
  // because one bad row refuses the whole value, including the good rows before it.
  const Case cases[] = {
      {u"leadchapterpage:tray1;oneside:tray1;oneside:tray1;", true, u"oneside:tray1;"},
      {u"oneside:tray1;bad;", false, u"bothsides:tray2;"},
      {u"oneside:tray1", false, u"bothsides:tray2;"},
      {u"oneside:tray1:x;", false, u"bothsides:tray2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value));
    ChapterModel model = BuildChapterModel({});
    // Starts from a value that is not empty, so a refused set that cleared the table would be
    // noticed.
    ASSERT_TRUE(model.Set(kCombination, u"bothsides:tray2;", kSetValidated));

    EXPECT_EQ(model.Set(kCombination, c.value, kSetValidated), c.accepted);
    EXPECT_EQ(model.Value(kCombination), c.stored);
  }
}

TEST(ChapterPages, SettingWhoseCombinationIsRefusedStoresNothing) {
  ChapterSetup setup;
  // Only the combination is limited to one row; the setting keeps its default of 100, so a refusal
  // of two rows must come from the combination.
  setup.combinationNumber = u"1";
  ChapterModel model = BuildChapterModel(setup);
  ASSERT_TRUE(model.Set(kSetting, u"1:oneside:tray1;", kSetValidated));

  // The two rows give two different pairs, which is one more than the combination takes. Its
  // refusal ends the set before the setting stores anything, so both keep their old values.
  EXPECT_FALSE(model.Set(kSetting, u"1:oneside:tray1;2:bothsides:tray2;", kSetValidated));
  EXPECT_EQ(model.Value(kSetting), u"1:oneside:tray1;");
  EXPECT_EQ(model.Value(kCombination), u"oneside:tray1;");

  // The forced mode is passed on to the combination, which therefore takes two rows despite its
  // limit of 1.
  EXPECT_TRUE(model.Set(kSetting, u"1:oneside:tray1;2:bothsides:tray2;", kSetForced));
  EXPECT_EQ(model.Value(kSetting), u"1:oneside:tray1;2:bothsides:tray2;");
  EXPECT_EQ(model.Value(kCombination), u"oneside:tray1;bothsides:tray2;");
}

TEST(ChapterPages, SettingOverItsOwnLimitStillLeavesTheNewCombination) {
  ChapterSetup setup;
  // Here the limit of one row applies to the setting, while the combination may hold 100.
  setup.maxEntries = u"1";
  ChapterModel model = BuildChapterModel(setup);
  ASSERT_TRUE(model.Set(kSetting, u"1:oneside:tray1;", kSetValidated));

  // The combination is set before the setting checks its own row count.
  EXPECT_FALSE(model.Set(kSetting, u"1:bothsides:tray2;2:bothsides:tray2;", kSetValidated));
  EXPECT_EQ(model.Value(kSetting), u"1:oneside:tray1;");
  // Both rows give the same pair, so the combination receives one row and accepts it; then the
  // setting counts 2 rows against its limit of 1 and refuses. The first step is not undone, so
  // after a failed set the combination may no longer match the setting's rows.
  EXPECT_EQ(model.Value(kCombination), u"bothsides:tray2;");
}

TEST(ChapterPages, WhileChapterPagesIsOffBothAreConstrainedAndTakeOnlyForcedSets) {
  ChapterSetup setup;
  setup.chapterPages = u"off";
  ChapterModel model = BuildChapterModel(setup);
  for (const char16_t* name : {kSetting, kCombination}) {
    SCOPED_TRACE(Utf8(name));
    const auto description = model.database->getItemDescription(name);
    EXPECT_EQ(description->constrained, 1);
    // The sizes are asserted, not just expected, because the next lines index into both lists.
    ASSERT_EQ(description->reasons.size(), 1u);
    ASSERT_EQ(description->reasons[0].conditions.size(), 1u);
    const ConditionReason& reason = description->reasons[0].conditions[0];
    // The reason is worded as the condition that causes the constraint, so it reads != although
    // the feature has to be on.
    EXPECT_EQ(reason.name + u" " + reason.op + u" " + reason.value, u"chapterpages != on");
  }

  EXPECT_FALSE(model.Set(kSetting, u"1:oneside:tray1;", kSetValidated));
  EXPECT_FALSE(model.Set(kCombination, u"oneside:tray1;", kSetValidated));
  EXPECT_EQ(model.Value(kSetting), u"");
  EXPECT_EQ(model.Value(kCombination), u"");

  // The combination is constrained as well and would refuse a validated set, so this passes only
  // because the setting hands its forced mode on.
  EXPECT_TRUE(model.Set(kSetting, u"1:oneside:tray1;", kSetForced));
  EXPECT_EQ(model.Value(kSetting), u"1:oneside:tray1;");
  EXPECT_EQ(model.Value(kCombination), u"oneside:tray1;");
  EXPECT_TRUE(model.Set(kCombination, u"bothsides:tray2;", kSetForced));
  EXPECT_EQ(model.Value(kCombination), u"bothsides:tray2;");

  // The constraint follows the current value of chapterpages; the tables need not be made again.
  ASSERT_TRUE(model.Set(u"chapterpages", u"on", kSetValidated));
  EXPECT_EQ(model.database->getItemDescription(kSetting)->constrained, 0);
  EXPECT_TRUE(model.Set(kSetting, u"2:bothsides:tray1;", kSetValidated));
  // The value forced directly into the combination is replaced, not extended, by the next set of
  // the setting.
  EXPECT_EQ(model.Value(kCombination), u"bothsides:tray1;");
}

TEST(ChapterPages, LockedItemsTakeOnlyForcedSets) {
  for (const char16_t* name : {kSetting, kCombination}) {
    SCOPED_TRACE(Utf8(name));
    ChapterModel model = BuildChapterModel({});
    ASSERT_TRUE(model.table()->find(name)->AttachLock(
        std::make_unique<FeatureLock>(false, u"", std::vector<std::u16string>{})));
    // The comparison goes through a string so that the characters are compared and not the two
    // pointers. Each table needs a value with its own number of columns, or the refusal could come
    // from the format instead of the lock.
    const std::u16string value =
        name == std::u16string(kSetting) ? u"1:oneside:tray1;" : u"oneside:tray1;";

    EXPECT_FALSE(model.Set(name, value, kSetValidated));
    EXPECT_EQ(model.Value(name), u"");
    EXPECT_TRUE(model.Set(name, value, kSetForced));
    EXPECT_EQ(model.Value(name), value);
  }
}

TEST(ChapterPages, InputTrayReferenceListsTheTrayOfEveryRow) {
  ChapterModel model = BuildChapterModel({});
  ItemTable* table = model.table();
  // The tray item itself stands at tray1, yet the result is empty: this reference reads the rows
  // of the setting, and there are none so far.
  EXPECT_TRUE(ExpandValueReference(table, u"@chapterpages_inputtray").empty());

  ASSERT_TRUE(model.Set(kSetting, u"1:oneside:tray1;4:leadchapterpage:tray2;7:bothsides:tray2;",
                        kSetValidated));

  // One entry for each row, in row order. The second is empty because storing the leadchapterpage
  // row removed its tray2, so the tray2 found here comes from the third row.
  EXPECT_EQ(ExpandValueReference(table, u"@chapterpages_inputtray"),
            (std::vector<std::u16string>{u"tray1", u"", u"tray2"}));
  // The comparison holds as soon as one of the listed trays matches, here the third.
  EXPECT_TRUE(Condition::Compile(u"@chapterpages_inputtray == tray2", table)->Evaluate());
  EXPECT_FALSE(Condition::Compile(u"@chapterpages_inputtray == tray3", table)->Evaluate());

  // A table without the setting gives an empty list as well.
  ModelBuilder without;
  EXPECT_TRUE(ExpandValueReference(without.table(), u"@chapterpages_inputtray").empty());
}

}  // namespace
}  // namespace capsdb
