/*
 * Pins down which texts a range item accepts, starting with the number parser and ending with
 * attribute items, which check nothing. A range item judges a text by its leading number alone and
 * then keeps the text as it was given, so a stored value need not be a clean number. The set mode,
 * constraints and locks make no difference to that check. Tests build their own model, and the
 * table-driven range test builds one per case and mode, so no stored value carries over.
 */
#include <gtest/gtest.h>

#include <limits>

#include "capsdb/items/feature_lock.h"
#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::Constrain;
using testing::Definition;
using testing::ModelBuilder;
using testing::Utf8;

// White space is skipped, one sign may follow, and digits are read up to the first other
// character. Without a digit at that point the result is 0, which is why "+-1" and "- 1" both give
// 0.
TEST(ParseDecimal, ReadsLikeTheCLibrarysAtoi) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"12", 12},
      {u"007", 7},
      {u"  7", 7},
      {u"\t\n\v\f\r 9", 9},
      {u"-3", -3},
      {u"+5", 5},
      {u"12abc", 12},
      {u"1 2", 1},
      {u"3.9", 3},
      {u"0x10", 0},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"+-1", 0},
      {u"- 1", 0},
      {u"\u00a05", 0},       // no-break space is not white space here
      {u"\uff11\uff12", 0},  // full-width digits are not digits
      {u"2147483647", kMax},
      {u"-2147483648", kMin},
      // Out of range saturates instead of overflowing.
      {u"2147483648", kMax},
      {u"99999999999999999999", kMax},
      {u"-99999999999999999999", kMin},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(ParseDecimal(text), value);
  }
}

// The parsed number is held against 1 to 99: "12abc" reads as 12 and is stored with its letters,
// "999x" reads as 999 and is refused, and "abc" reads as 0, below the minimum.
TEST(RangeSet, AcceptsTextsWhoseLeadingNumberIsInRangeAndStoresThemVerbatim) {
  struct Case {
    std::u16string value;
    bool accepted;
  };
  const Case cases[] = {
      {u"1", true},   {u"99", true},   {u"12abc", true}, {u"  5", true},
      {u"+7", true},  {u"42.9", true}, {u"0", false},    {u"100", false},
      {u"-1", false}, {u"abc", false}, {u"", false},     {u"999x", false},
  };
  for (const Case& c : cases) {
    // A forced set does not lift the range check, so the expected answer is the same in each mode.
    for (const int32_t mode : {kSetValidated, kSetForced, kSetFromLoginName}) {
      SCOPED_TRACE(Utf8(c.value) + " mode " + std::to_string(mode));
      // A fresh item starts at "10", which is what a refused set must leave in place.
      ModelBuilder model;
      RangeItem* copies =
          model.AddRange(Definition(u"copies", u"feature", u"10"), RangeLimits{1, 99, 1, 1});
      EXPECT_EQ(copies->SetCurrentValue(c.value, mode), c.accepted);
      EXPECT_EQ(copies->CurrentValue(), c.accepted ? c.value : u"10");
    }
  }
}

TEST(RangeSet, WithMinimumZeroATextWithoutDigitsIsAccepted) {
  ModelBuilder model;
  RangeItem* offset =
      model.AddRange(Definition(u"offset", u"feature", u"0"), RangeLimits{0, 5, 1, 1});
  // "none" reads as 0, and 0 lies within 0 to 5. Code that reads such an item back cannot count on
  // finding digits.
  EXPECT_TRUE(offset->SetCurrentValue(u"none", kSetValidated));
  EXPECT_EQ(offset->CurrentValue(), u"none");
}

TEST(RangeSet, ConstraintsAndLocksAreNotConsulted) {
  ModelBuilder model;
  RangeItem* copies =
      model.AddRange(Definition(u"copies", u"feature", u"1"), RangeLimits{1, 99, 1, 1});
  Constrain(model, copies, {}, OptionalText(u"1"));
  copies->AttachLock(std::make_unique<FeatureLock>(true, u"1", std::vector<std::u16string>{}));
  // The constraint shows on the item only after the table is evaluated. The assertion after it
  // makes sure the set below really meets a constrained item.
  model.table()->reevaluate();
  ASSERT_TRUE(copies->isConstrained());
  // The lock fixes "1", yet 50 lies within 1 to 99 and that is enough.
  EXPECT_TRUE(copies->SetCurrentValue(u"50", kSetValidated));
  EXPECT_EQ(copies->CurrentValue(), u"50");
}

TEST(RangeSetDefault, AppliesTheRangeCheckAndSetsBothValues) {
  ModelBuilder model;
  RangeItem* copies =
      model.AddRange(Definition(u"copies", u"feature", u"10"), RangeLimits{1, 99, 1, 1});
  // 100 is over the maximum of 99, so neither the default nor the current value moves.
  EXPECT_FALSE(copies->SetDefaultValue(u"100"));
  EXPECT_EQ(copies->defaultValue(), u"10");
  EXPECT_EQ(copies->CurrentValue(), u"10");
  // Reads as 20, so it passes, and both values keep the word after the number.
  EXPECT_TRUE(copies->SetDefaultValue(u"20 pages"));
  EXPECT_EQ(copies->defaultValue(), u"20 pages");
  EXPECT_EQ(copies->CurrentValue(), u"20 pages");
}

TEST(AttributeSet, TakesAnyTextInEveryMode) {
  ModelBuilder model;
  AttributeItem* note = model.AddAttribute(u"note", u"a");
  Constrain(model, note, {}, OptionalText(u"fixed"));
  model.table()->reevaluate();
  for (const int32_t mode : {kSetValidated, kSetForced, kSetFromLoginName}) {
    // The mode's digit makes the text differ from pass to pass, so a set that stored nothing would
    // be noticed. The quote, tab and accented letter must come back unchanged.
    const std::u16string value = u"v" + std::u16string(1, u'0' + mode) + u"\"\t\u00e9";
    EXPECT_TRUE(note->SetCurrentValue(value, mode));
    EXPECT_EQ(note->CurrentValue(), value);
  }
  EXPECT_TRUE(note->SetCurrentValue(u"", kSetValidated));
  EXPECT_EQ(note->CurrentValue(), u"");
  // Attributes have no default of their own to set.
  EXPECT_FALSE(note->SetDefaultValue(u"x"));
}

}  // namespace
}  // namespace capsdb
