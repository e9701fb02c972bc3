#include <gtest/gtest.h>

#include <algorithm>

#include "capsdb/constraints/condition.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::ProbeItem;
using Log = std::vector<std::string>;

std::unique_ptr<ProbeItem> Probe(const char16_t* name, int32_t priority, Log* log,
                                 const char16_t* value = u"") {
  return std::make_unique<ProbeItem>(Definition(name, u"feature", value, priority), log);
}

std::vector<std::u16string> NamesInOrder(ItemTable& table) {
  std::vector<std::u16string> names;
  for (const auto& item : table.items()) names.push_back(item->Name());
  return names;
}

// A wrapping item in the shape the value rules use: it stands where the wrapped item stood and
// takes ownership of it when the table hands it back.
class TestWrapper : public AttributeItem {
 public:
  explicit TestWrapper(CapsItem* wrapped)
      : AttributeItem(Definition(wrapped->Name(), u"feature", u"", wrapped->Priority())),
        wrapped_(wrapped) {}
  CapsItem* Wrapped() override { return wrapped_; }
  void Take(std::unique_ptr<CapsItem> item) { owned_ = std::move(item); }
  CapsItem* owned() const { return owned_.get(); }

 private:
  CapsItem* wrapped_;
  std::unique_ptr<CapsItem> owned_;
};

TEST(ItemTable, IteratesByAscendingPriorityWithUnprioritisedFirst) {
  Log log;
  ItemTable table;
  table.add(Probe(u"p5", 5, &log));
  table.add(Probe(u"none", -1, &log));
  table.add(Probe(u"p0", 0, &log));
  table.add(Probe(u"p2", 2, &log));
  EXPECT_EQ(NamesInOrder(table), (std::vector<std::u16string>{u"none", u"p0", u"p2", u"p5"}));
  // Items added after a sort are sorted in at the next iteration.
  table.add(Probe(u"p1", 1, &log));
  EXPECT_EQ(NamesInOrder(table),
            (std::vector<std::u16string>{u"none", u"p0", u"p1", u"p2", u"p5"}));
}

TEST(ItemTable, ReevaluatesEveryItemOnceInPriorityOrder) {
  Log log;
  ItemTable table;
  table.add(Probe(u"late", 9, &log));
  table.add(Probe(u"first", -1, &log));
  table.add(Probe(u"middle", 3, &log));
  table.reevaluate();
  EXPECT_EQ(log, (Log{"reevaluate first", "reevaluate middle", "reevaluate late"}));
}

// The pass asks for items ahead of their turn; it must still visit each item once, in order, up
// to the last, whether the look-ahead runs off the end of the table or never reaches in.
TEST(ItemTable, TablesAroundTheLookAheadAreReevaluatedEveryItemOnceInPriorityOrder) {
  constexpr size_t kAhead = ItemTable::kItemsAhead;
  for (const size_t count : {size_t{1}, kAhead, kAhead + 1, kAhead + 3, size_t{2003}}) {
    Log log;
    ItemTable table;
    Log expected;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = "item" + std::to_string(i);
      // Added from the last priority down, so that the pass order is the table's sort.
      const auto priority = static_cast<int32_t>(count - i);
      table.add(Probe(std::u16string(name.begin(), name.end()).c_str(), priority, &log));
      expected.insert(expected.begin(), "reevaluate " + name);
    }
    table.reevaluate();
    EXPECT_EQ(log, expected) << count << " items";
  }
}

TEST(ItemTable, DuplicateNamesFindTheFirstYetBothAreEvaluatedAndDestroyed) {
  Log log;
  {
    ItemTable table;
    table.add(Probe(u"dup", 2, &log, u"first"));
    table.add(Probe(u"dup", 1, &log, u"second"));
    ASSERT_NE(table.find(u"dup"), nullptr);
    EXPECT_EQ(table.find(u"dup")->CurrentValue(), u"first");
    EXPECT_EQ(table.size(), 2u);
    table.reevaluate();
    EXPECT_EQ(std::count(log.begin(), log.end(), "reevaluate dup"), 2);
    log.clear();
  }
  EXPECT_EQ(log, (Log{"destroy dup", "destroy dup"}));
}

TEST(ItemTable, AddingNullIsIgnored) {
  Log log;
  ItemTable table;
  table.add(Probe(u"only", 1, &log));
  table.add(nullptr);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(NamesInOrder(table), (std::vector<std::u16string>{u"only"}));
}

TEST(ItemTable, FindIsExactByCodeUnit) {
  Log log;
  ItemTable table;
  table.add(Probe(u"duplex", 1, &log));
  EXPECT_NE(table.find(u"duplex"), nullptr);
  EXPECT_EQ(table.find(u"Duplex"), nullptr);
  EXPECT_EQ(table.find(u"duplex "), nullptr);
  EXPECT_EQ(table.find(u""), nullptr);
}

TEST(ItemTable, ReplacePutsTheWrapperInPlaceAndHandsBackTheWrappedItem) {
  Log log;
  ItemTable table;
  table.add(Probe(u"a", 1, &log));
  table.add(Probe(u"target", 2, &log));
  table.add(Probe(u"z", 3, &log));
  CapsItem* target = table.find(u"target");

  auto wrapper = std::make_unique<TestWrapper>(target);
  TestWrapper* installed = wrapper.get();
  std::unique_ptr<CapsItem> displaced = table.replace(std::move(wrapper));
  EXPECT_EQ(displaced.get(), target);
  EXPECT_EQ(table.find(u"target"), installed);
  EXPECT_EQ(table.size(), 3u);
  std::vector<CapsItem*> order;
  for (const auto& item : table.items()) order.push_back(item.get());
  EXPECT_EQ(order, (std::vector<CapsItem*>{table.find(u"a"), installed, table.find(u"z")}));

  installed->Take(std::move(displaced));
  log.clear();
  table.reevaluate();
  // The wrapped item is no longer evaluated by the table itself.
  EXPECT_EQ(log, (Log{"reevaluate a", "reevaluate z"}));
}

TEST(ReplaceItem, WrapperOfAnItemOutsideTheTableIsAdded) {
  Log log;
  ItemTable table;
  table.add(Probe(u"a", 1, &log));
  auto outside = Probe(u"elsewhere", 2, &log);
  auto wrapper = std::make_unique<TestWrapper>(outside.get());
  TestWrapper* installed = wrapper.get();
  EXPECT_EQ(table.replace(std::move(wrapper)), nullptr);
  EXPECT_EQ(table.find(u"elsewhere"), installed);
  EXPECT_EQ(table.size(), 2u);
}

TEST(ReplaceItem, WrappingTheSecondOfTwoSameNamedItemsKeepsTheFirstFindable) {
  Log log;
  ItemTable table;
  table.add(Probe(u"dup", 1, &log, u"first"));
  table.add(Probe(u"dup", 2, &log, u"second"));
  CapsItem* second = table.items()[1].get();
  ASSERT_EQ(second->CurrentValue(), u"second");

  auto wrapper = std::make_unique<TestWrapper>(second);
  TestWrapper* installed = wrapper.get();
  std::unique_ptr<CapsItem> displaced = table.replace(std::move(wrapper));
  EXPECT_EQ(displaced.get(), second);
  EXPECT_EQ(table.items()[1].get(), installed);
  // Only the entry whose item was wrapped changes; the name still finds the first item.
  EXPECT_EQ(table.find(u"dup")->CurrentValue(), u"first");
  installed->Take(std::move(displaced));
}

// Conditions keep the item their name finds; every change to what the name finds must reach
// them, or they would go on reading a displaced item or miss a new one.
TEST(ItemTable, ConditionsFollowWhatTheirNameFindsAsTheTableChanges) {
  Log log;
  ItemTable table;
  auto differs = Condition::Compile(u"dup != first", &table);
  auto missing = Condition::Compile(u"dup is nothing", &table);
  ASSERT_TRUE(differs && missing);
  EXPECT_TRUE(missing->Evaluate());
  EXPECT_FALSE(differs->Evaluate());  // no item: only "is nothing" holds

  table.add(Probe(u"dup", 1, &log, u"first"));
  EXPECT_FALSE(missing->Evaluate());
  EXPECT_FALSE(differs->Evaluate());
  table.add(Probe(u"dup", 2, &log, u"second"));  // not findable: the name still finds "first"
  EXPECT_FALSE(differs->Evaluate());

  // The wrapper (value "") answers for the name from now on.
  auto wrapper = std::make_unique<TestWrapper>(table.find(u"dup"));
  TestWrapper* installed = wrapper.get();
  installed->Take(table.replace(std::move(wrapper)));
  EXPECT_TRUE(differs->Evaluate());
  EXPECT_EQ(differs->matchedName(), u"dup");

  // Moved to another model, the condition reads that model's item.
  ItemTable other;
  other.add(Probe(u"dup", 1, &log, u"first"));
  differs->setModel(&other);
  EXPECT_FALSE(differs->Evaluate());
  differs->setModel(&table);
  EXPECT_TRUE(differs->Evaluate());
}

// Longer reference and value texts are kept once by the table for all its conditions; a
// condition's texts must stay readable however it moves, and when it leaves the table for
// another model the old table may go.
TEST(ItemTable, ConditionsShareTheirLongerTextsAndKeepThemThroughEveryMove) {
  ItemTable table;
  ConditionList conditions;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Condition::CompileInto(u"chapterpages_setting != somewhat-long-value", &table,
                                       &conditions));
  }
  ASSERT_TRUE(Condition::CompileInto(u"dup == x", &table, &conditions));
  EXPECT_EQ(&conditions[0].reference(), &conditions[2].reference());
  EXPECT_EQ(&conditions[0].value(), &conditions[1].value());
  EXPECT_NE(&conditions[3].reference(), &conditions[0].reference());

  // Moved and move-assigned, texts of either kind read as before.
  Condition moved = std::move(conditions[3]);
  EXPECT_EQ(moved.reference(), u"dup");
  EXPECT_EQ(moved.value(), u"x");
  moved = std::move(conditions[0]);
  EXPECT_EQ(moved.reference(), u"chapterpages_setting");
  EXPECT_EQ(moved.value(), u"somewhat-long-value");
  conditions[0] = std::move(moved);
  EXPECT_EQ(conditions[0].value(), u"somewhat-long-value");

  auto first = std::make_unique<ItemTable>();
  auto condition =
      Condition::Compile(u"a-fairly-long-item-name == another-long-value", first.get());
  ASSERT_TRUE(condition);
  ItemTable other;
  condition->setModel(&other);
  first.reset();
  EXPECT_EQ(condition->reference(), u"a-fairly-long-item-name");
  EXPECT_EQ(condition->value(), u"another-long-value");
}

TEST(ReplaceItem, NullWrapperChangesNothing) {
  Log log;
  ItemTable table;
  table.add(Probe(u"a", 1, &log));
  EXPECT_EQ(table.replace(nullptr), nullptr);
  EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace capsdb
