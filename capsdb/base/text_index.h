// TextIndex: finds objects by a text each of them carries, through pointers held in an
// open-addressed table that is never more than half full. It owns neither the objects nor their
// texts; both must stay where they are while indexed. NameOf(const T&) gives an object's text,
// and no two indexed objects carry the same one: callers add only what Find does not find.
#ifndef CAPSDB_BASE_TEXT_INDEX_H_
#define CAPSDB_BASE_TEXT_INDEX_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "capsdb/base/same_text.h"

namespace capsdb {

template <typename T, typename NameOf>
class TextIndex {
 public:
  bool empty() const { return entries_ == 0; }

  // The object carrying the text, or null.
  T* Find(std::u16string_view text) const {
    if (capacity_ == 0) return nullptr;
    const size_t mask = capacity_ - 1;
    for (size_t slot = TextHash(text) & mask;; slot = (slot + 1) & mask) {
      T* entry = slots_[slot];
      if (entry == nullptr || SameText(NameOf()(*entry), text)) return entry;
    }
  }

  // Grows first when needed; when growing fails the index is as it was.
  void Add(T* entry) {
    if (2 * (size_t{entries_} + 1) > capacity_) {
      const size_t capacity = std::max<size_t>(kFirstSlots, 2 * size_t{capacity_});
      if (capacity > std::numeric_limits<uint32_t>::max()) throw std::length_error("TextIndex");
      std::unique_ptr<T*[]> grown(new T*[capacity]());
      for (size_t k = 0; k < capacity_; ++k) {
        if (slots_[k] != nullptr) Place(grown.get(), capacity, slots_[k]);
      }
      slots_ = std::move(grown);
      capacity_ = static_cast<uint32_t>(capacity);
    }
    Place(slots_.get(), capacity_, entry);
    ++entries_;
  }

 private:
  static constexpr size_t kFirstSlots = 64;  // a power of two, as every size after it

  static void Place(T** slots, size_t capacity, T* entry) {
    const size_t mask = capacity - 1;
    size_t slot = TextHash(NameOf()(*entry)) & mask;
    while (slots[slot] != nullptr) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }

  // Two counts and a pointer: an item with few options carries an empty index.
  std::unique_ptr<T*[]> slots_;
  uint32_t capacity_ = 0;
  uint32_t entries_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_TEXT_INDEX_H_
