// Setting values through the capabilities object and the exported functions: when constraints
// are evaluated, and what a read sees afterwards.
#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::Constrain;
using testing::Definition;
using testing::DisableWhen;
using testing::Handle;
using testing::Limit;
using testing::ModelBuilder;
using testing::OwnedList;
using testing::ReadValue;
using testing::ScopedAnsiCodeset;
using testing::StoredValue;
using testing::Text;

// "finisher" (off/on) at priority 1; "staple" (none/corner/dual) at priority 2, fixed to "none"
// while the finisher is off, with "dual" disabled while "punch" is "on".
struct Finisher {
  ModelBuilder model;
  PickOneItem* staple;
  std::unique_ptr<CapsDatabase> database;

  Finisher() {
    model.AddPickOne(Definition(u"finisher", u"option", u"on", 1), {u"off", u"on"});
    model.AddAttribute(u"punch", u"off", 1);
    staple = model.AddPickOne(Definition(u"staple", u"feature", u"corner", 2),
                              {u"none", u"corner", u"dual"});
    // Fixes "staple" to "none" while the finisher is off. This is the constraint most tests below
    // watch to learn whether an evaluation has run.
    Constrain(model, staple, {u"finisher == off"}, OptionalText(u"none"));
    DisableWhen(model, staple->FindOption(u"dual"), {u"punch == on"});
    // One data field with id 0, and one letter for it per option. The letters N, C and D in the
    // data items therefore name the option that was selected when the list was built.
    staple->SetDataInfo({DataInfo{0, 0, u"char", 1}});
    staple->FindOption(u"none")->dataValues() = {{0, u"N"}};
    staple->FindOption(u"corner")->dataValues() = {{0, u"C"}};
    staple->FindOption(u"dual")->dataValues() = {{0, u"D"}};
    database = model.Build();
  }
  CDB_HANDLE handle() const { return Handle(database.get()); }
};

TEST(ObjectSetCurrentValue, ForcedSetDefersEvaluationToTheNextRead) {
  Finisher fixture;
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"off", 1), 1);
  EXPECT_FALSE(fixture.database->resolved());
  // StoredValue looks at the item without evaluating, while ReadValue resolves first. The order of
  // these lines matters: the read turns "corner" into "none" and sets the flag, so the stored
  // value has to be checked before it.
  EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"corner");
  EXPECT_EQ(ReadValue(fixture.database.get(), u"staple"), u"none");
  EXPECT_TRUE(fixture.database->resolved());
}

TEST(ObjectSetCurrentValue, ValidatedSetEvaluatesAtOnce) {
  for (const int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    Finisher fixture;
    ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"off", mode), 1);
    EXPECT_TRUE(fixture.database->resolved());
    EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"none");
  }
}

TEST(ObjectSetCurrentValue, LoginNameModeIsValidatedAtTheObject) {
  Finisher fixture;
  // Turning "punch" on in mode 0 evaluates at once, so "dual" is already disabled when the sets
  // below try it.
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"punch", u"on", 0), 1);
  // A disabled option is refused in mode 2 as in mode 0, and taken in mode 1.
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 2), 0);
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 0), 0);
  EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"corner");
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 1), 1);
  // The forced value is still pending here: StoredValue runs no evaluation, so the constraint has
  // had no chance to move the item away from the disabled option.
  EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"dual");
}

TEST(ObjectSetCurrentValue, LoginNameModeDoesNotShortenStringsAtTheObject) {
  ScopedAnsiCodeset codeset("CP1252");
  ModelBuilder model;
  StringItem* user =
      model.AddString(Definition(u"user", u"feature", u"me"), {Limit(0, 4, u"alphabet")});
  auto database = model.Build();
  // "abcdef" has six characters and the limit allows four. Through the object, mode 2 validates
  // the text as given and refuses it, leaving "me"; the shortening to "abcd" is seen only when the
  // item is called directly.
  EXPECT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"user", u"abcdef", 2), 0);
  EXPECT_EQ(user->CurrentValue(), u"me");
  // The item itself shortens in that mode.
  EXPECT_TRUE(user->SetCurrentValue(u"abcdef", kSetFromLoginName));
  EXPECT_EQ(user->CurrentValue(), u"abcd");
}

TEST(ObjectSetCurrentValue, RefusedSetLeavesTheResolvedStateAlone) {
  Finisher fixture;
  // Leaves an evaluation pending. The two refused sets below use mode 0, which would evaluate if
  // accepted, so a flag that is still clear and a "staple" still at "corner" show that a refusal
  // returns before any evaluation.
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"off", 1), 1);
  ASSERT_FALSE(fixture.database->resolved());
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"maybe", 0), 0);
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"missing", u"on", 0), 0);
  EXPECT_FALSE(fixture.database->resolved());
  EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"corner");
}

TEST(ObjectSetCurrentValue, ValidatedSetOverriddenByAConstraintAnswersZero) {
  Finisher fixture;
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"off", 0), 1);
  // "dual" is not disabled here, since "punch" is "off". The set fails because "staple" is fixed
  // to "none" while the finisher is off, and the answer tells the caller that the value did not
  // hold.
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 0), 0);
  EXPECT_EQ(ReadValue(fixture.database.get(), u"staple"), u"none");
  // The forced set is taken, and undone by the next evaluation.
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 1), 1);
  EXPECT_EQ(StoredValue(fixture.database.get(), u"staple"), u"dual");
  EXPECT_EQ(ReadValue(fixture.database.get(), u"staple"), u"none");
}

TEST(ObjectSetCurrentValue, NullArgumentsAnswerZero) {
  Finisher fixture;
  // Each argument is null once while the others are good, so each null check is tested by itself.
  // The read at the end shows that the finisher kept its default.
  EXPECT_EQ(CDB_SetItemCurrentValue(nullptr, u"finisher", u"off", 0), 0);
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), nullptr, u"off", 0), 0);
  EXPECT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", nullptr, 0), 0);
  EXPECT_EQ(ReadValue(fixture.database.get(), u"finisher"), u"on");
}

// Walks the returned chain by its next pointers until null, so a null list gives an empty vector.
// The values are copied into strings because the records belong to `list` and are released when it
// goes out of scope.
std::vector<std::u16string> DataValues(CDB_HANDLE handle, const char16_t* name) {
  OwnedList<CDB_DataItemRecord> list(CDB_GetDataItemList(handle, name));
  std::vector<std::u16string> values;
  for (const CDB_DataItemRecord* record = list.get(); record; record = record->next) {
    values.push_back(Text(record->value));
  }
  return values;
}

TEST(ObjectDataItems, ForcedSetIsReportedAfterEvaluation) {
  Finisher fixture;
  EXPECT_EQ(DataValues(fixture.handle(), u"staple"), std::vector<std::u16string>{u"C"});
  // A forced set of another item: the constraint moves "staple" before its data items are built.
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"off", 1), 1);
  EXPECT_EQ(DataValues(fixture.handle(), u"staple"), std::vector<std::u16string>{u"N"});
  EXPECT_TRUE(fixture.database->resolved());

  // A forced set of a disabled option: the repair moves away from it first.
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"finisher", u"on", 0), 1);
  // Both this set and the next are forced, so no evaluation runs between them. "dual" is therefore
  // taken although "punch" already disables it, and the conflict is settled only by the read,
  // which reports "C" for "corner".
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"punch", u"on", 1), 1);
  ASSERT_EQ(CDB_SetItemCurrentValue(fixture.handle(), u"staple", u"dual", 1), 1);
  EXPECT_EQ(DataValues(fixture.handle(), u"staple"), std::vector<std::u16string>{u"C"});
}

}  // namespace
}  // namespace capsdb
