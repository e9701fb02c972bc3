/*
 * Joins a list of conditions with a logical AND and holds the fixed value and hidden state that go
 * with them. Evaluate stores the joint result in active_; Reasons and ActiveReasons read that
 * result and the conditions' matches without testing anything again, so they have to follow an
 * evaluation or a load. The two texts are pointers to shared copies where possible, each with a
 * flag telling whether this constraint must delete it. WriteConstraints and ReadConstraints keep
 * to one field order and carry the last result and matches along.
 */
#include "capsdb/constraints/constraint.h"

#include <utility>

#include "capsdb/base/serial_stream.h"
#include "capsdb/constraints/item_values.h"
#include "capsdb/constraints/references.h"

namespace capsdb {

static_assert(sizeof(void*) != 8 || sizeof(Constraint) == 40,
              "a constraint is meant to take 40 bytes, a list of one a 64-byte heap block");

Constraint::Constraint(OptionalText fixValue, OptionalText hidden,
                       std::vector<std::unique_ptr<Condition>> conditions, ItemValues* model)
    : Constraint(std::move(fixValue), std::move(hidden), ConditionList(), model) {
  conditions_.reserve(conditions.size());
  for (auto& condition : conditions) {
    // Null entries, such as Compile gives for an expression it can't split, are dropped. If none
    // is left, the constraint has no conditions and Evaluate makes it active.
    if (condition) conditions_.push_back(std::move(*condition));
  }
}

Constraint::Constraint(OptionalText fixValue, OptionalText hidden, ConditionList conditions,
                       ItemValues* model)
    : conditions_(std::move(conditions)),
      fixPresent_(fixValue.IsPresent()),
      hiddenPresent_(hidden.IsPresent()),
      hides_(hidden.Value() == u"yes"),
      model_(model) {
  // Place reads model_ and may set an ownership flag, so it runs in the body, after the members
  // have their first values.
  fixValue_ = Place(fixValue, &ownsFixValue_);
  hidden_ = Place(hidden, &ownsHidden_);
}

// Taking the ownership flags and leaving false behind makes just one of the two objects delete the
// texts. The source keeps its pointers, which are good only as long as the new owner keeps those
// texts.
Constraint::Constraint(Constraint&& other) noexcept
    : conditions_(std::move(other.conditions_)),
      active_(other.active_),
      fixPresent_(other.fixPresent_),
      hiddenPresent_(other.hiddenPresent_),
      hides_(other.hides_),
      ownsFixValue_(std::exchange(other.ownsFixValue_, false)),
      ownsHidden_(std::exchange(other.ownsHidden_, false)),
      model_(other.model_),
      fixValue_(other.fixValue_),
      hidden_(other.hidden_) {}

Constraint& Constraint::operator=(Constraint&& other) noexcept {
  // Without this test a self-move would delete its own texts and then keep pointers to them. For
  // two objects, the old texts have to be freed before their pointers are overwritten.
  if (this != &other) {
    FreeOwnTexts();
    conditions_ = std::move(other.conditions_);
    active_ = other.active_;
    fixPresent_ = other.fixPresent_;
    hiddenPresent_ = other.hiddenPresent_;
    hides_ = other.hides_;
    ownsFixValue_ = std::exchange(other.ownsFixValue_, false);
    ownsHidden_ = std::exchange(other.ownsHidden_, false);
    model_ = other.model_;
    fixValue_ = other.fixValue_;
    hidden_ = other.hidden_;
  }
  return *this;
}

Constraint::~Constraint() { FreeOwnTexts(); }

void Constraint::FreeOwnTexts() {
  if (ownsFixValue_) delete fixValue_;
  if (ownsHidden_) delete hidden_;
  ownsFixValue_ = ownsHidden_ = false;
}

// Never returns null, so the accessors dereference fixValue_ and hidden_ unchecked. Empty texts
// share one static string that is never owned; whether an empty text was given or absent is told
// by fixPresent_ and hiddenPresent_.
const std::u16string* Constraint::Place(const OptionalText& text, bool* owned) {
  static const std::u16string kEmpty;
  if (text.Value().empty()) return &kEmpty;
  if (const std::u16string* kept = KeptText(model_, text.Value())) return kept;
  *owned = true;
  return new std::u16string(text.Value());
}

std::u16string Constraint::FixValue() const { return FirstValue(model_, *fixValue_); }

bool Constraint::Evaluate() {
  // A constraint without conditions is active. After an early stop the later conditions still
  // carry matches from an earlier pass, so matches are meaningful as reasons only while active_ is
  // set.
  bool active = true;
  for (Condition& condition : conditions_) {
    if (!condition.Evaluate()) {
      active = false;
      break;
    }
  }
  // Stored only when it changes: most passes change nothing, and a pass that writes every
  // constraint dirties every cache line it reads.
  if (active != active_) active_ = active;
  return active;
}

ConstraintReason Constraint::Reasons() const {
  ConstraintReason reasons;
  if (active_) {
    reasons.active = true;
    for (const Condition& condition : conditions_) reasons.conditions.push_back(condition.Reason());
  }
  return reasons;
}

bool AnyConstraintActive(ConstraintList& constraints) {
  bool any = false;
  for (Constraint& constraint : constraints) {
    // There is no early exit, because each constraint has to refresh its own active_, which
    // ActiveReasons reads later.
    if (constraint.Evaluate()) any = true;
  }
  return any;
}

std::vector<ConstraintReason> ActiveReasons(const ConstraintList& constraints) {
  std::vector<ConstraintReason> reasons;
  for (const Constraint& constraint : constraints) {
    if (constraint.IsActive()) reasons.push_back(constraint.Reasons());
  }
  return reasons;
}

void WriteConstraints(SerialStream& stream, const ConstraintList& constraints) {
  // ReadConstraints must take the same fields in the same order. With the matches and the active
  // byte in the record, reasons are available after a load without an evaluation.
  stream.WriteU32(static_cast<uint32_t>(constraints.size()));
  for (const Constraint& constraint : constraints) {
    stream.WriteByte(constraint.fixValueText().IsPresent());
    stream.WriteText(constraint.fixValueText().Value());
    stream.WriteByte(constraint.hiddenText().IsPresent());
    stream.WriteText(constraint.hiddenText().Value());
    stream.WriteU32(static_cast<uint32_t>(constraint.conditions().size()));
    for (const Condition& condition : constraint.conditions()) {
      stream.WriteText(condition.reference());
      stream.WriteText(condition.op());
      stream.WriteText(condition.value());
      stream.WriteText(condition.matchedName());
      stream.WriteText(condition.matchedValue());
    }
    stream.WriteByte(constraint.IsActive());
  }
}

namespace {

// The smallest encodings: an empty text is 6 bytes; a constraint is two presence bytes, two
// empty texts, a count and the active byte; a condition is five empty texts.
constexpr size_t kEmptyText = 6;
// This comes to 19 bytes, and a condition to 30. ReadCount gets these sizes so that a count is
// held against the bytes left before anything is reserved: 190 bytes have room for at most 10
// constraints.
constexpr size_t kMinimumConstraint = 1 + kEmptyText + 1 + kEmptyText + 4 + 1;
constexpr size_t kMinimumCondition = 5 * kEmptyText;

// Once a read has failed, *ok stays false and later reads are skipped, so the caller checks once
// after several calls. The text is read even when marked absent, which keeps the stream in step. A
// presence byte other than 1 means absent.
OptionalText ReadOptional(SerialStream& stream, bool* ok) {
  uint8_t present = 0;
  SerialStream::TextView text;
  *ok = *ok && stream.ReadByte(&present) && stream.ReadTextView(&text);
  // An absent text keeps no value; most are absent or empty, and need no string made.
  if (present != 1 || text.empty()) return OptionalText(std::u16string(), present == 1);
  std::u16string value;
  text.CopyTo(&value);
  return OptionalText(std::move(value), true);
}

// The matched texts of a condition record: mostly its reference and value again, or empty, so
// they are compared where they lie and copied only when they say something else.
void RestoreMatch(const SerialStream::TextView& name, const SerialStream::TextView& value,
                  Condition* condition) {
  if (name.empty() && value.empty()) return;  // a new condition has matched nothing
  // Passing the condition's own strings lets setMatched choose the kReference code, so this case
  // builds no strings.
  if (name.Equals(condition->reference()) && value.Equals(condition->value())) {
    condition->setMatched(condition->reference(), condition->value());
    return;
  }
  std::u16string nameText, valueText;
  name.CopyTo(&nameText);
  value.CopyTo(&valueText);
  condition->setMatched(nameText, valueText);
}

}  // namespace

bool ReadConstraints(SerialStream& stream, ItemValues* model, ConstraintList* out) {
  uint32_t count = 0;
  if (!stream.ReadCount(&count, kMinimumConstraint)) return false;
  if (count == 0) return true;
  out->reserve(out->size() + count, ListsOf(model));  // bounded by the bytes left
  // Read into buffers that are kept: a condition copies what it keeps, or shares the model's.
  std::u16string reference, op, value;
  for (uint32_t i = 0; i < count; ++i) {
    bool ok = true;
    OptionalText fixValue = ReadOptional(stream, &ok);
    OptionalText hidden = ReadOptional(stream, &ok);
    uint32_t conditionCount = 0;
    if (!ok || !stream.ReadCount(&conditionCount, kMinimumCondition)) return false;
    // Built aside and moved in at the end, so a record that breaks off adds no partial constraint
    // to *out.
    ConditionList conditions;
    conditions.reserve(conditionCount, ListsOf(model));
    for (uint32_t k = 0; k < conditionCount; ++k) {
      SerialStream::TextView matchedName, matchedValue;
      if (!stream.ReadText(&reference) || !stream.ReadText(&op) || !stream.ReadText(&value) ||
          !stream.ReadTextView(&matchedName) || !stream.ReadTextView(&matchedValue)) {
        return false;
      }
      Condition& condition =
          conditions.emplace_back(Condition::FromViews{}, reference, op, value, model);
      RestoreMatch(matchedName, matchedValue, &condition);
    }
    uint8_t active = 0;
    if (!stream.ReadByte(&active)) return false;
    // The saved result is restored, not evaluated again; a byte other than 1 reads as inactive.
    out->emplace_back(std::move(fixValue), std::move(hidden), std::move(conditions), model)
        .setActive(active == 1);
  }
  return true;
}

}  // namespace capsdb
