/*
 * Checks how feature-lock elements of an rcf document become locks on items, and how those locks
 * then affect setting, resetting, re-evaluating and describing the items. A test builds its item
 * table first, applies a document to it and reads the items back, because elements are matched by
 * name against the items already in the table. Pick-one and string items are the two kinds that
 * take a lock here, and they check a new value by different rules. Case tables that apply a
 * document per row build a fresh model per row, so no lock or value carries over.
 */
#include "capsdb/custom/feature_lock_applier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/derived/wrapping_item.h"
#include "capsdb/items/feature_lock.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Handle;
using testing::Limit;
using testing::ModelBuilder;
using testing::OwnedList;
using testing::Text;
using testing::Utf8;
using Strings = std::vector<std::u16string>;

// Puts the item elements under the rcf root and a single featurelock section, where the applier
// looks for them. The text goes in unescaped, so it must already be well-formed XML. Tests that
// need several sections, another root or broken XML write the whole document themselves.
std::string Document(const std::string& featureLocks) {
  return "<rcf version=\"1.0\"><featurelock>" + featureLocks + "</featurelock></rcf>";
}

// The result says whether the document held feature-lock items, not whether a lock was attached. A
// test that cares about the lock has to look at the item.
bool ApplyLocks(ItemTable* model, const std::string& featureLocks,
                const std::u16string& loginName = u"alice") {
  return FeatureLockApplier().ApplyFeatureLocks(model, Document(featureLocks), loginName);
}

// The default, off, is also the first option. A lock that leaves off out therefore has to move the
// value, which makes enforcement visible.
PickOneItem* AddDuplex(ModelBuilder& model) {
  return model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on", u"auto"});
}

// Returns one mark per option, in the order of the description. std::get throws when the
// description holds another kind of data, so pass only a pick-one item or a wrapper around one.
std::vector<bool> LockedOut(CapsItem* item) {
  const ItemDescription description = item->Describe();
  std::vector<bool> marks;
  for (const OptionDescription& option :
       std::get<std::vector<OptionDescription>>(description.typeData)) {
    marks.push_back(option.lockedOut);
  }
  return marks;
}

// Names are checked against the options of the item before a lock is made. A valid fixed value
// wins and the allowed names are dropped. Otherwise the valid names are kept, and if none remain
// the item gets no lock at all.
TEST(FeatureLockApplier, PickOneLockKeepsOnlyWhatTheItemCanHonour) {
  struct Case {
    const char* label;
    std::string element;
    std::u16string loginName;
    bool locked;
    // Records that the element had a fixvalue, not that the value was usable. With bogus and the
    // valid name auto, the lock reports true here while its fixed value is empty.
    bool fixValuePresent;
    std::u16string fixedValue;
    // Kept in the order of the elements, not of the options: on before off stays that way although
    // the item lists off first.
    Strings allowed;
    std::u16string value;  // after the lock was enforced
  };
  const Case cases[] = {
      {"fixed value",
       "<item name=\"duplex\" fixvalue=\"on\"/>",
       u"alice",
       true,
       true,
       u"on",
       {},
       u"on"},
      {"fixed value wins over allowed names",
       "<item name=\"duplex\" fixvalue=\"on\"><pickone name=\"off\"/><pickone name=\"auto\"/>"
       "</item>",
       u"alice",
       true,
       true,
       u"on",
       {},
       u"on"},
      {"unknown fixed value leaves the valid names",
       "<item name=\"duplex\" fixvalue=\"bogus\"><pickone name=\"nope\"/>"
       "<pickone name=\"auto\"/></item>",
       u"alice",
       true,
       true,
       u"",
       {u"auto"},
       u"auto"},
      {"nothing valid",
       "<item name=\"duplex\"><pickone name=\"nope\"/></item>",
       u"alice",
       false,
       false,
       u"",
       {},
       u"off"},
      {"login name",
       "<item name=\"duplex\" fixvalue=\"@loginname\"/>",
       u"auto",
       true,
       true,
       u"auto",
       {},
       u"auto"},
      {"login name inside other text",
       "<item name=\"duplex\" fixvalue=\"x@loginname.y\"/>",
       u"on",
       true,
       true,
       u"on",
       {},
       u"on"},
      {"other reference empties the fixed value",
       "<item name=\"duplex\" fixvalue=\"@user\"/>",
       u"on",
       false,
       false,
       u"",
       {},
       u"off"},
      {"other reference with allowed names",
       "<item name=\"duplex\" fixvalue=\"on@host\"><pickone name=\"auto\"/></item>",
       u"on",
       true,
       true,
       u"",
       {u"auto"},
       u"auto"},
      {"current value among the allowed names",
       "<item name=\"duplex\"><pickone name=\"on\"/><pickone name=\"off\"/></item>",
       u"alice",
       true,
       false,
       u"",
       {u"on", u"off"},
       u"off"},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* duplex = AddDuplex(model);
    // True even for the row where nothing valid remains, since the element itself was found.
    EXPECT_TRUE(ApplyLocks(model.table(), c.element, c.loginName)) << c.label;
    // Enforcement moves only a value that lies outside the lock. Starting from off, the names on
    // and off leave it alone, while auto by itself moves it to auto.
    EXPECT_EQ(duplex->CurrentValue(), c.value) << c.label;
    const FeatureLock* lock = duplex->lock();
    // Asserted because the lines below dereference the lock. A null lock that gets past this point
    // belongs to a row that expects none.
    ASSERT_EQ(lock != nullptr, c.locked) << c.label;
    if (!lock) continue;
    EXPECT_EQ(lock->fixValuePresent(), c.fixValuePresent) << c.label;
    EXPECT_EQ(lock->fixedValue(), c.fixedValue) << c.label;
    EXPECT_EQ(lock->allowedNames(), c.allowed) << c.label;
  }
}

// Allowed names are gathered from both elements called duplex, across sections and in document
// order, but the fixvalue is read from the first alone. So on and auto are pooled, and the
// fixvalue off of the second element has no effect.
TEST(FeatureLockApplier, ItemsOfTheSameNamePoolTheirOptionsIntoTheFirstLock) {
  ModelBuilder model;
  PickOneItem* duplex = AddDuplex(model);
  const std::string document =
      "<rcf><featurelock><item name=\"duplex\"><pickone name=\"on\"/></item></featurelock>"
      "<featurelock><item name=\"duplex\" fixvalue=\"off\"><pickone name=\"auto\"/></item>"
      "</featurelock></rcf>";
  EXPECT_TRUE(FeatureLockApplier().ApplyFeatureLocks(model.table(), document, u"alice"));
  ASSERT_NE(duplex->lock(), nullptr);
  EXPECT_FALSE(duplex->lock()->fixValuePresent()) << "the second element's lock was discarded";
  EXPECT_EQ(duplex->lock()->allowedNames(), (Strings{u"on", u"auto"}));
  // The value starts at off, which is outside the pool, and moves to the first allowed name.
  EXPECT_EQ(duplex->CurrentValue(), u"on");
  EXPECT_TRUE(duplex->SetCurrentValue(u"auto", kSetValidated)) << "pooled from the second";
}

// A pick-one lock admits the same values whatever the mode. A forced set is no way around it,
// unlike for string items.
TEST(FeatureLockApplier, LockedPickOneRefusesValuesOutsideTheLock) {
  struct Case {
    std::u16string value;
    int32_t mode;
    bool accepted;
  };
  const Case cases[] = {
      {u"off", kSetValidated, false},     {u"off", kSetForced, false},
      {u"off", kSetFromLoginName, false}, {u"auto", kSetValidated, true},
      {u"auto", kSetForced, true},        {u"on", kSetValidated, true},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* duplex = AddDuplex(model);
    ApplyLocks(model.table(),
               "<item name=\"duplex\"><pickone name=\"on\"/><pickone name=\"auto\"/></item>");
    // Enforcement has already moved the value from off to on. A refused set must leave it there,
    // so the loop needs this starting point.
    ASSERT_EQ(duplex->CurrentValue(), u"on");
    EXPECT_EQ(duplex->SetCurrentValue(c.value, c.mode), c.accepted) << Utf8(c.value) << c.mode;
    EXPECT_EQ(duplex->CurrentValue(), c.accepted ? c.value : u"on") << Utf8(c.value) << c.mode;
  }
}

TEST(FeatureLockApplier, LockedPickOneRefusedThroughTheObjectToo) {
  ModelBuilder model;
  AddDuplex(model);
  ApplyLocks(model.table(), "<item name=\"duplex\" fixvalue=\"on\"/>");
  // The lock is attached before Build, so the database starts out with an item that is already
  // locked.
  std::unique_ptr<CapsDatabase> database = model.Build();
  EXPECT_FALSE(database->setCurrentValue(u"duplex", u"off", kSetValidated));
  std::u16string value;
  // Asserted so that the comparison below never judges a string the call did not fill in.
  ASSERT_TRUE(database->getCurrentValue(u"duplex", &value));
  EXPECT_EQ(value, u"on");
}

// Shows the two modes apart. Attaching the lock sets on, but the constraint turns that into off
// because x is on. The reset sets the same fixed value without consulting the constraint, so the
// item ends at on.
TEST(FeatureLockApplier, ResetGoesToTheFixedValueInForcedMode) {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on");
  PickOneItem* duplex = AddDuplex(model);
  // Has to be added before the lock, because the value is enforced while the lock is being
  // attached.
  duplex->mutableConstraints().push_back(model.When({u"x == on"}, OptionalText(u"off")));
  ApplyLocks(model.table(), "<item name=\"duplex\" fixvalue=\"on\"/>");
  ASSERT_NE(duplex->lock(), nullptr);
  ASSERT_EQ(duplex->CurrentValue(), u"off") << "the constraint overrides the lock";

  EXPECT_TRUE(duplex->ResetToDefault());
  EXPECT_EQ(duplex->CurrentValue(), u"on") << "a forced set applies no constraint";
}

// With no fixed value, the reset aims at the default, off. The lock allows on and auto only, so
// the reset reports failure and changes nothing.
TEST(FeatureLockApplier, ResetWithoutFixValueTargetsTheDefaultWhichTheLockMayRefuse) {
  ModelBuilder model;
  PickOneItem* duplex = AddDuplex(model);
  ApplyLocks(model.table(),
             "<item name=\"duplex\"><pickone name=\"on\"/><pickone name=\"auto\"/></item>");
  // Moves away from on, the value that enforcement picked. Finding auto afterwards proves that the
  // failed reset did not enforce the lock a second time.
  ASSERT_TRUE(duplex->SetCurrentValue(u"auto", kSetValidated));
  EXPECT_FALSE(duplex->ResetToDefault());
  EXPECT_EQ(duplex->CurrentValue(), u"auto");
}

TEST(FeatureLockApplier, ReevaluationMovesALockedItemBackIntoTheLock) {
  ModelBuilder model;
  AttributeItem* securePrint = model.AddAttribute(u"secureprint", u"off");
  PickOneItem* jobtype = model.AddPickOne(Definition(u"jobtype", u"feature", u"normal"),
                                          {u"normal", u"locked", u"hold"});
  // This constraint belongs to one option rather than to the item, so it takes locked out of the
  // choice while secureprint is on.
  jobtype->FindOption(u"locked")->constraints().push_back(model.When({u"secureprint == on"}));
  ApplyLocks(model.table(),
             "<item name=\"jobtype\"><pickone name=\"locked\"/><pickone name=\"hold\"/></item>");
  EXPECT_EQ(jobtype->CurrentValue(), u"locked") << "enforced when attached";

  // A selection made below the lock is repaired by the next evaluation.
  ASSERT_TRUE(jobtype->SelectByName(u"normal", kSetForced));
  // SelectByName works below the lock check, which is how normal got in. Re-evaluation finds it
  // outside the lock and goes to the first allowed option.
  jobtype->Reevaluate();
  EXPECT_EQ(jobtype->CurrentValue(), u"locked");

  // Now normal is barred by the lock and locked by its constraint, which leaves hold as the one
  // option that satisfies both.
  securePrint->SetCurrentValue(u"on", kSetValidated);
  jobtype->Reevaluate();
  EXPECT_EQ(jobtype->CurrentValue(), u"hold") << "the first allowed option still available";
}

// An option is marked when the lock excludes it, unless it is the current value. With eco fixed
// and off forced in, the marks for off, on, auto and eco are false, true, true and false.
TEST(FeatureLockApplier, DescriptionMarksOptionsOutsideTheLock) {
  struct Case {
    const char* label;
    std::string element;
    std::u16string forced;        // selected below the lock before describing, if not empty
    std::vector<bool> lockedOut;  // off, on, auto, eco
  };
  const Case cases[] = {
      {"allowed names",
       "<item name=\"duplex\"><pickone name=\"on\"/><pickone name=\"auto\"/></item>",
       u"",
       {true, false, false, true}},
      {"fixed value", "<item name=\"duplex\" fixvalue=\"eco\"/>", u"", {true, true, true, false}},
      {"current value is never marked",
       "<item name=\"duplex\" fixvalue=\"eco\"/>",
       u"off",
       {false, true, true, false}},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* duplex = model.AddPickOne(Definition(u"duplex", u"feature", u"off"),
                                           {u"off", u"on", u"auto", u"eco"});
    ApplyLocks(model.table(), c.element);
    // An ordinary set would be refused by the lock, so the value is planted with SelectByName.
    if (!c.forced.empty()) duplex->SelectByName(c.forced, kSetForced);
    EXPECT_EQ(LockedOut(duplex), c.lockedOut) << c.label;
  }
  ModelBuilder unlocked;
  // An item without a lock marks nothing. This one has three options, hence three marks instead of
  // four.
  EXPECT_EQ(LockedOut(AddDuplex(unlocked)), (std::vector<bool>{false, false, false}));
}

// A locked string item refuses validated sets outright, even of the value it already holds, but
// lets the forced and login-name modes through.
TEST(FeatureLockApplier, StringItemLockedToTheLoginName) {
  ModelBuilder model;
  StringItem* userid =
      model.AddString(Definition(u"userid", u"feature", u""), {Limit(1, 8, u"alphanumeric")});
  EXPECT_TRUE(
      ApplyLocks(model.table(), "<item name=\"userid\" fixvalue=\"@loginname\"/>", u"alice"));
  ASSERT_NE(userid->lock(), nullptr);
  EXPECT_EQ(userid->CurrentValue(), u"alice");
  EXPECT_TRUE(userid->Describe().locked);

  struct Case {
    std::u16string value;
    int32_t mode;
    bool accepted;
  };
  // The rows run in order on one item, so the value goes from alice to bob to carol. The check
  // after the loop relies on carol coming last.
  const Case cases[] = {
      {u"alice", kSetValidated, false},
      {u"bob", kSetValidated, false},
      {u"bob", kSetForced, true},
      {u"carol", kSetFromLoginName, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(userid->SetCurrentValue(c.value, c.mode), c.accepted) << Utf8(c.value) << c.mode;
  }
  EXPECT_EQ(userid->CurrentValue(), u"carol");
  EXPECT_TRUE(userid->ResetToDefault());
  EXPECT_EQ(userid->CurrentValue(), u"alice") << "reset targets the fixed value";

  std::unique_ptr<CapsDatabase> database = model.Build();
  OwnedList<CDB_ItemRecord> record(CDB_GetItem(Handle(database.get()), u"userid"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->locked, 1);
}

// Two checks apply in turn: a lock is attached if some limit accepts the fixed value, and the
// value is then set against the first limit alone. Ten digits exceed the first maximum of 8 but
// fit the second of 12, so the item is locked and still shows guest. The 13 characters of
// administrator fit neither.
TEST(FeatureLockApplier, StringLockNeedsAValueSomeLimitAccepts) {
  struct Case {
    const char* label;
    std::string element;
    std::u16string loginName;
    bool locked;
    std::u16string value;
  };
  const Case cases[] = {
      {"login name too long", "<item name=\"userid\" fixvalue=\"@loginname\"/>", u"administrator",
       false, u"guest"},
      {"login name with a character outside the class",
       "<item name=\"userid\" fixvalue=\"@loginname\"/>", u"a.b", false, u"guest"},
      // The lock holds, but enforcing it is a forced set, which checks the first limit only.
      {"accepted by the second limit only", "<item name=\"userid\" fixvalue=\"1234567890\"/>", u"",
       true, u"guest"},
      {"an empty fixed value passes the length check",
       "<item name=\"userid\" fixvalue=\"x@y\"><pickone name=\"a\"/></item>", u"", true, u""},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    // The fixed value x@y turns into empty text, which is set even though the first limit has a
    // minimum of 1.
    StringItem* userid = model.AddString(Definition(u"userid", u"feature", u"guest"),
                                         {Limit(1, 8, u"alphanumeric"), Limit(0, 12, u"numeric")});
    ApplyLocks(model.table(), c.element, c.loginName);
    EXPECT_EQ(userid->lock() != nullptr, c.locked) << c.label;
    EXPECT_EQ(userid->CurrentValue(), c.value) << c.label;
  }
}

// The value 5 lies within the range of copies, so it is the kind of item, not the value, that
// keeps the lock off. The document still counts as having feature-lock items.
TEST(FeatureLockApplier, OtherItemKindsTakeNoLock) {
  ModelBuilder model;
  RangeItem* copies = model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 99, 1, 1});
  AttributeItem* color = model.AddAttribute(u"color", u"yes");
  TableItem* pages = model.AddTable(Definition(u"pages", u"feature", u""), {u"a", u"b"},
                                    {TableLimitInfo{0, 5, u"", false}});
  EXPECT_TRUE(ApplyLocks(model.table(),
                         "<item name=\"copies\" fixvalue=\"5\"/>"
                         "<item name=\"color\" fixvalue=\"no\"/>"
                         "<item name=\"pages\" fixvalue=\"1:2;\"/>"));
  for (CapsItem* item : std::vector<CapsItem*>{copies, color, pages}) {
    EXPECT_EQ(item->lock(), nullptr) << Utf8(item->Name());
  }
  EXPECT_EQ(copies->CurrentValue(), u"1");
  EXPECT_EQ(color->CurrentValue(), u"yes");
  // An accepted set shows that the table item stays open to changes, beyond merely reporting no
  // lock.
  EXPECT_TRUE(pages->SetCurrentValue(u"3:4;", kSetValidated));
}

// One element names an item that does not exist and another has no name at all. Neither stops the
// run, and the element after them still moves duplex to auto.
TEST(FeatureLockApplier, MissingItemsAreSkippedAndTheRestStillApplies) {
  ModelBuilder model;
  PickOneItem* duplex = AddDuplex(model);
  EXPECT_TRUE(ApplyLocks(model.table(),
                         "<item name=\"nosuchitem\" fixvalue=\"on\"/>"
                         "<item fixvalue=\"on\"/>"
                         "<item name=\"duplex\" fixvalue=\"auto\"/>"));
  EXPECT_EQ(duplex->CurrentValue(), u"auto");
}

// The result needs a readable document with an rcf root and at least one item in a featurelock
// section. Whether the named item exists makes no difference.
TEST(FeatureLockApplier, ResultSaysWhetherTheDocumentHasFeatureLockItems) {
  struct Case {
    const char* label;
    std::string document;
    bool result;
  };
  const Case cases[] = {
      {"item of a missing item", Document("<item name=\"nosuchitem\"/>"), true},
      {"empty section", "<rcf><featurelock/></rcf>", false},
      {"no section", "<rcf><modifyitem/></rcf>", false},
      {"other root",
       "<other><featurelock><item name=\"duplex\" fixvalue=\"on\"/></featurelock>"
       "</other>",
       false},
      {"malformed", "<rcf><featurelock><item name=\"duplex\" fixvalue=\"on\">", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* duplex = AddDuplex(model);
    EXPECT_EQ(FeatureLockApplier().ApplyFeatureLocks(model.table(), c.document, u"alice"), c.result)
        << c.label;
    // The rows with another root and with unclosed tags both name duplex and a valid value, so a
    // lock would show up here if either were applied.
    EXPECT_EQ(duplex->lock(), nullptr) << c.label;
  }
}

// Read as query text, the first name would also match the element called y and bring in its
// allowed name b. That would lock this item and move it from a to b, so the test expects no lock
// and a value that can still be set.
TEST(FeatureLockApplier, ApostropheInANameCannotReachAnotherItemsOptions) {
  ModelBuilder model;
  PickOneItem* injected =
      model.AddPickOne(Definition(u"x' or @name='y", u"feature", u"a"), {u"a", u"b"});
  ApplyLocks(model.table(),
             "<item name=\"x' or @name='y\"/>"
             "<item name=\"y\"><pickone name=\"b\"/></item>");
  EXPECT_EQ(injected->lock(), nullptr);
  EXPECT_EQ(injected->CurrentValue(), u"a");
  EXPECT_TRUE(injected->SetCurrentValue(u"a", kSetValidated));
}

TEST(FeatureLockApplier, LockOnAWrappedItemRestsOnTheWrappedItem) {
  ModelBuilder model;
  PickOneItem* duplex = AddDuplex(model);
  // From here on the table finds the wrapper under the name duplex, while the local pointer still
  // leads to the wrapped item.
  ReplaceItem(model.table(), MakeValueRuleWrapper(u"duplex", duplex, model.table(), {}));
  CapsItem* wrapper = model.table()->find(u"duplex");
  ASSERT_NE(wrapper, duplex);
  ApplyLocks(model.table(), "<item name=\"duplex\" fixvalue=\"on\"/>");
  // The lock sits on the inner item although the document was matched against the wrapper. The
  // value, the refusal and the option marks checked below all come through the wrapper.
  EXPECT_NE(duplex->lock(), nullptr);
  EXPECT_EQ(wrapper->CurrentValue(), u"on");
  EXPECT_FALSE(wrapper->SetCurrentValue(u"off", kSetValidated));
  EXPECT_EQ(LockedOut(wrapper), (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace capsdb
