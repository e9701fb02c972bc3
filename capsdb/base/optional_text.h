// OptionalText: an attribute value together with whether the attribute was present at all.
// An absent text has an empty value.
#ifndef CAPSDB_BASE_OPTIONAL_TEXT_H_
#define CAPSDB_BASE_OPTIONAL_TEXT_H_

#include <string>
#include <utility>

namespace capsdb {

class OptionalText {
 public:
  OptionalText() = default;
  explicit OptionalText(std::u16string value) : value_(std::move(value)), present_(true) {}
  OptionalText(std::u16string value, bool present)
      : value_(present ? std::move(value) : std::u16string()), present_(present) {}

  bool IsPresent() const { return present_; }
  const std::u16string& Value() const& { return value_; }
  // Moves the value out of a text that is used up.
  std::u16string Value() && { return std::move(value_); }

  bool operator==(const OptionalText& other) const {
    return present_ == other.present_ && value_ == other.value_;
  }

 private:
  std::u16string value_;
  bool present_ = false;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_OPTIONAL_TEXT_H_
