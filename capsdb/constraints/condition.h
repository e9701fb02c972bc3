// Condition: one compiled "reference operator value" test of a constraint, evaluated against
// the current values of a model's items. It keeps the name and value that satisfied it at the
// last evaluation, which is what a reason reports. The model is a link, not owned; so is the
// item a plain reference names, looked up once and again only after the model changed.
#ifndef CAPSDB_CONSTRAINTS_CONDITION_H_
#define CAPSDB_CONSTRAINTS_CONDITION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capsdb/base/compact_vector.h"
#include "capsdb/constraints/reasons.h"

namespace capsdb {

class ItemValues;
class ValueSource;
struct ItemListSources;

class Condition {
 public:
  Condition(std::u16string reference, std::u16string op, std::u16string value, ItemValues* model);
  // The same from texts that lie elsewhere, as the readers have them: texts the model keeps
  // (ItemValues::KeepText) are shared rather than copied.
  struct FromViews {};
  Condition(FromViews, std::u16string_view reference, std::u16string_view op,
            std::u16string_view value, ItemValues* model);
  ~Condition();
  // Movable, so that a constraint can keep its conditions side by side in one block; the texts
  // never live in the object itself, so a move leaves every pointer valid.
  Condition(Condition&& other) noexcept;
  Condition& operator=(Condition&& other) noexcept;

  // Splits "reference op value[ ignored...]" at single spaces; null when there are fewer than
  // two spaces.
  static std::unique_ptr<Condition> Compile(const std::u16string& expression, ItemValues* model);
  // The same reading, with the condition built in place at the end of *out, as a constraint
  // keeps its conditions; false, *out unchanged, where Compile gives null.
  static bool CompileInto(std::u16string_view expression, ItemValues* model,
                          CompactVector<Condition>* out);

  // True when some name the reference expands to satisfies the test; never throws.
  bool Evaluate();
  ConditionReason Reason() const;
  // The operator applied to one candidate text: equal texts hold for "==", others for "!=".
  bool Compare(const std::u16string& text) const;
  bool EvaluateReference(const std::u16string& name);
  bool EvaluateItem(const std::u16string& name);

  const std::u16string& reference() const { return *reference_; }
  const std::u16string& op() const;
  const std::u16string& value() const { return *value_; }
  const std::u16string& matchedName() const;
  const std::u16string& matchedValue() const;
  void setMatched(const std::u16string& name, const std::u16string& value);
  ItemValues* model() const { return model_; }
  void setModel(ItemValues* model);

 private:
  // What the last evaluation matched: nothing, the reference itself with the condition's value
  // (the common case, which needs no copies), texts kept in cold(), or with the condition's
  // value one of the names an item-list reference reads: the chapter rows' trays, or from
  // kListed on, the listed item of that place (ListedName).
  enum class Match : uint8_t { kNone, kReference, kStored, kChapterTray, kListed };

  // The operators a description uses, kept without a text of their own; any other is kept in
  // cold().
  enum class Op : uint8_t { kEqual, kDifferent, kIs, kOther };

  // The item references that stand for the trays or media types of page kinds.
  enum class ItemList : uint8_t { kNone, kAllPages, kDocumentBody };

  // EvaluateItem for the reference itself, through the item bound to it; needs a model.
  bool EvaluatePlainReference();
  // Evaluate for an ItemList reference: the same reads and tests as expanding it, through items
  // bound once per model generation instead of names built and looked up on every evaluation.
  bool EvaluateItemList();
  // The test on the listed item of that place, which the model's bindings give.
  bool EvaluateListed(const ItemListSources& sources, int which);
  // The test on the current value of an item a reference is bound to (null: no such item).
  bool HoldsFor(ValueSource* source) const;
  static Match ListedMatch(int which) {
    return static_cast<Match>(static_cast<int>(Match::kListed) + which);
  }
  static int ListedPlace(Match match) {
    return static_cast<int>(match) - static_cast<int>(Match::kListed);
  }
  void SetMatch(Match match) {
    if (match_ != match) match_ = match;
  }
  void storeMatch(const std::u16string& name, const std::u16string& value);
  // Points the three texts at shared copies: the model's, the constants', or cold()'s.
  void PlaceTexts(std::u16string_view reference, std::u16string_view op, std::u16string_view value);
  // The flags the operator and reference give, set once at construction.
  void Classify();

  // Texts the model does not keep and what a stored match holds: made only for the conditions
  // that need either.
  struct Cold;
  Cold& cold();
  // The model's copy of the text, or else the copy in cold() that *own names.
  const std::u16string* Place(std::u16string_view text, std::u16string Cold::*own);

  // 56 bytes, in the order an evaluation reads them: a bound reference needs only the first 40,
  // and the fewer bytes it reads, the less often they straddle two cache lines. The texts are
  // shared: the model keeps one copy of every reference and value.
  ItemValues* model_;
  ValueSource* bound_ = nullptr;
  uint64_t boundGeneration_ = 0;  // 0: not bound
  const std::u16string* value_ = nullptr;
  // What Compare gives for an equal and for a different text, and what a missing item gives.
  bool equalHolds_ = false;
  bool differentHolds_ = false;
  bool missingHolds_ = false;
  bool plainReference_ = false;  // names one item: no "@"
  Match match_ = Match::kNone;
  ItemList itemList_ = ItemList::kNone;
  bool mediaTypes_ = false;  // the list's suffix: "_mediatype", else "_inputtray"
  Op op_ = Op::kOther;
  const std::u16string* reference_ = nullptr;
  std::unique_ptr<Cold> cold_;
};

// A constraint's conditions, side by side.
using ConditionList = CompactVector<Condition>;

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_CONDITION_H_
