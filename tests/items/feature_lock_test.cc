/*
 * Checks how a FeatureLock, made from a flag, a fixed value and a list of allowed names, acts on
 * items. Enforce must both return the expected result and leave the expected current value, on
 * pick-one, string and range items. Accepts is asked about bare values, with no item involved.
 */
#include "capsdb/items/feature_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Limit;
using testing::ModelBuilder;
using testing::Utf8;
using Strings = std::vector<std::u16string>;

TEST(FeatureLockEnforce, PickOneKeepsAnAllowedValueThenTriesFixedThenAllowedInOrder) {
  struct Case {
    const char* label;
    std::u16string current;
    std::u16string fixedValue;
    Strings allowed;
    Strings disabled;
    bool acted;
    std::u16string value;
  };
  const Case cases[] = {
      {"current value allowed", u"d", u"c", {u"b", u"d"}, {}, true, u"d"},
      {"fixed value before the allowed names", u"a", u"c", {u"b", u"d"}, {}, true, u"c"},
      {"allowed current value disabled", u"d", u"c", {u"b", u"d"}, {u"d"}, true, u"c"},
      {"fixed value disabled", u"a", u"c", {u"b", u"d"}, {u"c"}, true, u"b"},
      {"nothing available", u"a", u"c", {u"b"}, {u"b", u"c"}, false, u"a"},
      {"unknown fixed value", u"a", u"zz", {}, {}, false, u"a"},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    model.AddAttribute(u"off", u"yes");
    PickOneItem* item =
        model.AddPickOne(Definition(u"item", u"feature", c.current), {u"a", u"b", u"c", u"d"});
    // "off" is "yes" from the start, so the constraint holds and Enforce must pass over the
    // option. With c disabled, for example, the fixed value drops out and b, the first allowed
    // name, is taken.
    for (const std::u16string& name : c.disabled) {
      item->FindOption(name)->constraints().push_back(model.When({u"off == yes"}));
    }
    const FeatureLock lock(true, c.fixedValue, c.allowed);
    // True means the item ends on a permitted value, not that it changed: the first case keeps d
    // and still expects true.
    EXPECT_EQ(lock.Enforce(*item), c.acted) << c.label;
    EXPECT_EQ(item->CurrentValue(), c.value) << c.label;
  }
}

TEST(FeatureLockEnforce, StringTakesTheFixedValueInForcedMode) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on");
  StringItem* item =
      model.AddString(Definition(u"name", u"feature", u""), {Limit(0, 4, u"alphabet")});
  // This makes the item refuse "abc" in validated mode, as asserted below, so a successful Enforce
  // shows that it sets by force.
  item->mutableConstraints().push_back(model.When({u"x == on"}));
  item->ApplyConstraints();
  ASSERT_FALSE(item->SetCurrentValue(u"abc", kSetValidated)) << "constrained: mode 0 refused";

  EXPECT_TRUE(FeatureLock(true, u"abc", {}).Enforce(*item));
  EXPECT_EQ(item->CurrentValue(), u"abc");
  // Force does not lift the length limit: six characters against a maximum of 4.
  EXPECT_FALSE(FeatureLock(true, u"abcdef", {}).Enforce(*item)) << "first limit too short";
  EXPECT_EQ(item->CurrentValue(), u"abc");
}

TEST(FeatureLockEnforce, OtherKindsAreLeftAlone) {
  ModelBuilder model;
  RangeItem* range = model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 9, 1, 1});
  // 5 lies within 1 to 9, so the refusal comes from the kind of item, not from the value.
  EXPECT_FALSE(FeatureLock(true, u"5", {}).Enforce(*range));
  EXPECT_EQ(range->CurrentValue(), u"1");
}

TEST(FeatureLockAccepts, OnlyTheFixedValueOrAnAllowedName) {
  const FeatureLock lock(false, u"on", {u"auto", u"eco"});
  for (const char16_t* value : {u"on", u"auto", u"eco"}) EXPECT_TRUE(lock.Accepts(value));
  for (const char16_t* value : {u"off", u"", u"ON"}) EXPECT_FALSE(lock.Accepts(value));
}

}  // namespace
}  // namespace capsdb
