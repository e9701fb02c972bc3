/*
 * Walks finished records block by block to learn how many allocations they are made of, then makes
 * those allocations fail one after another and checks that the entry points give null until the
 * last one succeeds. The count functions and the builds share the item set of EveryRecordForm, so
 * a new nested form belongs both there and in its count function. Further tests cover the
 * extension name list, which keeps a partial result instead, and which pointers the release
 * functions act on or ignore. The allocation countdown is global to the tests, so whoever arms it
 * must set it back to 0 before the next build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "capsdb/base/errors.h"
#include "capsdb/records.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Handle;
using testing::Limit;
using testing::ModelBuilder;
using testing::Names;
using testing::OwnedList;
using testing::OwnedText;
using testing::Text;
using Strings = std::vector<std::u16string>;

// ---- Counting the allocations a complete record is made of ----

size_t TextBlocks(const CDB_WCHAR* text) { return text ? 1 : 0; }

// One block for the reason, one for each condition and one for each text that is not null. A
// reason with a single condition whose name, operator and value are all set comes to 1 + 1 + 3 =
// 5.
size_t ReasonBlocks(const CDB_ReasonRecord* reason) {
  size_t blocks = 0;
  for (; reason; reason = reason->next) {
    ++blocks;
    for (auto* c = reason->conditions; c; c = c->next) {
      blocks += 1 + TextBlocks(c->name) + TextBlocks(c->op) + TextBlocks(c->value);
    }
  }
  return blocks;
}

// A null list gives 0, so options without data values need no check by the caller. The two values
// of the option "long", "1" and "LE", give 4: two records and two texts.
size_t ValueBlocks(const CDB_DataValueRecord* value) {
  size_t blocks = 0;
  for (; value; value = value->next) blocks += 1 + TextBlocks(value->value);
  return blocks;
}

// Reads the item at once, so the argument must not be null, and counts that one item without
// following a list of items. It takes a void pointer to fit the blocks member of the case table.
size_t ItemBlocks(const void* list) {
  auto* item = static_cast<const CDB_ItemRecord*>(list);
  size_t blocks = 1 + TextBlocks(item->name) + TextBlocks(item->reservedText) +
                  TextBlocks(item->currentValue) + TextBlocks(item->defaultValue) +
                  TextBlocks(item->typeName) + ReasonBlocks(item->reasons);
  // The type data is an untyped pointer, and the type name alone tells which record it points to.
  // A cast in the wrong branch would read the wrong layout. A type without a branch here adds
  // nothing for its type data, so a new kind of item with type data needs its own branch.
  const std::u16string type = Text(item->typeName);
  if (type == u"pickone") {
    // Picks form a list of their own, and each can carry data values and reasons, so both helpers
    // are added per pick.
    for (auto* pick = static_cast<const CDB_PickRecord*>(item->typeData); pick; pick = pick->next) {
      blocks += 1 + TextBlocks(pick->name) + TextBlocks(pick->displayName) +
                ValueBlocks(pick->values) + ReasonBlocks(pick->reasons);
    }
  } else if (type == u"range") {
    // A range record holds no texts, so it is a single block or none.
    blocks += item->typeData ? 1 : 0;
  } else if (type == u"string") {
    // The type data may be null here, in which case the item adds no limit block and no character
    // type text.
    if (auto* limit = static_cast<const CDB_StringLimitRecord*>(item->typeData)) {
      blocks += 1 + TextBlocks(limit->chartype);
    }
  } else if (type == u"table") {
    if (auto* limit = static_cast<const CDB_TableLimitRecord*>(item->typeData)) {
      blocks += 1 + TextBlocks(limit->text);
    }
  }
  return blocks;
}

// Like ItemBlocks it needs a record that is not null. The two lists inside may be empty, which the
// case "static info without entries" is there to cover. Options here add no reasons, unlike the
// picks of an item.
size_t StaticInfoBlocks(const void* list) {
  auto* info = static_cast<const CDB_StaticInfoRecord*>(list);
  size_t blocks =
      1 + TextBlocks(info->name) + TextBlocks(info->reservedText) + TextBlocks(info->typeName);
  for (auto* entry = info->dataInfo; entry; entry = entry->next) {
    blocks += 1 + TextBlocks(entry->type);
  }
  for (auto* option = info->options; option; option = option->next) {
    blocks += 1 + TextBlocks(option->name) + TextBlocks(option->displayName) +
              ValueBlocks(option->values);
  }
  return blocks;
}

// The five features of EveryRecordForm give 10 blocks, a record and a name each. A record with a
// null name would still count as 1.
size_t NameBlocks(const void* list) {
  size_t blocks = 0;
  for (auto* name = static_cast<const CDB_NameRecord*>(list); name; name = name->next) {
    blocks += 1 + TextBlocks(name->name);
  }
  return blocks;
}

size_t DataItemBlocks(const void* list) {
  size_t blocks = 0;
  for (auto* item = static_cast<const CDB_DataItemRecord*>(list); item; item = item->next) {
    blocks += 1 + TextBlocks(item->type) + TextBlocks(item->value);
  }
  return blocks;
}

// A text result is one allocation whatever its length, so the argument is not looked at. It exists
// to give text cases the same signature as the record cases.
size_t StringBlocks(const void*) { return 1; }

// One item of every kind, with reasons, filtered conditions, a left-out option and data values,
// so that every nested record form is built.
std::unique_ptr<CapsDatabase> EveryRecordForm() {
  ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0, u"option");
  model.AddAttribute(u"geneinneritem_g", u"1", 0);
  AttributeItem* fact = model.AddAttribute(u"fact", u"v", 1);
  // Two constraints on one attribute: the first mixes a condition on x with one on
  // geneinneritem_g, the second has only the latter. RecordsAndStringsOutliveTheObject relies on x
  // being the first condition reported.
  fact->mutableConstraints().push_back(model.When({u"x == on", u"geneinneritem_g == 1"}));
  fact->mutableConstraints().push_back(model.When({u"geneinneritem_g == 1"}));
  model.AddRange(Definition(u"copies", u"feature", u"1", 1), RangeLimits{1, 999, 1, 1});
  model.AddString(Definition(u"jobname", u"feature", u"job", 1), {Limit(0, 8, u"alphabet")});
  StringItem* nolimit = model.AddString(Definition(u"nolimit", u"feature", u"", 1), {Limit(0, 8)});
  nolimit->mutableLimits()[0]->constraints.push_back(model.When({}));
  model.AddTable(Definition(u"pages", u"feature", u"1:a;", 1), {u"page", u"tray"},
                 {{0, 4, u"limit", true}});
  ItemDefinition duplexDefinition = Definition(u"duplex", u"feature", u"long", 1);
  // The first numbers of these entries, 0 and 1, are the ones the data values below refer to:
  // "long" has a value for both, "short" only for 0.
  duplexDefinition.dataInfo = {DataInfo{0, 0, u"char", 1}, DataInfo{1, 4, u"char", 8}};
  PickOneItem* duplex =
      model.AddPickOne(std::move(duplexDefinition), {u"off", u"long", u"short", u"gone"});
  // FindOption is dereferenced unchecked, so the texts used here must be among those handed to
  // AddPickOne.
  duplex->FindOption(u"long")->setDisplayName(u"Long edge");
  duplex->FindOption(u"long")->dataValues() = {{0, u"1"}, {1, u"LE"}};
  duplex->FindOption(u"short")->dataValues() = {{0, u"2"}};
  // The attribute x was added with the value "on", so this condition is met, while the one on
  // "gone" is the case of the left-out option.
  duplex->FindOption(u"short")->constraints().push_back(model.When({u"x == on"}));
  duplex->FindOption(u"gone")->constraints().push_back(model.When({u"geneinneritem_g == 1"}));
  return model.Build(u"Every Form");
}

TEST(RecordRelease, EveryAllocationFailureGivesNullAndLeavesNothingBehind) {
  auto database = EveryRecordForm();
  const CDB_HANDLE handle = Handle(database.get());
  struct Case {
    const char* label;
    std::function<void*()> build;
    std::function<size_t(const void*)> blocks;
    // Decides which release function the result needs: CDB_ReleaseStream for a bare text,
    // CDB_ReleaseList for a record.
    bool isText;
  } const kCases[] = {
      {"features", [&] { return static_cast<void*>(CDB_GetFeatureNameList(handle)); }, NameBlocks,
       false},
      {"options", [&] { return static_cast<void*>(CDB_GetOptionNameList(handle)); }, NameBlocks,
       false},
      {"attributes", [&] { return static_cast<void*>(CDB_GetAttributeNameList(handle)); },
       NameBlocks, false},
      {"attribute item", [&] { return static_cast<void*>(CDB_GetItem(handle, u"fact")); },
       ItemBlocks, false},
      {"range item", [&] { return static_cast<void*>(CDB_GetItem(handle, u"copies")); }, ItemBlocks,
       false},
      {"string item", [&] { return static_cast<void*>(CDB_GetItem(handle, u"jobname")); },
       ItemBlocks, false},
      {"string item without limit",
       [&] { return static_cast<void*>(CDB_GetItem(handle, u"nolimit")); }, ItemBlocks, false},
      {"table item", [&] { return static_cast<void*>(CDB_GetItem(handle, u"pages")); }, ItemBlocks,
       false},
      {"pick-one item", [&] { return static_cast<void*>(CDB_GetItem(handle, u"duplex")); },
       ItemBlocks, false},
      {"static info", [&] { return static_cast<void*>(CDB_GetItemStaticInfo(handle, u"duplex")); },
       StaticInfoBlocks, false},
      {"static info without entries",
       [&] { return static_cast<void*>(CDB_GetItemStaticInfo(handle, u"fact")); }, StaticInfoBlocks,
       false},
      {"data items", [&] { return static_cast<void*>(CDB_GetDataItemList(handle, u"duplex")); },
       DataItemBlocks, false},
      {"table data items",
       [&] { return static_cast<void*>(CDB_GetDataItemList(handle, u"pages")); }, DataItemBlocks,
       false},
      {"current value",
       [&] { return static_cast<void*>(CDB_GetItemCurrentValue(handle, u"duplex")); }, StringBlocks,
       true},
      {"model name", [&] { return static_cast<void*>(CDB_GetModelName(handle)); }, StringBlocks,
       true},
  };
  auto release = [](const Case& c, void* result) {
    if (c.isText) {
      CDB_ReleaseStream(static_cast<CDB_WCHAR*>(result));
    } else {
      // Works from the tag at the start of the record. A bare text has no such tag, which is why
      // it must not come this way.
      CDB_ReleaseList(result);
    }
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    void* complete = c.build();
    ASSERT_NE(complete, nullptr);
    // Counted before the release, because the count reads the record's own memory.
    const size_t blocks = c.blocks(complete);
    release(c, complete);

    size_t failures = 0;
    for (;; ++failures) {
      // Bounds the loop. With 10 blocks, run 10 arms the 11th allocation, which a complete build
      // never reaches, so it has to succeed. Getting to 11 failures means that the build allocates
      // more than the count function sees.
      ASSERT_LE(failures, blocks) << "still failing after every allocation was made to fail";
      // The countdown starts at 1 for the very next allocation, and 0 switches it off, hence the
      // added one.
      FailAllocationAfterForTesting(static_cast<int>(failures) + 1);
      void* result = c.build();
      // Needed after a success too: the build has then used up all but the last step of the
      // countdown, and the next case's complete build would fail at its first allocation.
      FailAllocationAfterForTesting(0);
      if (result) {
        release(c, result);
        break;
      }
    }
    // Each allocation of the record, and no other, was made to fail once.
    EXPECT_EQ(failures, blocks);
  }
}

// Unlike the entry points above, this one returns what it has linked so far. Allocations alternate
// between a record and its name: failing the 2nd leaves one record without a name, failing the 3rd
// leaves "one.so" alone, and with two files the 5th is never reached.
TEST(RecordRelease, ExtensionNameListKeepsTheRecordsLinkedBeforeMemoryRanOut) {
  auto database = ModelBuilder().Build();
  ASSERT_TRUE(database->replaceDescription(std::make_unique<ItemTable>(), u"Other",
                                           {u"one.so", u"two.so"}));
  struct Case {
    int failingAllocation;
    Strings names;  // "(null)" for a record whose name could not be copied
  } const kCases[] = {
      {1, {}},
      {2, {u"(null)"}},
      {3, {u"one.so"}},
      {4, {u"one.so", u"(null)"}},
      {5, {u"one.so", u"two.so"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.failingAllocation);
    FailAllocationAfterForTesting(c.failingAllocation);
    // The owner releases the partial list as well, including a record whose name is null.
    OwnedList<CDB_NameRecord> names(CDB_GetExtendDLLFileNameList(Handle(database.get())));
    FailAllocationAfterForTesting(0);
    EXPECT_EQ(Names(names.get()), c.names);
  }
}

// Without a replaced description there are no extension names, and an empty list is a null pointer
// rather than a record.
TEST(RecordRelease, ExtensionNameListIsNullForAFreshObject) {
  auto database = ModelBuilder().Build();
  EXPECT_EQ(CDB_GetExtendDLLFileNameList(Handle(database.get())), nullptr);
}

TEST(RecordRelease, FailedAllocationRaisesTheLibrarysAllocationError) {
  FailAllocationAfterForTesting(1);
  try {
    // Reached past this call only if nothing was thrown, so the text is freed before the failure
    // is reported.
    CDB_WCHAR* text = AllocateText(u"x");
    FreeText(text);
    ADD_FAILURE() << "no allocation error";
  } catch (const AllocationError& e) {
    // The message is compared in full, and the newline at its end is part of it.
    EXPECT_STREQ(e.what(), "allocation error\n");
  }
  FailAllocationAfterForTesting(0);
}

TEST(RecordRelease, ReleaseListLeavesRecordsOfOtherTagsAlone) {
  // Records on the stack: a release that tried to free one would be caught by the sanitizer or
  // the allocator.
  const uint32_t kTags[] = {CDB_TAG_PICK,
                            CDB_TAG_RANG,
                            CDB_TAG_STRN,
                            CDB_TAG_TABL,
                            CDB_TAG_DTVL,
                            CDB_TAG_CSRL,
                            CDB_TAG_CNDL,
                            CDB_TAG_DTIN,
                            CDB_TAG_POEI,
                            CDB_TAG('A', 'B', 'C', 'D'),
                            0u};
  for (uint32_t tag : kTags) {
    SCOPED_TRACE(tag);
    alignas(void*) unsigned char record[64];
    // The filler makes each pointer read from the record a non-null junk address, so following one
    // would not go unnoticed.
    std::memset(record, 0x5A, sizeof record);
    // The tag occupies the first four bytes, and the rest keeps the filler.
    std::memcpy(record, &tag, sizeof tag);
    CDB_ReleaseList(record);
    uint32_t after;
    std::memcpy(&after, record, sizeof after);
    EXPECT_EQ(after, tag);
  }
  // The same check with a real record type: its second number after the tag, 2, is max and must
  // still be there afterwards.
  CDB_RangeRecord range{CDB_TAG_RANG, 1, 2, 3, 4};
  CDB_ReleaseList(&range);
  EXPECT_EQ(range.max, 2);
}

// Passing means that none of the three calls crashed; there is no result to compare.
TEST(RecordRelease, NullIsIgnored) {
  CDB_ReleaseList(nullptr);
  CDB_ReleaseStream(nullptr);
  CDB_ReleaseObject(nullptr);
  SUCCEED();
}

TEST(RecordRelease, RecordsAndStringsOutliveTheObject) {
  auto database = EveryRecordForm();
  const CDB_HANDLE handle = Handle(database.get());
  OwnedList<CDB_NameRecord> features(CDB_GetFeatureNameList(handle));
  OwnedList<CDB_ItemRecord> duplex(CDB_GetItem(handle, u"duplex"));
  OwnedList<CDB_ItemRecord> fact(CDB_GetItem(handle, u"fact"));
  OwnedList<CDB_StaticInfoRecord> info(CDB_GetItemStaticInfo(handle, u"duplex"));
  OwnedList<CDB_DataItemRecord> data(CDB_GetDataItemList(handle, u"duplex"));
  OwnedText value(CDB_GetItemCurrentValue(handle, u"duplex"));
  OwnedText model(CDB_GetModelName(handle));
  // Giving up the unique_ptr's ownership first keeps the object from being destroyed twice. The
  // owners declared above release their records at the end of the test, when the object is long
  // gone.
  CDB_ReleaseObject(Handle(database.release()));

  // Equal priorities leave the order open, so the names are compared sorted.
  Strings featureNames = Names(features.get());
  std::sort(featureNames.begin(), featureNames.end());
  EXPECT_EQ(featureNames, (Strings{u"copies", u"duplex", u"jobname", u"nolimit", u"pages"}));
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(Text(duplex->name), u"duplex");
  ASSERT_NE(duplex->typeData, nullptr);
  EXPECT_EQ(Text(static_cast<CDB_PickRecord*>(duplex->typeData)->name), u"off");
  ASSERT_NE(fact, nullptr);
  ASSERT_NE(fact->reasons, nullptr);
  EXPECT_EQ(Text(fact->reasons->conditions->name), u"x");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info->options->name), u"off");
  ASSERT_NE(data, nullptr);
  // The current value is "long", and its first data value is "1".
  EXPECT_EQ(Text(data->value), u"1");
  EXPECT_EQ(Text(value.get()), u"long");
  EXPECT_EQ(Text(model.get()), u"Every Form");
}

}  // namespace
}  // namespace capsdb
