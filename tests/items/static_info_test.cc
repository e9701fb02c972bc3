/*
 * Checks the static description of an item as the C interface reports it: its type name, its data
 * entries and, for a pick-one item, its options with their values. Entries and options are linked
 * records that end in null, so the tests walk them next to a table of expected values and then
 * check that nothing follows. The model is filled first and built into a database, which is then
 * asked by item name. Asking does not evaluate anything.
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
using testing::Values;
using Strings = std::vector<std::u16string>;

// The record goes straight into an OwnedList, and a null answer stays comparable with nullptr, so
// callers test for it before reading fields.
OwnedList<CDB_StaticInfoRecord> GetStaticInfo(CapsDatabase* database, const char16_t* name) {
  return OwnedList<CDB_StaticInfoRecord>(CDB_GetItemStaticInfo(Handle(database), name));
}

// The offsets 12 and 16 are real and different, so a reported -1 cannot have come from the item's
// own data.
std::vector<DataInfo> TwoEntries() {
  return {DataInfo{0, 12, u"char", 4}, DataInfo{1, 16, u"short", 2}};
}

TEST(StaticInfoRecord, DataInfoOffsetsAreAlwaysMinusOne) {
  ModelBuilder model;
  ItemDefinition definition = Definition(u"copies", u"feature", u"1");
  // The entries have to be in place before the definition is moved into the model.
  definition.dataInfo = TwoEntries();
  model.AddRange(std::move(definition), RangeLimits{1, 99, 1, 1});
  auto database = model.Build();

  auto info = GetStaticInfo(database.get(), u"copies");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->tag, CDB_TAG_ITIN);
  EXPECT_EQ(Text(info->name), u"copies");
  EXPECT_EQ(Text(info->reservedText), u"");
  EXPECT_EQ(Text(info->typeName), u"range");
  EXPECT_EQ(info->options, nullptr);

  struct Expected {
    const char16_t* type;
    int32_t size;
  } const kEntries[] = {{u"char", 4}, {u"short", 2}};
  const CDB_DataInfoRecord* entry = info->dataInfo;
  for (const Expected& expected : kEntries) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tag, CDB_TAG_DTIN);
    EXPECT_EQ(entry->offset, -1);
    EXPECT_EQ(Text(entry->type), expected.type);
    EXPECT_EQ(entry->size, expected.size);
    entry = entry->next;
  }
  // The chain must end here; a third record would otherwise go unnoticed by the loop.
  EXPECT_EQ(entry, nullptr);
  // The item keeps its real offsets; only the report hides them.
  EXPECT_EQ(database->items()->find(u"copies")->dataInfo()[0].offset, 12);
}

TEST(StaticInfoRecord, PickOneItemListsItsOptionsWithValues) {
  ModelBuilder model;
  ItemDefinition definition = Definition(u"duplex", u"feature", u"off");
  definition.dataInfo = TwoEntries();
  PickOneItem* duplex = model.AddPickOne(std::move(definition), {u"off", u"long", u"short"});
  duplex->FindOption(u"off")->setDisplayName(u"Off");
  // Values are keyed by data entry. "off" has one for both entries, "short" only for entry 1.
  duplex->FindOption(u"off")->dataValues() = {{0, u"0"}, {1, u"x"}};
  duplex->FindOption(u"short")->dataValues() = {{1, u"s"}};
  auto database = model.Build();

  auto info = GetStaticInfo(database.get(), u"duplex");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info->typeName), u"pickone");
  // The report lists only the values an option has, without a gap for a missing entry: "short"
  // gives just "s". An option with no display name reports empty text and does not fall back on
  // its name.
  struct Expected {
    const char16_t* name;
    const char16_t* displayName;
    Strings values;
  } const kOptions[] = {
      {u"off", u"Off", {u"0", u"x"}}, {u"long", u"", {}}, {u"short", u"", {u"s"}}};
  const CDB_OptionInfoRecord* option = info->options;
  for (const Expected& expected : kOptions) {
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->tag, CDB_TAG_POEI);
    EXPECT_EQ(Text(option->name), expected.name);
    EXPECT_EQ(Text(option->displayName), expected.displayName);
    EXPECT_EQ(Values(option->values), expected.values);
    option = option->next;
  }
  EXPECT_EQ(option, nullptr);
}

// An item without data entries still gets a record, so callers must expect a null chain inside a
// valid answer. The options are null too, as this is not a pick-one item.
TEST(StaticInfoRecord, ItemWithoutEntriesHasNullChainButATypeName) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"1");
  auto database = model.Build();
  auto info = GetStaticInfo(database.get(), u"fact");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataInfo, nullptr);
  EXPECT_EQ(Text(info->typeName), u"attribute");
  EXPECT_EQ(info->options, nullptr);
}

// An empty name is handled like an unknown one. Both give null instead of an empty record.
TEST(StaticInfoRecord, UnknownOrEmptyNameGivesNull) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"1");
  auto database = model.Build();
  EXPECT_EQ(GetStaticInfo(database.get(), u"nosuch"), nullptr);
  EXPECT_EQ(GetStaticInfo(database.get(), u""), nullptr);
}

TEST(StaticInfoRecord, IsReportedWithoutResolving) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"1");
  auto database = model.Build();
  // A forced set leaves the object unresolved. If the query evaluated the object, the last check
  // would find it resolved.
  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"fact", u"2", 1), 1);
  ASSERT_FALSE(database->resolved());
  auto info = GetStaticInfo(database.get(), u"fact");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(database->resolved());
}

}  // namespace
}  // namespace capsdb
