#include "capsdb/base/list_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/base/compact_vector.h"

namespace capsdb {
namespace {

struct Given {
  unsigned char* room;
  size_t bytes;
};

// Fills each piece with its own byte: pieces that overlapped would show a neighbour's.
void Fill(const std::vector<Given>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i)
    std::memset(pieces[i].room, int(i % 251), pieces[i].bytes);
}
void ExpectIntact(const std::vector<Given>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (size_t k = 0; k < pieces[i].bytes; ++k) {
      ASSERT_EQ(pieces[i].room[k], i % 251) << "piece " << i << " byte " << k;
    }
  }
}

TEST(ListArena, HandsOutAlignedPiecesThatNeverOverlap) {
  ListArena arena;
  std::vector<Given> pieces;
  // Short lists over several chunks, with pieces too large to share a chunk among them.
  const size_t sizes[] = {1, 7, 8, 13, 48, 64, 200, 5000, 17000, 40};
  for (int round = 0; round < 300; ++round) {
    for (size_t bytes : sizes) {
      auto* room = static_cast<unsigned char*>(arena.Allocate(bytes));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(room) % 8, 0u) << bytes;
      pieces.push_back(Given{room, bytes});
    }
  }
  Fill(pieces);
  ExpectIntact(pieces);
}

TEST(ListArena, RewindingGivesBackEverythingAfterTheMark) {
  ListArena arena;
  std::vector<Given> kept;
  for (size_t bytes : {24, 100, 9000}) {
    kept.push_back(Given{static_cast<unsigned char*>(arena.Allocate(bytes)), bytes});
  }
  const ListArena::Mark mark = arena.Position();
  void* first = arena.Allocate(56);
  for (int i = 0; i < 2000; ++i) arena.Allocate(i % 100 == 0 ? 20000 : 56);  // chunks of both kinds
  arena.Rewind(mark);
  // The room after the mark is handed out again; what came before it is untouched.
  EXPECT_EQ(arena.Allocate(56), first);
  Fill(kept);
  ExpectIntact(kept);
}

using Owning = std::unique_ptr<std::string>;

// A list in an arena frees nothing itself: under ASan a free of arena memory fails the test.
TEST(ListArena, AListPlacedThereMovesToTheHeapToGrow) {
  ListArena arena;
  CompactVector<Owning> list;
  list.reserve(2, &arena);
  list.push_back(std::make_unique<std::string>("a"));
  const Owning* placed = list.data();
  list.push_back(std::make_unique<std::string>("b"));
  EXPECT_EQ(list.data(), placed);  // still in the arena's room
  list.push_back(std::make_unique<std::string>("c"));
  EXPECT_NE(list.data(), placed);  // on the heap now
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(*list[0] + *list[1] + *list[2], "abc");

  // A list that has a block already grows on the heap, whatever arena it is offered.
  CompactVector<Owning> heap;
  heap.push_back(std::make_unique<std::string>("x"));
  heap.reserve(4, &arena);
  heap.push_back(std::make_unique<std::string>("y"));
  EXPECT_EQ(*heap[0] + *heap[1], "xy");

  CompactVector<Owning> moved(std::move(list));
  EXPECT_EQ(moved.size(), 3u);
  const ListArena::Mark before = arena.Position();
  CompactVector<Owning> empty;
  empty.reserve(0, &arena);  // no room asked for: still no block
  EXPECT_EQ(arena.Position().next, before.next);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
}

}  // namespace
}  // namespace capsdb
