// ListArena: memory for the thousands of short lists a description load makes (constraints and
// their conditions), taken from the heap in large chunks and handed out in order. A list placed
// here costs no heap block of its own, with the block's header and rounding, and lists read one
// after another lie side by side. Nothing is given back before the arena goes, so whoever places
// a list here must not outlive it; a list that grows moves to the heap.
#ifndef CAPSDB_BASE_LIST_ARENA_H_
#define CAPSDB_BASE_LIST_ARENA_H_

#include <cstddef>

namespace capsdb {

class ListArena {
 public:
  ListArena() = default;
  ListArena(const ListArena&) = delete;
  ListArena& operator=(const ListArena&) = delete;
  ~ListArena();

  // Room for that many bytes, aligned to 8; throws std::bad_alloc as operator new does.
  void* Allocate(size_t bytes);

  // Where the arena stands; Rewind gives back everything allocated after it, for a load that
  // failed once what it placed here is gone.
  struct Mark {
    void* newest;
    char* next;
    char* end;
  };
  Mark Position() const { return Mark{newest_, next_, end_}; }
  void Rewind(const Mark& mark);

 private:
  struct Chunk {
    Chunk* previous;
  };
  static constexpr size_t kChunkBytes = 16 * 1024 - 32;  // leaves room for malloc's header
  static constexpr size_t kAlignment = 8;

  Chunk* newest_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_LIST_ARENA_H_
