// CompactVector: a growable array of move-only objects in 16 bytes (a pointer and two 32-bit
// counts) instead of std::vector's 24. Items, options and constraints each hold a list of this
// kind, most of them empty or short, so the eight bytes count thousands of times per model. It
// owns its elements; pointers into it hold until it grows.
#ifndef CAPSDB_BASE_COMPACT_VECTOR_H_
#define CAPSDB_BASE_COMPACT_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace capsdb {

template <typename T>
class CompactVector {
  static_assert(std::is_nothrow_move_constructible_v<T>, "growth moves the elements");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CompactVector() = default;
  CompactVector(CompactVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  CompactVector& operator=(CompactVector&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  CompactVector(const CompactVector&) = delete;
  CompactVector& operator=(const CompactVector&) = delete;
  ~CompactVector() { Free(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  // Room for exactly that many elements, as a reader that knows its count asks for.
  void reserve(size_t capacity) {
    if (capacity > capacity_) Reallocate(capacity);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) Reallocate(Grown());
    T* added = new (data_ + size_) T(std::forward<Args>(args)...);
    ++size_;
    return *added;
  }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void clear() {
    for (uint32_t i = size_; i > 0; --i) data_[i - 1].~T();
    size_ = 0;
  }

 private:
  static constexpr size_t kMaximum = std::numeric_limits<uint32_t>::max();

  size_t Grown() const {
    if (capacity_ == kMaximum) throw std::length_error("CompactVector");
    return capacity_ == 0 ? 1 : std::min<size_t>(size_t{capacity_} * 2, kMaximum);
  }
  void Reallocate(size_t capacity) {
    if (capacity > kMaximum || capacity > std::numeric_limits<size_t>::max() / sizeof(T)) {
      throw std::length_error("CompactVector");
    }
    T* moved = static_cast<T*>(::operator new(capacity * sizeof(T)));
    for (uint32_t i = 0; i < size_; ++i) {
      new (moved + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    ::operator delete(data_);
    data_ = moved;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void Free() {
    clear();
    ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_COMPACT_VECTOR_H_
