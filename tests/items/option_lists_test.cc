// How a pick-one item keeps many options and an option its data values: the index an item
// builds once its options are many must find what a scan finds, and the in-place data value
// must read like any list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "support/constraint_fixtures.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

std::u16string Name(int i) {
  const std::string digits = std::to_string(i % 23);
  // Names repeat every 23 options; some are long enough to live outside the string.
  return (i % 2 ? u"o" : u"a-rather-long-option-") + std::u16string(digits.begin(), digits.end());
}

// Where the first option named like option i stands.
int FirstOfName(int i) {
  int first = 0;
  while (Name(first) != Name(i)) ++first;
  return first;
}

TEST(PickOneOptions, ManyOptionsFindTheFirstOfEachNameAsTheIndexGrows) {
  PickOneItem item(testing::Definition(u"many", u"feature", Name(0), 1), {});
  std::vector<PickOneOption*> added;
  // Past the scan's limit, then past two sizes of the index.
  for (int i = 0; i < 150; ++i) {
    added.push_back(item.AddOption(std::make_unique<PickOneOption>(Name(i))));
    for (int k = 0; k <= i; ++k) {
      ASSERT_EQ(item.FindOption(Name(k)), added[FirstOfName(k)]) << i << " options, name " << k;
    }
    ASSERT_EQ(item.FindOption(u"missing"), nullptr) << i << " options";
  }
  // Options placed in the item's own blocks are indexed the same way, whether a model keeps
  // their names or they keep their own.
  ItemTable texts;
  PickOneItem placed(testing::Definition(u"placed", u"feature", Name(0), 1), {});
  std::vector<PickOneOption*> emplaced;
  for (int i = 0; i < 60; ++i) {
    emplaced.push_back(placed.EmplaceOption(Name(i), i % 3 == 0, i % 4 < 2 ? &texts : nullptr));
  }
  for (int k = 0; k < 60; ++k) {
    EXPECT_EQ(placed.FindOption(Name(k)), emplaced[FirstOfName(k)]);
    EXPECT_EQ(emplaced[k]->name(), Name(k));
    EXPECT_EQ(emplaced[k]->IsCombination(), k % 3 == 0);
  }
}

// An item takes every option into blocks of its own, a further one whenever the room is used
// up; an option in any of them still finds its item, to stand on another option and to report
// a change of its constraints.
TEST(PickOneOptions, OptionsInEveryBlockKnowTheirItem) {
  testing::ModelBuilder model;
  model.AddAttribute(u"x", u"on", 0);
  PickOneItem* item = model.AddPickOne(
      testing::Definition(u"media_mediatype", u"feature", u"o0", 1), {u"o0", u"o1"});
  std::vector<PickOneOption*> options = item->Options();
  for (int i = 2; i < 60; ++i) {
    const std::string digits = std::to_string(i);
    std::u16string name = u"o" + std::u16string(digits.begin(), digits.end());
    options.push_back(i % 10 == 9 ? item->AddOption(PickOneOption::Combination(u"+" + name))
                                  : item->AddOption(std::make_unique<PickOneOption>(name)));
  }
  EXPECT_EQ(item->Options(), options);  // in the order added, across the blocks

  PickOneOption* last = options.back();  // "+o59", in the newest block
  ASSERT_TRUE(last->IsCombination());
  for (PickOneOption* base : {options[0], options[30], options[58]}) {
    EXPECT_TRUE(last->setBase(base));
    EXPECT_EQ(last->base(), base);
    EXPECT_EQ(last->BaseName(), base->name());
  }
  item->StandCombinationsOn(options[1]);
  for (PickOneOption* option : options) {
    EXPECT_EQ(option->base(), option->IsCombination() ? options[1] : nullptr);
  }

  // A constraint given to an option of a later block counts from the next pass on.
  model.table()->reevaluate();
  EXPECT_FALSE(options[45]->Describe().disabled);
  testing::DisableWhen(model, options[45], {u"x == on"});
  model.table()->reevaluate();
  EXPECT_TRUE(options[45]->Describe().disabled);
  // And the combination options share their base's state.
  testing::DisableWhen(model, options[1], {u"x == on"});
  model.table()->reevaluate();
  EXPECT_TRUE(last->Describe().disabled);
  EXPECT_FALSE(options[58]->Describe().disabled);
}

TEST(DataValueList, ReadsLikeTheListItWasGiven) {
  const std::vector<std::vector<DataValue>> lists = {
      {}, {{0, u"one"}}, {{1, u"a"}, {0, u"b"}}, {{0, u"x"}, {0, u"y"}, {2, u"a long value text"}}};
  for (const auto& list : lists) {
    DataValueList assigned;
    assigned = std::vector<DataValue>(list);
    DataValueList pushed;
    for (const DataValue& value : list) pushed.push_back(value);
    DataValueList reserved;
    reserved.reserve(list.size());
    for (const DataValue& value : list) reserved.push_back(value);
    // Copies own their values: the source goes first.
    auto source = std::make_unique<DataValueList>(pushed);
    DataValueList copied(*source);
    DataValueList copyAssigned = {{9, u"replaced"}, {9, u"twice"}};
    copyAssigned = *source;
    source.reset();
    // Moves take the values whatever their count, and leave the source empty.
    DataValueList movedFrom(copied);
    DataValueList moved(std::move(movedFrom));
    EXPECT_TRUE(movedFrom.empty());
    DataValueList moveAssigned = {{7, u"a"}, {7, u"b"}, {7, u"c"}};
    DataValueList secondSource(copied);
    moveAssigned = std::move(secondSource);
    // A list that held many values takes a shorter one.
    DataValueList reassigned = {{8, u"a"}, {8, u"b"}};
    reassigned = std::vector<DataValue>(list);
    for (const DataValueList* values : {&assigned, &pushed, &reserved, &copied, &copyAssigned,
                                        &moved, &moveAssigned, &reassigned}) {
      EXPECT_EQ(std::vector<DataValue>(values->begin(), values->end()), list);
      EXPECT_EQ(values->size(), list.size());
      EXPECT_EQ(values->empty(), list.empty());
    }
    EXPECT_TRUE(assigned == pushed);
    // A list used again starts from nothing.
    pushed.clear();
    EXPECT_TRUE(pushed.empty());
    pushed.push_back({5, u"after"});
    EXPECT_EQ(std::vector<DataValue>(pushed.begin(), pushed.end()),
              (std::vector<DataValue>{{5, u"after"}}));
  }
}

TEST(DataValueList, SharesTextsTheModelKeepsAndCopiesOwnThem) {
  auto table = std::make_unique<ItemTable>();
  DataValueList first;
  DataValueList second;
  first.push_back(0, u"a shared value text", table.get());
  second.push_back(0, u"a shared value text", table.get());
  EXPECT_EQ(&first[0].value, &second[0].value);
  // Kept and own texts side by side.
  first.push_back({1, u"own"});
  first.push_back(2, u"kept", table.get());
  first.push_back(3, u"none kept", nullptr);
  const std::vector<DataValue> expected = {
      {0, u"a shared value text"}, {1, u"own"}, {2, u"kept"}, {3, u"none kept"}};
  DataValueList copied(first);
  DataValueList copyAssigned;
  copyAssigned = second;
  table.reset();  // the kept texts are gone; copies must not have shared them
  EXPECT_EQ(std::vector<DataValue>(copied.begin(), copied.end()), expected);
  EXPECT_EQ(copyAssigned[0].value, u"a shared value text");
}

}  // namespace
}  // namespace capsdb
