// Plain value types shared by items, their descriptions and the exported records: private-data
// layout entries, data values, data items, the reasons behind active constraints, the
// kind-specific limits and the two read-only views of an item (description and static info).
// They own nothing but their own texts and nested vectors.
#ifndef CAPSDB_ITEMS_ITEM_TYPES_H_
#define CAPSDB_ITEMS_ITEM_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "capsdb/constraints/reasons.h"

namespace capsdb {

// One entry of an item's layout in the driver's private data.
struct DataInfo {
  int32_t id = 0;  // which data value of the current choice the entry carries
  int32_t offset = -1;
  std::u16string type;
  int32_t size = -1;

  bool operator==(const DataInfo& o) const {
    return id == o.id && offset == o.offset && type == o.type && size == o.size;
  }
};

// What an option stores for the data-info entry with the same id.
struct DataValue {
  int32_t id = 0;
  std::u16string value;

  bool operator==(const DataValue& o) const { return id == o.id && value == o.value; }
};

// The data values of an option, in order. Nearly every option has exactly one, which is kept in
// place rather than in an allocation of its own; more are kept in a vector, made only then.
// Either way they lie side by side, so iteration runs over plain pointers.
class DataValueList {
 public:
  DataValueList() = default;
  DataValueList(std::initializer_list<DataValue> values) { assign(values.begin(), values.end()); }
  DataValueList(const DataValueList& other) { assign(other.begin(), other.end()); }
  DataValueList(DataValueList&& other) noexcept
      : one_(std::move(other.one_)), where_(std::exchange(other.where_, nullptr)) {}
  DataValueList& operator=(const DataValueList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  DataValueList& operator=(DataValueList&& other) noexcept {
    if (this != &other) {
      Release();
      one_ = std::move(other.one_);
      where_ = std::exchange(other.where_, nullptr);
    }
    return *this;
  }
  DataValueList& operator=(std::initializer_list<DataValue> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  DataValueList& operator=(std::vector<DataValue> values) {
    clear();
    if (values.empty()) return *this;
    Release();
    if (values.size() == 1) {
      one_ = std::move(values.front());
      where_ = InPlace();
    } else {
      where_ = new std::vector<DataValue>(std::move(values));
    }
    return *this;
  }
  ~DataValueList() { Release(); }

  size_t size() const { return where_ == InPlace() ? 1 : where_ ? where_->size() : 0; }
  bool empty() const { return size() == 0; }
  const DataValue* begin() const {
    return where_ == InPlace() ? &one_ : where_ ? where_->data() : nullptr;
  }
  const DataValue* end() const { return begin() + size(); }
  DataValue* begin() { return where_ == InPlace() ? &one_ : where_ ? where_->data() : nullptr; }
  DataValue* end() { return begin() + size(); }
  const DataValue& operator[](size_t i) const { return begin()[i]; }
  DataValue& operator[](size_t i) { return begin()[i]; }
  const DataValue& front() const { return *begin(); }

  // Keeps a vector already made, for the values to come.
  void clear() {
    one_ = DataValue();
    if (where_ == InPlace()) {
      where_ = nullptr;
    } else if (where_) {
      where_->clear();
    }
  }
  void reserve(size_t count) {
    if (count > 1) Many().reserve(count);
  }
  void push_back(DataValue value) {
    if (where_ == nullptr) {
      one_ = std::move(value);
      where_ = InPlace();
      return;
    }
    if (where_ == InPlace()) {
      auto many = std::make_unique<std::vector<DataValue>>();
      many->reserve(2);
      many->push_back(std::move(one_));
      one_ = DataValue();
      where_ = many.release();
    } else if (where_->empty() && where_->capacity() < 2) {
      Release();
      one_ = std::move(value);
      where_ = InPlace();
      return;
    }
    where_->push_back(std::move(value));
  }

  bool operator==(const DataValueList& o) const {
    if (size() != o.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
      if (!((*this)[i] == o[i])) return false;
    }
    return true;
  }

 private:
  template <typename It>
  void assign(It first, It last) {
    clear();
    reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) push_back(*first);
  }
  // The address that says the one value is in one_; never a list of its own.
  static std::vector<DataValue>* InPlace() { return &inPlace_; }
  std::vector<DataValue>& Many() {
    if (where_ == InPlace()) {
      auto many = std::make_unique<std::vector<DataValue>>();
      many->push_back(std::move(one_));
      one_ = DataValue();
      where_ = many.release();
    } else if (where_ == nullptr) {
      where_ = new std::vector<DataValue>();
    }
    return *where_;
  }
  void Release() {
    if (where_ != InPlace()) delete where_;
    where_ = nullptr;
  }

  inline static std::vector<DataValue> inPlace_;
  DataValue one_;
  // Null: no values; InPlace(): the one in one_; else the list this object owns.
  std::vector<DataValue>* where_ = nullptr;
};

// One piece of private data to write for an item's current value.
struct DataItem {
  int32_t number = -1;
  std::u16string type;
  int32_t size = -1;
  std::u16string value;
};

struct RangeLimits {
  int32_t min = 0;
  int32_t max = 0;
  int32_t step = 0;
  int32_t magnification = 0;
};

struct StringLimitInfo {
  int32_t minLength = 0;
  int32_t maxLength = 0;
  std::u16string chartype;
  bool reservedFlag = false;
  bool required = false;
};

struct TableLimitInfo {
  int32_t min = 0;
  int32_t max = 0;
  std::u16string text;
  bool flag = false;
};

struct OptionDescription {
  std::u16string name;
  std::u16string displayName;
  bool disabled = false;
  bool lockedOut = false;
  bool reservedFlag = false;
  std::vector<std::u16string> values;
  std::vector<ConstraintReason> reasons;
};

// Kind-specific part of an item description; monostate for kinds without one.
using TypeData = std::variant<std::monostate, RangeLimits, StringLimitInfo, TableLimitInfo,
                              std::vector<OptionDescription>>;

struct ItemDescription {
  std::u16string name;
  std::u16string reservedText;
  std::u16string currentValue;
  std::u16string defaultValue;
  int32_t constrained = 0;
  std::u16string typeName;
  TypeData typeData;
  int32_t optionCount = 0;
  bool locked = false;
  bool hidden = false;
  std::vector<ConstraintReason> reasons;
};

struct OptionStaticInfo {
  std::u16string name;
  std::u16string displayName;
  std::vector<std::u16string> values;
};

// The static view of an item; an empty name means "no such item".
struct StaticInfo {
  std::u16string name;
  std::u16string reservedText;
  std::vector<DataInfo> dataInfo;
  std::u16string typeName;
  bool hasStaticOptions = false;  // pick-one items only
  std::vector<OptionStaticInfo> staticOptions;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_ITEM_TYPES_H_
