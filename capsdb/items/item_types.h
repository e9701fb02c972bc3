// Plain value types shared by items, their descriptions and the exported records: private-data
// layout entries, data values, data items, the reasons behind active constraints, the
// kind-specific limits and the two read-only views of an item (description and static info).
// They own nothing but their own texts and nested vectors.
#ifndef CAPSDB_ITEMS_ITEM_TYPES_H_
#define CAPSDB_ITEMS_ITEM_TYPES_H_

#include <cstdint>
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
