// Condition: one compiled "reference operator value" test of a constraint, evaluated against
// the current values of a model's items. It keeps the name and value that satisfied it at the
// last evaluation, which is what a reason reports. The model is a link, not owned; so is the
// item a plain reference names, looked up once and again only after the model changed.
#ifndef CAPSDB_CONSTRAINTS_CONDITION_H_
#define CAPSDB_CONSTRAINTS_CONDITION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "capsdb/constraints/reasons.h"

namespace capsdb {

class ItemValues;
class ValueSource;

class Condition {
 public:
  Condition(std::u16string reference, std::u16string op, std::u16string value, ItemValues* model);

  // Splits "reference op value[ ignored...]" at single spaces; null when there are fewer than
  // two spaces.
  static std::unique_ptr<Condition> Compile(const std::u16string& expression, ItemValues* model);

  // True when some name the reference expands to satisfies the test; never throws.
  bool Evaluate();
  ConditionReason Reason() const;
  // The operator applied to one candidate text: equal texts hold for "==", others for "!=".
  bool Compare(const std::u16string& text) const;
  bool EvaluateReference(const std::u16string& name);
  bool EvaluateItem(const std::u16string& name);

  const std::u16string& reference() const { return reference_; }
  const std::u16string& op() const { return op_; }
  const std::u16string& value() const { return value_; }
  const std::u16string& matchedName() const { return matchedName_; }
  const std::u16string& matchedValue() const { return matchedValue_; }
  void setMatched(std::u16string name, std::u16string value) {
    matchedName_ = std::move(name);
    matchedValue_ = std::move(value);
  }
  ItemValues* model() const { return model_; }
  void setModel(ItemValues* model) {
    model_ = model;
    boundGeneration_ = 0;
  }

 private:
  // EvaluateItem for the reference itself, through the item bound to it.
  bool EvaluatePlainReference();

  std::u16string reference_;
  std::u16string op_;
  std::u16string value_;
  ItemValues* model_;
  // What Compare gives for an equal and for a different text, and what a missing item gives.
  bool equalHolds_;
  bool differentHolds_;
  bool missingHolds_;
  bool plainReference_;  // names one item: no "@"
  ValueSource* bound_ = nullptr;
  uint64_t boundGeneration_ = 0;  // 0: not bound
  std::u16string matchedName_;
  std::u16string matchedValue_;
};

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_CONDITION_H_
