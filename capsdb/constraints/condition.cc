#include "capsdb/constraints/condition.h"

#include "capsdb/base/errors.h"
#include "capsdb/constraints/item_values.h"
#include "capsdb/constraints/references.h"

namespace capsdb {

namespace {
constexpr char16_t kChapterPagesTrayReference[] = u"@chapterpages_inputtray";
constexpr char16_t kBasePickOneElement[] = u"@base_pickoneelement";
}  // namespace

Condition::Condition(std::u16string reference, std::u16string op, std::u16string value,
                     ItemValues* model)
    : reference_(std::move(reference)),
      op_(std::move(op)),
      value_(std::move(value)),
      model_(model),
      equalHolds_(op_ == u"=="),
      differentHolds_(op_ == u"!="),
      missingHolds_(op_ == u"is" && value_ == u"nothing"),
      plainReference_(reference_.find(u'@') == std::u16string::npos) {}

std::unique_ptr<Condition> Condition::Compile(const std::u16string& expression, ItemValues* model) {
  const size_t first = expression.find(u' ');
  if (first == std::u16string::npos) return nullptr;
  const size_t second = expression.find(u' ', first + 1);
  if (second == std::u16string::npos) return nullptr;
  const size_t third = expression.find(u' ', second + 1);
  const size_t valueEnd = third == std::u16string::npos ? expression.size() : third;
  return std::make_unique<Condition>(expression.substr(0, first),
                                     expression.substr(first + 1, second - first - 1),
                                     expression.substr(second + 1, valueEnd - second - 1), model);
}

bool Condition::Compare(const std::u16string& text) const {
  return text == value_ ? equalHolds_ : differentHolds_;
}

bool Condition::Evaluate() {
  matchedName_.clear();
  matchedValue_.clear();
  try {
    // Most references name one item: skip building a one-name list for them.
    if (plainReference_) return EvaluatePlainReference();
    for (const std::u16string& name : ExpandItemReference(model_, reference_)) {
      const bool holds =
          name.find(u'@') != std::u16string::npos ? EvaluateReference(name) : EvaluateItem(name);
      if (holds) return true;
    }
  } catch (const CapsDBError&) {
  }
  return false;
}

bool Condition::EvaluatePlainReference() {
  if (model_ == nullptr) return EvaluateItem(reference_);
  const uint64_t generation = model_->Generation();
  if (generation != boundGeneration_) {
    bound_ = model_->SourceOf(reference_);
    boundGeneration_ = generation;
  }
  const bool holds = bound_ != nullptr ? Compare(bound_->CurrentValue()) : missingHolds_;
  if (holds) {
    matchedName_ = reference_;
    matchedValue_ = value_;
  }
  return holds;
}

bool Condition::EvaluateItem(const std::u16string& name) {
  std::u16string current;
  const bool holds = model_ != nullptr && model_->CurrentValueOf(name, &current) ? Compare(current)
                                                                                 : missingHolds_;
  if (holds) {
    matchedName_ = name;
    matchedValue_ = value_;
  }
  return holds;
}

bool Condition::EvaluateReference(const std::u16string& name) {
  for (const std::u16string& candidate : ExpandValueReference(model_, name)) {
    if (!Compare(candidate)) continue;
    if (name == kChapterPagesTrayReference) {
      matchedName_ = u"chapterpages_inputtray";
      matchedValue_ = value_;
    } else if (name.find(kBasePickOneElement) != std::u16string::npos) {
      // "@base_pickoneelement:X,Y" reports X_Y and X_value.
      const PickOneElementReference reference = SplitPickOneElementReference(name);
      matchedName_ = reference.item + u"_" + reference.element;
      matchedValue_ = reference.item + u"_" + value_;
    } else {
      matchedName_ = name;
      matchedValue_ = value_;
    }
    return true;
  }
  return false;
}

ConditionReason Condition::Reason() const {
  return ConditionReason{matchedName_, op_, matchedValue_};
}

}  // namespace capsdb
