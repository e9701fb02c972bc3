/*
 * Runs the JSON batch set and reset calls against items that log what reaches them, and checks
 * which items are touched, in what order, and when constraints are evaluated. Most tests build a
 * database through ProbeModel and clear the log just before the call they examine, then compare
 * the log and the values read back. The two-pass pair in that model reveals an evaluation that
 * should not have happened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capsdb/multi_item_json.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::AddTwoPassPair;
using testing::Definition;
using testing::Handle;
using testing::ModelBuilder;
using testing::OwnedText;
using testing::ProbeItem;
using testing::Text;
using Log = std::vector<std::string>;

// Probe items whose default is "<name>0", so that sets and resets show in the log in order.
std::unique_ptr<CapsDatabase> ProbeModel(Log* log, const std::vector<std::u16string>& names) {
  ModelBuilder model;
  for (const std::u16string& name : names) {
    model.Add(std::make_unique<ProbeItem>(Definition(name, u"feature", name + u"0"), log));
  }
  // "early" in this pair reads "a" after the build and turns to "x" if another evaluation runs,
  // which the tests below look for.
  AddTwoPassPair(model);
  return model.Build();
}

// Reads through the exported getter, which first carries out a pending evaluation; calling
// CurrentValue() on an item does not. The result is a string of its own, so it outlives the
// OwnedText.
std::u16string ValueOf(CapsDatabase* database, const char16_t* name) {
  OwnedText value(CDB_GetItemCurrentValue(Handle(database), name));
  return Text(value.get());
}

TEST(MultiItemSet, VisitsMembersInAscendingByteOrderOfTheirNames) {
  // Declared before the database, so it is destroyed after the items that were given its address.
  Log log;
  auto database = ProbeModel(&log, {u"a", u"b", u"B", u"z", u"\u00e9"});
  log.clear();
  CDB_SetMultiItemCurrentValue(
      Handle(database.get()),
      u"{\"b\": \"2\", \"a\": \"1\", \"\u00e9\": \"4\", \"z\": \"5\", \"B\": \"3\"}");
  // "B" (0x42) < "a" < "b" < "z" < "\u00e9" (0xC3 0xA9).
  EXPECT_EQ(log, (Log{"set B=3", "set a=1", "set b=2", "set z=5", "set \xC3\xA9=4"}));
  EXPECT_EQ(ValueOf(database.get(), u"\u00e9"), u"4");
}

TEST(MultiItemSet, SetsOnlyStringMembersNamingItems) {
  Log log;
  auto database = ProbeModel(&log, {u"a", u"b", u"c", u"d", u"e"});
  log.clear();
  // "a", "c", "d" and "e" are real items, so only the type of their JSON values keeps them from
  // being set. "nosuch" has a string value but no item, and is passed over without stopping the
  // rest.
  CDB_SetMultiItemCurrentValue(
      Handle(database.get()),
      u"{\"a\": 1, \"b\": \"x\", \"c\": null, \"d\": [\"y\"], \"e\": {\"f\": \"g\"}, "
      u"\"nosuch\": \"v\", /* comments are allowed */ \"t\": true}");
  EXPECT_EQ(log, (Log{"set b=x"}));
  EXPECT_EQ(ValueOf(database.get(), u"a"), u"a0");
  EXPECT_EQ(ValueOf(database.get(), u"b"), u"x");
}

TEST(MultiItemSet, SetsWithoutValidatingAndDefersEvaluation) {
  ModelBuilder model;
  model.AddRange(Definition(u"copies", u"feature", u"1"), RangeLimits{1, 9, 1, 1});
  model.AddPickOne(Definition(u"trigger", u"feature", u"off", 0), {u"off", u"on"});
  AttributeItem* follower = model.AddAttribute(u"follower", u"idle", 1);
  // Once "trigger" is "on", evaluation gives "follower" the value "busy", which makes the moment
  // of evaluation visible.
  follower->mutableConstraints().push_back(model.When({u"trigger == on"}, OptionalText(u"busy")));
  auto database = model.Build();

  CDB_SetMultiItemCurrentValue(Handle(database.get()), u"{\"trigger\": \"on\", \"copies\": \"5\"}");
  EXPECT_FALSE(database->resolved());
  // This reads the item directly and must come before the exported getter below, which evaluates
  // and turns "idle" into "busy".
  EXPECT_EQ(follower->CurrentValue(), u"idle");
  EXPECT_EQ(ValueOf(database.get(), u"follower"), u"busy");
  EXPECT_EQ(ValueOf(database.get(), u"copies"), u"5");
}

// Text that is not a JSON object names no item: nothing is set and no evaluation is caused,
// which the two-pass pair would show as "early" turning to "x" at the next read.
TEST(MultiItemSet, TextThatIsNotAnObjectChangesNothing) {
  // The second text only lacks its closing brace. The array holds a name and a value, but array
  // elements are not taken as pairs.
  const char16_t* const kTexts[] = {
      u"not json", u"{\"a\": \"1\"", u"[\"a\", \"1\"]", u"null", u"\"a\"", u"42", u"",
  };
  for (const char16_t* text : kTexts) {
    SCOPED_TRACE(testing::Utf8(text));
    Log log;
    auto database = ProbeModel(&log, {u"a"});
    log.clear();
    CDB_SetMultiItemCurrentValue(Handle(database.get()), text);
    EXPECT_TRUE(log.empty());
    // Checked before ValueOf, because a read would carry out a pending evaluation and set the flag
    // again.
    EXPECT_TRUE(database->resolved());
    EXPECT_EQ(ValueOf(database.get(), u"a"), u"a0");
    EXPECT_EQ(ValueOf(database.get(), u"early"), u"a");
  }
}

TEST(MultiItemSet, PairsComeBackInKeyOrderAsUtf16) {
  // Calls the parser without a database. "a" sorts before "ab" because it is its prefix, the empty
  // string is kept as a value, and the number under "n" yields no pair. The euro sign comes back
  // as one UTF-16 unit.
  const auto pairs = ParseSetPairs(u"{\"zz\": \"\u20ac\", \"a\": \"\", \"ab\": \"v\", \"n\": 3}");
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"a", u""}, {u"ab", u"v"}, {u"zz", u"\u20ac"}};
  EXPECT_EQ(pairs, expected);
}

TEST(MultiItemReset, ArrayAndObjectNamingTheSameItemsResetThem) {
  struct Case {
    const char16_t* json;
    Log resets;
  } const kCases[] = {
      {u"[\"a\", \"b\"]", {"set a=a0", "set b=b0"}},
      {u"[\"b\", \"a\"]", {"set b=b0", "set a=a0"}},
      // Object members are visited in key order: "x" names b before "y" names a.
      {u"{\"y\": \"a\", \"x\": \"b\"}", {"set b=b0", "set a=a0"}},
      {u"[\"a\", 1, null, {\"k\": \"c\"}, [\"c\"], \"nosuch\", \"b\"]", {"set a=a0", "set b=b0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Utf8(c.json));
    Log log;
    auto database = ProbeModel(&log, {u"a", u"b", u"c"});
    // All three items leave their defaults first, so that a reset has something to undo. "c"
    // appears only in nested elements, so it has to keep "c1".
    CDB_SetMultiItemCurrentValue(Handle(database.get()),
                                 u"{\"a\": \"a1\", \"b\": \"b1\", \"c\": \"c1\"}");
    log.clear();
    CDB_ResetMultiItemCurrentValue(Handle(database.get()), c.json);
    // A reset reaches the probe as a set to its default, as in "set a=a0". Other entries in the
    // log are left out of the comparison.
    Log resets;
    for (const std::string& entry : log) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (entry.rfind("set ", 0) == 0) resets.push_back(entry);
    }
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(ValueOf(database.get(), u"a"), u"a0");
    EXPECT_EQ(ValueOf(database.get(), u"b"), u"b0");
    EXPECT_EQ(ValueOf(database.get(), u"c"), u"c1");
  }
}

TEST(MultiItemReset, UnparsableTextOrJsonNullChangesNothing) {
  for (const char16_t* text : {u"not json", u"[\"a\"", u"null", u""}) {
    SCOPED_TRACE(testing::Utf8(text));
    Log log;
    auto database = ProbeModel(&log, {u"a"});
    // Setting the item directly leaves the database resolved, whereas the exported batch set would
    // mark it for evaluation and spoil the check below.
    ASSERT_TRUE(database->items()->find(u"a")->SetCurrentValue(u"a1", kSetForced));
    log.clear();
    CDB_ResetMultiItemCurrentValue(Handle(database.get()), text);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& entry) { return entry.rfind("set ", 0) == 0; }),
              0);
    EXPECT_TRUE(database->resolved());
    EXPECT_EQ(ValueOf(database.get(), u"a"), u"a1");
    // Still "a" after a read, so the refused text left no evaluation pending.
    EXPECT_EQ(ValueOf(database.get(), u"early"), u"a");
  }
}

}  // namespace
}  // namespace capsdb
