/*
 * Checks which limits a string item consults for each way of setting it. A validated set needs one
 * limit in force that takes the whole text, and it refuses constrained or locked items outright.
 * The forced and login-name modes and the default look at the first limit only, even when it is
 * out of force, while SetCurrentValueForced goes through the limits in force. Most tests share
 * JobName, whose two limits take letters or digits, and switch the first one off to tell these
 * rules apart.
 */
#include <gtest/gtest.h>

#include "capsdb/items/feature_lock.h"
#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::Constrain;
using testing::Definition;
using testing::Limit;
using testing::ModelBuilder;
using testing::ScopedAnsiCodeset;
using testing::SuspendWhen;
using testing::Utf8;

// "jobname" with two limits: letters up to 4 (out of force while "numbers" is "on"), then
// digits from 2 to 8.
struct JobName {
  // Declared first, so the code set is in place before the model is built and lasts until the
  // model is gone.
  ScopedAnsiCodeset codeset{"CP1252"};
  ModelBuilder model;
  AttributeItem* numbers;
  StringItem* item;

  JobName() {
    numbers = model.AddAttribute(u"numbers", u"off", 1);
    // "init" has 4 letters and just fits the first limit. Tests look for it to see that a refused
    // set stored nothing.
    item = model.AddString(Definition(u"jobname", u"feature", u"init", 2),
                           {Limit(0, 4, u"alphabet"), Limit(2, 8, u"numeric")});
    SuspendWhen(model, item->mutableLimits()[0].get(), {u"numbers == on"});
  }
  // The limit follows the switch without a reevaluate() call, unlike a constraint, which needs one
  // before it shows.
  void Numbers(bool on) { numbers->SetCurrentValue(on ? u"on" : u"off", kSetForced); }
};

TEST(StringSet, ValidatedSetTriesEveryLimitInForce) {
  struct Case {
    bool numbers;
    std::u16string value;
    bool accepted;
  };
  // One limit must take the whole text: "ab12" mixes both kinds and fails. "1" is no letter and is
  // under the digit limit's minimum of 2. The empty text passes even when only that limit is in
  // force, because the limit does not require a value.
  const Case cases[] = {
      {false, u"abcd", true}, {false, u"12345678", true}, {false, u"abcde", false},
      {false, u"1", false},   {false, u"ab12", false},    {false, u"", true},
      {true, u"abcd", false}, {true, u"12345678", true},  {true, u"123456789", false},
      {true, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value) + (c.numbers ? " numbers" : " letters"));
    JobName fixture;
    fixture.Numbers(c.numbers);
    EXPECT_EQ(fixture.item->SetCurrentValue(c.value, kSetValidated), c.accepted);
    EXPECT_EQ(fixture.item->CurrentValue(), c.accepted ? c.value : u"init");
  }
}

TEST(StringSet, ForcedSetChecksTheFirstLimitOnlyWhetherInForceOrNot) {
  struct Case {
    bool numbers;
    std::u16string value;
    bool accepted;
  };
  // With numbers on, "abcd" is taken by a limit that is out of force; with numbers off, "12345678"
  // fails although the second limit is in force and would take it.
  const Case cases[] = {
      {true, u"abcd", true},
      {false, u"abcd", true},
      {false, u"12345678", false},
      {false, u"abcde", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value) + (c.numbers ? " numbers" : " letters"));
    JobName fixture;
    fixture.Numbers(c.numbers);
    EXPECT_EQ(fixture.item->SetCurrentValue(c.value, kSetForced), c.accepted);
    EXPECT_EQ(fixture.item->CurrentValue(), c.accepted ? c.value : u"init");
  }
}

TEST(StringSet, RequiredEmptyValueIsRefusedOnlyWhenValidated) {
  ModelBuilder model;
  StringItem* item = model.AddString(Definition(u"user", u"feature", u"me"),
                                     {Limit(1, 8, u"nocheck", /*required=*/true)});
  EXPECT_FALSE(item->SetCurrentValue(u"", kSetValidated));
  EXPECT_EQ(item->CurrentValue(), u"me");
  EXPECT_TRUE(item->SetCurrentValue(u"", kSetForced));
  EXPECT_EQ(item->CurrentValue(), u"");
  // Puts a value back so that the empty set after it is a real change.
  EXPECT_TRUE(item->SetCurrentValueForced(u"me"));
  EXPECT_TRUE(item->SetCurrentValueForced(u""));
}

TEST(StringSet, ConstrainedOrLockedItemRefusesValidatedSetsEvenOfItsCurrentValue) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "constrained");
    JobName fixture;
    if (locked) {
      // The lock fixes the very value the item holds, so the first refusal below cannot be blamed
      // on a wrong value.
      fixture.item->AttachLock(
          std::make_unique<FeatureLock>(true, u"init", std::vector<std::u16string>{}));
    } else {
      Constrain(fixture.model, fixture.item, {}, {}, OptionalText(u"no"));
      // Without this evaluation the item would not count as constrained yet.
      fixture.model.table()->reevaluate();
      ASSERT_TRUE(fixture.item->isConstrained());
    }
    EXPECT_FALSE(fixture.item->SetCurrentValue(u"init", kSetValidated));
    EXPECT_FALSE(fixture.item->SetCurrentValue(u"ab", kSetValidated));
    // Only the validated mode is held back. A plain string item takes forced and login-name sets
    // despite its lock, whereas a locked plug-in string item refuses them.
    EXPECT_TRUE(fixture.item->SetCurrentValue(u"ab", kSetForced));
    EXPECT_EQ(fixture.item->CurrentValue(), u"ab");
    EXPECT_TRUE(fixture.item->SetCurrentValue(u"abc", kSetFromLoginName));
    EXPECT_EQ(fixture.item->CurrentValue(), u"abc");
  }
}

// A true answer does not mean the name was stored: "ab" is under the minimum of 3, is accepted,
// and "prior" stays. Callers who need to know must read the value back.
TEST(StringSet, LoginNameSetShortensOrDropsButAcceptsEveryValidCharacterString) {
  struct Case {
    std::u16string value;
    bool accepted;
    std::u16string after;
  };
  ScopedAnsiCodeset codeset("CP1252");
  // Characters are checked before the text is shortened: in "abcdefghijk1" the digit is the 12th
  // character and would be cut off at 10, yet the set is refused. The second limit would take
  // "abc1" but is not consulted.
  const Case cases[] = {
      {u"abcdef", true, u"abcdef"},
      // Too long: shortened to the maximum.
      {u"abcdefghijkl", true, u"abcdefghij"},
      // Shorter than the minimum: accepted, yet nothing is stored.
      {u"ab", true, u"prior"},
      // Empty passes the non-strict length check even though the limit requires a value.
      {u"", true, u""},
      // The character check decides the answer.
      {u"abc1", false, u"prior"},
      {u"abcdefghijk1", false, u"prior"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value));
    ModelBuilder model;
    StringItem* item =
        model.AddString(Definition(u"user", u"feature", u"prior"),
                        {Limit(3, 10, u"alphabet", /*required=*/true), Limit(0, 20, u"nocheck")});
    EXPECT_EQ(item->SetCurrentValue(c.value, kSetFromLoginName), c.accepted);
    EXPECT_EQ(item->CurrentValue(), c.after);
  }
}

TEST(StringSet, LoginNameSetUsesTheFirstLimitEvenOutOfForce) {
  JobName fixture;
  fixture.Numbers(true);
  // Only the digit limit is in force here, yet "1234" is held against the letter limit and fails.
  // "abcdef" passes the same limit and is cut to its maximum of 4.
  EXPECT_FALSE(fixture.item->SetCurrentValue(u"1234", kSetFromLoginName));
  EXPECT_TRUE(fixture.item->SetCurrentValue(u"abcdef", kSetFromLoginName));
  EXPECT_EQ(fixture.item->CurrentValue(), u"abcd");
}

TEST(StringSet, ItemWithoutLimitsRefusesEverything) {
  ModelBuilder model;
  // The starting "x" comes from the definition and passes no check. Later sets need a limit to
  // accept them, and there is none.
  StringItem* item = model.AddString(Definition(u"free", u"feature", u"x"), {});
  for (const int32_t mode : {kSetValidated, kSetForced, kSetFromLoginName}) {
    EXPECT_FALSE(item->SetCurrentValue(u"y", mode)) << mode;
  }
  EXPECT_FALSE(item->SetCurrentValueForced(u"y"));
  EXPECT_FALSE(item->SetDefaultValue(u"y"));
  EXPECT_EQ(item->CurrentValue(), u"x");
}

TEST(StringSetForced, TriesEveryLimitInForceWithoutStrictLength) {
  struct Case {
    bool numbers;
    std::u16string value;
    bool accepted;
  };
  // With numbers off, "12345678" is accepted here but refused by a set in forced mode, so the two
  // are not interchangeable. The relaxed length check still keeps the minimum for a text that is
  // not empty: "1" is too short for 2.
  const Case cases[] = {
      {false, u"abcd", true}, {false, u"12345678", true}, {true, u"abcd", false},
      {true, u"1234", true},  {true, u"1", false},        {false, u"ab-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.value) + (c.numbers ? " numbers" : " letters"));
    JobName fixture;
    fixture.Numbers(c.numbers);
    EXPECT_EQ(fixture.item->SetCurrentValueForced(c.value), c.accepted);
    EXPECT_EQ(fixture.item->CurrentValue(), c.accepted ? c.value : u"init");
  }
}

TEST(StringSetDefault, ChecksTheFirstLimitAndSetsBothValues) {
  JobName fixture;
  // The digit limit is in force and would take "12345", but a default is held against the first
  // limit alone.
  EXPECT_FALSE(fixture.item->SetDefaultValue(u"12345"));
  EXPECT_EQ(fixture.item->defaultValue(), u"init");
  fixture.Numbers(true);  // the first limit counts even out of force
  EXPECT_TRUE(fixture.item->SetDefaultValue(u"abc"));
  EXPECT_EQ(fixture.item->defaultValue(), u"abc");
  EXPECT_EQ(fixture.item->CurrentValue(), u"abc");
}

}  // namespace
}  // namespace capsdb
