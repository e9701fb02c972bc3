// The JSON texts of CDB_SetMultiItemCurrentValue and CDB_ResetMultiItemCurrentValue, driven
// through the exported functions.
#include "capsdb/multi_item_json.h"

#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::AddTwoPassPair;
using testing::Definition;
using testing::DisableWhen;
using testing::Handle;
using testing::ModelBuilder;
using testing::ReadValue;
using testing::StoredValue;
using testing::Utf8;
using Log = std::vector<std::u16string>;

// An attribute item that writes every set and reset it receives into a shared log.
class RecordingItem : public AttributeItem {
 public:
  RecordingItem(std::u16string name, Log* log)
      : AttributeItem(Definition(std::move(name), u"feature", u"default")), log_(log) {}

  // The entry is written before the base class decides, so a refused set is logged as well.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override {
    // Adding the mode to u'0' gives one character, which reads correctly for modes 0 to 9 only.
    log_->push_back(u"set " + Name() + u"=" + value + u" mode " + std::u16string(1, u'0' + mode));
    return AttributeItem::SetCurrentValue(value, mode);
  }
  // The base reset stores the default through the overridden SetCurrentValue when the value has
  // been changed, so one reset can leave two entries, "reset tray" and then "set tray=default mode
  // 1". An item still at its default leaves only the first.
  bool ResetToDefault() override {
    log_->push_back(u"reset " + Name());
    return AttributeItem::ResetToDefault();
  }

 private:
  // Not owned; the log has to outlive the item.
  Log* log_;
};

struct Recorded {
  // Declared before the database because the items hold its address. Members are destroyed in
  // reverse order, so the items go first. Moving the struct would leave them writing to the old
  // address.
  Log log;
  std::unique_ptr<CapsDatabase> database;

  explicit Recorded(const std::vector<std::u16string>& names) {
    ModelBuilder model;
    for (const std::u16string& name : names) {
      model.Add(std::make_unique<RecordingItem>(name, &log));
    }
    database = model.Build();
  }
  Log Set(const std::u16string& json) {
    // Clearing first means the returned copy holds the entries of this call alone.
    log.clear();
    // The function sees the text up to its first zero unit. Cases about zero units therefore write
    // them as JSON escapes, which keep the text itself free of them.
    CDB_SetMultiItemCurrentValue(Handle(database.get()), json.c_str());
    return log;
  }
  Log Reset(const std::u16string& json) {
    log.clear();
    CDB_ResetMultiItemCurrentValue(Handle(database.get()), json.c_str());
    return log;
  }
};

// Turns the UTF-16 entries into readable text for failure messages.
std::string Joined(const Log& log) {
  std::string text;
  for (const std::u16string& entry : log) text += Utf8(entry) + "; ";
  return text;
}

TEST(MultiItemJsonSet, MembersAreSetInByteOrderOfTheirNamesWithMode1) {
  Recorded items({u"a", u"b", u"B", u"z", u"\u00e9"});
  const Log log = items.Set(
      u"{\"b\": \"2\", \"a\": \"1\", \"\u00e9\": \"5\", \"z\": \"4\", "
      u"\"B\": \"0\"}");
  EXPECT_EQ(log, (Log{u"set B=0 mode 1", u"set a=1 mode 1", u"set b=2 mode 1", u"set z=4 mode 1",
                      u"set \u00e9=5 mode 1"}))
      << Joined(log);
  EXPECT_EQ(ReadValue(items.database.get(), u"\u00e9"), u"5");
}

TEST(MultiItemJsonSet, OnlyStringMembersOfAnObjectRootAreSet) {
  struct Case {
    std::u16string json;
    Log log;
  };
  // A member of another type is passed over and the others are still set, but a fault in the text
  // as a whole stops everything: with the closing brace absent, "a" is not set although its member
  // is complete. The "b" inside "e" names a real item, so its absence from the log shows that
  // nested objects are not searched. An empty string is a value like any other.
  const Case cases[] = {
      {u"{\"a\": 5, \"b\": true, \"c\": null, \"d\": [\"x\"], \"e\": {\"b\": \"x\"}, \"z\": \"k\"}",
       {u"set z=k mode 1"}},
      {u"{\"a\": 1.5}", {}},
      {u"{}", {}},
      {u"[\"a\", \"b\"]", {}},
      {u"[{\"a\": \"1\"}]", {}},
      {u"\"a\"", {}},
      {u"7", {}},
      {u"null", {}},
      {u"", {}},
      {u"not json", {}},
      {u"{\"a\": \"1\"", {}},
      {u"{\"missing\": \"1\", \"a\": \"\"}", {u"set a= mode 1"}},
      // Comments are allowed.
      {u"// leading\n{ /* inner */ \"a\": \"1\" // trailing\n}", {u"set a=1 mode 1"}},
      // Text after the root makes the whole text something other than JSON.
      {u"{\"a\": \"6\"} xyz", {}},
      {u"{\"a\": \"6\"} {\"b\": \"7\"}", {}},
      // A C caller would read "9" back: names and values with a zero unit are refused.
      {u"{\"a\": \"9\\u0000zz\", \"z\": \"k\"}", {u"set z=k mode 1"}},
      {u"{\"a\\u0000b\": \"1\", \"b\": \"2\"}", {u"set b=2 mode 1"}},
      // Nesting beyond the depth bound refuses the whole text.
      {u"{\"a\": \"1\", \"d\": " + std::u16string(100, u'[') + std::u16string(100, u']') + u"}",
       {}},
      {u"{\"a\": \"1\", \"d\": " + std::u16string(10, u'[') + std::u16string(10, u']') + u"}",
       {u"set a=1 mode 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.json));
    // New items for each case, so no value set by one text carries over to the next.
    Recorded items({u"a", u"b", u"z"});
    const Log log = items.Set(c.json);
    EXPECT_EQ(log, c.log) << Joined(log);
  }
}

TEST(MultiItemJsonSet, DefersEvaluationToTheNextRead) {
  ModelBuilder model;
  model.AddAttribute(u"no_dual", u"off", 1);
  PickOneItem* staple =
      model.AddPickOne(Definition(u"staple", u"feature", u"none", 2), {u"none", u"dual"});
  // Once evaluated, this makes "dual" unavailable, and the item falls back to "none".
  DisableWhen(model, staple->FindOption(u"dual"), {u"no_dual == on"});
  auto database = model.Build();

  // Key order sets "no_dual" first, yet "dual" is still stored after it, so nothing is evaluated
  // between the members of one text.
  CDB_SetMultiItemCurrentValue(Handle(database.get()),
                               u"{\"staple\": \"dual\", \"no_dual\": \"on\"}");
  EXPECT_FALSE(database->resolved());
  // StoredValue has to come before ReadValue: it looks at the value without evaluating, while
  // ReadValue evaluates and so replaces "dual".
  EXPECT_EQ(StoredValue(database.get(), u"staple"), u"dual");
  EXPECT_EQ(ReadValue(database.get(), u"staple"), u"none");
}

TEST(MultiItemJsonSet, NullHandleOrTextDoesNothing) {
  Recorded items({u"a"});
  CDB_SetMultiItemCurrentValue(nullptr, u"{\"a\": \"1\"}");
  CDB_SetMultiItemCurrentValue(Handle(items.database.get()), nullptr);
  CDB_ResetMultiItemCurrentValue(nullptr, u"[\"a\"]");
  CDB_ResetMultiItemCurrentValue(Handle(items.database.get()), nullptr);
  EXPECT_TRUE(items.log.empty()) << Joined(items.log);
  // A call that gives up on a null must not leave the database waiting for an evaluation either.
  EXPECT_TRUE(items.database->resolved());
}

TEST(MultiItemJsonReset, StringElementsOfAnArrayOrObjectNameTheItems) {
  struct Case {
    std::u16string json;
    Log log;
  };
  // Array elements are handled in the order written, and a name given twice is reset twice. Nested
  // arrays and objects are not searched. In an object the keys never name items, so {"a": 1, "b":
  // ["a"]} resets nothing.
  const Case cases[] = {
      {u"[\"b\", \"a\"]", {u"reset b", u"reset a"}},
      // Object members are visited in key order, and their values name the items.
      {u"{\"y\": \"a\", \"x\": \"b\"}", {u"reset b", u"reset a"}},
      {u"[\"a\", 1, null, [\"b\"], {\"c\": \"b\"}, \"missing\", \"a\"]", {u"reset a", u"reset a"}},
      {u"{\"a\": 1, \"b\": [\"a\"]}", {}},
      {u"\"a\"", {}},
      {u"/* the caller's list */ [\"a\"]", {u"reset a"}},
      {u"not json", {}},
      {u"null", {}},
      {u"[\"a\"] [\"b\"]", {}},
      {u"[\"b\\u0000\", \"a\"]", {u"reset a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.json));
    Recorded items({u"a", u"b"});
    const Log log = items.Reset(c.json);
    EXPECT_EQ(log, c.log) << Joined(log);
  }
}

TEST(MultiItemJsonReset, ArrayAndObjectResetTheSameItems) {
  for (const std::u16string json : {u"[\"one\", \"two\"]", u"{\"m\": \"one\", \"n\": \"two\"}"}) {
    SCOPED_TRACE(Utf8(json));
    ModelBuilder model;
    model.AddAttribute(u"one", u"1");
    model.AddAttribute(u"two", u"2");
    model.AddAttribute(u"three", u"3");
    auto database = model.Build();
    // All three items leave their defaults first. "three" is named by neither text, so it would
    // reveal a reset that reached too far.
    for (const char16_t* name : {u"one", u"two", u"three"}) {
      ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), name, u"changed", 1), 1);
    }
    CDB_ResetMultiItemCurrentValue(Handle(database.get()), json.c_str());
    EXPECT_EQ(ReadValue(database.get(), u"one"), u"1");
    EXPECT_EQ(ReadValue(database.get(), u"two"), u"2");
    EXPECT_EQ(ReadValue(database.get(), u"three"), u"changed");
  }
}

TEST(MultiItemJsonReset, EvaluatesOnceAndStillMarksUnresolved) {
  ModelBuilder model;
  AddTwoPassPair(model);
  auto database = model.Build();
  // Building the model leaves "early" at "a", and a further evaluation turns it into "x", so the
  // stored value shows whether another pass has run.
  ASSERT_EQ(StoredValue(database.get(), u"early"), u"a");
  CDB_ResetMultiItemCurrentValue(Handle(database.get()), u"[\"early\"]");
  // The reset ran a second pass...
  EXPECT_EQ(StoredValue(database.get(), u"early"), u"x");
  // ...and the next read runs another.
  EXPECT_FALSE(database->resolved());
  EXPECT_EQ(ReadValue(database.get(), u"early"), u"x");
  // "early" stays at "x" from here on, so the flag, not the value, shows that the read evaluated.
  EXPECT_TRUE(database->resolved());
}

TEST(MultiItemJson, SurrogatePairsSurviveThePerCodeUnitRoundTrip) {
  // U+1F600 is the pair D83D DE00 in UTF-16. Encoding each unit by itself gives two three-byte
  // sequences, whereas the whole character takes four bytes. Both forms have to come back as the
  // same two units.
  const std::u16string name = u"tray\U0001F600";
  const std::u16string value = u"\U0001F4C4 paper \U00020BB7";
  const std::u16string raw = u"{\"" + name + u"\": \"" + value + u"\"}";
  // Escaped pairs come back from the parser as four-byte sequences.
  const std::u16string escaped =
      u"{\"tray\\uD83D\\uDE00\": \"\\ud83d\\udcc4 paper \\uD842\\uDFB7\"}";
  for (const std::u16string& json : {raw, escaped}) {
    SCOPED_TRACE(Utf8(json));
    const auto pairs = ParseSetPairs(json);
    // ASSERT, because the first pair is read right below.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, name);
    EXPECT_EQ(pairs[0].second, value);

    Recorded items({name});
    EXPECT_EQ(items.Set(json), Log{u"set " + name + u"=" + value + u" mode 1"});
    EXPECT_EQ(items.Reset(u"[\"" + name + u"\"]"),
              (Log{u"reset " + name, u"set " + name + u"=default mode 1"}));
    EXPECT_EQ(ReadValue(items.database.get(), name), u"default");
  }
  // In an object the value names the item, so "k" does not appear in the result.
  EXPECT_EQ(ParseResetNames(u"{\"k\": \"" + name + u"\"}"), std::vector<std::u16string>{name});
}

}  // namespace
}  // namespace capsdb
