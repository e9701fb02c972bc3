/*
 * Pins down when a changed item value is followed by an evaluation of the constraints, and which
 * value the "colorspec" item is given. The flag tests change values through the exported functions
 * or the database, then check resolved() and values taken straight from the items, because a read
 * through the exported functions would itself run a pending evaluation and hide the state being
 * tested. Each test builds its own model, since sets and resets change both the items and the
 * flag. The colorspec tests use smaller models and call deriveColorspec directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::AddTwoPassPair;
using testing::Definition;
using testing::Handle;
using testing::ModelBuilder;
using testing::OwnedList;
using testing::OwnedText;
using testing::Text;

// "follower" is "busy" exactly while "trigger" is "on" (its constraints are [busy if trigger
// is on, idle unconditionally]); reading it straight from the item shows whether a
// resolution ran.
struct TriggerModel {
  std::unique_ptr<CapsDatabase> database;
  // Points into the database's item table, so it is good only while `database` lives.
  CapsItem* follower;

  TriggerModel() {
    ModelBuilder model;
    model.AddPickOne(Definition(u"trigger", u"feature", u"off", 0), {u"off", u"on"});
    AttributeItem* item = model.AddAttribute(u"follower", u"idle", 1);
    // The order matters: with the trigger on, both constraints apply and the tests see "busy", so
    // the conditional one has to stand before the unconditional "idle".
    item->mutableConstraints().push_back(model.When({u"trigger == on"}, OptionalText(u"busy")));
    item->mutableConstraints().push_back(model.When({}, OptionalText(u"idle")));
    // The default 5 lies below the minimum of 10 on purpose. It gives the refused reset test a
    // default that cannot be returned to, and the value 99 of the refused set test lies above the
    // maximum of 20.
    model.AddRange(Definition(u"copies", u"feature", u"5", 2), RangeLimits{10, 20, 1, 1});
    AddTwoPassPair(model);
    database = model.Build();
    follower = database->items()->find(u"follower");
  }
  CDB_HANDLE handle() const { return Handle(database.get()); }
};

TEST(ResolvedFlag, ForcedSetDefersEvaluationToTheNextRead) {
  TriggerModel model;
  ASSERT_EQ(CDB_SetItemCurrentValue(model.handle(), u"trigger", u"on", 1), 1);
  EXPECT_FALSE(model.database->resolved());
  // The item still shows the value from before the set: only the flag has changed so far, and the
  // read below does the work.
  EXPECT_EQ(model.follower->CurrentValue(), u"idle");

  OwnedText value(CDB_GetItemCurrentValue(model.handle(), u"follower"));
  EXPECT_EQ(Text(value.get()), u"busy");
  EXPECT_TRUE(model.database->resolved());
}

TEST(ResolvedFlag, EveryOtherModeEvaluatesBeforeTheSetReturns) {
  // -1 stands for a mode outside the listed ones and must evaluate as well. The model is built
  // anew for each mode, otherwise the trigger would already be "on" and the follower "busy" from
  // the round before.
  for (int32_t mode : {0, 2, 3, -1}) {
    SCOPED_TRACE(mode);
    TriggerModel model;
    ASSERT_EQ(CDB_SetItemCurrentValue(model.handle(), u"trigger", u"on", mode), 1);
    EXPECT_TRUE(model.database->resolved());
    EXPECT_EQ(model.follower->CurrentValue(), u"busy");
  }
}

TEST(ResolvedFlag, RefusedSetLeavesItResolved) {
  struct Case {
    // One refusal of each kind: a number outside 10..20, an option the item lacks, and an item the
    // model lacks. All are tried in mode 1, the mode in which an accepted set would clear the
    // flag.
    const char16_t* name;
    const char16_t* value;
  } const kCases[] = {{u"copies", u"99"}, {u"trigger", u"nosuch"}, {u"nosuch", u"on"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Utf8(c.name));
    TriggerModel model;
    EXPECT_EQ(CDB_SetItemCurrentValue(model.handle(), c.name, c.value, 1), 0);
    EXPECT_TRUE(model.database->resolved());
  }
}

TEST(ResolvedFlag, ReadsThatReportValuesResolveFirst) {
  // The known reads ask for "copies", which has no tie to the trigger. That "follower" changes all
  // the same shows that a read resolves the whole model and not just the item asked for.
  struct Case {
    const char* label;
    std::function<void(CDB_HANDLE)> read;
  } const kCases[] = {
      {"current value", [](CDB_HANDLE h) { OwnedText(CDB_GetItemCurrentValue(h, u"copies")); }},
      {"item", [](CDB_HANDLE h) { OwnedList<CDB_ItemRecord>(CDB_GetItem(h, u"copies")); }},
      {"data items",
       [](CDB_HANDLE h) { OwnedList<CDB_DataItemRecord>(CDB_GetDataItemList(h, u"copies")); }},
      // Even a read of an unknown item resolves.
      {"unknown item", [](CDB_HANDLE h) { OwnedText(CDB_GetItemCurrentValue(h, u"nosuch")); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TriggerModel model;
    ASSERT_EQ(CDB_SetItemCurrentValue(model.handle(), u"trigger", u"on", 1), 1);
    c.read(model.handle());
    EXPECT_TRUE(model.database->resolved());
    EXPECT_EQ(model.follower->CurrentValue(), u"busy");
  }
}

TEST(ResolvedFlag, AcceptedResetMarksUnresolved) {
  TriggerModel model;
  // Mode 0 evaluates at once, so the follower is "busy" and the flag is set before the reset; both
  // checks after it depend on that start.
  ASSERT_EQ(CDB_SetItemCurrentValue(model.handle(), u"trigger", u"on", 0), 1);
  ASSERT_EQ(model.follower->CurrentValue(), u"busy");

  CDB_ResetItemCurrentValue(model.handle(), u"trigger");
  EXPECT_FALSE(model.database->resolved());
  EXPECT_EQ(model.follower->CurrentValue(), u"busy");
  OwnedText value(CDB_GetItemCurrentValue(model.handle(), u"follower"));
  EXPECT_EQ(Text(value.get()), u"idle");
}

TEST(ResolvedFlag, ResetOfAnItemAlreadyAtItsDefaultStillCausesAnEvaluation) {
  TriggerModel model;
  // The trigger is already "off", so no value changes here. The flag is cleared all the same, and
  // the next read runs a full pass.
  EXPECT_TRUE(model.database->resetCurrentValue(u"trigger"));
  EXPECT_FALSE(model.database->resolved());
  // The second pass since creation is what turns "early" to "x".
  OwnedText early(CDB_GetItemCurrentValue(model.handle(), u"early"));
  EXPECT_EQ(Text(early.get()), u"x");
}

TEST(ResolvedFlag, RefusedResetLeavesItResolved) {
  TriggerModel model;
  CapsItem* copies = model.database->items()->find(u"copies");
  // The default "5" lies outside the range 10..20, so returning to it is refused.
  ASSERT_TRUE(copies->SetCurrentValue(u"12", kSetForced));
  // The current value 12 differs from the default 5, so a reset that went through by mistake would
  // show in the last check. The unknown name is refused in the same way, and neither refusal
  // clears the flag.
  EXPECT_FALSE(model.database->resetCurrentValue(u"copies"));
  EXPECT_FALSE(model.database->resetCurrentValue(u"nosuch"));
  EXPECT_TRUE(model.database->resolved());
  EXPECT_EQ(copies->CurrentValue(), u"12");
}

TEST(ResolvedFlag, MultiItemSetClearsItEvenWithoutAKnownItem) {
  TriggerModel model;
  // The only name in the text is unknown, so no item can change; the flag is cleared by the call
  // itself.
  CDB_SetMultiItemCurrentValue(model.handle(), u"{\"nosuch\": \"1\"}");
  EXPECT_FALSE(model.database->resolved());
}

TEST(ResolvedFlag, MultiItemResetEvaluatesThenMarksUnresolved) {
  TriggerModel model;
  ASSERT_EQ(CDB_SetItemCurrentValue(model.handle(), u"trigger", u"on", 0), 1);
  ASSERT_EQ(model.database->items()->find(u"early")->CurrentValue(), u"x");
  // Puts "early" back to "a" on the item directly. The next pass turns it to "x" again, which
  // makes "early" a witness that the reset below ran an evaluation of its own.
  ASSERT_TRUE(model.database->items()->find(u"early")->SetCurrentValue(u"a", kSetForced));

  CDB_ResetMultiItemCurrentValue(model.handle(), u"[\"trigger\"]");
  // The evaluation inside the reset already ran: "follower" followed "trigger" back.
  EXPECT_EQ(model.follower->CurrentValue(), u"idle");
  EXPECT_EQ(model.database->items()->find(u"early")->CurrentValue(), u"x");
  EXPECT_FALSE(model.database->resolved());
}

TEST(Colorspec, ColorWhenColorbwKnowsAColorOptionElseMonochrome) {
  enum Colorbw { kNone, kColorAndMono, kColorDisabled, kMonoOnly, kAttributeColor };
  struct Case {
    const char* label;
    Colorbw colorbw;
    const char16_t* expected;
  } const kCases[] = {
      {"no colorbw", kNone, u"monochrome"},
      {"color option", kColorAndMono, u"color"},
      {"disabled color option", kColorDisabled, u"color"},
      {"no color option", kMonoOnly, u"monochrome"},
      {"attribute valued color", kAttributeColor, u"monochrome"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ModelBuilder model;
    // Starts from "unset", which is neither possible result, so a derivation that wrote nothing
    // would fail in each case.
    model.AddAttribute(u"colorspec", u"unset");
    if (c.colorbw == kColorAndMono || c.colorbw == kColorDisabled) {
      PickOneItem* colorbw =
          model.AddPickOne(Definition(u"colorbw", u"feature", u"mono"), {u"mono", u"color"});
      if (c.colorbw == kColorDisabled) {
        // A condition list that is empty holds unconditionally, so "color" is disabled for good.
        // The expected result is still "color": what counts is that the option exists.
        colorbw->FindOption(u"color")->constraints().push_back(model.When({}));
      }
    } else if (c.colorbw == kMonoOnly) {
      model.AddPickOne(Definition(u"colorbw", u"feature", u"mono"), {u"mono", u"gray"});
    } else if (c.colorbw == kAttributeColor) {
      // The value reads "color", but an attribute item has no options to look through, so the
      // answer stays "monochrome".
      model.AddAttribute(u"colorbw", u"color");
    }
    auto database = model.Build();
    database->deriveColorspec();
    EXPECT_EQ(database->items()->find(u"colorspec")->CurrentValue(), c.expected);
  }
}

TEST(Colorspec, WithoutAColorspecItemNothingIsAdded) {
  ModelBuilder model;
  // With this option the derivation would answer "color" if it had an item to write to. The size
  // of 1 shows that it does not create one.
  model.AddPickOne(Definition(u"colorbw", u"feature", u"color"), {u"color"});
  auto database = model.Build();
  database->deriveColorspec();
  EXPECT_EQ(database->items()->find(u"colorspec"), nullptr);
  EXPECT_EQ(database->items()->size(), 1u);
}

}  // namespace
}  // namespace capsdb
