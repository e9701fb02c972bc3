// Plain copies of what the library answered, taken out of its records right away so that the
// records can go back to the library at once and printing never touches library memory. They
// compare equal when every field does, so that a page can be sent only the items that changed.
#ifndef CAPSDB_TOOLS_CAPSDB_VIEWS_H_
#define CAPSDB_TOOLS_CAPSDB_VIEWS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace capsdb::tool {

struct ConditionView {
  std::string name;
  std::string op;
  std::string value;
  bool operator==(const ConditionView& other) const {
    return std::tie(name, op, value) == std::tie(other.name, other.op, other.value);
  }
};

struct ReasonView {
  bool active = false;
  std::vector<ConditionView> conditions;
  bool operator==(const ReasonView& other) const {
    return std::tie(active, conditions) == std::tie(other.active, other.conditions);
  }
};

struct OptionView {
  std::string name;
  std::string display_name;
  bool disabled = false;
  bool locked_out = false;
  std::vector<std::string> values;
  std::vector<ReasonView> reasons;
  bool operator==(const OptionView& other) const {
    return std::tie(name, display_name, disabled, locked_out, values, reasons) ==
           std::tie(other.name, other.display_name, other.disabled, other.locked_out, other.values,
                    other.reasons);
  }
};

struct RangeView {
  int32_t min = 0;
  int32_t max = 0;
  int32_t step = 0;
  int32_t magnification = 0;
  bool operator==(const RangeView& other) const {
    return std::tie(min, max, step, magnification) ==
           std::tie(other.min, other.max, other.step, other.magnification);
  }
};

struct StringLimitView {
  int32_t min_length = 0;
  int32_t max_length = 0;
  std::string chartype;
  bool reserved_flag = false;
  bool required = false;
  bool operator==(const StringLimitView& other) const {
    return std::tie(min_length, max_length, chartype, reserved_flag, required) ==
           std::tie(other.min_length, other.max_length, other.chartype, other.reserved_flag,
                    other.required);
  }
};

struct TableLimitView {
  std::string text;  // the limit's text followed by the column names
  int32_t min = 0;
  int32_t max = 0;
  int32_t flag = 0;
  bool operator==(const TableLimitView& other) const {
    return std::tie(text, min, max, flag) == std::tie(other.text, other.min, other.max, other.flag);
  }
};

struct ItemView {
  std::string name;
  std::string reserved_text;
  std::string current_value;
  std::string default_value;
  std::string type;
  bool constrained = false;
  bool hidden = false;
  bool locked = false;
  int32_t option_count = 0;
  std::vector<ReasonView> reasons;
  std::vector<OptionView> options;  // "pickone"
  std::optional<RangeView> range;
  std::optional<StringLimitView> string_limit;
  std::optional<TableLimitView> table_limit;
  bool operator==(const ItemView& other) const {
    return std::tie(name, reserved_text, current_value, default_value, type, constrained, hidden,
                    locked, option_count, reasons, options, range, string_limit, table_limit) ==
           std::tie(other.name, other.reserved_text, other.current_value, other.default_value,
                    other.type, other.constrained, other.hidden, other.locked, other.option_count,
                    other.reasons, other.options, other.range, other.string_limit,
                    other.table_limit);
  }
};

struct DataInfoView {
  int32_t offset = 0;
  std::string type;
  int32_t size = 0;
};

struct OptionInfoView {
  std::string name;
  std::string display_name;
  std::vector<std::string> values;
};

struct StaticInfoView {
  std::string name;
  std::string reserved_text;
  std::string type;
  std::vector<DataInfoView> data_info;
  std::vector<OptionInfoView> options;
};

struct DataItemView {
  int32_t number = 0;
  std::string type;
  int32_t size = 0;
  std::string value;
};

enum class Category { kFeature, kOption, kAttribute };
inline constexpr Category kCategories[] = {Category::kFeature, Category::kOption,
                                           Category::kAttribute};

// Every listed item of an object at one moment.
struct Snapshot {
  std::string model;
  std::map<Category, std::vector<std::string>> names;  // in the library's order
  std::unordered_map<std::string, ItemView> items;     // null answers are left out
};

// The part of an item's state that edits and updates are reported by.
struct ItemState {
  std::string value;
  bool hidden = false;
  bool constrained = false;
  // Option name -> display name, for the options that have one (an update names custom media
  // types this way).
  std::map<std::string, std::string> display_names;
  bool operator==(const ItemState& other) const {
    return value == other.value && hidden == other.hidden && constrained == other.constrained &&
           display_names == other.display_names;
  }
};

// An item whose state differs between two snapshots.
struct Change {
  std::string name;
  ItemState before;
  ItemState after;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_VIEWS_H_
