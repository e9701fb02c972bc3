#include "capsdb/constraints/constraint.h"

#include "capsdb/constraints/references.h"
#include "capsdb/base/serial_stream.h"

namespace capsdb {

Constraint::Constraint(OptionalText fixValue, OptionalText hidden,
                       std::vector<std::unique_ptr<Condition>> conditions, ItemValues* model)
    : fixValue_(std::move(fixValue)), hidden_(std::move(hidden)),
      conditions_(std::move(conditions)), model_(model) {}

std::u16string Constraint::FixValue() const { return FirstValue(model_, fixValue_.Value()); }

bool Constraint::Evaluate() {
  active_ = true;
  for (const auto& condition : conditions_) {
    if (!condition->Evaluate()) {
      active_ = false;
      break;
    }
  }
  return active_;
}

ConstraintReason Constraint::Reasons() const {
  ConstraintReason reasons;
  if (active_) {
    reasons.active = true;
    for (const auto& condition : conditions_) reasons.conditions.push_back(condition->Reason());
  }
  return reasons;
}

bool AnyConstraintActive(const ConstraintList& constraints) {
  bool any = false;
  for (const auto& constraint : constraints) {
    if (constraint->Evaluate()) any = true;
  }
  return any;
}

std::vector<ConstraintReason> ActiveReasons(const ConstraintList& constraints) {
  std::vector<ConstraintReason> reasons;
  for (const auto& constraint : constraints) {
    if (constraint->IsActive()) reasons.push_back(constraint->Reasons());
  }
  return reasons;
}

void WriteConstraints(SerialStream& stream, const ConstraintList& constraints) {
  stream.WriteU32(static_cast<uint32_t>(constraints.size()));
  for (const auto& constraint : constraints) {
    stream.WriteByte(constraint->fixValueText().IsPresent());
    stream.WriteText(constraint->fixValueText().Value());
    stream.WriteByte(constraint->hiddenText().IsPresent());
    stream.WriteText(constraint->hiddenText().Value());
    stream.WriteU32(static_cast<uint32_t>(constraint->conditions().size()));
    for (const auto& condition : constraint->conditions()) {
      stream.WriteText(condition->reference());
      stream.WriteText(condition->op());
      stream.WriteText(condition->value());
      stream.WriteText(condition->matchedName());
      stream.WriteText(condition->matchedValue());
    }
    stream.WriteByte(constraint->IsActive());
  }
}

}  // namespace capsdb
