#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "capsdb/base/serial_stream.h"
#include "capsdb/items/feature_lock.h"
#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::AddCombination;
using testing::Constrain;
using testing::Definition;
using testing::DisableWhen;
using testing::ModelBuilder;
using testing::Utf8;

// "duplex" with options off, long, short; "short" is disabled while "paper" is "envelope", and
// the item is fixed to "off" while "paper" is "label".
struct Duplex {
  ModelBuilder model;
  AttributeItem* paper;
  PickOneItem* duplex;

  Duplex() {
    paper = model.AddAttribute(u"paper", u"envelope", 1);
    duplex =
        model.AddPickOne(Definition(u"duplex", u"feature", u"off", 2), {u"off", u"long", u"short"});
    DisableWhen(model, duplex->FindOption(u"short"), {u"paper == envelope"});
    Constrain(model, duplex, {u"paper == label"}, OptionalText(u"off"));
    model.table()->reevaluate();
  }
};

TEST(PickOneSet, ModeDecidesWhetherDisabledOptionsAndConstraintsCount) {
  struct Case {
    std::u16string paper;
    std::u16string value;
    int32_t mode;
    bool accepted;
    std::u16string after;
  };
  const Case cases[] = {
      {u"envelope", u"long", kSetValidated, true, u"long"},
      {u"envelope", u"long", kSetForced, true, u"long"},
      {u"envelope", u"long", kSetFromLoginName, true, u"long"},
      // A disabled option: only a forced set takes it.
      {u"envelope", u"short", kSetValidated, false, u"off"},
      {u"envelope", u"short", kSetForced, true, u"short"},
      {u"envelope", u"short", kSetFromLoginName, false, u"off"},
      // Unknown names fail in every mode.
      {u"envelope", u"both", kSetValidated, false, u"off"},
      {u"envelope", u"both", kSetForced, false, u"off"},
      {u"envelope", u"both", kSetFromLoginName, false, u"off"},
      {u"envelope", u"", kSetForced, false, u"off"},
      // An active constraint overrides a validated set at once, which reports failure; the
      // other modes do not apply constraints.
      {u"label", u"long", kSetValidated, false, u"off"},
      {u"label", u"long", kSetForced, true, u"long"},
      {u"label", u"long", kSetFromLoginName, true, u"long"},
      {u"plain", u"short", kSetValidated, true, u"short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.paper + u" " + c.value) + " mode " + std::to_string(c.mode));
    Duplex fixture;
    fixture.paper->SetCurrentValue(c.paper, kSetForced);
    EXPECT_EQ(fixture.duplex->SetCurrentValue(c.value, c.mode), c.accepted);
    EXPECT_EQ(fixture.duplex->CurrentValue(), c.after);
    EXPECT_EQ(fixture.duplex->currentOption()->name(), c.after);
  }
}

TEST(PickOneSet, ConstraintThatOnlyHidesDoesNotFailAValidatedSet) {
  Duplex fixture;
  fixture.model.AddAttribute(u"hide", u"on", 1);
  Constrain(fixture.model, fixture.duplex, {u"hide == on"}, {}, OptionalText(u"yes"));
  EXPECT_TRUE(fixture.duplex->SetCurrentValue(u"long", kSetValidated));
  EXPECT_TRUE(fixture.duplex->IsHidden());
}

TEST(PickOneSet, ValidatedSetOfTheFixedValueItselfReportsFailure) {
  // The constraint forces the value the caller asked for, yet the set still counts as
  // overridden: applying the fixed value answered true.
  Duplex fixture;
  fixture.paper->SetCurrentValue(u"label", kSetForced);
  EXPECT_FALSE(fixture.duplex->SetCurrentValue(u"off", kSetValidated));
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"off");
}

TEST(PickOneSet, LockRefusesNamesItDoesNotAllowInEveryMode) {
  Duplex fixture;
  fixture.duplex->AttachLock(
      std::make_unique<FeatureLock>(false, u"", std::vector<std::u16string>{u"off", u"short"}));
  for (const int32_t mode : {kSetValidated, kSetForced, kSetFromLoginName}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(fixture.duplex->SetCurrentValue(u"long", mode));
    EXPECT_EQ(fixture.duplex->CurrentValue(), u"off");
  }
  // An allowed name still goes through the usual checks: "short" is disabled.
  EXPECT_FALSE(fixture.duplex->SetCurrentValue(u"short", kSetValidated));
  EXPECT_TRUE(fixture.duplex->SetCurrentValue(u"short", kSetForced));
}

TEST(PickOneSetDefault, NeedsAnOptionOfThatName) {
  Duplex fixture;
  ASSERT_TRUE(fixture.duplex->SetCurrentValue(u"long", kSetForced));
  EXPECT_FALSE(fixture.duplex->SetDefaultValue(u"both"));
  EXPECT_EQ(fixture.duplex->defaultValue(), u"off");
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"long");
  // Disabled options are not refused: no constraint is consulted.
  EXPECT_TRUE(fixture.duplex->SetDefaultValue(u"short"));
  EXPECT_EQ(fixture.duplex->defaultValue(), u"short");
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"short");
  EXPECT_EQ(fixture.duplex->currentOption()->name(), u"short");
}

TEST(PickOneForcedSet, MovesAwayFromADisabledOptionAtTheNextResolution) {
  Duplex fixture;
  ASSERT_TRUE(fixture.duplex->SetCurrentValueForced(u"short"));
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"short");
  fixture.model.table()->reevaluate();
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"off");
}

TEST(PickOneForcedSet, StaysOnADisabledOptionThatAConstraintFixes) {
  Duplex fixture;
  fixture.model.AddAttribute(u"want_short", u"yes", 1);
  Constrain(fixture.model, fixture.duplex, {u"want_short == yes"}, OptionalText(u"short"));
  ASSERT_TRUE(fixture.duplex->SetCurrentValueForced(u"short"));
  fixture.model.table()->reevaluate();
  EXPECT_EQ(fixture.duplex->CurrentValue(), u"short");
  EXPECT_TRUE(fixture.duplex->FindOption(u"short")->IsDisabled());
}

// The disabled flags a description reports, by option name, as the last pass left them.
std::vector<std::pair<std::u16string, bool>> DisabledFlags(PickOneItem* item) {
  std::vector<std::pair<std::u16string, bool>> flags;
  ItemDescription description = item->Describe();
  for (const OptionDescription& option :
       std::get<std::vector<OptionDescription>>(description.typeData)) {
    flags.emplace_back(option.name, option.disabled);
  }
  return flags;
}

TEST(PickOnePass, BringsUpToDateOptionsThatGainConstraintsOrABaseAfterAPass) {
  Duplex fixture;
  PickOneOption* wide = AddCombination(fixture.duplex, u"+wide", u"off");
  fixture.model.table()->reevaluate();
  using Flags = std::vector<std::pair<std::u16string, bool>>;
  EXPECT_EQ(DisabledFlags(fixture.duplex),
            (Flags{{u"off", false}, {u"long", false}, {u"short", true}, {u"+wide", false}}));

  // Constraints attached to options the item already holds count from the next pass on.
  DisableWhen(fixture.model, fixture.duplex->FindOption(u"long"), {u"paper == envelope"});
  DisableWhen(fixture.model, wide, {u"paper == label"});
  fixture.model.table()->reevaluate();
  EXPECT_EQ(DisabledFlags(fixture.duplex),
            (Flags{{u"off", false}, {u"long", true}, {u"short", true}, {u"+wide", false}}));
  fixture.paper->SetCurrentValue(u"label", kSetForced);
  fixture.model.table()->reevaluate();
  EXPECT_EQ(DisabledFlags(fixture.duplex),
            (Flags{{u"off", false}, {u"long", false}, {u"short", false}, {u"+wide", true}}));

  // So does a new base: the combination option shares the state of the option it stands on.
  PickOneOption* plain = fixture.duplex->AddOption(PickOneOption::Combination(u"+plain"));
  fixture.paper->SetCurrentValue(u"envelope", kSetForced);
  fixture.model.table()->reevaluate();
  EXPECT_FALSE(DisabledFlags(fixture.duplex).back().second);
  plain->setBase(fixture.duplex->FindOption(u"short"));
  fixture.model.table()->reevaluate();
  EXPECT_TRUE(DisabledFlags(fixture.duplex).back().second);
}

// A combination option stands only on an option of its own item, and only once it is in one.
TEST(PickOneOptions, ACombinationOptionStandsOnlyOnAnOptionOfItsOwnItem) {
  Duplex fixture;
  PickOneItem* other =
      fixture.model.AddPickOne(Definition(u"other", u"feature", u"a", 1), {u"a", u"b"});
  std::unique_ptr<PickOneOption> loose = PickOneOption::Combination(u"+loose");
  EXPECT_FALSE(loose->setBase(fixture.duplex->FindOption(u"short")));  // in no item yet
  EXPECT_EQ(loose->base(), nullptr);

  PickOneOption* wide = AddCombination(fixture.duplex, u"+wide", u"short");
  PickOneOption* shortEdge = fixture.duplex->FindOption(u"short");
  EXPECT_EQ(wide->base(), shortEdge);
  EXPECT_EQ(wide->BaseName(), u"short");
  EXPECT_FALSE(wide->setBase(other->FindOption(u"b")));  // another item's option
  EXPECT_EQ(wide->base(), nullptr);
  EXPECT_EQ(wide->BaseName(), u"");
  EXPECT_TRUE(wide->setBase(shortEdge));
  EXPECT_EQ(wide->base(), shortEdge);
  EXPECT_TRUE(wide->setBase(nullptr));
  EXPECT_EQ(wide->base(), nullptr);
  // Nor on another combination option, which could stand on it in turn.
  PickOneOption* narrow = AddCombination(fixture.duplex, u"+narrow", u"short");
  EXPECT_FALSE(wide->setBase(narrow));
  EXPECT_EQ(wide->base(), nullptr);
  EXPECT_FALSE(wide->IsDisabled());  // "+wide" has no constraints, and stands on nothing
  // An ordinary option stands on nothing.
  EXPECT_FALSE(fixture.duplex->FindOption(u"long")->setBase(shortEdge));
  EXPECT_EQ(fixture.duplex->FindOption(u"long")->base(), nullptr);
}

TEST(PickOneRecord, ACombinationOptionStoredAsPlainStandsOnNothing) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0);
  std::vector<std::unique_ptr<PickOneOption>> options;
  options.push_back(PickOneOption::Combination(u"plain"));
  options.back()->constraints().push_back(model.When({u"x == on"}));
  options.push_back(PickOneOption::Combination(u"+custom"));
  PickOneItem stored(Definition(u"paper_mediatype", u"feature", u"plain", 1), std::move(options));
  SerialStream written;
  ASSERT_TRUE(stored.Serialize(written));

  SerialStream image(written.bytes());
  std::u16string tag;
  ASSERT_TRUE(image.ReadText(&tag));
  std::unique_ptr<PickOneItem> item = PickOneItem::ReadRecord(image, model.table());
  ASSERT_NE(item, nullptr);
  for (const char16_t* name : {u"plain", u"+custom"}) {
    const PickOneOption* option = item->FindOption(name);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->base(), nullptr) << Utf8(name);
  }
  item->Reevaluate();
  EXPECT_TRUE(item->FindOption(u"plain")->IsDisabled());
  EXPECT_FALSE(item->FindOption(u"+custom")->IsDisabled());
}

TEST(PickOnePass, KeepsTheFirstOptionOfTheCurrentName) {
  ModelBuilder model;
  PickOneItem* item =
      model.AddPickOne(Definition(u"finish", u"feature", u"staple", 1), {u"staple", u"punch"});
  PickOneOption* first = item->FindOption(u"staple");
  PickOneOption* second = item->AddOption(std::make_unique<PickOneOption>(u"staple"));
  ASSERT_NE(first, second);
  item->SetCurrentOption(second);
  model.table()->reevaluate();
  EXPECT_EQ(item->currentOption(), first);
  EXPECT_EQ(item->CurrentValue(), u"staple");
}

}  // namespace
}  // namespace capsdb
