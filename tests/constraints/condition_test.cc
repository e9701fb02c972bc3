/*
 * Checks how a condition expression is split into reference, operator and value, and how the
 * condition is then evaluated against the items of a model. Condition::Compile gives null for text
 * that has too few spaces. Otherwise Evaluate answers whether the condition holds and leaves the
 * match behind for matchedName, matchedValue and Reason. Many tests go through Holds, which
 * compiles against a ModelBuilder's table and evaluates once. The others keep a condition object
 * while the model changes, because each evaluation must replace the match of the one before.
 */
#include "capsdb/constraints/condition.h"

#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::AddCombination;
using testing::Definition;
using testing::ModelBuilder;
using testing::Utf8;

// One expression with the three parts it must split into. When compiles is false the parts stay
// empty and are not compared, since there is no condition to ask.
struct CompileCase {
  std::u16string expression;
  bool compiles;
  std::u16string reference;
  std::u16string op;
  std::u16string value;
};

// The reference ends at the first space, the operator at the second, and the value at the third or
// at the end of the text. In "duplex  == on" the first two spaces stand at positions 6 and 7, so
// the operator is empty, the value is "==" and "on" is dropped.
TEST(ConditionCompile, SplitsAtSingleSpaces) {
  const CompileCase cases[] = {
      {u"duplex == on", true, u"duplex", u"==", u"on"},
      {u"duplex != on", true, u"duplex", u"!=", u"on"},
      {u"tray3 is nothing", true, u"tray3", u"is", u"nothing"},
      // Any other operator is kept as it was written.
      {u"tray3 IS nothing", true, u"tray3", u"IS", u"nothing"},
      {u"size <= 4", true, u"size", u"<=", u"4"},
      // Everything from the space after the value on is ignored.
      {u"duplex == on  trailing", true, u"duplex", u"==", u"on"},
      {u"duplex == on and more words", true, u"duplex", u"==", u"on"},
      // Two adjacent spaces give an empty token; nothing is trimmed.
      {u"duplex  == on", true, u"duplex", u"", u"=="},
      {u" duplex == on", true, u"", u"duplex", u"=="},
      {u"duplex == ", true, u"duplex", u"==", u""},
      {u"duplex ==  on", true, u"duplex", u"==", u""},
      {u"@all_inputtray == manual", true, u"@all_inputtray", u"==", u"manual"},
      // Fewer than two spaces: no condition.
      {u"duplex ==on", false, u"", u"", u""},
      {u"duplex==on", false, u"", u"", u""},
      {u"duplex ", false, u"", u"", u""},
      {u"", false, u"", u"", u""},
  };
  // Alone, a condition keeps its own texts; in a model, it shares those the model keeps.
  ModelBuilder model;
  // The same cases run with a null table and with the model's table, since both ways of keeping
  // the texts must split alike. The casts give the braced list a single element type.
  for (ItemValues* texts :
       {static_cast<ItemValues*>(nullptr), static_cast<ItemValues*>(model.table())}) {
    for (const CompileCase& c : cases) {
      SCOPED_TRACE(Utf8(u"[" + c.expression + u"]"));
      std::unique_ptr<Condition> condition = Condition::Compile(c.expression, texts);
      // A mismatch ends the test here. A null that was expected moves on to the next case, as
      // there are no parts to read.
      ASSERT_EQ(condition != nullptr, c.compiles);
      if (!condition) continue;
      EXPECT_EQ(condition->reference(), c.reference);
      EXPECT_EQ(condition->op(), c.op);
      EXPECT_EQ(condition->value(), c.value);
      EXPECT_EQ(condition->Reason().op, c.op);
      // Before the first Evaluate there is no match, although Reason already reports the operator.
      EXPECT_TRUE(condition->matchedName().empty());
    }
  }
}

// Evaluates one expression against a model; the expression must compile.
bool Holds(const ModelBuilder& model, const std::u16string& expression,
           std::unique_ptr<Condition>* kept = nullptr) {
  // A failed compile is recorded with EXPECT_NE because the fatal ASSERT macros need a function
  // that returns void. The false returned below would otherwise look like a condition that does
  // not hold.
  std::unique_ptr<Condition> condition = Condition::Compile(expression, model.table());
  EXPECT_NE(condition, nullptr) << Utf8(expression);
  if (!condition) return false;
  const bool holds = condition->Evaluate();
  // The condition is handed over whether or not it holds, so a caller can also check that a failed
  // evaluation left no match. After a failed compile, kept is left untouched.
  if (kept) *kept = std::move(condition);
  return holds;
}

TEST(ConditionEvaluate, ComparesTheItemsCurrentValueExactly) {
  struct Case {
    std::u16string current;
    std::u16string expression;
    bool holds;
  };
  // The row with two spaces compiles to an empty operator and the value "==". The item's current
  // value "==" equals that value, so the row fails on the operator alone.
  const Case cases[] = {
      {u"on", u"duplex == on", true},
      {u"off", u"duplex == on", false},
      {u"On", u"duplex == on", false},
      {u"on ", u"duplex == on", false},
      {u"off", u"duplex != on", true},
      {u"", u"duplex != on", true},
      {u"on", u"duplex != on", false},
      {u"", u"duplex == ", true},
      // Operators other than == and != never hold, whatever the values.
      {u"on", u"duplex = on", false},
      {u"on", u"duplex eq on", false},
      {u"off", u"duplex <> on", false},
      {u"==", u"duplex  == on", false},
      {u"on", u"duplex is on", false},
      {u"nothing", u"duplex is nothing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(u"[" + c.current + u"] " + c.expression));
    ModelBuilder model;
    model.AddAttribute(u"duplex", c.current);
    EXPECT_EQ(Holds(model, c.expression), c.holds);
  }
}

TEST(ConditionEvaluate, MissingItemHoldsOnlyForIsNothing) {
  struct Case {
    std::u16string expression;
    bool holds;
  };
  // Operator and value must both be exactly "is" and "nothing". The row "tray3 is  nothing" fails
  // because its second space ends an empty value. "tray3 != on" fails as well: a missing item does
  // not count as one that differs.
  const Case cases[] = {
      {u"tray3 is nothing", true},  {u"tray3 == nothing", false},   {u"tray3 != on", false},
      {u"tray3 == ", false},        {u"tray3 is something", false}, {u"tray3 is  nothing", false},
      {u"tray3 IS nothing", false},
  };
  ModelBuilder model;
  model.AddAttribute(u"tray2", u"nothing");
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.expression));
    std::unique_ptr<Condition> condition;
    EXPECT_EQ(Holds(model, c.expression, &condition), c.holds);
    // The match names the item that was looked for, although the model has none of that name, and
    // gives the word "nothing" as its value.
    if (c.holds) {
      EXPECT_EQ(condition->matchedName(), u"tray3");
      EXPECT_EQ(condition->matchedValue(), u"nothing");
    }
  }
  // An existing item never satisfies "is nothing", whatever its value.
  EXPECT_FALSE(Holds(model, u"tray2 is nothing"));
  // The reference that held in the loop above must fail once its item exists, even with an empty
  // value.
  model.AddAttribute(u"tray3", u"");
  EXPECT_FALSE(Holds(model, u"tray3 is nothing"));
}

TEST(ConditionEvaluate, WithoutModelOnlyIsNothingHolds) {
  // With a null table no item can be found, so the reference counts as missing: "is nothing" holds
  // and "!=" fails, just as in a model that lacks the item.
  auto present = Condition::Compile(u"duplex is nothing", nullptr);
  EXPECT_TRUE(present->Evaluate());
  auto compare = Condition::Compile(u"duplex != on", nullptr);
  EXPECT_FALSE(compare->Evaluate());
}

TEST(ConditionEvaluate, ReasonReportsTheMatchOfTheLastEvaluation) {
  ModelBuilder model;
  AttributeItem* duplex = model.AddAttribute(u"duplex", u"off");
  auto condition = Condition::Compile(u"duplex != on", model.table());
  ASSERT_TRUE(condition->Evaluate());
  ConditionReason reason = condition->Reason();
  EXPECT_EQ(reason.name, u"duplex");
  EXPECT_EQ(reason.op, u"!=");
  // This is the value written in the expression, not the item's current value "off".
  EXPECT_EQ(reason.value, u"on");

  // A failed evaluation clears the match.
  duplex->SetCurrentValue(u"on", kSetForced);
  ASSERT_FALSE(condition->Evaluate());
  reason = condition->Reason();
  EXPECT_EQ(reason.name, u"");
  EXPECT_EQ(reason.value, u"");
  // The operator comes from the expression and not from the match, so it outlasts the failure that
  // empties name and value.
  EXPECT_EQ(reason.op, u"!=");
}

// The page kinds of a document, each with its own tray item.
struct PageKinds {
  // An empty optional leaves the switch item out of the model, while "off" adds it switched off.
  // The cases use both, since either one must keep the page kind's tray from being looked at.
  std::optional<std::u16string> slipsheet, frontcover, backcover, chapterpages;
  std::u16string chapterRows;  // "chapterpages_setting" when chapterpages is present
};

void AddPageKinds(ModelBuilder& model, const PageKinds& kinds) {
  const std::pair<const char16_t*, const std::optional<std::u16string>*> switches[] = {
      {u"slipsheet", &kinds.slipsheet},
      {u"frontcover", &kinds.frontcover},
      {u"backcover", &kinds.backcover},
      {u"chapterpages", &kinds.chapterpages}};
  for (const auto& [name, value] : switches) {
    // The test asks whether the optional is filled, not what it says, so "off" still adds an item.
    // Since value is a pointer to the optional, one star reaches the optional and two reach its
    // text.
    if (*value) model.AddAttribute(name, **value);
  }
  // The rows item exists whenever the switch item does, even when the switch is "off". That lets a
  // case show that rows containing "manual" are passed over.
  if (kinds.chapterpages) model.AddAttribute(u"chapterpages_setting", kinds.chapterRows);
}

TEST(ConditionEvaluate, AllInputTrayHoldsForTheFirstPageKindTrayThatMatches) {
  struct Case {
    const char* label;
    PageKinds kinds;
    // Kept apart from the switches so that a case can turn a page kind on without giving it a
    // tray, or give a tray to a page kind that is off.
    std::vector<std::pair<std::u16string, std::u16string>> trays;
    std::u16string expression;
    std::u16string matchedName;  // empty: does not hold
    std::u16string matchedValue;
  };
  // Used below in the order of the PageKinds members: {off, on, none, none, u""} means slip sheets
  // off, front cover on, and no back cover or chapter item.
  const std::optional<std::u16string> on = u"on", off = u"off", none;
  // The third cell of a chapter row is its tray, so "1:oneside:tray1;4:leadchapterpage:manual;"
  // gives tray1 and manual, and the second one matches. In the "!=" case the body tray equals
  // "manual" and is passed over, then the front cover tray "tray2" differs and gives the match.
  // The matched value there is "manual", the value compared with, and not the tray's own "tray2".
  const Case cases[] = {
      {"no page kind items: the body pages",
       {none, none, none, none, u""},
       {{u"standardpages_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"standardpages_inputtray",
       u"manual"},
      {"slip sheets off: the body pages",
       {off, none, none, none, u""},
       {{u"standardpages_inputtray", u"manual"}, {u"slipsheet_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"standardpages_inputtray",
       u"manual"},
      {"slip sheets on: transparency and slip sheet trays replace the body pages",
       {on, none, none, none, u""},
       {{u"standardpages_inputtray", u"manual"}, {u"slipsheet_inputtray", u"tray1"}},
       u"@all_inputtray == manual",
       u"",
       u""},
      {"slip sheets on: slip sheet tray",
       {on, none, none, none, u""},
       {{u"transparency_inputtray", u"tray1"}, {u"slipsheet_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"slipsheet_inputtray",
       u"manual"},
      {"front cover on",
       {off, on, off, off, u""},
       {{u"standardpages_inputtray", u"tray1"}, {u"frontcover_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"frontcover_inputtray",
       u"manual"},
      {"front cover off is not looked at",
       {off, off, on, off, u""},
       {{u"standardpages_inputtray", u"tray1"}, {u"frontcover_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"",
       u""},
      {"back cover on",
       {none, none, on, none, u""},
       {{u"standardpages_inputtray", u"tray1"}, {u"backcover_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"backcover_inputtray",
       u"manual"},
      {"the first name in order wins",
       {on, on, on, none, u""},
       {{u"transparency_inputtray", u"manual"}, {u"backcover_inputtray", u"manual"}},
       u"@all_inputtray == manual",
       u"transparency_inputtray",
       u"manual"},
      {"chapter pages on: the trays of the chapter rows",
       {none, none, none, on, u"1:oneside:tray1;4:leadchapterpage:manual;"},
       {{u"standardpages_inputtray", u"tray1"}},
       u"@all_inputtray == manual",
       u"chapterpages_inputtray",
       u"manual"},
      {"chapter pages off: the rows are not looked at",
       {none, none, none, off, u"4:leadchapterpage:manual;"},
       {{u"standardpages_inputtray", u"tray1"}},
       u"@all_inputtray == manual",
       u"",
       u""},
      {"!= holds for the first tray that differs",
       {off, on, none, none, u""},
       {{u"standardpages_inputtray", u"manual"}, {u"frontcover_inputtray", u"tray2"}},
       u"@all_inputtray != manual",
       u"frontcover_inputtray",
       u"manual"},
      {"a missing tray item never matches ==",
       {none, on, none, none, u""},
       {{u"standardpages_inputtray", u"tray1"}},
       u"@all_inputtray == manual",
       u"",
       u""},
      {"body pages only",
       {off, on, none, none, u""},
       {{u"standardpages_inputtray", u"tray1"}, {u"frontcover_inputtray", u"manual"}},
       u"@documentbody_inputtray == manual",
       u"",
       u""},
      {"media types of the covers",
       {none, none, on, none, u""},
       {{u"standardpages_mediatype", u"plain"}, {u"backcover_mediatype", u"thick"}},
       u"@all_mediatype == thick",
       u"backcover_mediatype",
       u"thick"},
      // "@chapterpages_mediatype" is no value-reference keyword and stands for itself.
      {"chapter media type reference stands for itself",
       {none, none, none, on, u"1:oneside:tray1;"},
       {{u"standardpages_mediatype", u"plain"}},
       u"@all_mediatype != plain",
       u"@chapterpages_mediatype",
       u"plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ModelBuilder model;
    AddPageKinds(model, c.kinds);
    for (const auto& [tray, value] : c.trays) model.AddAttribute(tray, value);
    std::unique_ptr<Condition> condition;
    // An empty expected name means that the condition must not hold. Name and value are compared
    // in that case too, so a failed evaluation has to leave both empty. Reading them relies on
    // each expression in the table compiling.
    EXPECT_EQ(Holds(model, c.expression, &condition), !c.matchedName.empty());
    EXPECT_EQ(condition->matchedName(), c.matchedName);
    EXPECT_EQ(condition->matchedValue(), c.matchedValue);
  }
}

// One condition object evaluated again and again, as a resolution pass does: it must follow
// switch changes, new chapter rows and tray items added after its first evaluation.
TEST(ConditionEvaluate, AllInputTrayFollowsTheModelBetweenEvaluations) {
  ModelBuilder model;
  AttributeItem* slipsheet = model.AddAttribute(u"slipsheet", u"off");
  AttributeItem* chapters = model.AddAttribute(u"chapterpages", u"on");
  AttributeItem* rows = model.AddAttribute(u"chapterpages_setting", u"1:oneside:tray1;");
  model.AddAttribute(u"standardpages_inputtray", u"tray1");
  auto condition = Condition::Compile(u"@all_inputtray == manual", model.table());
  // The chapter switch is on, but the only row and the body pages both use tray1, so nothing
  // matches yet.
  EXPECT_FALSE(condition->Evaluate());

  // The added second row carries "manual". The condition was compiled and evaluated before this
  // change and must read the new text.
  rows->SetCurrentValue(u"1:oneside:tray1;4:leadchapterpage:manual;", kSetForced);
  ASSERT_TRUE(condition->Evaluate());
  EXPECT_EQ(condition->matchedName(), u"chapterpages_inputtray");
  // The rows still contain "manual", but with the switch off they no longer count, and the earlier
  // match must go.
  chapters->SetCurrentValue(u"off", kSetForced);
  EXPECT_FALSE(condition->Evaluate());
  EXPECT_EQ(condition->matchedName(), u"");

  // Slip sheets on: transparency and slip sheet trays, neither present yet.
  slipsheet->SetCurrentValue(u"on", kSetForced);
  // The body tray has been replaced by two tray items that do not exist, so there is nothing that
  // could equal "manual".
  EXPECT_FALSE(condition->Evaluate());
  model.AddAttribute(u"slipsheet_inputtray", u"manual");
  ASSERT_TRUE(condition->Evaluate());
  EXPECT_EQ(condition->matchedName(), u"slipsheet_inputtray");
  EXPECT_EQ(condition->matchedValue(), u"manual");
  // The slip sheet tray still matches, but the transparency tray comes before it in the order. The
  // item added last therefore takes over the match.
  model.AddAttribute(u"transparency_inputtray", u"manual");
  ASSERT_TRUE(condition->Evaluate());
  EXPECT_EQ(condition->matchedName(), u"transparency_inputtray");
}

// The conditions of one model share its bindings of the listed items and its split of the
// chapter rows: each must still see the model as it is when its own turn comes.
TEST(ConditionEvaluate, ItemListConditionsOfOneModelEachSeeTheCurrentModel) {
  ModelBuilder model;
  model.AddAttribute(u"slipsheet", u"off");
  AttributeItem* chapters = model.AddAttribute(u"chapterpages", u"on");
  AttributeItem* rows = model.AddAttribute(u"chapterpages_setting", u"1:oneside:manual;");
  model.AddAttribute(u"standardpages_inputtray", u"tray1");
  model.AddAttribute(u"standardpages_mediatype", u"plain");
  // All three are compiled against one table before any is evaluated. The first two read the same
  // trays but want different values, while the third reads another suffix and the body pages only.
  auto manual = Condition::Compile(u"@all_inputtray == manual", model.table());
  auto tray2 = Condition::Compile(u"@all_inputtray == tray2", model.table());
  auto thick = Condition::Compile(u"@documentbody_mediatype == thick", model.table());

  ASSERT_TRUE(manual->Evaluate());
  EXPECT_FALSE(tray2->Evaluate());
  EXPECT_FALSE(thick->Evaluate());
  // New rows are split again for whichever condition reads them first.
  rows->SetCurrentValue(u"1:oneside:tray2;", kSetForced);
  // This time tray2 is evaluated before manual, the reverse of the first round, so the new rows
  // are first read by a condition that had failed on the old ones.
  ASSERT_TRUE(tray2->Evaluate());
  EXPECT_EQ(tray2->matchedName(), u"chapterpages_inputtray");
  // By now the rows have already been read for tray2. The match that manual found in the old rows
  // must still be dropped.
  EXPECT_FALSE(manual->Evaluate());
  EXPECT_EQ(manual->matchedName(), u"");

  // Items added later are bound for all of them, each reading its own suffix.
  chapters->SetCurrentValue(u"off", kSetForced);
  model.AddAttribute(u"frontcover", u"on");
  model.AddAttribute(u"frontcover_inputtray", u"manual");
  model.AddAttribute(u"frontcover_mediatype", u"thick");
  ASSERT_TRUE(manual->Evaluate());
  EXPECT_EQ(manual->matchedName(), u"frontcover_inputtray");
  // The rows still name tray2, but the chapter switch is off and the front cover tray is "manual".
  EXPECT_FALSE(tray2->Evaluate());
  EXPECT_FALSE(thick->Evaluate());  // the body pages only
  // The item was there from the start and only its value changes, so the condition must read the
  // value anew at each evaluation.
  model.table()->find(u"standardpages_mediatype")->SetCurrentValue(u"thick", kSetForced);
  ASSERT_TRUE(thick->Evaluate());
  EXPECT_EQ(thick->matchedName(), u"standardpages_mediatype");
  EXPECT_EQ(thick->matchedValue(), u"thick");

  // A match handed back (as a cache restores one) reports the same texts as an evaluation.
  manual->setMatched(u"frontcover_inputtray", u"manual");
  EXPECT_EQ(manual->matchedName(), u"frontcover_inputtray");
  EXPECT_EQ(manual->matchedValue(), u"manual");
  // The name is the same as in the call before, and the changed value must still come through.
  manual->setMatched(u"frontcover_inputtray", u"other");
  EXPECT_EQ(manual->matchedValue(), u"other");
  // A restored name need not be one that the condition could reach by itself: thick reads the body
  // media type, yet it must report the tray name it is given.
  thick->setMatched(u"frontcover_inputtray", u"thick");
  EXPECT_EQ(thick->matchedName(), u"frontcover_inputtray");
}

TEST(ConditionEvaluate, ChapterPagesTrayReferenceComparesEveryRowsTray) {
  ModelBuilder model;
  // The two rows have the trays "tray1" and "". There is no chapterpages switch item in this
  // model, so the direct reference reads the rows without one, unlike "@all_inputtray", which
  // skips them while the switch is off.
  AttributeItem* rows =
      model.AddAttribute(u"chapterpages_setting", u"1:oneside:tray1;4:leadchapterpage:;");
  std::unique_ptr<Condition> condition;
  ASSERT_TRUE(Holds(model, u"@chapterpages_inputtray == tray1", &condition));
  EXPECT_EQ(condition->matchedName(), u"chapterpages_inputtray");
  EXPECT_EQ(condition->matchedValue(), u"tray1");
  // Empty tray cells count as values.
  EXPECT_TRUE(Holds(model, u"@chapterpages_inputtray == "));
  EXPECT_FALSE(Holds(model, u"@chapterpages_inputtray == tray2"));
  // The first row's tray equals "tray1", but the empty cell of the second row differs from it, and
  // one differing tray is enough.
  EXPECT_TRUE(Holds(model, u"@chapterpages_inputtray != tray1"));

  // With a single row left, no tray differs from "tray1" and "!=" must fail.
  rows->SetCurrentValue(u"1:oneside:tray1;", kSetForced);
  EXPECT_FALSE(Holds(model, u"@chapterpages_inputtray != tray1"));
}

TEST(ConditionEvaluate, BasePickOneElementReportsItemAndElementNames) {
  ModelBuilder model;
  PickOneItem* media = model.AddPickOne(Definition(u"transparency_mediatype", u"feature", u"plain"),
                                        {u"plain", u"transparency"});
  // The new element is based on "plain", and the reference below compares that base, not the name
  // "+custom1".
  PickOneOption* custom = AddCombination(media, u"+custom1", u"plain");
  // Item and element are joined by a comma without a space. A space would end the reference early
  // and shift the operator and value.
  const std::u16string expression =
      u"@base_pickoneelement:transparency_mediatype,+custom1 != transparency";

  std::unique_ptr<Condition> condition;
  ASSERT_TRUE(Holds(model, expression, &condition));
  // For this kind of reference the match is built from names: the item name, an underscore, then
  // the element. The value side uses the element compared with, "transparency", and not the base
  // "plain" that was found.
  EXPECT_EQ(condition->matchedName(), u"transparency_mediatype_+custom1");
  EXPECT_EQ(condition->matchedValue(), u"transparency_mediatype_transparency");
  ConditionReason reason = condition->Reason();
  EXPECT_EQ(reason.name, u"transparency_mediatype_+custom1");
  EXPECT_EQ(reason.op, u"!=");
  EXPECT_EQ(reason.value, u"transparency_mediatype_transparency");

  // Now the base equals the compared element, so the same expression no longer holds.
  custom->setBase(media->FindOption(u"transparency"));
  EXPECT_FALSE(Holds(model, expression));
  // An element the item lacks stands for the empty value.
  EXPECT_TRUE(Holds(model, u"@base_pickoneelement:transparency_mediatype,+none == "));
  // A missing item also gives an empty value that "==" can match. This differs from
  // "@refitem:missing", for which no comparison holds.
  EXPECT_TRUE(Holds(model, u"@base_pickoneelement:missing_item,x == "));
}

TEST(ConditionEvaluate, OtherValueReferencesReportTheirOwnText) {
  ModelBuilder model;
  model.AddAttribute(u"duplex", u"on");
  std::unique_ptr<Condition> condition;
  ASSERT_TRUE(Holds(model, u"@refitem:duplex == on", &condition));
  // The name is the reference as it was written, not the item "duplex" that it leads to.
  EXPECT_EQ(condition->matchedName(), u"@refitem:duplex");
  EXPECT_EQ(condition->matchedValue(), u"on");
  EXPECT_FALSE(Holds(model, u"@refitem:duplex != on"));
}

TEST(ConditionEvaluate, EmptyExpansionNeverHoldsEvenForNotEqual) {
  // None of these gives a value to compare: the first names a missing item, the second names no
  // item at all, and the third finds its rows missing in bare and empty in emptyRows.
  const std::u16string references[] = {u"@refitem:missing", u"@refitem",
                                       u"@chapterpages_inputtray"};
  ModelBuilder bare;
  ModelBuilder emptyRows;
  emptyRows.AddAttribute(u"chapterpages_setting", u"");
  for (const ModelBuilder* model : {&bare, &emptyRows}) {
    for (const std::u16string& reference : references) {
      // The leading space of each text ends the reference, so all of them compile. The last one
      // has an empty value, which shows that having no value is not the same as having an empty
      // one.
      for (const char16_t* test : {u" != x", u" == x", u" == "}) {
        SCOPED_TRACE(Utf8(reference + test));
        EXPECT_FALSE(Holds(*model, reference + test));
      }
    }
  }
}

}  // namespace
}  // namespace capsdb
