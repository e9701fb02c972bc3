/*
 * Tests the records that CDB_GetItem builds for each kind of item, and how constraints, locks and
 * combination options show in them. A test assembles a small model with ModelBuilder, builds the
 * database, fetches an item by name and compares the fields. The typeData pointer has no type of
 * its own: typeName tells whether it leads to a range, a string limit, a table limit or a chain of
 * picks, so the tests check typeName or know the kind before casting. The last tests look at
 * pick-one items directly, where the current value and its copied form can differ.
 */
#include <gtest/gtest.h>

#include "capsdb/items/feature_lock.h"
#include "capsdb/plugin_callbacks.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::ChainLength;
using testing::Conditions;
using testing::Definition;
using testing::Handle;
using testing::Limit;
using testing::ModelBuilder;
using testing::OwnedList;
using testing::OwnedText;
using testing::Text;
using testing::Utf8;
using testing::Values;
using Strings = std::vector<std::u16string>;

// The owner releases the whole record when it goes out of scope, so pointers taken from it are
// good only while it is held. An unknown name gives a null owner, hence the ASSERT_NE after most
// calls.
OwnedList<CDB_ItemRecord> GetItem(CapsDatabase* database, const char16_t* name) {
  return OwnedList<CDB_ItemRecord>(CDB_GetItem(Handle(database), name));
}

// Valid only for pick-one items, since typeData is cast without a look at typeName. The pointers
// are borrowed from the item.
std::vector<const CDB_PickRecord*> Picks(const CDB_ItemRecord& item) {
  std::vector<const CDB_PickRecord*> picks;
  for (auto* pick = static_cast<const CDB_PickRecord*>(item.typeData); pick; pick = pick->next) {
    picks.push_back(pick);
  }
  return picks;
}

Strings PickNames(const CDB_ItemRecord& item) {
  Strings names;
  for (const CDB_PickRecord* pick : Picks(item)) names.push_back(Text(pick->name));
  return names;
}

// Null means that the record does not list the option, although the model may have it. Callers
// that have not asserted the name is present have to test the result.
const CDB_PickRecord* FindPick(const CDB_ItemRecord& item, const std::u16string& name) {
  for (const CDB_PickRecord* pick : Picks(item)) {
    if (Text(pick->name) == name) return pick;
  }
  return nullptr;
}

// The conditions of every reason of a chain, one entry per "CSRL" record.
std::vector<Strings> Reasons(const CDB_ReasonRecord* reason) {
  std::vector<Strings> reasons;
  for (; reason; reason = reason->next) {
    // Tags and the active flag are checked while walking, so each caller also tests the form of
    // the chain.
    EXPECT_EQ(reason->tag, CDB_TAG_CSRL);
    EXPECT_EQ(reason->active, 1);
    for (auto* c = reason->conditions; c; c = c->next) EXPECT_EQ(c->tag, CDB_TAG_CNDL);
    reasons.push_back(Conditions(reason->conditions));
  }
  return reasons;
}

TEST(ItemRecord, AttributeKindsReportTheirCategoryAsTypeWithoutTypeData) {
  for (const char16_t* category : {u"attribute", u"storage"}) {
    SCOPED_TRACE(Utf8(category));
    ModelBuilder model;
    model.AddAttribute(u"fact", u"initial", -1, category);
    auto database = model.Build();
    // The new value differs from the initial one, so currentValue and defaultValue cannot be
    // confused.
    ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"fact", u"now", 0), 1);

    auto item = GetItem(database.get(), u"fact");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tag, CDB_TAG_ITEM);
    EXPECT_EQ(Text(item->name), u"fact");
    EXPECT_EQ(Text(item->reservedText), u"");
    EXPECT_EQ(Text(item->currentValue), u"now");
    EXPECT_EQ(Text(item->defaultValue), u"initial");
    EXPECT_EQ(item->constrained, 0);
    EXPECT_EQ(item->hidden, 0);
    // These kinds report their category here, where the others give a type such as "range" or
    // "string".
    EXPECT_EQ(Text(item->typeName), category);
    EXPECT_EQ(item->typeData, nullptr);
    EXPECT_EQ(item->optionCount, 0);
    EXPECT_EQ(item->locked, 0);
    EXPECT_EQ(item->reasons, nullptr);
  }
}

TEST(ItemRecord, UnknownOrEmptyNameGivesNull) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"1");
  auto database = model.Build();
  EXPECT_EQ(GetItem(database.get(), u"nosuch"), nullptr);
  EXPECT_EQ(GetItem(database.get(), u""), nullptr);
  // Names are compared with regard to case, so "Fact" does not find "fact".
  EXPECT_EQ(GetItem(database.get(), u"Fact"), nullptr);
}

TEST(ItemRecord, RangeItemCarriesItsLimits) {
  ModelBuilder model;
  // The four limits are minimum, maximum, step and magnification. They all differ, so a swapped
  // field would show, and the negative minimum tests the sign.
  model.AddRange(Definition(u"copies", u"feature", u"1"), RangeLimits{-5, 300, 5, 10});
  auto database = model.Build();

  auto item = GetItem(database.get(), u"copies");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Text(item->typeName), u"range");
  EXPECT_EQ(item->optionCount, 0);
  auto* range = static_cast<const CDB_RangeRecord*>(item->typeData);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->tag, CDB_TAG_RANG);
  EXPECT_EQ(range->min, -5);
  EXPECT_EQ(range->max, 300);
  EXPECT_EQ(range->step, 5);
  EXPECT_EQ(range->magnification, 10);
}

// The limit in force is the first one without an active constraint. While mode is "short" the
// constraint disables the 1 to 4 limit, so the record shows 0 to 32; once mode is "long" the first
// limit comes back.
TEST(ItemRecord, StringItemReportsTheLimitInForce) {
  ModelBuilder model;
  model.AddAttribute(u"mode", u"short", 0);
  StringItem* text =
      model.AddString(Definition(u"jobname", u"feature", u"", 1),
                      {Limit(1, 4, u"numeric"), Limit(0, 32, u"alphabet;0x2D", true)});
  text->mutableLimits()[0]->constraints.push_back(model.When({u"mode == short"}));
  auto database = model.Build();

  auto second = GetItem(database.get(), u"jobname");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(second->typeName), u"string");
  auto* limit = static_cast<const CDB_StringLimitRecord*>(second->typeData);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->tag, CDB_TAG_STRN);
  EXPECT_EQ(limit->minLength, 0);
  EXPECT_EQ(limit->maxLength, 32);
  EXPECT_EQ(Text(limit->chartype), u"alphabet;0x2D");
  EXPECT_EQ(limit->reservedFlag, 0);
  EXPECT_EQ(limit->required, 1);

  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"mode", u"long", 0), 1);
  // Fetched again because the limit is chosen by the value that mode has now.
  auto first = GetItem(database.get(), u"jobname");
  ASSERT_NE(first, nullptr);
  limit = static_cast<const CDB_StringLimitRecord*>(first->typeData);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->minLength, 1);
  EXPECT_EQ(limit->maxLength, 4);
  EXPECT_EQ(Text(limit->chartype), u"numeric");
  EXPECT_EQ(limit->required, 0);
}

// Two ways to end up without a limit: the only one is disabled, or none was defined. The type name
// stays "string" in both.
TEST(ItemRecord, StringItemWithoutLimitInForceHasNullTypeData) {
  ModelBuilder model;
  StringItem* limited = model.AddString(Definition(u"limited", u"feature", u""), {Limit(0, 8)});
  // A constraint without conditions is active at all times, so this limit can never be in force.
  limited->mutableLimits()[0]->constraints.push_back(model.When({}));
  model.AddString(Definition(u"unlimited", u"feature", u""), {});
  auto database = model.Build();

  for (const char16_t* name : {u"limited", u"unlimited"}) {
    SCOPED_TRACE(Utf8(name));
    auto item = GetItem(database.get(), name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(item->typeName), u"string");
    EXPECT_EQ(item->typeData, nullptr);
  }
}

TEST(ItemRecord, TableItemReportsFirstEnabledLimitWithColumnNames) {
  ModelBuilder model;
  TableItem* table = model.AddTable(Definition(u"pages", u"feature", u""), {u"a", u"b"},
                                    {{1, 2, u"first", true}, {0, 5, u"rows=", false}});
  // Disables the 1 to 2 limit for good, which leaves the second one, with its text "rows=", to be
  // reported.
  table->limits()[0]->constraints.push_back(model.When({}));
  model.AddTable(Definition(u"three", u"feature", u""), {u"x", u"y", u"z"}, {{2, 9, u"", true}});
  auto database = model.Build();

  struct Case {
    const char16_t* name;
    const char16_t* text;
    int32_t min;
    int32_t max;
    int32_t flag;
  } const kCases[] = {
      {u"pages", u"rows=a:b;", 0, 5, 0},
      {u"three", u"x:y:z;", 2, 9, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.name));
    auto item = GetItem(database.get(), c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(item->typeName), u"table");
    auto* limit = static_cast<const CDB_TableLimitRecord*>(item->typeData);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->tag, CDB_TAG_TABL);
    EXPECT_EQ(Text(limit->text), c.text);
    EXPECT_EQ(limit->min, c.min);
    EXPECT_EQ(limit->max, c.max);
    EXPECT_EQ(limit->flag, c.flag);
  }
}

TEST(ItemRecord, TableItemWithEveryLimitDisabledHasNullTypeData) {
  ModelBuilder model;
  TableItem* table =
      model.AddTable(Definition(u"pages", u"feature", u""), {u"a"}, {{0, 5, u"", false}});
  // As with string items, a disabled limit and a missing one both lead to null type data.
  table->limits()[0]->constraints.push_back(model.When({}));
  model.AddTable(Definition(u"nolimits", u"feature", u""), {u"a"}, {});
  auto database = model.Build();
  for (const char16_t* name : {u"pages", u"nolimits"}) {
    auto item = GetItem(database.get(), name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->typeData, nullptr) << Utf8(name);
  }
}

TEST(ItemRecord, PickOneItemListsItsOptionsWithValuesAndReasons) {
  ModelBuilder model;
  model.AddAttribute(u"paper", u"a3", 0);
  PickOneItem* finish =
      model.AddPickOne(Definition(u"finish", u"feature", u"none", 1), {u"none", u"fold", u"bind"});
  finish->FindOption(u"none")->setDisplayName(u"No finishing");
  // Each data value pairs a number with a text. The record lists the texts alone, here "0" and
  // "N".
  finish->FindOption(u"none")->dataValues() = {{0, u"0"}, {1, u"N"}};
  finish->FindOption(u"fold")->dataValues() = {{0, u"1"}};
  // The paper attribute is "a3", so this constraint is active and disables the option. It stays in
  // the list because its reason still has a condition to show.
  finish->FindOption(u"bind")->constraints().push_back(model.When({u"paper == a3"}));
  auto database = model.Build();

  auto item = GetItem(database.get(), u"finish");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Text(item->typeName), u"pickone");
  EXPECT_EQ(Text(item->currentValue), u"none");
  EXPECT_EQ(Text(item->defaultValue), u"none");
  EXPECT_EQ(item->optionCount, 3);
  EXPECT_EQ(PickNames(*item), (Strings{u"none", u"fold", u"bind"}));

  struct Case {
    const char16_t* name;
    const char16_t* displayName;
    int32_t disabled;
    Strings values;
    std::vector<Strings> reasons;
  } const kCases[] = {
      {u"none", u"No finishing", 0, {u"0", u"N"}, {}},
      {u"fold", u"", 0, {u"1"}, {}},
      {u"bind", u"", 1, {}, {{u"paper == a3"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.name));
    const CDB_PickRecord* pick = FindPick(*item, c.name);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->tag, CDB_TAG_PICK);
    // An option without a display name reports an empty text, not its own name.
    EXPECT_EQ(Text(pick->displayName), c.displayName);
    EXPECT_EQ(pick->disabled, c.disabled);
    EXPECT_EQ(pick->lockedOut, 0);
    EXPECT_EQ(pick->reserved, 0);
    EXPECT_EQ(Values(pick->values), c.values);
    for (auto* value = pick->values; value; value = value->next) {
      EXPECT_EQ(value->tag, CDB_TAG_DTVL);
    }
    EXPECT_EQ(Reasons(pick->reasons), c.reasons);
  }
}

// With x "on" and y "w", the second and fourth constraints are active and the first and third are
// not. The reasons follow the order in which the constraints were added.
TEST(ItemRecord, ReasonsListOnlyActiveConstraintsInOrder) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0);
  model.AddAttribute(u"y", u"w", 0);
  AttributeItem* target = model.AddAttribute(u"target", u"v", 1);
  target->mutableConstraints().push_back(model.When({u"x == off"}, OptionalText(u"never")));
  // The first active constraint hides the item but carries no value. The value "forced" of the
  // later active one must therefore not replace "v".
  target->mutableConstraints().push_back(
      model.When({u"x == on", u"y != z"}, OptionalText(), OptionalText(u"yes")));
  target->mutableConstraints().push_back(model.When({u"x == no"}));
  target->mutableConstraints().push_back(model.When({u"y == w"}, OptionalText(u"forced")));
  auto database = model.Build();

  auto item = GetItem(database.get(), u"target");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->constrained, 1);
  EXPECT_EQ(item->hidden, 1);
  // Only the first active constraint acts; later active ones still give reasons.
  EXPECT_EQ(Text(item->currentValue), u"v");
  EXPECT_EQ(Reasons(item->reasons), (std::vector<Strings>{{u"x == on", u"y != z"}, {u"y == w"}}));
}

TEST(ItemRecord, ItemWithoutActiveConstraintHasNoReasons) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0);
  AttributeItem* target = model.AddAttribute(u"target", u"v", 1, u"feature");
  // Would hide the item if it were active; x is "on", so the item stays visible and unconstrained.
  target->mutableConstraints().push_back(model.When({u"x == off"}, {}, OptionalText(u"yes")));
  auto database = model.Build();
  auto item = GetItem(database.get(), u"target");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->constrained, 0);
  EXPECT_EQ(item->hidden, 0);
  EXPECT_EQ(item->reasons, nullptr);
}

// Conditions that mention an internal item are dropped one by one, while the reason that held them
// remains. The first reason loses one of its two conditions, the other two lose their only one.
TEST(ItemRecord, ConditionsOnInternalItemsAreLeftOutOfReasons) {
  ModelBuilder model;
  model.AddAttribute(u"geneinneritem_modelcolortype", u"color", 0);
  model.AddAttribute(u"geneinneritem_maxpapersize", u"a4", 0);
  model.AddAttribute(u"my_geneinneritem_flag", u"1", 0);
  model.AddAttribute(u"x", u"on", 0);
  AttributeItem* target = model.AddAttribute(u"target", u"v", 1, u"feature");
  target->mutableConstraints().push_back(
      model.When({u"geneinneritem_modelcolortype == color", u"x == on"}));
  target->mutableConstraints().push_back(model.When({u"geneinneritem_maxpapersize == a4"}));
  // Here the marker stands in the middle of the name, and the condition is dropped all the same,
  // so the match is not tied to the start.
  target->mutableConstraints().push_back(model.When({u"my_geneinneritem_flag != 0"}));
  auto database = model.Build();

  auto item = GetItem(database.get(), u"target");
  ASSERT_NE(item, nullptr);
  // A reason whose conditions were all left out is still reported, with no conditions.
  EXPECT_EQ(Reasons(item->reasons), (std::vector<Strings>{{u"x == on"}, {}, {}}));
  // Counts the chain before the next line follows a link in it, which would otherwise risk a null
  // pointer.
  ASSERT_EQ(ChainLength(item->reasons), 3u);
  EXPECT_EQ(item->reasons->next->conditions, nullptr);
}

// An option disappears from the list when one of its active reasons has no condition left to show.
// Of the six options three go this way: "filtered", "second_filtered" and "unconditional".
TEST(ItemRecord, DisabledOptionWithAReasonLeftWithoutConditionsIsLeftOut) {
  ModelBuilder model;
  model.AddAttribute(u"geneinneritem_a", u"0", 0);
  model.AddAttribute(u"geneinneritem_b", u"1", 0);
  model.AddAttribute(u"x", u"on", 0);
  PickOneItem* finish = model.AddPickOne(
      Definition(u"finish", u"feature", u"plain", 1),
      {u"plain", u"inactive", u"filtered", u"mixed", u"second_filtered", u"unconditional"});
  // The attribute is "0", so this constraint is inactive. It gives no reason, and the option is
  // listed as enabled.
  finish->FindOption(u"inactive")->constraints().push_back(model.When({u"geneinneritem_a == 1"}));
  // Active, but its only condition names an internal item, so the reason is left bare and the
  // option is dropped.
  finish->FindOption(u"filtered")->constraints().push_back(model.When({u"geneinneritem_a == 0"}));
  // One condition is dropped and "x == on" remains, which is enough to keep the option, listed as
  // disabled.
  finish->FindOption(u"mixed")->constraints().push_back(
      model.When({u"geneinneritem_a == 0", u"x == on"}));
  finish->FindOption(u"second_filtered")->constraints().push_back(model.When({u"x == on"}));
  // The first reason keeps its condition, but this second one is left bare. A single bare reason
  // drops the option even when another could be shown.
  finish->FindOption(u"second_filtered")
      ->constraints()
      .push_back(model.When({u"geneinneritem_b == 1"}));
  // A constraint that never had conditions counts like one whose conditions were all left out.
  finish->FindOption(u"unconditional")->constraints().push_back(model.When({}));
  auto database = model.Build();

  auto item = GetItem(database.get(), u"finish");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(PickNames(*item), (Strings{u"plain", u"inactive", u"mixed"}));
  // The count still covers every option of the item.
  EXPECT_EQ(item->optionCount, 6);
  const CDB_PickRecord* mixed = FindPick(*item, u"mixed");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->disabled, 1);
  EXPECT_EQ(Reasons(mixed->reasons), (std::vector<Strings>{{u"x == on"}}));
  EXPECT_EQ(FindPick(*item, u"inactive")->disabled, 0);
}

// A lock shows in different places by kind: a string item is marked as a whole, while a pick-one
// item stays unmarked and its options carry the flag.
TEST(ItemRecord, FeatureLockMarksStringItemsLockedAndPickOneOptionsLockedOut) {
  ModelBuilder model;
  StringItem* text = model.AddString(Definition(u"jobname", u"feature", u"a"), {Limit(0, 8)});
  text->AttachLock(std::make_unique<FeatureLock>(true, u"a", std::vector<std::u16string>{}));
  PickOneItem* duplex =
      model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"long", u"short"});
  // The list names the options that remain allowed. "short" is not among them, so it alone is
  // locked out.
  duplex->AttachLock(
      std::make_unique<FeatureLock>(false, u"", std::vector<std::u16string>{u"off", u"long"}));
  model.AddString(Definition(u"free", u"feature", u""), {Limit(0, 8)});
  auto database = model.Build();

  auto locked = GetItem(database.get(), u"jobname");
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->locked, 1);
  // An item without a lock serves as the control case.
  auto free = GetItem(database.get(), u"free");
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->locked, 0);

  auto item = GetItem(database.get(), u"duplex");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->locked, 0);
  EXPECT_EQ(FindPick(*item, u"off")->lockedOut, 0);
  EXPECT_EQ(FindPick(*item, u"long")->lockedOut, 0);
  EXPECT_EQ(FindPick(*item, u"short")->lockedOut, 1);
}

// "mediatype" with an ordinary option "plain" and a combination option "+custom" on it.
PickOneItem* AddMediaType(ModelBuilder& model, const char16_t* defaultValue) {
  PickOneItem* media =
      model.AddPickOne(Definition(u"mediatype", u"feature", defaultValue, 1), {u"plain", u"thick"});
  // The base is looked up by name among the options the item already holds, so "plain" has to be
  // added before the combination.
  media->AddOption(PickOneOption::Combination(u"+custom"))->setBase(media->FindOption(u"plain"));
  return media;
}

// The constraint sits on the base alone, and the combination has none of its own. With x "on" both
// are disabled for the same reason; with x "off" neither is.
TEST(ItemRecord, CombinationOptionSharesDisabledStateAndReasonsOfItsBase) {
  for (const char16_t* x : {u"on", u"off"}) {
    SCOPED_TRACE(Utf8(x));
    ModelBuilder model;
    model.AddAttribute(u"x", x, 0);
    // The current option is "thick", so neither the base nor the combination under test is the
    // selected one.
    PickOneItem* media = AddMediaType(model, u"thick");
    media->FindOption(u"plain")->constraints().push_back(model.When({u"x == on"}));
    auto database = model.Build();

    auto item = GetItem(database.get(), u"mediatype");
    ASSERT_NE(item, nullptr);
    const CDB_PickRecord* custom = FindPick(*item, u"+custom");
    ASSERT_NE(custom, nullptr);
    const bool baseDisabled = std::u16string(x) == u"on";
    EXPECT_EQ(custom->disabled, baseDisabled ? 1 : 0);
    EXPECT_EQ(Reasons(custom->reasons),
              baseDisabled ? std::vector<Strings>{{u"x == on"}} : std::vector<Strings>{});
    // Asks the option itself as well, so that the record and the model are seen to agree.
    EXPECT_EQ(media->FindOption(u"+custom")->IsDisabled(), baseDisabled);
  }
}

TEST(ItemRecord, CombinationOptionReportsItsOwnReasonsBeforeThoseOfItsBase) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0);
  model.AddAttribute(u"y", u"on", 0);
  PickOneItem* media = AddMediaType(model, u"thick");
  media->FindOption(u"plain")->constraints().push_back(model.When({u"x == on"}));
  // Now both options have an active constraint of their own, so the combined list shows the order:
  // first y from the combination, then x from its base.
  media->FindOption(u"+custom")->constraints().push_back(model.When({u"y == on"}));
  auto database = model.Build();

  auto item = GetItem(database.get(), u"mediatype");
  ASSERT_NE(item, nullptr);
  const CDB_PickRecord* custom = FindPick(*item, u"+custom");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->disabled, 1);
  EXPECT_EQ(Reasons(custom->reasons), (std::vector<Strings>{{u"y == on"}, {u"x == on"}}));
}

// A selected combination has two faces. The current value, as read through CDB_GetItemCurrentValue
// and the item record, is "+custom"; the copied value, which stored values and plug-ins get, is
// the base name "plain".
TEST(CombinationOption, CopiedValueIsTheBaseNameWhileCurrentValueIsItsOwn) {
  ModelBuilder model;
  AddMediaType(model, u"+custom");
  auto database = model.Build();

  OwnedText current(CDB_GetItemCurrentValue(Handle(database.get()), u"mediatype"));
  EXPECT_EQ(Text(current.get()), u"+custom");
  auto item = GetItem(database.get(), u"mediatype");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Text(item->currentValue), u"+custom");

  // The item is borrowed from the database, which has to stay alive while it is used.
  CapsItem* media = database->items()->find(u"mediatype");
  EXPECT_EQ(media->CopyCurrentValue(), u"plain");
  std::u16string stored;
  ASSERT_TRUE(database->getStoredValue(u"mediatype", &stored));
  EXPECT_EQ(stored, u"plain");
  // Plug-ins read values through the same copy.
  PluginCallbacks callbacks = MakePluginCallbacks(database.get());
  OwnedText fromPlugin(callbacks.getValue(callbacks.context, u"mediatype"));
  EXPECT_EQ(Text(fromPlugin.get()), u"plain");
}

TEST(CombinationOption, WithoutBaseCopiesAnEmptyValue) {
  std::vector<std::unique_ptr<PickOneOption>> options;
  // Added without a call to setBase, so there is no base name to copy and the copied value is
  // empty instead.
  options.push_back(PickOneOption::Combination(u"+orphan"));
  PickOneItem item(Definition(u"mediatype", u"feature", u"+orphan"), std::move(options));
  EXPECT_EQ(item.CurrentValue(), u"+orphan");
  EXPECT_EQ(item.CopyCurrentValue(), u"");
}

TEST(PickOneItem, DefaultNamingNoOptionLeavesNoCurrentOption) {
  std::vector<std::unique_ptr<PickOneOption>> options;
  options.push_back(std::make_unique<PickOneOption>(u"on"));
  // Gives the only option a data value, so that the empty DataValue(0) below shows that no other
  // option steps in for the missing one.
  options.back()->dataValues() = {{0, u"1"}};
  PickOneItem item(Definition(u"duplex", u"feature", u"nosuch"), std::move(options));
  EXPECT_EQ(item.currentOption(), nullptr);
  // The current value still repeats the default text although no option has that name, whereas the
  // copied value and the data value depend on an option and are empty.
  EXPECT_EQ(item.CurrentValue(), u"nosuch");
  EXPECT_EQ(item.CopyCurrentValue(), u"");
  EXPECT_EQ(item.DataValue(0), u"");
}

}  // namespace
}  // namespace capsdb
