// Hints that memory will be read soon. A resolution pass over a table larger than the caches
// waits on memory whose address the processor cannot guess; asking for it a few steps ahead
// lets those waits overlap with work.
#ifndef CAPSDB_BASE_PREFETCH_H_
#define CAPSDB_BASE_PREFETCH_H_

#include <cstddef>

namespace capsdb {

inline constexpr size_t kCacheLine = 64;

// Every cache line of [data, data + bytes); nothing for an empty range.
inline void PrefetchBytes(const void* data, size_t bytes) {
  const char* line = static_cast<const char*>(data);
  const char* end = line + bytes;
  for (; line < end; line += kCacheLine) __builtin_prefetch(line);
}

}  // namespace capsdb

#endif  // CAPSDB_BASE_PREFETCH_H_
