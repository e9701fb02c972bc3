/*
 * Checks single constraints first, then what an item's list of constraints does to its value and
 * hidden state. A constraint holds conditions that must all be met and may carry a fixed value, a
 * hidden state or both. Evaluate stores the outcome that IsActive and Reasons report afterwards.
 * ApplyConstraints brings the item's whole list up to date and lets the first active constraint
 * decide. The last two tests reach it through the table's reevaluate after changing the item that
 * a condition or a fixed value refers to.
 */
#include "capsdb/constraints/constraint.h"

#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using platform::Measurement;
using testing::Constrain;
using testing::Definition;
using testing::ModelBuilder;
using testing::ScopedMeasurement;
using testing::Utf8;

TEST(ConstraintEvaluate, WithoutConditionsIsAlwaysActiveWithAnEmptyReasonList) {
  ModelBuilder model;
  Constraint constraint = model.When({});
  // Being active is a stored result, so even a constraint with nothing to check stays inactive
  // until Evaluate has run.
  EXPECT_FALSE(constraint.IsActive());
  EXPECT_FALSE(constraint.Reasons().active);
  EXPECT_TRUE(constraint.Evaluate());
  EXPECT_TRUE(constraint.IsActive());
  ConstraintReason reasons = constraint.Reasons();
  EXPECT_TRUE(reasons.active);
  EXPECT_TRUE(reasons.conditions.empty());
}

TEST(ConstraintEvaluate, ActiveWhenEveryConditionHoldsWithTheirReasonsInOrder) {
  ModelBuilder model;
  AttributeItem* duplex = model.AddAttribute(u"duplex", u"on");
  model.AddAttribute(u"staple", u"off");
  Constraint constraint = model.When({u"duplex == on", u"staple != on"});
  ASSERT_TRUE(constraint.Evaluate());
  ConstraintReason reasons = constraint.Reasons();
  ASSERT_EQ(reasons.conditions.size(), 2u);
  EXPECT_EQ(reasons.conditions[0].name, u"duplex");
  EXPECT_EQ(reasons.conditions[0].op, u"==");
  EXPECT_EQ(reasons.conditions[0].value, u"on");
  EXPECT_EQ(reasons.conditions[1].name, u"staple");
  EXPECT_EQ(reasons.conditions[1].op, u"!=");

  duplex->SetCurrentValue(u"off", kSetForced);
  EXPECT_FALSE(constraint.Evaluate());
  EXPECT_FALSE(constraint.IsActive());
  reasons = constraint.Reasons();
  EXPECT_FALSE(reasons.active);
  // The list is empty as a whole, although the condition on staple would still hold: reasons are
  // given only for an active constraint.
  EXPECT_TRUE(reasons.conditions.empty());
}

TEST(ConstraintEvaluate, StopsAtTheFirstConditionThatFails) {
  ModelBuilder model;
  AttributeItem* first = model.AddAttribute(u"first", u"on");
  model.AddAttribute(u"second", u"on");
  Constraint constraint = model.When({u"first == on", u"second == on"});
  ASSERT_TRUE(constraint.Evaluate());
  first->SetCurrentValue(u"off", kSetForced);
  ASSERT_FALSE(constraint.Evaluate());
  // The second condition was not evaluated again, so it still reports its earlier match.
  EXPECT_EQ(constraint.conditions()[0].matchedName(), u"");
  EXPECT_EQ(constraint.conditions()[1].matchedName(), u"second");
}

TEST(ConstraintFixValue, ExpandsAsAValueReference) {
  ModelBuilder model;
  model.AddAttribute(u"source", u"tray2");
  struct Case {
    std::u16string fixValue;
    std::u16string expanded;
  };
  // An unknown keyword such as "@unknown" is kept as plain text, while a known one that finds
  // nothing, such as "@refitem:missing", gives an empty text.
  const Case cases[] = {
      {u"off", u"off"},
      {u"", u""},
      {u"@refitem:source", u"tray2"},
      {u"@refitem:missing", u""},
      {u"@measure:a4,letter", u"a4"},
      {u"@unknown", u"@unknown"},
  };
  // The "@measure" case depends on the measurement system: with metric set, "a4" is taken from the
  // pair "a4,letter".
  ScopedMeasurement metric(Measurement::kMetric);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.fixValue));
    Constraint constraint = model.When({}, OptionalText(c.fixValue));
    // Presence is separate from content: an empty text, or a reference that expands to nothing, is
    // still a fixed value.
    EXPECT_TRUE(constraint.HasFixValue());
    EXPECT_EQ(constraint.FixValue(), c.expanded);
  }
  EXPECT_FALSE(model.When({}).HasFixValue());
}

TEST(ConstraintHidden, OnlyYesHides) {
  ModelBuilder model;
  const std::pair<std::u16string, bool> cases[] = {
      {u"yes", true}, {u"Yes", false}, {u"no", false}, {u"true", false}, {u"", false}};
  for (const auto& [text, hides] : cases) {
    SCOPED_TRACE(Utf8(text));
    Constraint constraint = model.When({}, {}, OptionalText(text));
    // A hidden state can be present without hiding the item, as "no", "Yes" and the empty text
    // show.
    EXPECT_TRUE(constraint.HasHidden());
    EXPECT_EQ(constraint.HidesItem(), hides);
  }
  EXPECT_FALSE(model.When({}).HasHidden());
}

// Without a model that keeps texts, a constraint owns its fixed value and hidden state: they
// must read right, and be freed once, however the constraint moves.
TEST(ConstraintTexts, OwnTextsFollowTheConstraintThroughMovesAndGrowth) {
  // Text and state both vary with i, so a mixed-up move shows: 0 gives a text ending in "a" with
  // "yes", 1 gives one ending in "b" with "no".
  auto make = [](int i) {
    return Constraint(OptionalText(u"fixed value number " + std::u16string(1, u'a' + i)),
                      OptionalText(i % 2 == 0 ? u"yes" : u"no"), ConditionList(), nullptr);
  };
  ConstraintList list;
  for (int i = 0; i < 9; ++i) list.push_back(make(i));  // each growth moves those before
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(list[i].fixValueText().Value(), u"fixed value number " + std::u16string(1, u'a' + i));
    EXPECT_EQ(list[i].HidesItem(), i % 2 == 0);
  }
  Constraint taken = std::move(list[0]);
  taken = std::move(list[1]);  // the texts taken first are freed, the new ones kept
  EXPECT_EQ(taken.fixValueText().Value(), u"fixed value number b");
  EXPECT_EQ(taken.hiddenText().Value(), u"no");
  EXPECT_TRUE(taken.HasFixValue());
}

// An item with three constraints that switch on items "c1".."c3".
struct ThreeConstraints {
  ModelBuilder model;
  // These pointers lead into the model above and are valid only as long as it is. Adding another
  // constraint to the item could also leave the entries of constraints dangling.
  AttributeItem* switches[3];
  AttributeItem* item;
  Constraint* constraints[3];

  // Entry i of each array belongs to the constraint on switch i, and an empty OptionalText leaves
  // that part out. ownHidden is the item's state when no constraint says otherwise.
  ThreeConstraints(const OptionalText (&fixValues)[3], const OptionalText (&hidden)[3],
                   bool ownHidden = false) {
    switches[0] = model.AddAttribute(u"c1", u"off");
    switches[1] = model.AddAttribute(u"c2", u"off");
    switches[2] = model.AddAttribute(u"c3", u"off");
    ItemDefinition definition = Definition(u"item", u"feature", u"initial");
    definition.hidden = ownHidden;
    item = model.Add(std::make_unique<AttributeItem>(std::move(definition)));
    const char16_t* expressions[] = {u"c1 == on", u"c2 == on", u"c3 == on"};
    for (int i = 0; i < 3; ++i) {
      Constrain(model, item, {expressions[i]}, fixValues[i], hidden[i]);
    }
    // Taken once the list is complete: each append may move the constraints before it.
    for (int i = 0; i < 3; ++i) constraints[i] = &item->mutableConstraints()[i];
  }
  // The pattern needs three characters, one for each switch in order: "011" turns c1 off and c2
  // and c3 on. Only the switches change here; the constraints keep their old results until
  // ApplyConstraints runs.
  void Switch(const char* pattern) {
    for (int i = 0; i < 3; ++i) switches[i]->SetCurrentValue(pattern[i] == '1' ? u"on" : u"off", 0);
  }
};

TEST(ApplyConstraints, FirstActiveConstraintDecidesAndLaterOnesStayCurrent) {
  ThreeConstraints fixture({OptionalText(u"a"), OptionalText(u"b"), OptionalText(u"c")},
                           {OptionalText(u"yes"), OptionalText(u"no"), OptionalText(u"yes")});
  struct Case {
    const char* switches;
    std::u16string value;
    bool hidden;
    bool constrained;
    bool active[3];
  };
  // The rows share one fixture, so their order matters: "000" expects "c" because the row before
  // it fixed that value.
  const Case cases[] = {
      {"011", u"b", false, true, {false, true, true}},
      {"111", u"a", true, true, {true, true, true}},
      {"001", u"c", true, true, {false, false, true}},
      // Nothing active: the value stays, hidden returns to the item's own state.
      {"000", u"c", false, false, {false, false, false}},
      {"010", u"b", false, true, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    fixture.Switch(c.switches);
    EXPECT_EQ(fixture.item->ApplyConstraints(), c.constrained);
    EXPECT_EQ(fixture.item->CurrentValue(), c.value);
    EXPECT_EQ(fixture.item->IsHidden(), c.hidden);
    EXPECT_EQ(fixture.item->isConstrained(), c.constrained);
    // Constraints after the deciding one are evaluated as well. With "111" the first one fixes
    // "a", and the other two must still report that they are active.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fixture.constraints[i]->IsActive(), c.active[i]) << i;
      EXPECT_EQ(fixture.constraints[i]->Reasons().active, c.active[i]) << i;
    }
  }
}

TEST(ApplyConstraints, FirstActiveWithOnlyAFixValueKeepsTheItemsOwnHiddenState) {
  for (const bool ownHidden : {false, true}) {
    SCOPED_TRACE(ownHidden);
    ThreeConstraints fixture({OptionalText(u"a"), OptionalText(), OptionalText()},
                             {OptionalText(), OptionalText(u"yes"), OptionalText(u"no")},
                             ownHidden);
    // All three are active, and the second would hide the item. Only the first counts, and as it
    // has no hidden state the item's own one stays.
    fixture.Switch("111");
    EXPECT_TRUE(fixture.item->ApplyConstraints());
    EXPECT_EQ(fixture.item->CurrentValue(), u"a");
    EXPECT_EQ(fixture.item->IsHidden(), ownHidden);
    EXPECT_TRUE(fixture.item->isConstrained());
  }
}

TEST(ApplyConstraints, HiddenOnlyConstraintChangesNoValueAndAnswersFalse) {
  ThreeConstraints fixture({OptionalText(), OptionalText(u"b"), OptionalText()},
                           {OptionalText(u"yes"), OptionalText(), OptionalText()});
  fixture.Switch("110");
  // The first constraint decides but has no fixed value, so the answer is false even though the
  // item is constrained. The "b" of the second, also active, must not be used in its place.
  EXPECT_FALSE(fixture.item->ApplyConstraints());
  EXPECT_EQ(fixture.item->CurrentValue(), u"initial");
  EXPECT_TRUE(fixture.item->IsHidden());
  EXPECT_TRUE(fixture.item->isConstrained());
  // The hidden state is the own one again once the constraint is inactive.
  fixture.Switch("010");
  EXPECT_TRUE(fixture.item->ApplyConstraints());
  EXPECT_FALSE(fixture.item->IsHidden());
  EXPECT_EQ(fixture.item->CurrentValue(), u"b");
}

TEST(ApplyConstraints, OwnHiddenIsRestoredWhenAConstraintShowsTheItemNoLonger) {
  ThreeConstraints fixture({OptionalText(), OptionalText(), OptionalText()},
                           {OptionalText(u"no"), OptionalText(), OptionalText()},
                           /*ownHidden=*/true);
  fixture.Switch("100");
  fixture.item->ApplyConstraints();
  // A "no" shows an item whose own state is hidden. It covers that state without overwriting it,
  // which is why the item is hidden again below.
  EXPECT_FALSE(fixture.item->IsHidden());
  fixture.Switch("000");
  fixture.item->ApplyConstraints();
  EXPECT_TRUE(fixture.item->IsHidden());
  EXPECT_TRUE(fixture.item->ownHidden());
}

TEST(ApplyConstraints, FixedOffWhenOnOtherwiseUnconditionallyOn) {
  ModelBuilder model;
  AttributeItem* x = model.AddAttribute(u"x", u"on", 1);
  PickOneItem* item = model.AddPickOne(Definition(u"item", u"feature", u"on", 2), {u"on", u"off"});
  Constrain(model, item, {u"x == on"}, OptionalText(u"off"));
  // With no conditions this one is active after each evaluation. It has to come second, because as
  // the first entry it would decide even while x is "on".
  Constrain(model, item, {}, OptionalText(u"on"));
  ItemTable* table = model.table();

  table->reevaluate();
  EXPECT_EQ(item->CurrentValue(), u"off");
  // The value and the selected option must change together, so both are checked after each pass.
  EXPECT_EQ(item->currentOption()->name(), u"off");
  EXPECT_TRUE(item->mutableConstraints()[1].IsActive());

  x->SetCurrentValue(u"off", kSetForced);
  table->reevaluate();
  EXPECT_EQ(item->CurrentValue(), u"on");
  EXPECT_EQ(item->currentOption()->name(), u"on");
  EXPECT_FALSE(item->mutableConstraints()[0].IsActive());
}

TEST(ApplyConstraints, FixValueReferenceTakesTheReferencedItemsValue) {
  ModelBuilder model;
  AttributeItem* source = model.AddAttribute(u"source", u"tray1", 1);
  PickOneItem* item = model.AddPickOne(Definition(u"follower", u"feature", u"auto", 2),
                                       {u"auto", u"tray1", u"tray2"});
  Constrain(model, item, {}, OptionalText(u"@refitem:source"));
  model.table()->reevaluate();
  EXPECT_EQ(item->CurrentValue(), u"tray1");
  // The reference is expanded anew in each pass, so the follower moves from "tray1" to "tray2"
  // with no change to its constraint.
  source->SetCurrentValue(u"tray2", kSetForced);
  model.table()->reevaluate();
  EXPECT_EQ(item->CurrentValue(), u"tray2");
  EXPECT_EQ(item->currentOption()->name(), u"tray2");
}

}  // namespace
}  // namespace capsdb
