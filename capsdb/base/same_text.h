// SameText: equality of UTF-16 texts by their bytes. The standard comparison of char16_t
// strings walks them unit by unit, ordering each pair both ways; the lookups that run for every
// option and item of a load only need to know whether two texts are equal.
#ifndef CAPSDB_BASE_SAME_TEXT_H_
#define CAPSDB_BASE_SAME_TEXT_H_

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

}  // namespace capsdb

#endif  // CAPSDB_BASE_SAME_TEXT_H_
