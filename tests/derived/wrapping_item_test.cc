/*
 * Puts wrapper items around the items of a small in-memory model and checks what callers then see
 * through the table and the database. Rules are first described as plain data, then compiled
 * against the table that holds the items, then handed to a factory, and the resulting wrapper is
 * installed in place of its item. Value rules act while the model is evaluated, setter rules after
 * a validated set has been accepted. Because conditions and targets are found by name in the
 * table, the items have to be added before the rules are built.
 */
#include "capsdb/derived/wrapping_item.h"

#include <gtest/gtest.h>

#include "capsdb/items/feature_lock.h"
#include "support/derived_fixtures.h"

namespace capsdb {
namespace {

using testing::CountedItem;
using testing::Definition;
using testing::DisabledOptionNames;
using testing::DisableOption;
using testing::ModelBuilder;
using testing::OptionNames;
using testing::Utf8;
using testing::ValueOf;

// Plain data, because a Condition can be compiled only against an existing table. An absent value
// describes a rule that does not apply even when its conditions hold.
struct ValueRuleDef {
  std::vector<std::u16string> conditions;  // "item op value"
  OptionalText value;
};

// Read in field order: {on, b, on, {}} installed on item a means that setting a to "on" sets b to
// "on", with no further condition.
struct SetterRuleDef {
  std::u16string trigger;
  std::u16string target;
  std::u16string targetValue;
  std::vector<std::u16string> conditions;
};

// Keeps the order of the expressions. An empty list gives an empty vector, which the rules treat
// as "no condition to fail", so such a rule applies unconditionally.
std::vector<std::unique_ptr<Condition>> Compiled(ItemTable* table,
                                                 const std::vector<std::u16string>& expressions) {
  std::vector<std::unique_ptr<Condition>> conditions;
  for (const std::u16string& expression : expressions) {
    conditions.push_back(Condition::Compile(expression, table));
  }
  return conditions;
}

// The order of the descriptions is kept and matters: among value rules that apply, the later one
// wins. The table goes to the rule as well as to its conditions, since a value such as
// "@refitem:source" is expanded from it.
std::vector<std::unique_ptr<ValueRule>> ValueRules(ItemTable* table,
                                                   const std::vector<ValueRuleDef>& described) {
  std::vector<std::unique_ptr<ValueRule>> rules;
  for (const ValueRuleDef& rule : described) {
    rules.push_back(
        std::make_unique<ValueRule>(Compiled(table, rule.conditions), rule.value, table));
  }
  return rules;
}

// Unlike a value rule, a setter rule gets the table just for compiling its conditions; the table
// in which it looks up its target is passed to Fire.
std::vector<std::unique_ptr<SetterRule>> SetterRules(ItemTable* table,
                                                     const std::vector<SetterRuleDef>& described) {
  std::vector<std::unique_ptr<SetterRule>> rules;
  for (const SetterRuleDef& rule : described) {
    rules.push_back(std::make_unique<SetterRule>(rule.trigger, rule.target, rule.targetValue,
                                                 Compiled(table, rule.conditions)));
  }
  return rules;
}

// Wraps whatever the table holds under the name, so the item must have been added before. With no
// such item the factory returns null, ReplaceItem ignores it and the caller gets null. The
// returned pointer is borrowed: the table owns the wrapper.
ValueRuleWrapper* WrapWithValueRules(ItemTable* table, const std::u16string& name,
                                     const std::vector<ValueRuleDef>& described) {
  auto wrapper = MakeValueRuleWrapper(name, table->find(name), table, ValueRules(table, described));
  // Taken before the move, because the unique_ptr is null afterwards.
  ValueRuleWrapper* installed = wrapper.get();
  ReplaceItem(table, std::move(wrapper));
  return installed;
}

// Calling this for a name that is wrapped already nests the wrappers: find returns the earlier
// wrapper, which then becomes the wrapped item of the new one.
SetterRuleWrapper* WrapWithSetterRules(ItemTable* table, const std::u16string& name,
                                       const std::vector<SetterRuleDef>& described) {
  auto wrapper =
      MakeSetterRuleWrapper(name, table->find(name), table, SetterRules(table, described));
  SetterRuleWrapper* installed = wrapper.get();
  ReplaceItem(table, std::move(wrapper));
  return installed;
}

// Everything a description tells a caller, in one comparable line.
std::string Summary(const ItemDescription& description) {
  // The fixed fields come first, parted by bars, so that a difference in a failed comparison can
  // be placed by its position.
  std::u16string text = description.name + u"|" + description.currentValue + u"|" +
                        description.defaultValue + u"|" + description.typeName + u"|";
  text += description.constrained ? u"constrained|" : u"free|";
  text += description.hidden ? u"hidden|" : u"shown|";
  text += description.locked ? u"locked|" : u"open|";
  // Conditions end in a comma and reasons in a semicolon. Two reasons with one condition give "a
  // == 1,;b == 2,;" and one reason with two gives "a == 1,b == 2,;", so the grouping is compared
  // too.
  for (const ConstraintReason& reason : description.reasons) {
    for (const ConditionReason& condition : reason.conditions) {
      text += condition.name + u" " + condition.op + u" " + condition.value + u",";
    }
    text += u";";
  }
  // Descriptions whose type data is not an option list add nothing here. An enabled option
  // "letter" with value 2 adds "|letter+=2", a disabled "a3" without values adds "|a3-".
  if (const auto* options = std::get_if<std::vector<OptionDescription>>(&description.typeData)) {
    for (const OptionDescription& option : *options) {
      text += u"|" + option.name + (option.disabled ? u"-" : u"+");
      for (const std::u16string& value : option.values) text += u"=" + value;
    }
  }
  return Utf8(text);
}

// ---- Installation and forwarding ----

TEST(WrappingItem, LookupFindsTheWrapperWhereTheItemStood) {
  // The item to be wrapped stands between two others, so a wrapper that was appended instead of
  // put in its place would show up in the order check below.
  ModelBuilder model;
  model.AddAttribute(u"first", u"1", 1);
  PickOneItem* printsize =
      model.AddPickOne(Definition(u"printsize", u"feature", u"a4", 5), {u"a4", u"letter"});
  model.AddAttribute(u"last", u"9", 9);
  ItemTable* table = model.table();

  // An empty rule list still yields a wrapper; it then does nothing but forward.
  ValueRuleWrapper* wrapper = WrapWithValueRules(table, u"printsize", {});

  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(table->find(u"printsize"), wrapper);
  // The wrapper holds the very item that stood in the table, not a copy, so pointers taken before
  // the wrapping stay usable.
  EXPECT_EQ(wrapper->Wrapped(), printsize);
  EXPECT_EQ(table->size(), 3u);
  std::vector<CapsItem*> order;
  for (const auto& item : table->items()) order.push_back(item.get());
  EXPECT_EQ(order, (std::vector<CapsItem*>{table->find(u"first"), wrapper, table->find(u"last")}));
}

// Uses a wrapper without rules, so whatever it reports must come from the item. The item is given
// a non-default value, a hiding constraint, a disabled option and data values first, so that
// forwarding can be told from defaults.
TEST(WrappingItem, ReportsTheWrappedItemsNameValueDescriptionAndStaticInfo) {
  ModelBuilder model;
  model.AddAttribute(u"lock", u"on");
  ItemDefinition definition = Definition(u"printsize", u"option", u"a4", 7);
  definition.dataInfo = {DataInfo{0, 12, u"char", 1}};
  // The second argument, the value to impose, is left empty and the third hides the item. With
  // "lock" on, the item is therefore hidden and constrained while its value stays "letter".
  definition.constraints.push_back(model.When({u"lock == on"}, {}, OptionalText(u"yes")));
  PickOneItem* printsize = model.AddPickOne(std::move(definition), {u"a4", u"letter", u"a3"});
  printsize->FindOption(u"a4")->dataValues() = {{0, u"1"}};
  printsize->FindOption(u"letter")->dataValues() = {{0, u"2"}};
  DisableOption(model, printsize, u"a3", {u"lock == on"});
  // Moves the value off the default a4, so that the data value read below must be 2, from
  // "letter", and not 1, from "a4".
  ASSERT_TRUE(printsize->SetCurrentValue(u"letter", kSetForced));
  WrapWithSetterRules(model.table(), u"printsize", {});
  auto database = model.Build();

  CapsItem* found = database->items()->find(u"printsize");
  // From here on the wrapper is what a lookup returns; printsize still points to the item inside
  // it and serves as the reference.
  ASSERT_NE(found, printsize);
  EXPECT_EQ(found->Name(), u"printsize");
  EXPECT_EQ(found->Category(), u"option");
  EXPECT_EQ(found->Priority(), 7);
  EXPECT_EQ(found->TypeName(), u"pickone");
  EXPECT_EQ(found->CurrentValue(), u"letter");
  EXPECT_EQ(found->CopyCurrentValue(), u"letter");
  EXPECT_TRUE(found->IsHidden());
  EXPECT_TRUE(found->HasDataInfo());
  EXPECT_TRUE(found->IsKnownValue(u"a3"));
  EXPECT_FALSE(found->IsKnownValue(u"b5"));
  EXPECT_EQ(found->ElementValue(u"a4"), u"a4");
  EXPECT_EQ(found->DataValue(0), u"2");
  ASSERT_EQ(found->DataItems().size(), 1u);
  EXPECT_EQ(found->DataItems()[0].value, u"2");

  const ItemDescription description = found->Describe();
  // Compares against the item's own description, so a field that the wrapper filled in from itself
  // would differ.
  EXPECT_EQ(Summary(description), Summary(printsize->Describe()));
  EXPECT_EQ(description.constrained, 1);
  EXPECT_EQ(OptionNames(description), (std::vector<std::u16string>{u"a4", u"letter", u"a3"}));
  EXPECT_EQ(DisabledOptionNames(description), std::vector<std::u16string>{u"a3"});
  ASSERT_TRUE(database->getItemDescription(u"printsize"));
  EXPECT_EQ(Summary(*database->getItemDescription(u"printsize")), Summary(description));

  const StaticInfo info = database->getStaticInfo(u"printsize");
  EXPECT_EQ(info.name, u"printsize");
  EXPECT_EQ(info.typeName, u"pickone");
  // The definition gave 12 as the second field; static info reports -1 in its place, while the
  // other fields come through unchanged.
  EXPECT_EQ(info.dataInfo, (std::vector<DataInfo>{DataInfo{0, -1, u"char", 1}}));
  ASSERT_TRUE(info.hasStaticOptions);
  ASSERT_EQ(info.staticOptions.size(), 3u);
  EXPECT_EQ(info.staticOptions[1].name, u"letter");
  EXPECT_EQ(info.staticOptions[1].values, std::vector<std::u16string>{u"2"});

  // A wrapped item is never taken for a device option, and only the name is the wrapper's own.
  EXPECT_EQ(found->Source(), u"nooption");
  EXPECT_EQ(printsize->Source(), u"device");
  // These accessors read the wrapper's own data, although Describe above still matched the item in
  // its default value and its constraint reasons. Code that needs the item's definition has to ask
  // the wrapped item.
  EXPECT_TRUE(found->defaultValue().empty());
  EXPECT_TRUE(found->constraints().empty());
  EXPECT_TRUE(found->dataInfo().empty());
}

TEST(WrappingItem, UnderlyingReachesTheInnermostItemThroughNestedWrappers) {
  // Declared before the table, so that it is still there when the item's destructor writes to it.
  int destroyed = 0;
  auto table = std::make_unique<ItemTable>();
  auto owned = std::make_unique<CountedItem>(u"x", u"1", &destroyed);
  CountedItem* item = owned.get();
  table->add(std::move(owned));

  // The first wrap takes the bare item, the second takes the wrapper that the first left in the
  // table.
  ValueRuleWrapper* inner = WrapWithValueRules(table.get(), u"x", {{{}, OptionalText(u"2")}});
  SetterRuleWrapper* outer = WrapWithSetterRules(table.get(), u"x", {{u"3", u"x", u"4", {}}});

  EXPECT_EQ(table->find(u"x"), outer);
  EXPECT_EQ(table->size(), 1u);
  // Wrapped goes one level down, from outer to inner, where Underlying goes the whole way to the
  // item.
  EXPECT_EQ(outer->Wrapped(), inner);
  EXPECT_EQ(inner->Wrapped(), item);
  EXPECT_EQ(outer->Underlying(), item);
  EXPECT_EQ(inner->Underlying(), item);
  // An item that wraps nothing answers with itself, so callers can use Underlying without asking
  // first whether they hold a wrapper.
  EXPECT_EQ(item->Underlying(), item);

  // The table owns the outer wrapper, which owns the inner one, which owns the item.
  table.reset();
  // Exactly one: 0 would mean a link of the chain did not own the next, 2 that the item was
  // destroyed twice.
  EXPECT_EQ(destroyed, 1);
}

// A lock must end up on the wrapped item, because that is where it takes effect for sets made
// through the wrapper.
TEST(WrappingItem, PassesLocksOnToTheWrappedItem) {
  ModelBuilder model;
  PickOneItem* printsize =
      model.AddPickOne(Definition(u"printsize", u"feature", u"a4"), {u"a4", u"letter", u"a3"});
  SetterRuleWrapper* wrapper = WrapWithSetterRules(model.table(), u"printsize", {});

  ASSERT_TRUE(wrapper->AttachLock(
      std::make_unique<FeatureLock>(false, u"", std::vector<std::u16string>{u"a4", u"a3"})));
  // The wrapper's own lock stays null even while the lock is in force, so lock() on a wrapper does
  // not tell whether the item is locked.
  EXPECT_NE(printsize->lock(), nullptr);
  EXPECT_EQ(wrapper->lock(), nullptr);
  // The lock lists a4 and a3. "letter" is an enabled option of the item and is refused for the
  // lock alone; after ReleaseLock the same set succeeds.
  EXPECT_FALSE(wrapper->SetCurrentValue(u"letter", kSetValidated));
  EXPECT_TRUE(wrapper->SetCurrentValue(u"a3", kSetValidated));

  wrapper->ReleaseLock();
  EXPECT_EQ(printsize->lock(), nullptr);
  EXPECT_TRUE(wrapper->SetCurrentValue(u"letter", kSetValidated));
}

// A factory needs both the item and the table and answers null if one is missing, rather than
// building a wrapper that cannot work.
TEST(WrapperFactories, BuildNothingWithoutAnItemOrAModel) {
  struct Case {
    bool withItem;
    bool withModel;
  };
  const Case cases[] = {{false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.withItem << ", model " << c.withModel);
    ModelBuilder model;
    CapsItem* item = model.AddAttribute(u"x", u"1");
    // The rules are compiled against the real table in each case, even where the factory gets a
    // null one, because Condition::Compile needs a table.
    ItemTable* table = model.table();
    CapsItem* wrapped = c.withItem ? item : nullptr;
    ItemTable* owner = c.withModel ? table : nullptr;
    // The rules handed over are destroyed with the refused call (the sanitizer build checks it).
    EXPECT_EQ(MakeValueRuleWrapper(u"x", wrapped, owner,
                                   ValueRules(table, {{{u"x == 1"}, OptionalText(u"2")}})),
              nullptr);
    EXPECT_EQ(MakeSetterRuleWrapper(u"x", wrapped, owner,
                                    SetterRules(table, {{u"1", u"x", u"2", {u"x == 1"}}})),
              nullptr);
    // The factories do not install anything: the table still holds the bare item after the refused
    // calls.
    EXPECT_EQ(table->find(u"x"), item);
  }
}

// This lets callers pass a factory's result straight on without testing it, as the two wrapping
// helpers above do.
TEST(WrapperInstallation, IgnoresANullWrapper) {
  ModelBuilder model;
  CapsItem* item = model.AddAttribute(u"x", u"1");

  ReplaceItem(model.table(), nullptr);

  EXPECT_EQ(model.table()->size(), 1u);
  EXPECT_EQ(model.table()->find(u"x"), item);
}

// ReplaceItem falls back to adding when it finds nothing to replace. The wrapper then borrows its
// item, and the item's owner has to keep it alive.
TEST(WrapperInstallation, AddsTheWrapperWhenItsItemIsNotInTheTable) {
  int destroyed = 0;
  // Declared before the table, so the item outlives the wrapper that borrows it even if the test
  // ends early.
  auto standalone = std::make_unique<CountedItem>(u"loose", u"1", &destroyed);
  auto table = std::make_unique<ItemTable>();
  table->add(AttributeItem::Make(u"other", u"attribute", u"0"));

  auto wrapper = MakeValueRuleWrapper(u"loose", standalone.get(), table.get(), {});
  CapsItem* installed = wrapper.get();
  ReplaceItem(table.get(), std::move(wrapper));

  // "other" plus the added wrapper make 2; had the wrapper displaced an entry, the size would
  // still be 1.
  EXPECT_EQ(table->size(), 2u);
  EXPECT_EQ(table->find(u"loose"), installed);
  // The item was never the table's, so the wrapper must not take it along.
  table.reset();
  EXPECT_EQ(destroyed, 0);
  standalone.reset();
  EXPECT_EQ(destroyed, 1);
}

// ---- Setter rules ----

TEST(SetterRuleWrapper, FiresOnlyAfterAValidatedSet) {
  // The same set is made in three modes. The source takes "on" in each of them, so the target
  // shows nothing but whether the rules ran.
  struct Case {
    int32_t mode;
    const char16_t* expectedTarget;
  };
  const Case cases[] = {{kSetValidated, u"new"}, {kSetForced, u"old"}, {kSetFromLoginName, u"old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    ModelBuilder model;
    model.AddPickOne(Definition(u"source", u"feature", u"off"), {u"off", u"on"});
    model.AddAttribute(u"target", u"old");
    SetterRuleWrapper* wrapper =
        WrapWithSetterRules(model.table(), u"source", {{u"on", u"target", u"new", {}}});

    // The forced and login-name sets succeed as well; their rules are skipped, not refused.
    EXPECT_TRUE(wrapper->SetCurrentValue(u"on", c.mode));
    EXPECT_EQ(ValueOf(model.table(), u"source"), u"on");
    EXPECT_EQ(ValueOf(model.table(), u"target"), c.expectedTarget);
  }
}

// A rule sets its target when the new value equals its trigger and its conditions hold together.
// Rules that match act side by side, so one set changes both t1 and t2 here.
TEST(SetterRuleWrapper, SetsTheTargetsOfTheRulesWhoseTriggerAndConditionsMatch) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"source", u"feature", u"off"), {u"off", u"on"});
  model.AddAttribute(u"gate", u"open");
  for (const char16_t* target : {u"t1", u"t2", u"t3", u"t4", u"t5"}) {
    model.AddAttribute(target, u"old");
  }
  // With source set to "on" and gate "open": t3 fails on its condition, t4 on its trigger, and t5
  // because one of its two conditions is false, which shows that a single true one is not enough.
  WrapWithSetterRules(model.table(), u"source",
                      {{u"on", u"t1", u"set", {}},
                       {u"on", u"t2", u"set", {u"gate == open"}},
                       {u"on", u"t3", u"set", {u"gate == shut"}},
                       {u"off", u"t4", u"set", {}},
                       {u"on", u"absent", u"set", {}},
                       {u"on", u"t5", u"set", {u"gate == open", u"gate != open"}}});
  auto database = model.Build();

  // Goes through the database by name, so the rules run for ordinary callers who do not know that
  // the item is wrapped.
  ASSERT_TRUE(database->setCurrentValue(u"source", u"on", kSetValidated));

  ItemTable* table = database->items();
  EXPECT_EQ(ValueOf(table, u"t1"), u"set");
  EXPECT_EQ(ValueOf(table, u"t2"), u"set");
  EXPECT_EQ(ValueOf(table, u"t3"), u"old");
  EXPECT_EQ(ValueOf(table, u"t4"), u"old");
  EXPECT_EQ(ValueOf(table, u"t5"), u"old");
  // A rule whose target does not exist is passed over; it does not create the item.
  EXPECT_EQ(table->find(u"absent"), nullptr);
}

// Covers both ways a pick-one refuses: an option that is disabled and a value that is no option.
TEST(SetterRuleWrapper, RefusedSetFiresNothing) {
  for (const char16_t* value : {u"blocked", u"unknown"}) {
    SCOPED_TRACE(Utf8(value));
    ModelBuilder model;
    PickOneItem* source =
        model.AddPickOne(Definition(u"source", u"feature", u"off"), {u"off", u"on", u"blocked"});
    DisableOption(model, source, u"blocked");
    model.AddAttribute(u"target", u"old");
    // The trigger is the very value that gets refused, so a wrapper that looked at the requested
    // value instead of the outcome would fire.
    WrapWithSetterRules(model.table(), u"source", {{value, u"target", u"new", {}}});
    auto database = model.Build();

    EXPECT_FALSE(database->setCurrentValue(u"source", value, kSetValidated));
    EXPECT_EQ(ValueOf(database->items(), u"source"), u"off");
    EXPECT_EQ(ValueOf(database->items(), u"target"), u"old");
  }
}

// Fixes the order of a validated set: the item takes the value, constraints are evaluated, then
// the rules test their conditions. If the rules ran first, gate would still be "closed" and target
// would stay "old".
TEST(SetterRuleWrapper, RulesSeeTheModelReevaluatedAfterTheSet) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"source", u"feature", u"off"), {u"off", u"on"});
  // "gate" opens only when constraints are evaluated with "source" on.
  AttributeItem* gate = model.AddAttribute(u"gate", u"closed");
  gate->mutableConstraints().push_back(model.When({u"source == on"}, OptionalText(u"open")));
  model.AddAttribute(u"target", u"old");
  SetterRuleWrapper* wrapper = WrapWithSetterRules(model.table(), u"source",
                                                   {{u"on", u"target", u"new", {u"gate == open"}}});

  // Called on the wrapper without a database around it, so it is the wrapper that has the model
  // evaluated again.
  ASSERT_TRUE(wrapper->SetCurrentValue(u"on", kSetValidated));

  EXPECT_EQ(ValueOf(model.table(), u"gate"), u"open");
  EXPECT_EQ(ValueOf(model.table(), u"target"), u"new");
}

// Setting a to "on" sets b, and b's rule then sets c. As rules fire just for validated sets made
// through a wrapper, this needs the first rule to look up b in the table and to set it validated.
TEST(SetterRuleWrapper, TargetThatIsASetterRuleWrapperFiresItsOwnRules) {
  ModelBuilder model;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    model.AddPickOne(Definition(name, u"feature", u"off"), {u"off", u"on"});
  }
  WrapWithSetterRules(model.table(), u"a", {{u"on", u"b", u"on", {}}});
  WrapWithSetterRules(model.table(), u"b", {{u"on", u"c", u"on", {}}});
  auto database = model.Build();

  ASSERT_TRUE(database->setCurrentValue(u"a", u"on", kSetValidated));

  EXPECT_EQ(ValueOf(database->items(), u"b"), u"on");
  EXPECT_EQ(ValueOf(database->items(), u"c"), u"on");
}

// Fire answers true when the target accepted the value, not merely when the rule matched. In the
// false cases the target keeps a4, whether the trigger, a condition, the lookup or the set itself
// failed.
TEST(SetterRule, FireAnswersWhetherTheTargetTookTheValue) {
  struct Case {
    const char16_t* newValue;
    const char16_t* target;
    const char16_t* targetValue;
    std::vector<std::u16string> conditions;
    bool fired;
    const char16_t* expectedPaper;
  };
  const Case cases[] = {
      {u"on", u"paper", u"letter", {}, true, u"letter"},
      {u"on", u"paper", u"letter", {u"gate == open"}, true, u"letter"},
      {u"off", u"paper", u"letter", {}, false, u"a4"},  // not the trigger
      {u"on", u"paper", u"letter", {u"gate == shut"}, false, u"a4"},
      {u"on", u"absent", u"letter", {}, false, u"a4"},
      {u"on", u"paper", u"a3", {}, false, u"a4"},       // disabled option
      {u"on", u"paper", u"tabloid", {}, false, u"a4"},  // no such option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(c.newValue) + u" -> " + c.target + u"=" + c.targetValue));
    ModelBuilder model;
    model.AddAttribute(u"gate", u"open");
    PickOneItem* paper =
        model.AddPickOne(Definition(u"paper", u"feature", u"a4"), {u"a4", u"letter", u"a3"});
    DisableOption(model, paper, u"a3");
    // The rule stands alone, without a wrapper: Fire is given the new value directly, and no
    // source item exists in this model.
    SetterRule rule(u"on", c.target, c.targetValue, Compiled(model.table(), c.conditions));

    EXPECT_EQ(rule.Fire(model.table(), c.newValue), c.fired);
    EXPECT_EQ(paper->CurrentValue(), c.expectedPaper);
  }
}

// A setter rule does not expand references. With source at "on", an expanded value would read
// "on"; the target receives the text "@refitem:source" itself, whereas a value rule would resolve
// it.
TEST(SetterRule, SetsTheTargetValueVerbatim) {
  ModelBuilder model;
  model.AddAttribute(u"source", u"on");
  model.AddAttribute(u"target", u"old");
  SetterRule rule(u"on", u"target", u"@refitem:source", {});

  EXPECT_TRUE(rule.Fire(model.table(), u"on"));
  EXPECT_EQ(ValueOf(model.table(), u"target"), u"@refitem:source");
}

// ---- Value rules ----

TEST(ValueRule, AppliesWhenEveryConditionHoldsAndItHasAValue) {
  // Two things are needed: no condition fails and a value is present. An empty text that is
  // present counts as a value, so presence, not length, decides.
  struct Case {
    std::vector<std::u16string> conditions;
    OptionalText value;
    bool applies;
  };
  // The model has a = 1 and b = 2. The pair "a == 1", "b == 3" fails on its second condition and
  // "a == 9", "b == 2" on its first, so neither position is skipped.
  const Case cases[] = {
      {{}, OptionalText(u"x"), true},
      {{}, OptionalText(), false},
      {{}, OptionalText(u"", true), true},
      {{u"a == 1", u"b == 2"}, OptionalText(u"x"), true},
      {{u"a == 1", u"b == 3"}, OptionalText(u"x"), false},
      {{u"a == 9", u"b == 2"}, OptionalText(u"x"), false},
      {{u"a != 9"}, OptionalText(u"x"), true},
      {{u"a == 1"}, OptionalText(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.conditions.size() << " conditions, value "
                                      << (c.value.IsPresent() ? Utf8(c.value.Value()) : "absent"));
    ModelBuilder model;
    model.AddAttribute(u"a", u"1");
    model.AddAttribute(u"b", u"2");
    ValueRule rule(Compiled(model.table(), c.conditions), c.value, model.table());
    EXPECT_EQ(rule.Applies(), c.applies);
  }
}

// A reference gives the current value of the named item. One that names an absent item, or no
// item, gives an empty text and not the reference itself.
TEST(ValueRule, ValueIsTheFirstValueOfItsExpansion) {
  struct Case {
    const char16_t* text;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"letter", u"letter"},
      {u"@refitem:source", u"a3"},
      {u"@refitem:absent", u""},
      {u"@refitem", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    ModelBuilder model;
    model.AddAttribute(u"source", u"a3");
    ValueRule rule({}, OptionalText(c.text), model.table());
    EXPECT_EQ(rule.Value(), c.value);
  }
}

// A pick-one "paper" that a "lock" attribute can pin to a4 (hiding it) and whose a3 it can
// disable; optionally wrapped with a value rule that never applies.
std::unique_ptr<CapsDatabase> BuildPaperModel(bool wrapped) {
  ModelBuilder model;
  model.AddAttribute(u"lock", u"off", 1);
  ItemDefinition definition = Definition(u"paper", u"feature", u"a4", 5);
  // While "lock" is on, one constraint both imposes a4 and hides the item. Disabling a3 is
  // separate and hangs on the same condition.
  definition.constraints.push_back(
      model.When({u"lock == on"}, OptionalText(u"a4"), OptionalText(u"yes")));
  PickOneItem* paper = model.AddPickOne(std::move(definition), {u"a4", u"letter", u"a3"});
  DisableOption(model, paper, u"a3", {u"lock == on"});
  if (wrapped) {
    // The steps below set "lock" to "on" and "off" alone, so this condition stays false and the
    // wrapper's rules leave the value to the item.
    WrapWithValueRules(model.table(), u"paper", {{{u"lock == never"}, OptionalText(u"letter")}});
  }
  return model.Build();
}

// Runs the same steps on a plain and a wrapped model and compares both the answer to each set and
// the full description after it.
TEST(ValueRuleWrapper, WithoutAnApplyingRuleBehavesLikeTheWrappedItem) {
  struct Step {
    const char16_t* item;
    const char16_t* value;
    int32_t mode;
  };
  // The steps take the item through an ordinary set, the lock's pin, a set to the option the lock
  // disables, a forced set while locked, and the return to the unlocked state.
  const Step steps[] = {
      {u"paper", u"letter", kSetValidated}, {u"lock", u"on", kSetValidated},
      {u"paper", u"a3", kSetValidated},     {u"paper", u"letter", kSetForced},
      {u"lock", u"off", kSetValidated},     {u"paper", u"a3", kSetValidated},
  };
  auto plain = BuildPaperModel(false);
  auto wrapped = BuildPaperModel(true);
  // Without this check a failed wrapping would leave two plain models, and the comparison would
  // pass without testing a wrapper.
  ASSERT_NE(dynamic_cast<ValueRuleWrapper*>(wrapped->items()->find(u"paper")), nullptr);
  for (const Step& step : steps) {
    SCOPED_TRACE(Utf8(std::u16string(step.item) + u"=" + step.value));
    EXPECT_EQ(wrapped->setCurrentValue(step.item, step.value, step.mode),
              plain->setCurrentValue(step.item, step.value, step.mode));
    const auto expected = plain->getItemDescription(u"paper");
    const auto actual = wrapped->getItemDescription(u"paper");
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(Summary(*actual), Summary(*expected));
  }
  // Shows that the steps had an effect: a3 can be chosen again once "lock" is off. Two models that
  // refused everything alike would pass the comparisons but end at a4.
  EXPECT_EQ(ValueOf(wrapped->items(), u"paper"), u"a3");
}

// Rules are tried in order and each accepted value replaces the one before it. When the second is
// refused, "letter" from the first rule stays; the value does not fall back to a4.
TEST(ValueRuleWrapper, LaterApplyingRuleWinsUnlessItsValueIsRefused) {
  struct Case {
    const char16_t* second;
    const char16_t* secondCondition;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"a3", u"gate == open", u"a3"},
      {u"blocked", u"gate == open", u"letter"},  // disabled option
      {u"tabloid", u"gate == open", u"letter"},  // no such option
      {u"a3", u"gate == shut", u"letter"},       // does not apply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(c.second) + u" when " + c.secondCondition));
    ModelBuilder model;
    model.AddAttribute(u"gate", u"open");
    PickOneItem* paper = model.AddPickOne(Definition(u"paper", u"feature", u"a4"),
                                          {u"a4", u"letter", u"a3", u"blocked"});
    DisableOption(model, paper, u"blocked");
    WrapWithValueRules(model.table(), u"paper",
                       {{{u"gate == open"}, OptionalText(u"letter")},
                        {{c.secondCondition}, OptionalText(c.second)}});
    // Nothing is set after this, so the value read below shows that the rules have already run
    // when Build returns.
    auto database = model.Build();

    EXPECT_EQ(ValueOf(database->items(), u"paper"), c.expected);
  }
}

// The rule sets the value first and the item's constraint has the last word, at each evaluation
// and not just at the first.
TEST(ValueRuleWrapper, RulesRunAtEveryEvaluationBeforeTheItemsOwnConstraints) {
  ModelBuilder model;
  model.AddAttribute(u"trigger", u"off");
  model.AddAttribute(u"force", u"off");
  ItemDefinition definition = Definition(u"paper", u"feature", u"a4");
  definition.constraints.push_back(model.When({u"force == on"}, OptionalText(u"a3")));
  model.AddPickOne(std::move(definition), {u"a4", u"letter", u"a3"});
  WrapWithValueRules(model.table(), u"paper", {{{u"trigger == on"}, OptionalText(u"letter")}});
  auto database = model.Build();
  ASSERT_EQ(ValueOf(database->items(), u"paper"), u"a4");

  // The set is made on another item; it is the evaluation that follows which runs paper's rule.
  ASSERT_TRUE(database->setCurrentValue(u"trigger", u"on", kSetValidated));
  EXPECT_EQ(ValueOf(database->items(), u"paper"), u"letter");

  // "trigger" is still on, so the rule yields "letter" again and the constraint then replaces it
  // with a3. In the reverse order the result would be "letter".
  ASSERT_TRUE(database->setCurrentValue(u"force", u"on", kSetValidated));
  EXPECT_EQ(ValueOf(database->items(), u"paper"), u"a3");
}

}  // namespace
}  // namespace capsdb
