// Plain value types shared by items, their descriptions and the exported records: private-data
// layout entries, data values, data items, the reasons behind active constraints, the
// kind-specific limits and the two read-only views of an item (description and static info).
// They own nothing but their own texts and nested vectors.
#ifndef CAPSDB_ITEMS_ITEM_TYPES_H_
#define CAPSDB_ITEMS_ITEM_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "capsdb/constraints/item_values.h"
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

// A data value as a list hands it out: its text stays where the list keeps it.
struct DataValueView {
  int32_t id;
  const std::u16string& value;

  operator DataValue() const { return DataValue{id, value}; }
};

// The data values of an option, in order. Each text is one the model keeps (shared by every
// option storing the same value) or a copy the list owns. Nearly every option has exactly one
// value, which is kept in place; more are kept in a vector, made only then.
class DataValueList {
  // How the list holds its values; only the list's own entry says it.
  enum class Holds : uint8_t { kNone, kOne, kMany };
  struct Entry {
    int32_t id = 0;
    bool owned = false;          // the text is this list's copy
    Holds holds = Holds::kNone;  // in the list's own entry: what it holds
    union {
      const std::u16string* text = nullptr;  // every entry that is a value
      std::vector<Entry>* many;              // the list's own entry, when it holds kMany
    };
  };

 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DataValue;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = DataValueView;

    explicit Iterator(const Entry* at) : at_(at) {}
    DataValueView operator*() const { return DataValueView{at_->id, *at_->text}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    const Entry* at_;
  };

  DataValueList() = default;
  DataValueList(std::initializer_list<DataValue> values) { assign(values.begin(), values.end()); }
  // Copies own every text: a copy may outlive the model that keeps the source's texts.
  DataValueList(const DataValueList& other) { assign(other.begin(), other.end()); }
  DataValueList(DataValueList&& other) noexcept : own_(std::exchange(other.own_, Entry())) {}
  DataValueList& operator=(const DataValueList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  DataValueList& operator=(DataValueList&& other) noexcept {
    if (this != &other) {
      Release();
      own_ = std::exchange(other.own_, Entry());
    }
    return *this;
  }
  DataValueList& operator=(std::initializer_list<DataValue> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  DataValueList& operator=(const std::vector<DataValue>& values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ~DataValueList() { Release(); }

  size_t size() const {
    switch (own_.holds) {
      case Holds::kOne:
        return 1;
      case Holds::kMany:
        return own_.many->size();
      case Holds::kNone:
        break;
    }
    return 0;
  }
  bool empty() const { return size() == 0; }
  Iterator begin() const { return Iterator(Entries()); }
  Iterator end() const { return Iterator(Entries() + size()); }
  DataValueView operator[](size_t i) const { return *Iterator(Entries() + i); }
  DataValueView front() const { return *begin(); }

  void clear() { Release(); }
  void reserve(size_t count) {
    if (count > 1) Many().reserve(count);
  }
  // Takes a copy of the text.
  void push_back(const DataValue& value) { push_back(value.id, value.value, nullptr); }
  // Shares the text the model keeps, or takes a copy when it keeps none (or there is none).
  void push_back(int32_t id, std::u16string_view text, ItemValues* texts) {
    Entry entry;
    entry.id = id;
    entry.text = KeptText(texts, text);
    if (entry.text == nullptr) {
      entry.text = new std::u16string(text);
      entry.owned = true;
    }
    Append(entry);
  }

  bool operator==(const DataValueList& o) const {
    if (size() != o.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
      if ((*this)[i].id != o[i].id || (*this)[i].value != o[i].value) return false;
    }
    return true;
  }

 private:
  template <typename It>
  void assign(It first, It last) {
    DataValueList values;
    for (; first != last; ++first) {
      const auto& value = *first;
      values.push_back(value.id, value.value, nullptr);
    }
    *this = std::move(values);
  }

  // An entry whose text the list owns is freed if it cannot be placed.
  void Append(Entry entry) {
    try {
      if (own_.holds == Holds::kNone) {
        own_ = entry;
        own_.holds = Holds::kOne;
        return;
      }
      Many().push_back(entry);
    } catch (...) {
      Free(entry);
      throw;
    }
  }
  const Entry* Entries() const {
    switch (own_.holds) {
      case Holds::kOne:
        return &own_;
      case Holds::kMany:
        return own_.many->data();
      case Holds::kNone:
        break;
    }
    return nullptr;
  }
  std::vector<Entry>& Many() {
    if (own_.holds == Holds::kOne) {
      auto many = std::make_unique<std::vector<Entry>>();
      many->reserve(2);
      Entry first = own_;
      first.holds = Holds::kNone;
      many->push_back(first);
      own_ = Entry();
      own_.many = many.release();
      own_.holds = Holds::kMany;
    } else if (own_.holds == Holds::kNone) {
      own_.many = new std::vector<Entry>();
      own_.holds = Holds::kMany;
    }
    return *own_.many;
  }
  static void Free(const Entry& entry) {
    if (entry.owned) delete entry.text;
  }
  void Release() {
    if (own_.holds == Holds::kOne) {
      Free(own_);
    } else if (own_.holds == Holds::kMany) {
      for (const Entry& entry : *own_.many) Free(entry);
      delete own_.many;
    }
    own_ = Entry();
  }

  // The one value itself, or what the list holds.
  Entry own_;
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
