#include "capsdb/base/list_arena.h"

#include <cstdint>
#include <new>

namespace capsdb {

ListArena::~ListArena() { Rewind(Mark{nullptr, nullptr, nullptr}); }

void ListArena::Rewind(const Mark& mark) {
  while (newest_ != nullptr && newest_ != mark.newest) {
    Chunk* previous = newest_->previous;
    ::operator delete(newest_);
    newest_ = previous;
  }
  next_ = mark.next;
  end_ = mark.end;
}

void* ListArena::Allocate(size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(Chunk) - kAlignment) throw std::bad_alloc();
  bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  if (bytes <= static_cast<size_t>(end_ - next_)) {
    void* room = next_;
    next_ += bytes;
    return room;
  }
  // A large list gets a chunk of its own, so that the room left in the current one still
  // serves the short lists after it.
  const bool own = bytes > kChunkBytes / 4;
  const size_t size = sizeof(Chunk) + (own ? bytes : kChunkBytes);
  auto* chunk = static_cast<Chunk*>(::operator new(size));
  char* room = reinterpret_cast<char*>(chunk + 1);
  chunk->previous = newest_;
  newest_ = chunk;
  if (own) return room;  // small lists go on taking the room left where they were
  next_ = room + bytes;
  end_ = room + kChunkBytes;
  return room;
}

}  // namespace capsdb
