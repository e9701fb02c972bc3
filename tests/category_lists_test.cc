/*
 * Checks the per-category name lists handed out by the C interface, and the category and source
 * that an item derives from its description. The list tests fill a ModelBuilder, build a database
 * from it and pass its handle to the list calls. Each result is a chain of records linked by next,
 * held by an OwnedList for the length of the test. Names turns a chain into a vector, so one
 * comparison covers both membership and order.
 */
#include <gtest/gtest.h>

#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Handle;
using testing::ModelBuilder;
using testing::Names;
using testing::OwnedList;
using testing::Utf8;

TEST(CategoryLists, AscendingPriorityWithUnprioritisedFirst) {
  ModelBuilder model;
  // The features go in with priorities 7, -1, 0, 3 and must come out as -1, 0, 3, 7, so a list in
  // insertion order would fail.
  model.AddAttribute(u"late", u"", 7, u"feature");
  model.AddAttribute(u"unprioritised", u"", -1, u"feature");
  model.AddAttribute(u"zero", u"", 0, u"feature");
  model.AddAttribute(u"middle", u"", 3, u"feature");
  model.AddAttribute(u"device", u"", 2, u"option");
  model.AddAttribute(u"fromplugin", u"", 1, u"plugin");
  model.AddAttribute(u"fact", u"", 4, u"attribute");
  model.AddAttribute(u"first_fact", u"", -1, u"attribute");
  model.AddAttribute(u"kept", u"", 0, u"storage");
  auto database = model.Build();

  OwnedList<CDB_NameRecord> features(CDB_GetFeatureNameList(Handle(database.get())));
  OwnedList<CDB_NameRecord> options(CDB_GetOptionNameList(Handle(database.get())));
  OwnedList<CDB_NameRecord> attributes(CDB_GetAttributeNameList(Handle(database.get())));

  EXPECT_EQ(Names(features.get()),
            (std::vector<std::u16string>{u"unprioritised", u"zero", u"middle", u"late"}));
  // An item described with category "plugin" is listed as an option.
  EXPECT_EQ(Names(options.get()), (std::vector<std::u16string>{u"fromplugin", u"device"}));
  // "storage" items belong to none of the three lists.
  EXPECT_EQ(Names(attributes.get()), (std::vector<std::u16string>{u"first_fact", u"fact"}));
  for (const CDB_NameRecord* record = features.get(); record; record = record->next) {
    EXPECT_EQ(record->tag, CDB_TAG_NAME);
  }
}

TEST(CategoryLists, NullWhenNoItemHasTheCategory) {
  ModelBuilder model;
  model.AddAttribute(u"only_feature", u"", 1, u"feature");
  auto database = model.Build();
  EXPECT_EQ(CDB_GetOptionNameList(Handle(database.get())), nullptr);
  EXPECT_EQ(CDB_GetAttributeNameList(Handle(database.get())), nullptr);

  // A model without items must give null for each list too.
  auto empty = ModelBuilder().Build();
  EXPECT_EQ(CDB_GetFeatureNameList(Handle(empty.get())), nullptr);
  EXPECT_EQ(CDB_GetOptionNameList(Handle(empty.get())), nullptr);
  EXPECT_EQ(CDB_GetAttributeNameList(Handle(empty.get())), nullptr);
}

TEST(CategoryLists, ListsFollowPrioritiesOfItemsAddedLater) {
  ModelBuilder model;
  model.AddAttribute(u"b", u"", 5, u"feature");
  auto database = model.Build();
  // This item enters the built database directly, after the one with priority 5. Its priority 4
  // must still put it first.
  database->items()->add(AttributeItem::Make(u"a", u"feature", u"", 4));
  OwnedList<CDB_NameRecord> features(CDB_GetFeatureNameList(Handle(database.get())));
  EXPECT_EQ(Names(features.get()), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(ItemCategory, DescribedCategoryGivesCategoryAndSource) {
  struct Case {
    const char16_t* described;
    const char16_t* category;
    const char16_t* source;
  } const kCases[] = {
      {u"plugin", u"option", u"plugin"},         {u"option", u"option", u"device"},
      {u"feature", u"feature", u"nooption"},     {u"attribute", u"attribute", u"nooption"},
      {u"storage", u"storage", u"nooption"},     {u"Plugin", u"Plugin", u"nooption"},
      {u"something", u"something", u"nooption"},
  };
  // The match is case-sensitive: "plugin" becomes an option with source "plugin", while "Plugin"
  // stays as written with source "nooption".
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.described));
    auto item = AttributeItem::Make(u"item", c.described, u"");
    EXPECT_EQ(item->Category(), c.category);
    EXPECT_EQ(item->Source(), c.source);
  }
}

}  // namespace
}  // namespace capsdb
