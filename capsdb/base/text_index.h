// TextIndex: finds objects by a text each of them carries, through pointers held in an
// open-addressed table that is never more than half full. It owns neither the objects nor their
// texts; both must stay where they are while indexed. NameOf(const T&) gives an object's text,
// and no two indexed objects carry the same one: callers add only what Find does not find.
#ifndef CAPSDB_BASE_TEXT_INDEX_H_
#define CAPSDB_BASE_TEXT_INDEX_H_

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "capsdb/base/same_text.h"

namespace capsdb {

template <typename T, typename NameOf>
class TextIndex {
 public:
  bool empty() const { return entries_ == 0; }

  // The object carrying the text, or null.
  T* Find(std::u16string_view text) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = TextHash(text) & mask;; slot = (slot + 1) & mask) {
      T* entry = slots_[slot];
      if (entry == nullptr || SameText(NameOf()(*entry), text)) return entry;
    }
  }

  // Grows first when needed; when growing fails the index is as it was.
  void Add(T* entry) {
    if (2 * (entries_ + 1) > slots_.size()) {
      std::vector<T*> grown(std::max<size_t>(kFirstSlots, 2 * slots_.size()));
      for (T* kept : slots_) {
        if (kept != nullptr) Place(&grown, kept);
      }
      slots_.swap(grown);
    }
    Place(&slots_, entry);
    ++entries_;
  }

 private:
  static constexpr size_t kFirstSlots = 64;  // a power of two, as every size after it

  static void Place(std::vector<T*>* slots, T* entry) {
    const size_t mask = slots->size() - 1;
    size_t slot = TextHash(NameOf()(*entry)) & mask;
    while ((*slots)[slot] != nullptr) slot = (slot + 1) & mask;
    (*slots)[slot] = entry;
  }

  std::vector<T*> slots_;
  size_t entries_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_TEXT_INDEX_H_
