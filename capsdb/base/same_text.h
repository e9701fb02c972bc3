// SameText: equality of UTF-16 texts by their bytes. The standard comparison of char16_t
// strings walks them unit by unit, ordering each pair both ways; the lookups that run for every
// option and item of a load only need to know whether two texts are equal.
#ifndef CAPSDB_BASE_SAME_TEXT_H_
#define CAPSDB_BASE_SAME_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace capsdb {

inline bool SameText(std::u16string_view a, std::u16string_view b) {
  // Names that differ mostly differ in their last unit ("tray1", "tray2"), which is tested
  // before the call that compares the rest.
  return a.size() == b.size() &&
         (a.empty() || (a.back() == b.back() &&
                        std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0));
}

// The equality of hashed containers keyed by text.
struct SameTextKey {
  bool operator()(std::u16string_view a, std::u16string_view b) const { return SameText(a, b); }
};

// A hash of a text for the tables a load looks names up in, four units at a time and inline:
// the library's general byte hash is a call that costs more than the short names it hashes.
// Nothing stores it, so it may change between builds.
inline size_t TextHash(std::u16string_view text) {
  uint64_t hash = 0x9e3779b97f4a7c15u ^ text.size();
  const char16_t* units = text.data();
  size_t left = text.size();
  for (; left >= 4; left -= 4, units += 4) {
    uint64_t word;
    std::memcpy(&word, units, sizeof(word));
    hash = (hash ^ word) * 0xff51afd7ed558ccdu;
    hash ^= hash >> 32;
  }
  uint64_t rest = 0;
  for (size_t i = 0; i < left; ++i) rest |= static_cast<uint64_t>(units[i]) << (16 * i);
  hash = (hash ^ rest) * 0xc4ceb9fe1a85ec53u;
  return static_cast<size_t>(hash ^ (hash >> 29));
}

struct TextHasher {
  size_t operator()(std::u16string_view text) const { return TextHash(text); }
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_SAME_TEXT_H_
