// CompactVector: a growable array of move-only objects held through one pointer. The counts
// live in front of the elements, in the same heap block, and an empty list has no block of its
// own: so a list takes 8 bytes instead of std::vector's 24. Items, options and constraints each
// hold a list of this kind, most of them empty or short, so the bytes count thousands of times
// per model. It owns its elements; pointers into it hold until it grows. A list may be placed in
// a ListArena, which then owns its memory: such a list must not outlive the arena.
#ifndef CAPSDB_BASE_COMPACT_VECTOR_H_
#define CAPSDB_BASE_COMPACT_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "capsdb/base/list_arena.h"

namespace capsdb {

namespace compact_vector_internal {
struct Header {
  uint32_t size;
  uint32_t capacity;  // with kInArena when an arena holds the block
};
// Every empty list points here, so that reading its counts and elements needs no test. Nothing
// writes it: a list grows into a block of its own before it stores anything.
inline constexpr Header kEmpty{0, 0};
}  // namespace compact_vector_internal

template <typename T>
class CompactVector {
  using Header = compact_vector_internal::Header;

  static_assert(std::is_nothrow_move_constructible_v<T>, "growth moves the elements");
  static_assert(alignof(T) <= 8, "the elements follow an 8-byte header");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CompactVector() = default;
  CompactVector(CompactVector&& other) noexcept : block_(std::exchange(other.block_, Empty())) {}
  CompactVector& operator=(CompactVector&& other) noexcept {
    if (this != &other) {
      Free();
      block_ = std::exchange(other.block_, Empty());
    }
    return *this;
  }
  CompactVector(const CompactVector&) = delete;
  CompactVector& operator=(const CompactVector&) = delete;
  CompactVector& operator=(std::initializer_list<T> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ~CompactVector() { Free(); }

  // The elements of [first, last), in place of those there were.
  template <typename It>
  void assign(It first, It last) {
    clear();
    reserve(static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }

  size_t size() const { return block_->size; }
  bool empty() const { return size() == 0; }
  T* data() { return Elements(block_); }
  const T* data() const { return Elements(block_); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  // The list as it stands, in one pointer: its count is read where the list keeps it, so a view
  // takes half the room of a pointer and a count. It holds until the list grows or goes; two
  // views are equal when they show the same elements, as all views of empty lists are.
  class View {
   public:
    View() = default;
    size_t size() const { return block_->size; }
    T* begin() const { return Elements(block_); }
    T* end() const { return begin() + size(); }
    bool operator==(const View& other) const { return block_ == other.block_; }
    bool operator!=(const View& other) const { return block_ != other.block_; }

   private:
    friend class CompactVector;
    explicit View(Header* block) : block_(block) {}
    Header* block_ = Empty();
  };
  View view() { return View(block_); }

  // Room for exactly that many elements, as a reader that knows its count asks for.
  void reserve(size_t capacity) {
    if (capacity > Capacity()) Reallocate(capacity, nullptr);
  }
  // The same, for a list without elements yet, in the arena (when there is one): a load places
  // its lists there.
  void reserve(size_t capacity, ListArena* arena) {
    if (capacity > Capacity()) Reallocate(capacity, block_ == Empty() ? arena : nullptr);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size() == Capacity()) Reallocate(Grown(), nullptr);
    T* added = new (Elements(block_) + block_->size) T(std::forward<Args>(args)...);
    ++block_->size;
    return *added;
  }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void clear() {
    if (block_->size == 0) return;
    T* elements = Elements(block_);
    for (uint32_t i = block_->size; i > 0; --i) elements[i - 1].~T();
    block_->size = 0;
  }

 private:
  static_assert(sizeof(Header) == 8);
  static constexpr uint32_t kInArena = uint32_t{1} << 31;
  static constexpr size_t kMaximum = kInArena - 1;

  static Header* Empty() { return const_cast<Header*>(&compact_vector_internal::kEmpty); }
  static T* Elements(Header* block) { return reinterpret_cast<T*>(block + 1); }
  size_t Capacity() const { return block_->capacity & ~kInArena; }
  static void Release(Header* block) {
    if (block != Empty() && (block->capacity & kInArena) == 0) ::operator delete(block);
  }
  size_t Grown() const {
    const size_t capacity = Capacity();
    if (capacity == kMaximum) throw std::length_error("CompactVector");
    return capacity == 0 ? 1 : std::min(capacity * 2, kMaximum);
  }
  void Reallocate(size_t capacity, ListArena* arena) {
    if (capacity > kMaximum ||
        capacity > (std::numeric_limits<size_t>::max() - sizeof(Header)) / sizeof(T)) {
      throw std::length_error("CompactVector");
    }
    const size_t bytes = sizeof(Header) + capacity * sizeof(T);
    auto* moved =
        static_cast<Header*>(arena != nullptr ? arena->Allocate(bytes) : ::operator new(bytes));
    moved->size = 0;
    moved->capacity = static_cast<uint32_t>(capacity) | (arena != nullptr ? kInArena : 0);
    if (block_ != Empty()) {
      T* from = Elements(block_);
      T* to = Elements(moved);
      for (uint32_t i = 0; i < block_->size; ++i) {
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
      moved->size = block_->size;
      Release(block_);
    }
    block_ = moved;
  }
  void Free() {
    clear();
    Release(block_);
    block_ = Empty();
  }

  Header* block_ = Empty();
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_COMPACT_VECTOR_H_
