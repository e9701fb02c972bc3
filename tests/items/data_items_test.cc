/*
 * Checks the record chain that CDB_GetDataItemList returns for an item. The tests put items into a
 * ModelBuilder, build a database from it and, where records are due, hand the expected ones to
 * ExpectDataItems. The expectations pin where a value comes from: the current option for a
 * pick-one item, the current value itself for range, string and attribute items, and the whole
 * text for a table.
 */
#include <gtest/gtest.h>

#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Handle;
using testing::ModelBuilder;
using testing::OwnedList;
using testing::Text;
using testing::Utf8;

struct ExpectedDataItem {
  std::u16string type;
  int32_t size;
  std::u16string value;
};

// Walks the chain and the expected items in step. The null assertion leaves the helper before a
// short chain is dereferenced, and the check after the loop catches a chain that is too long. The
// number must be -1 whatever id the entry has.
void ExpectDataItems(CapsDatabase* database, const char16_t* name,
                     const std::vector<ExpectedDataItem>& expected) {
  SCOPED_TRACE(Utf8(name));
  OwnedList<CDB_DataItemRecord> list(CDB_GetDataItemList(Handle(database), name));
  const CDB_DataItemRecord* record = list.get();
  for (const ExpectedDataItem& item : expected) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tag, CDB_TAG_DTIT);
    EXPECT_EQ(record->number, -1);
    EXPECT_EQ(Text(record->type), item.type);
    EXPECT_EQ(record->size, item.size);
    EXPECT_EQ(Text(record->value), item.value);
    record = record->next;
  }
  EXPECT_EQ(record, nullptr);
}

// The ids 0 and 1 are what an option's data values are matched against. Type and size reappear in
// the records; the 4 and 8 appear in none of the expected ones.
ItemDefinition WithEntries(ItemDefinition definition) {
  definition.dataInfo = {DataInfo{0, 4, u"char", 2}, DataInfo{1, 8, u"long", -1}};
  return definition;
}

TEST(DataItemList, PickOneGivesTheCurrentOptionsValuePerEntryId) {
  ModelBuilder model;
  PickOneItem* duplex = model.AddPickOne(WithEntries(Definition(u"duplex", u"feature", u"long")),
                                         {u"off", u"long", u"short"});
  // The ids are out of order and 0 occurs twice. Matching goes by id and the first hit wins, so
  // entry 0 gives "L0", not "later", and entry 1 gives "L1".
  duplex->FindOption(u"long")->dataValues() = {{1, u"L1"}, {0, u"L0"}, {0, u"later"}};
  duplex->FindOption(u"short")->dataValues() = {{0, u"S0"}};
  auto database = model.Build();

  ExpectDataItems(database.get(), u"duplex", {{u"char", 2, u"L0"}, {u"long", -1, u"L1"}});
  // An entry whose id the option does not carry gets an empty value.
  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"duplex", u"short", 0), 1);
  ExpectDataItems(database.get(), u"duplex", {{u"char", 2, u"S0"}, {u"long", -1, u""}});
  // "off" was given no data values at all, yet both entries must still be listed.
  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"duplex", u"off", 0), 1);
  ExpectDataItems(database.get(), u"duplex", {{u"char", 2, u""}, {u"long", -1, u""}});
}

TEST(DataItemList, OtherKindsGiveTheirCurrentValueForEveryEntry) {
  ModelBuilder model;
  model.AddRange(WithEntries(Definition(u"copies", u"feature", u"7")), RangeLimits{1, 99, 1, 1});
  model.AddString(WithEntries(Definition(u"jobname", u"feature", u"report")),
                  {testing::Limit(0, 32)});
  model.Add(std::make_unique<AttributeItem>(WithEntries(Definition(u"fact", u"attribute", u"f"))));
  auto database = model.Build();

  ExpectDataItems(database.get(), u"copies", {{u"char", 2, u"7"}, {u"long", -1, u"7"}});
  ExpectDataItems(database.get(), u"jobname", {{u"char", 2, u"report"}, {u"long", -1, u"report"}});
  ExpectDataItems(database.get(), u"fact", {{u"char", 2, u"f"}, {u"long", -1, u"f"}});
}

TEST(DataItemList, TableItemGivesOneStringOfItsLengthPlusOne) {
  ModelBuilder model;
  model.AddTable(WithEntries(Definition(u"pages", u"feature", u"ab:cd;ef:g;")), {u"x", u"y"},
                 {{0, 9, u"", false}});
  model.AddTable(Definition(u"empty", u"feature", u""), {u"x"}, {{0, 9, u"", false}});
  auto database = model.Build();

  // The two entries from WithEntries have no effect on a table. Its text has 11 characters, so the
  // size is 12.
  ExpectDataItems(database.get(), u"pages", {{u"string", 12, u"ab:cd;ef:g;"}});
  // Even an empty table has its one data item.
  ExpectDataItems(database.get(), u"empty", {{u"string", 1, u""}});
}

TEST(DataItemList, ItemWithoutEntriesOrUnknownItemGivesNull) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off"});
  auto database = model.Build();
  // Null stands for both cases, so a caller cannot tell an item without entries from an unknown
  // name.
  EXPECT_EQ(CDB_GetDataItemList(Handle(database.get()), u"duplex"), nullptr);
  EXPECT_EQ(CDB_GetDataItemList(Handle(database.get()), u"nosuch"), nullptr);
}

TEST(DataItemList, ReportsValuesAfterEvaluation) {
  ModelBuilder model;
  model.AddAttribute(u"trigger", u"off", 0);
  PickOneItem* follower =
      model.AddPickOne(WithEntries(Definition(u"follower", u"feature", u"x", 1)), {u"x", u"y"});
  follower->FindOption(u"x")->dataValues() = {{0, u"1"}};
  follower->FindOption(u"y")->dataValues() = {{0, u"2"}};
  // Once trigger is on, this moves follower from x to y, so the list must show y's "2".
  follower->mutableConstraints().push_back(model.When({u"trigger == on"}, OptionalText(u"y")));
  auto database = model.Build();

  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"trigger", u"on", 1), 1);
  ExpectDataItems(database.get(), u"follower", {{u"char", 2, u"2"}, {u"long", -1, u""}});
}

}  // namespace
}  // namespace capsdb
