/*
 * Checks table values, text in which ":" parts cells and ";" ends rows, from parsing to storing
 * them in an item. The set paths differ in how they use the item's row-count limits. Validated and
 * default sets go by the last limit that is not disabled, SetCurrentValueForced looks for the
 * first one that admits the rows, and a set in kSetForced mode checks no count. The Pages fixture
 * supplies an item whose limits can be switched off, and text that does not parse is refused
 * whichever path it takes.
 */
#include <gtest/gtest.h>

#include "capsdb/base/table_text.h"
#include "capsdb/items/feature_lock.h"
#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::Constrain;
using testing::Definition;
using testing::ModelBuilder;
using testing::SuspendWhen;
using testing::Utf8;

TEST(TableText, ParsesRowsEndedBySemicolonsWithTheColumnCount) {
  struct Case {
    std::u16string text;
    bool parses;
    std::u16string normal;
  };
  // Empty text is zero rows and parses. An empty cell still counts as a cell, so ":;" is one row
  // with the two columns asked for.
  const Case cases[] = {
      {u"a:b;c:d;", true, u"a:b;c:d;"},
      {u"", true, u""},
      {u"a:b;", true, u"a:b;"},
      {u":;", true, u":;"},
      {u"a:;:d;", true, u"a:;:d;"},
      // The last row is not ended: its last cell is never completed.
      {u"a:b;c:d", false, u""},
      {u"a:b", false, u""},
      // ...so an unended row with one cell too many still has the column count.
      {u"a:b;c:d:e", true, u"a:b;c:d;"},
      {u"a;", false, u""},
      {u"a:b:c;", false, u""},
      {u"a:b;c;", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    std::vector<TableRow> rows;
    // A wrong verdict ends the whole test, because the rows would mean nothing in the check below.
    ASSERT_EQ(ParseTableRows(c.text, 2, &rows), c.parses);
    if (c.parses) {
      // Joining the rows again shows the normal form, in which the last row is ended too. What a
      // failed parse leaves in the vector is not checked.
      EXPECT_EQ(JoinTableRows(rows), c.normal);
    }
  }
}

// "pages", two columns, with the row-count limits 0..1 and 0..3; the second is disabled while
// "short" is "on". Each case can also disable the first through "tiny".
struct Pages {
  // The pointers below come from this model, so they are used only while the fixture lives. No
  // database is built; the tests work on the items directly.
  ModelBuilder model;
  AttributeItem* tiny;
  AttributeItem* shortList;
  TableItem* item;

  explicit Pages(std::vector<TableLimitInfo> limits = {{0, 1, u"", false}, {0, 3, u"", false}}) {
    tiny = model.AddAttribute(u"tiny", u"off", 1);
    shortList = model.AddAttribute(u"short", u"off", 1);
    item = model.AddTable(Definition(u"pages", u"feature", u"x:y;", 2), {u"page", u"tray"}, limits);
    // A test may pass fewer than two limits, or none, so a suspension is attached only where there
    // is a limit to carry it.
    if (item->limits().size() > 0) SuspendWhen(model, item->limits()[0].get(), {u"tiny == on"});
    if (item->limits().size() > 1) {
      SuspendWhen(model, item->limits()[1].get(), {u"short == on"});
    }
  }
  // The switches are set in forced mode. The limits follow them without a reevaluate() call,
  // unlike the constraint attached further down.
  void Disable(bool first, bool second) {
    tiny->SetCurrentValue(first ? u"on" : u"off", kSetForced);
    shortList->SetCurrentValue(second ? u"on" : u"off", kSetForced);
  }
};

TEST(TableSet, ValidatedSetChecksRowsAgainstTheLastLimitNotDisabled) {
  struct Case {
    const char* label;
    bool disableFirst;
    bool disableSecond;
    std::u16string value;
    bool accepted;
    std::u16string after;
  };
  // "x:y;" is the default, so finding it afterwards means the refused set changed nothing. Three
  // rows pass while both limits are usable, although the first stops at 1, so the later limit
  // alone decides. With both disabled even zero rows are refused, since no limit is left to admit
  // them.
  const Case cases[] = {
      {"second limit decides", false, false, u"1:a;2:b;3:c;", true, u"1:a;2:b;3:c;"},
      {"second limit decides, too many", false, false, u"1:a;2:b;3:c;4:d;", false, u"x:y;"},
      {"second disabled, first decides", false, true, u"1:a;2:b;", false, u"x:y;"},
      {"second disabled, one row", false, true, u"1:a;", true, u"1:a;"},
      {"first disabled", true, false, u"1:a;2:b;", true, u"1:a;2:b;"},
      {"every limit disabled", true, true, u"", false, u"x:y;"},
      {"zero rows", false, false, u"", true, u""},
      {"wrong column count", false, false, u"1:a:b;", false, u"x:y;"},
      {"last row not ended", false, false, u"1:a;2:b", false, u"x:y;"},
      {"normal form is stored", false, false, u"1:a;2:b:c", true, u"1:a;2:b;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new fixture for each case keeps an accepted value from showing up as the result of the
    // next one.
    Pages fixture;
    fixture.Disable(c.disableFirst, c.disableSecond);
    EXPECT_EQ(fixture.item->SetCurrentValue(c.value, kSetValidated), c.accepted);
    EXPECT_EQ(fixture.item->CurrentValue(), c.after);
  }
}

TEST(TableSet, WithoutLimitsOnlyAForcedOrLoginNameSetSucceeds) {
  // The explicit empty vector replaces the two default limits.
  Pages fixture(std::vector<TableLimitInfo>{});
  EXPECT_FALSE(fixture.item->SetCurrentValue(u"1:a;", kSetValidated));
  EXPECT_TRUE(fixture.item->SetCurrentValue(u"1:a;2:b;3:c;4:d;5:e;", kSetForced));
  EXPECT_EQ(fixture.item->CurrentValue(), u"1:a;2:b;3:c;4:d;5:e;");
  EXPECT_TRUE(fixture.item->SetCurrentValue(u"1:a;", kSetFromLoginName));
  EXPECT_EQ(fixture.item->CurrentValue(), u"1:a;");
  // Forced mode skips the row count but not the parsing: the unended row "2" never completes a
  // cell.
  EXPECT_FALSE(fixture.item->SetCurrentValue(u"1:a;2", kSetForced));
}

TEST(TableSet, ConstrainedOrLockedItemTakesOnlyForcedSets) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "constrained");
    Pages fixture;
    if (locked) {
      fixture.item->AttachLock(
          std::make_unique<FeatureLock>(true, u"x:y;", std::vector<std::u16string>{}));
    } else {
      Constrain(fixture.model, fixture.item, {}, {}, OptionalText(u"yes"));
      // The constraint is evaluated by hand here, as there is no built database to do it. The lock
      // needs no such step.
      fixture.model.table()->reevaluate();
    }
    // One row is within 0..3, so the row count cannot be the reason for this refusal.
    EXPECT_FALSE(fixture.item->SetCurrentValue(u"1:a;", kSetValidated));
    // The login-name mode passes on an item without limits, but it does not override a constraint
    // or a lock.
    EXPECT_FALSE(fixture.item->SetCurrentValue(u"1:a;", kSetFromLoginName));
    // A forced set parses but checks no row count.
    EXPECT_TRUE(fixture.item->SetCurrentValue(u"1:a;2:b;3:c;4:d;", kSetForced));
    EXPECT_EQ(fixture.item->CurrentValue(), u"1:a;2:b;3:c;4:d;");
  }
}

TEST(TableSetForced, TakesTheFirstLimitNotDisabledThatAdmitsTheRows) {
  struct Case {
    bool disableFirst;
    bool disableSecond;
    std::u16string value;
    bool accepted;
  };
  // One row fits the first limit, while three rows fail 0..1 and are then admitted by 0..3. With
  // the second limit disabled, two rows have only 0..1 left and are refused.
  const Case cases[] = {
      {false, false, u"1:a;", true},     {false, false, u"1:a;2:b;3:c;", true},
      {false, true, u"1:a;2:b;", false}, {true, false, u"1:a;", true},
      {true, true, u"", false},          {false, false, u"1:a;2:b;3:c;4:d;", false},
      {false, false, u"1:a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value) + (c.disableFirst ? " -first" : "") +
                 (c.disableSecond ? " -second" : ""));
    Pages fixture;
    fixture.Disable(c.disableFirst, c.disableSecond);
    EXPECT_EQ(fixture.item->SetCurrentValueForced(c.value), c.accepted);
    // The accepted values are already in normal form, so each is expected back unchanged.
    EXPECT_EQ(fixture.item->CurrentValue(), c.accepted ? c.value : u"x:y;");
  }
}

TEST(TableSetForced, LimitsAreNotMerged) {
  // Neither 0..1 nor 3..4 admits two rows, although their union spans them.
  Pages fixture({{0, 1, u"", false}, {3, 4, u"", false}});
  EXPECT_FALSE(fixture.item->SetCurrentValueForced(u"1:a;2:b;"));
  // Three rows fail 0..1, and the search goes on to 3..4, which admits them.
  EXPECT_TRUE(fixture.item->SetCurrentValueForced(u"1:a;2:b;3:c;"));
}

TEST(TableSetDefault, ChecksLikeAValidatedSetAndStoresTheNormalForm) {
  Pages fixture;
  EXPECT_FALSE(fixture.item->SetDefaultValue(u"1:a;2:b;3:c;4:d;"));
  EXPECT_EQ(fixture.item->defaultValue(), u"x:y;");
  // The unended second row completes "2" and "b" at their colons and drops "extra", so two rows of
  // two cells are stored.
  EXPECT_TRUE(fixture.item->SetDefaultValue(u"1:a;2:b:extra"));
  EXPECT_EQ(fixture.item->defaultValue(), u"1:a;2:b;");
  // The current value moves with the new default; no value had been set on this item before.
  EXPECT_EQ(fixture.item->CurrentValue(), u"1:a;2:b;");
}

}  // namespace
}  // namespace capsdb
