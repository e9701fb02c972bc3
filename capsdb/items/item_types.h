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
  DataValueList(DataValueList&&) noexcept = default;
  DataValueList& operator=(const DataValueList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  DataValueList& operator=(DataValueList&&) noexcept = default;
  DataValueList& operator=(std::initializer_list<DataValue> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  DataValueList& operator=(std::vector<DataValue> values) {
    clear();
    if (values.size() == 1) {
      one_ = std::move(values.front());
      hasOne_ = true;
    } else if (!values.empty()) {
      many_ = std::make_unique<std::vector<DataValue>>(std::move(values));
    }
    return *this;
  }

  size_t size() const { return hasOne_ ? 1 : many_ ? many_->size() : 0; }
  bool empty() const { return size() == 0; }
  const DataValue* begin() const { return hasOne_ ? &one_ : many_ ? many_->data() : nullptr; }
  const DataValue* end() const { return begin() + size(); }
  DataValue* begin() { return hasOne_ ? &one_ : many_ ? many_->data() : nullptr; }
  DataValue* end() { return begin() + size(); }
  const DataValue& operator[](size_t i) const { return begin()[i]; }
  DataValue& operator[](size_t i) { return begin()[i]; }
  const DataValue& front() const { return *begin(); }

  void clear() {
    hasOne_ = false;
    one_ = DataValue();
    if (many_) many_->clear();
  }
  void reserve(size_t count) {
    if (count > 1) Many().reserve(count);
  }
  void push_back(DataValue value) {
    if (!hasOne_ && (!many_ || (many_->empty() && many_->capacity() < 2))) {
      one_ = std::move(value);
      hasOne_ = true;
      return;
    }
    if (hasOne_) {
      Many().reserve(2);
      many_->push_back(std::move(one_));
      one_ = DataValue();
      hasOne_ = false;
    }
    many_->push_back(std::move(value));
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
  std::vector<DataValue>& Many() {
    if (!many_) many_ = std::make_unique<std::vector<DataValue>>();
    return *many_;
  }

  DataValue one_;
  bool hasOne_ = false;
  std::unique_ptr<std::vector<DataValue>> many_;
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
