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

}  // namespace
}  // namespace capsdb
