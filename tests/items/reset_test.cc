/*
 * Checks how an item goes back to its default. The target is the lock's fixed value if there is
 * one, otherwise the item's default. An item already at the target succeeds at once; otherwise the
 * target goes through a forced set, which can still refuse it under the rules of that kind of
 * item. The last two tests work on the built database, where an accepted reset also marks the
 * object unresolved, so that the next read evaluates again.
 */
#include <gtest/gtest.h>

#include "capsdb/items/feature_lock.h"
#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::AddTwoPassPair;
using testing::Definition;
using testing::DisableWhen;
using testing::Handle;
using testing::Limit;
using testing::ModelBuilder;
using testing::StoredValue;
using testing::SuspendWhen;

// The default has 7 characters against a limit of 3, so an actual set of it must fail. The first
// reset succeeds because the value already matches; once "abc" is stored, the same call has to set
// the default and is refused.
TEST(ResetToDefault, ValueEqualToTheTargetAnswersOneWithoutSetting) {
  ModelBuilder model;
  // No limit accepts the default, so only the shortcut can answer 1.
  StringItem* item =
      model.AddString(Definition(u"code", u"feature", u"toolong"), {Limit(0, 3, u"nocheck")});
  EXPECT_TRUE(item->ResetToDefault());
  EXPECT_EQ(item->CurrentValue(), u"toolong");
  ASSERT_TRUE(item->SetCurrentValue(u"abc", kSetValidated));
  EXPECT_FALSE(item->ResetToDefault());
  EXPECT_EQ(item->CurrentValue(), u"abc");
}

// One item of each kind is moved off its default and then reset. Some defaults are built so that
// the forced set meets an obstacle: a disabled option, a number out of range, too many rows or a
// suspended limit.
TEST(ResetToDefault, SetsTheDefaultAsAForcedSetOfEachKind) {
  ModelBuilder model;
  model.AddAttribute(u"off_switch", u"on", 1);
  PickOneItem* pick = model.AddPickOne(Definition(u"pick", u"feature", u"a"), {u"a", u"b"});
  DisableWhen(model, pick->FindOption(u"a"), {u"off_switch == on"});
  RangeItem* range =
      model.AddRange(Definition(u"range", u"feature", u"5"), RangeLimits{1, 9, 1, 1});
  // The definition may carry a default of 50 although the range ends at 9; the check comes only
  // with a set.
  RangeItem* badRange =
      model.AddRange(Definition(u"bad_range", u"feature", u"50"), RangeLimits{1, 9, 1, 1});
  AttributeItem* attribute = model.AddAttribute(u"attr", u"first");
  TableItem* table = model.AddTable(Definition(u"table", u"feature", u"1:a;2:b;"), {u"n", u"t"},
                                    {{0, 1, u"", false}, {0, 5, u"", false}});
  // "abc" is too long for the first limit of 2 and would fit only the second, which is suspended
  // while off_switch is "on".
  StringItem* string = model.AddString(Definition(u"string", u"feature", u"abc"),
                                       {Limit(0, 2, u"nocheck"), Limit(0, 5, u"alphabet")});
  SuspendWhen(model, string->mutableLimits()[1].get(), {u"off_switch == on"});

  // These sets must succeed, since an item still at its default would answer 1 by the shortcut and
  // its set would go untested.
  ASSERT_TRUE(pick->SetCurrentValue(u"b", kSetForced));
  ASSERT_TRUE(range->SetCurrentValue(u"7", kSetForced));
  ASSERT_TRUE(badRange->SetCurrentValue(u"7", kSetForced));
  ASSERT_TRUE(attribute->SetCurrentValue(u"second", kSetForced));
  ASSERT_TRUE(table->SetCurrentValue(u"", kSetForced));
  ASSERT_TRUE(string->SetCurrentValue(u"z", kSetForced));

  // A forced set takes a disabled option.
  EXPECT_TRUE(pick->ResetToDefault());
  EXPECT_EQ(pick->CurrentValue(), u"a");
  EXPECT_TRUE(range->ResetToDefault());
  EXPECT_EQ(range->CurrentValue(), u"5");
  // A default outside the range cannot be set back.
  EXPECT_FALSE(badRange->ResetToDefault());
  EXPECT_EQ(badRange->CurrentValue(), u"7");
  EXPECT_TRUE(attribute->ResetToDefault());
  EXPECT_EQ(attribute->CurrentValue(), u"first");
  // Two rows: the first limit refuses, the second takes them.
  EXPECT_TRUE(table->ResetToDefault());
  EXPECT_EQ(table->CurrentValue(), u"1:a;2:b;");
  // The only limit that would take "abc" is out of force.
  EXPECT_FALSE(string->ResetToDefault());
  EXPECT_EQ(string->CurrentValue(), u"z");
}

TEST(ResetToDefault, LockWithAFixedValueIsTheTarget) {
  ModelBuilder model;
  PickOneItem* pick = model.AddPickOne(Definition(u"pick", u"feature", u"a"), {u"a", u"b", u"c"});
  // The fixed value "c" differs from the default "a", so the result shows which of the two was the
  // target.
  pick->AttachLock(std::make_unique<FeatureLock>(true, u"c", std::vector<std::u16string>{}));
  EXPECT_TRUE(pick->ResetToDefault());
  EXPECT_EQ(pick->CurrentValue(), u"c");
  // At the fixed value already: nothing to do.
  EXPECT_TRUE(pick->ResetToDefault());
  EXPECT_EQ(pick->CurrentValue(), u"c");

  // A lock without a fixed value leaves the default as the target, which the lock must allow.
  for (const bool allowsDefault : {true, false}) {
    SCOPED_TRACE(allowsDefault);
    ModelBuilder other;
    PickOneItem* item =
        other.AddPickOne(Definition(u"other", u"feature", u"a"), {u"a", u"b", u"c"});
    // "b" comes first in the list, so ending at "a" shows that the target is the default and not
    // the first allowed name.
    std::vector<std::u16string> allowed = {u"b"};
    if (allowsDefault) allowed.push_back(u"a");
    item->AttachLock(std::make_unique<FeatureLock>(false, u"", allowed));
    // The item has to leave "a" first: a value equal to the target succeeds without the lock being
    // asked.
    ASSERT_TRUE(item->SetCurrentValue(u"b", kSetForced));
    EXPECT_EQ(item->ResetToDefault(), allowsDefault);
    EXPECT_EQ(item->CurrentValue(), allowsDefault ? u"a" : u"b");
  }
}

TEST(ObjectReset, AcceptedResetMarksUnresolvedEvenWhenNothingChanged) {
  ModelBuilder model;
  AddTwoPassPair(model);
  // "plain" is never changed, so its reset stores nothing new and only the accepted answer can
  // mark the object unresolved.
  model.AddAttribute(u"plain", u"same");
  auto database = model.Build();
  ASSERT_TRUE(database->resolved());
  // "early" holds "a" after one evaluation and "x" after two, which makes it a counter for the
  // passes that have run.
  ASSERT_EQ(StoredValue(database.get(), u"early"), u"a");  // one pass so far

  CDB_ResetItemCurrentValue(Handle(database.get()), u"plain");
  EXPECT_FALSE(database->resolved());
  // The next read runs a second pass.
  EXPECT_EQ(testing::ReadValue(database.get(), u"early"), u"x");
  EXPECT_TRUE(database->resolved());
}

TEST(ObjectReset, RefusedOrUnknownResetAnswersZeroAndKeepsTheResolvedState) {
  ModelBuilder model;
  model.AddRange(Definition(u"bad_range", u"feature", u"50"), RangeLimits{1, 9, 1, 1});
  auto database = model.Build();
  // A validated set leaves the object resolved, as the next assertion confirms. The checks below
  // need that starting point, or they could not tell whether a refused reset disturbed the state.
  ASSERT_TRUE(database->setCurrentValue(u"bad_range", u"7", kSetValidated));
  ASSERT_TRUE(database->resolved());
  // The default of 50 lies outside 1 to 9, so the forced set refuses it and 7 stays.
  EXPECT_FALSE(database->resetCurrentValue(u"bad_range"));
  EXPECT_FALSE(database->resetCurrentValue(u"missing"));
  EXPECT_TRUE(database->resolved());
  EXPECT_EQ(StoredValue(database.get(), u"bad_range"), u"7");
}

}  // namespace
}  // namespace capsdb
