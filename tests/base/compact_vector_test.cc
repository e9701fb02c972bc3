#include "capsdb/base/compact_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace capsdb {
namespace {

// Elements that own heap memory: a lost, doubled or skipped destruction shows under ASan.
using Owning = std::unique_ptr<std::string>;

std::string Join(const CompactVector<Owning>& list) {
  std::string out;
  for (const Owning& each : list) out += (each ? *each : "-") + ",";
  return out;
}

TEST(CompactVector, GrowsKeepingEveryElementInOrder) {
  CompactVector<Owning> list;
  EXPECT_TRUE(list.empty());
  for (int i = 0; i < 37; ++i) list.push_back(std::make_unique<std::string>(std::to_string(i)));
  ASSERT_EQ(list.size(), 37u);
  EXPECT_EQ(*list.front(), "0");
  EXPECT_EQ(*list.back(), "36");
  EXPECT_EQ(*list[17], "17");
  EXPECT_EQ(list.end() - list.begin(), 37);

  // A reserve below the size changes nothing; above it, the elements move once more.
  list.reserve(3);
  list.reserve(100);
  EXPECT_EQ(*list[36], "36");
  list.emplace_back() = std::make_unique<std::string>("last");
  EXPECT_EQ(*list.back(), "last");
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(nullptr);
  EXPECT_EQ(Join(list), "-,");
}

TEST(CompactVector, MovesHandTheElementsOverAndLeaveTheSourceEmpty) {
  CompactVector<Owning> source;
  source.push_back(std::make_unique<std::string>("a"));
  source.push_back(std::make_unique<std::string>("b"));
  const Owning* where = source.data();

  CompactVector<Owning> moved(std::move(source));
  EXPECT_EQ(moved.data(), where);  // taken, not copied
  EXPECT_EQ(Join(moved), "a,b,");
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is pinned

  // Assigned over a list with elements of its own, which are destroyed.
  CompactVector<Owning> target;
  target.push_back(std::make_unique<std::string>("old"));
  target = std::move(moved);
  EXPECT_EQ(Join(target), "a,b,");
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
  CompactVector<Owning>& alias = target;
  target = std::move(alias);  // a self-move keeps what is there
  EXPECT_EQ(Join(target), "a,b,");

  // The moved-from list is usable again.
  source.push_back(std::make_unique<std::string>("again"));
  EXPECT_EQ(Join(source), "again,");
}

// A pass tells lists apart by their views, so an empty list must look like every other empty
// one (and like no view at all), and a list with elements only like itself.
TEST(CompactVector, AViewShowsTheListItWasTakenFrom) {
  CompactVector<Owning> empty, otherEmpty, list, otherList;
  list.push_back(std::make_unique<std::string>("a"));
  list.push_back(std::make_unique<std::string>("b"));
  otherList.push_back(std::make_unique<std::string>("a"));

  EXPECT_TRUE(empty.view() == otherEmpty.view());
  EXPECT_TRUE(empty.view() == CompactVector<Owning>::View());
  EXPECT_EQ(CompactVector<Owning>::View().size(), 0u);
  EXPECT_TRUE(list.view() == list.view());
  EXPECT_TRUE(list.view() != otherList.view());
  EXPECT_TRUE(list.view() != empty.view());

  const CompactVector<Owning>::View view = list.view();
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view.begin(), list.data());
  EXPECT_EQ(view.end(), list.data() + 2);
  // Elements changed in place show through the view; its count is the list's own.
  *list[1] = "changed";
  EXPECT_EQ(**(view.begin() + 1), "changed");
  list.clear();
  EXPECT_EQ(view.size(), 0u);
}

}  // namespace
}  // namespace capsdb
