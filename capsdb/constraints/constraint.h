// Constraint: when all its conditions hold, it forces a fixed value and/or a hidden state on
// the item that owns it (options and string limits only use its active state). It owns its
// conditions, kept by value in one block so that evaluating them reads contiguous memory; the
// model is a link used to expand value references. Lists keep constraints by value too, so a
// pointer to one holds only until its list changes.
#ifndef CAPSDB_CONSTRAINTS_CONSTRAINT_H_
#define CAPSDB_CONSTRAINTS_CONSTRAINT_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/base/optional_text.h"
#include "capsdb/constraints/condition.h"
#include "capsdb/constraints/reasons.h"

namespace capsdb {

class ItemValues;
class SerialStream;

class Constraint {
 public:
  Constraint(OptionalText fixValue, OptionalText hidden,
             std::vector<std::unique_ptr<Condition>> conditions, ItemValues* model);
  // Takes conditions built in place, as the readers build them: no allocation per condition.
  Constraint(OptionalText fixValue, OptionalText hidden, ConditionList conditions,
             ItemValues* model);
  Constraint(Constraint&& other) noexcept;
  Constraint& operator=(Constraint&& other) noexcept;
  ~Constraint();
  Constraint(const Constraint&) = delete;
  Constraint& operator=(const Constraint&) = delete;

  bool HasFixValue() const { return fixPresent_; }
  // The first value the fixed value expands to, or empty.
  std::u16string FixValue() const;
  bool HasHidden() const { return hiddenPresent_; }
  bool HidesItem() const { return hides_; }
  // Evaluates the conditions in order, stopping at the first that fails.
  bool Evaluate();
  // The reasons of the last evaluation: every condition's reason when it was active.
  ConstraintReason Reasons() const;
  bool IsActive() const { return active_; }

  // The texts as the description gave them, as copies.
  OptionalText fixValueText() const { return OptionalText(*fixValue_, fixPresent_); }
  OptionalText hiddenText() const { return OptionalText(*hidden_, hiddenPresent_); }
  const ConditionList& conditions() const { return conditions_; }
  void setActive(bool active) { active_ = active; }
  ItemValues* model() const { return model_; }

 private:
  // The copy of a text the model keeps, or else a copy of its own (*owned set).
  const std::u16string* Place(const OptionalText& text, bool* owned);
  void FreeOwnTexts();

  // 40 bytes, what an evaluation reads first. The fixed value and hidden state are shared
  // texts the model keeps; only where the model keeps none are they this constraint's own.
  ConditionList conditions_;
  bool active_ = false;
  bool fixPresent_ = false;
  bool hiddenPresent_ = false;
  bool hides_ = false;  // the hidden state is "yes"
  bool ownsFixValue_ = false;
  bool ownsHidden_ = false;
  ItemValues* model_;
  const std::u16string* fixValue_ = nullptr;
  const std::u16string* hidden_ = nullptr;
};

using ConstraintList = CompactVector<Constraint>;

// Evaluates every constraint and answers whether at least one is active.
bool AnyConstraintActive(ConstraintList& constraints);
// The reasons of every active constraint, in order.
std::vector<ConstraintReason> ActiveReasons(const ConstraintList& constraints);
// A count followed by each constraint's cache record.
void WriteConstraints(SerialStream& stream, const ConstraintList& constraints);
// Reads what WriteConstraints wrote, linking every constraint and condition to the model; false
// when the records are cut short (out then holds what was read before).
bool ReadConstraints(SerialStream& stream, ItemValues* model, ConstraintList* out);

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_CONSTRAINT_H_
