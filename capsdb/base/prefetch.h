// Hints that memory will be read soon. A resolution pass over a large table spends most of its
// time waiting for memory along chains of links (item, constraints, conditions); asking for the
// next items' memory while the current one is evaluated lets those waits overlap.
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

template <typename T>
void PrefetchArray(const T* items, size_t count) {
  PrefetchBytes(items, count * sizeof(T));
}

}  // namespace capsdb

#endif  // CAPSDB_BASE_PREFETCH_H_
