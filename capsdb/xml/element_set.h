// ElementSet: elements of one document in order, as the description reader's selections hand
// them around. Nearly every selection holds a handful of elements or none (the children of one
// option, the option of one name), so a few are kept in place and only a larger set takes an
// allocation. The elements are views: the document must outlive the set.
#ifndef CAPSDB_XML_ELEMENT_SET_H_
#define CAPSDB_XML_ELEMENT_SET_H_

#include <algorithm>
#include <cstddef>
#include <memory>

#include "capsdb/xml/xml_document.h"

namespace capsdb {

class ElementSet {
 public:
  using value_type = XmlElement;
  using const_iterator = const XmlElement*;

  ElementSet() = default;
  ElementSet(const ElementSet& other) { *this = other; }
  ElementSet(ElementSet&& other) noexcept { *this = std::move(other); }
  ElementSet& operator=(const ElementSet& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    std::copy(other.begin(), other.end(), data());
    size_ = other.size_;
    return *this;
  }
  ElementSet& operator=(ElementSet&& other) noexcept {
    if (this == &other) return *this;
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
    } else {
      heap_.reset();
      capacity_ = kInPlace;
      std::copy(other.inPlace_, other.inPlace_ + other.size_, inPlace_);
    }
    size_ = other.size_;
    other.size_ = 0;
    other.capacity_ = kInPlace;
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const XmlElement* begin() const { return data(); }
  const XmlElement* end() const { return data() + size_; }
  const XmlElement& operator[](size_t i) const { return data()[i]; }
  const XmlElement& front() const { return data()[0]; }
  const XmlElement& back() const { return data()[size_ - 1]; }

  void clear() { size_ = 0; }
  void reserve(size_t count) {
    if (count > capacity_) Grow(count);
  }
  void push_back(XmlElement element) {
    if (size_ == capacity_) Grow(std::max<size_t>(2 * capacity_, 16));
    data()[size_++] = element;
  }

 private:
  static constexpr size_t kInPlace = 4;

  XmlElement* data() { return heap_ ? heap_.get() : inPlace_; }
  const XmlElement* data() const { return heap_ ? heap_.get() : inPlace_; }
  void Grow(size_t capacity) {
    std::unique_ptr<XmlElement[]> grown(new XmlElement[capacity]);
    std::copy(begin(), end(), grown.get());
    heap_ = std::move(grown);
    capacity_ = capacity;
  }

  size_t size_ = 0;
  size_t capacity_ = kInPlace;
  std::unique_ptr<XmlElement[]> heap_;
  XmlElement inPlace_[kInPlace];
};

}  // namespace capsdb

#endif  // CAPSDB_XML_ELEMENT_SET_H_
