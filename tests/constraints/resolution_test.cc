// The resolution pass over an item table and the repair of a pick-one item's selection.
#include <gtest/gtest.h>

#include <string>

#include "support/constraint_fixtures.h"
#include "support/description_fixtures.h"
#include "support/model_generator.h"

namespace capsdb {
namespace {

using testing::AddCombination;
using testing::Constrain;
using testing::Definition;
using testing::DisableWhen;
using testing::ModelBuilder;
using testing::Utf8;

// "watcher" becomes "seen" when "watched" is "on"; "watched" is forced "on" unconditionally.
struct WatchPair {
  ModelBuilder model;
  AttributeItem* watcher;
  AttributeItem* watched;

  WatchPair(int32_t watcherPriority, int32_t watchedPriority) {
    watcher = model.AddAttribute(u"watcher", u"unseen", watcherPriority);
    Constrain(model, watcher, {u"watched == on"}, OptionalText(u"seen"));
    watched = model.AddAttribute(u"watched", u"off", watchedPriority);
    Constrain(model, watched, {}, OptionalText(u"on"));
  }
};

TEST(ResolutionPass, OnePassInAscendingPriority) {
  struct Case {
    int32_t watcherPriority;
    int32_t watchedPriority;
    const char16_t* afterOnePass;
  };
  const Case cases[] = {
      // The watcher comes first and still sees the old value of the watched item.
      {1, 2, u"unseen"},
      {-1, 0, u"unseen"},
      // The watcher comes after the watched item and sees its new value in the same pass.
      {2, 1, u"seen"},
      {0, -1, u"seen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.watcherPriority) + " watches " +
                 std::to_string(c.watchedPriority));
    WatchPair pair(c.watcherPriority, c.watchedPriority);
    pair.model.table()->reevaluate();
    EXPECT_EQ(pair.watched->CurrentValue(), u"on");
    EXPECT_EQ(pair.watcher->CurrentValue(), c.afterOnePass);
    // There is no repetition within a pass; the next pass catches up.
    pair.model.table()->reevaluate();
    EXPECT_EQ(pair.watcher->CurrentValue(), u"seen");
  }
}

// What a pass leaves in a table: each item's value, hidden and constrained state, the reasons of
// its active constraints, and every option constraint's active state.
std::string ResolvedStates(ItemTable& table) {
  std::string out;
  for (const auto& item : table.items()) {
    out += Utf8(item->Name()) + "=" + Utf8(item->CurrentValue()) +
           " hidden=" + std::to_string(item->IsHidden()) +
           " constrained=" + std::to_string(item->isConstrained());
    for (const ConstraintReason& reason : ActiveReasons(item->constraints())) {
      for (const ConditionReason& condition : reason.conditions) {
        out += " [" + Utf8(condition.name) + Utf8(condition.op) + Utf8(condition.value) + "]";
      }
    }
    if (const auto* pickOne = dynamic_cast<const PickOneItem*>(item.get())) {
      out += " options:";
      for (const PickOneOption* option : pickOne->Options()) {
        for (const Constraint& constraint : option->constraints()) {
          out += constraint.IsActive() ? "1" : "0";
        }
      }
    }
    out += "\n";
  }
  return out;
}

// A large table's pass, which asks for items ahead of their turn, ends in the states a plain
// walk over its items gives, first from the defaults, then after forced changes spread over it.
TEST(ResolutionPass, LargeTablesEndWhereAnItemByItemWalkEnds) {
  // More than the processor's second-level cache holds of a model; the generated table holds
  // fewer items than the generator is asked for.
  constexpr size_t kItems = 2000;
  const testing::GeneratedDescription generated = testing::GenerateDescription({2300, 6, 11, true});
  auto model = XmlDocument::FromMemory(generated.modelDocument);
  auto inner = XmlDocument::FromMemory(generated.innerDocument);
  ASSERT_TRUE(model && inner);
  const std::u16string name(generated.modelName.begin(), generated.modelName.end());
  auto byPass = testing::ReadDocuments<IndexedSource>(*model, inner.get(), name);
  auto byWalk = testing::ReadDocuments<IndexedSource>(*model, inner.get(), name);
  ASSERT_GE(byPass->size(), kItems);
  for (int round = 0; round < 3; ++round) {
    byPass->reevaluate();
    for (const auto& item : byWalk->items()) item->Reevaluate();
    const std::string states = ResolvedStates(*byPass);
    ASSERT_EQ(states, ResolvedStates(*byWalk)) << "round " << round;
    // Force the last option onto every 37th pick-one item of both tables.
    size_t index = 0;
    for (ItemTable* table : {byPass.get(), byWalk.get()}) {
      index = 0;
      for (const auto& item : table->items()) {
        auto* pickOne = dynamic_cast<PickOneItem*>(item.get());
        if (pickOne == nullptr || pickOne->Options().empty() || index++ % 37 != 0) continue;
        pickOne->SetCurrentValue(pickOne->Options().back()->name(), kSetForced);
      }
    }
    EXPECT_GT(index, 10u);
  }
}

TEST(ResolutionPass, ItemsAddedLaterAreSortedIntoThePass) {
  WatchPair pair(5, 7);
  pair.model.table()->reevaluate();
  // Added after the first pass, one before and one after the watcher in priority.
  AttributeItem* before = pair.model.AddAttribute(u"before", u"-", 4);
  Constrain(pair.model, before, {u"watcher == seen"}, OptionalText(u"saw-watcher"));
  AttributeItem* after = pair.model.AddAttribute(u"after", u"-", 6);
  Constrain(pair.model, after, {u"watcher == seen"}, OptionalText(u"saw-watcher"));
  pair.model.table()->reevaluate();
  EXPECT_EQ(before->CurrentValue(), u"-");
  EXPECT_EQ(after->CurrentValue(), u"saw-watcher");
}

// An item "tray" with options auto, tray1, tray2, tray3, manual; each option is disabled while
// the attribute "no_<option>" is "on".
struct TrayItem {
  ModelBuilder model;
  PickOneItem* tray;

  explicit TrayItem(std::u16string defaultValue = u"auto") {
    const std::vector<std::u16string> names = {u"auto", u"tray1", u"tray2", u"tray3", u"manual"};
    tray = model.AddPickOne(Definition(u"tray", u"feature", std::move(defaultValue), 5), names);
    for (const std::u16string& name : names) {
      model.AddAttribute(u"no_" + name, u"off", 1);
      DisableWhen(model, tray->FindOption(name), {u"no_" + name + u" == on"});
    }
  }
  void Disable(std::initializer_list<std::u16string> names) {
    for (const std::u16string& name : names) {
      model.table()->find(u"no_" + name)->SetCurrentValue(u"on", kSetForced);
    }
  }
  void Select(const std::u16string& name) { ASSERT_TRUE(tray->SelectByName(name, kSetForced)); }
  void Resolve() { model.table()->reevaluate(); }
};

TEST(PickOneRepair, MovesToDefaultThenToTheFirstAvailableOtherOption) {
  struct Case {
    const char* label;
    std::u16string defaultValue;
    std::u16string current;
    std::vector<std::u16string> disabled;
    std::u16string expected;
  };
  const Case cases[] = {
      {"current enabled stays", u"auto", u"tray2", {u"tray1"}, u"tray2"},
      {"current disabled: default", u"auto", u"tray2", {u"tray2"}, u"auto"},
      {"current and default disabled: first other",
       u"auto",
       u"tray2",
       {u"tray2", u"auto"},
       u"tray1"},
      {"the first option is skipped as current", u"tray1", u"auto", {u"auto", u"tray1"}, u"tray2"},
      {"disabled options are passed over",
       u"tray3",
       u"tray2",
       {u"tray2", u"tray3", u"auto", u"tray1"},
       u"manual"},
      {"default naming no option", u"none", u"tray2", {u"tray2"}, u"auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TrayItem fixture(c.defaultValue);
    fixture.Select(c.current);
    for (const std::u16string& name : c.disabled) fixture.Disable({name});
    fixture.Resolve();
    EXPECT_EQ(fixture.tray->CurrentValue(), c.expected);
    ASSERT_NE(fixture.tray->currentOption(), nullptr);
    EXPECT_EQ(fixture.tray->currentOption()->name(), c.expected);
  }
}

TEST(PickOneRepair, EveryOptionDisabledKeepsThePreviousSelection) {
  TrayItem fixture;
  fixture.Select(u"tray3");
  fixture.Disable({u"auto", u"tray1", u"tray2", u"tray3", u"manual"});
  fixture.Resolve();
  EXPECT_EQ(fixture.tray->CurrentValue(), u"tray3");
  EXPECT_EQ(fixture.tray->currentOption()->name(), u"tray3");
}

TEST(PickOneRepair, StaleValueNamingNoOptionFallsBackToTheDefault) {
  TrayItem fixture(u"tray1");
  Constraint* fix =
      Constrain(fixture.model, fixture.tray, {u"no_manual == on"}, OptionalText(u"envelope"));
  fixture.Disable({u"manual"});
  fixture.Resolve();
  ASSERT_TRUE(fix->IsActive());
  ASSERT_EQ(fixture.tray->CurrentValue(), u"envelope");
  fixture.model.table()->find(u"no_manual")->SetCurrentValue(u"off", kSetForced);
  fixture.Resolve();
  EXPECT_EQ(fixture.tray->CurrentValue(), u"tray1");
}

TEST(PickOneRepair, ConstrainedItemIsNotRepaired) {
  TrayItem fixture;
  fixture.model.AddAttribute(u"hide_tray", u"on", 1);
  Constrain(fixture.model, fixture.tray, {u"hide_tray == on"}, {}, OptionalText(u"yes"));
  fixture.Select(u"tray2");
  fixture.Disable({u"tray2"});
  fixture.Resolve();
  EXPECT_TRUE(fixture.tray->isConstrained());
  EXPECT_TRUE(fixture.tray->IsHidden());
  EXPECT_EQ(fixture.tray->CurrentValue(), u"tray2");
}

TEST(PickOneFixValue, NamingNoOptionKeepsTheTextWithThePreviousOptionSelected) {
  TrayItem fixture;
  fixture.tray->FindOption(u"tray2")->dataValues() = {{0, u"T2"}};
  fixture.tray->SetDataInfo({DataInfo{0, 0, u"char", 1}});
  fixture.Select(u"tray2");
  Constraint* fix = Constrain(fixture.model, fixture.tray, {}, OptionalText(u"envelope"));
  EXPECT_FALSE(fixture.tray->ApplyFixValue(*fix));
  EXPECT_EQ(fixture.tray->CurrentValue(), u"envelope");
  EXPECT_EQ(fixture.tray->currentOption()->name(), u"tray2");
  EXPECT_EQ(fixture.tray->CopyCurrentValue(), u"tray2");
  // Data values are looked up by the current value, which names no option now.
  EXPECT_EQ(fixture.tray->DataValue(0), u"");

  fixture.Resolve();
  EXPECT_TRUE(fixture.tray->isConstrained());
  EXPECT_EQ(fixture.tray->CurrentValue(), u"envelope");
  EXPECT_EQ(fixture.tray->currentOption()->name(), u"tray2");
}

TEST(PickOneFixValue, NamingAnOptionSelectsIt) {
  TrayItem fixture;
  Constraint* fix = Constrain(fixture.model, fixture.tray, {}, OptionalText(u"manual"));
  EXPECT_TRUE(fixture.tray->ApplyFixValue(*fix));
  EXPECT_EQ(fixture.tray->currentOption()->name(), u"manual");
  // A fixed value holds even on a disabled option.
  fixture.Disable({u"manual"});
  fixture.Resolve();
  EXPECT_EQ(fixture.tray->CurrentValue(), u"manual");
  EXPECT_EQ(fixture.tray->currentOption()->name(), u"manual");
}

TEST(PickOneReevaluate, EveryOptionsConstraintStateIsCurrentAfterwards) {
  // Once with the repair running and once with the item constrained, which skips the repair.
  for (const bool constrained : {false, true}) {
    SCOPED_TRACE(constrained);
    TrayItem fixture;
    if (constrained) Constrain(fixture.model, fixture.tray, {}, {}, OptionalText(u"no"));
    fixture.Resolve();
    for (PickOneOption* option : fixture.tray->Options()) {
      EXPECT_FALSE(option->constraints()[0].IsActive()) << Utf8(option->name());
    }
    fixture.Disable({u"tray3", u"manual"});
    fixture.Resolve();
    for (PickOneOption* option : fixture.tray->Options()) {
      const bool disabled = option->name() == u"tray3" || option->name() == u"manual";
      EXPECT_EQ(option->constraints()[0].IsActive(), disabled) << Utf8(option->name());
    }
    ItemDescription description = fixture.tray->Describe();
    const auto& options = std::get<std::vector<OptionDescription>>(description.typeData);
    ASSERT_EQ(options.size(), 5u);
    EXPECT_FALSE(options[2].disabled);
    EXPECT_TRUE(options[3].disabled);
    EXPECT_TRUE(options[4].disabled);
  }
}

TEST(CombinationOptionState, DisabledWithItsBase) {
  ModelBuilder model;
  AttributeItem* noPlain = model.AddAttribute(u"no_plain", u"off", 1);
  PickOneItem* media = model.AddPickOne(Definition(u"tray1_mediatype", u"feature", u"thick", 5),
                                        {u"plain", u"thick"});
  DisableWhen(model, media->FindOption(u"plain"), {u"no_plain == on"});
  PickOneOption* custom = AddCombination(media, u"+custom1", u"plain");
  PickOneOption* orphan = AddCombination(media, u"+custom2", u"none");

  EXPECT_FALSE(custom->IsDisabled());
  EXPECT_FALSE(orphan->IsDisabled());
  ASSERT_TRUE(media->SelectByName(u"+custom1", kSetValidated));
  EXPECT_EQ(media->CopyCurrentValue(), u"plain");

  noPlain->SetCurrentValue(u"on", kSetForced);
  EXPECT_TRUE(custom->IsDisabled());
  EXPECT_FALSE(orphan->IsDisabled());
  // Selecting it now fails unless forced, and the next pass moves away from it.
  EXPECT_FALSE(media->SelectByName(u"+custom1", kSetValidated));
  EXPECT_FALSE(media->SelectByName(u"+custom1", kSetFromLoginName));
  EXPECT_EQ(media->CurrentValue(), u"+custom1");
  model.table()->reevaluate();
  EXPECT_EQ(media->CurrentValue(), u"thick");
  EXPECT_TRUE(media->SelectByName(u"+custom1", kSetForced));

  // A combination option's own constraints disable it without touching the base.
  noPlain->SetCurrentValue(u"off", kSetForced);
  DisableWhen(model, custom, {});
  EXPECT_TRUE(custom->IsDisabled());
  EXPECT_FALSE(media->FindOption(u"plain")->IsDisabled());
}

}  // namespace
}  // namespace capsdb
