/*
 * Tests one "reference operator value" expression against a model's current item values and
 * remembers which name and value made it hold. Construction reduces the operator to three answers,
 * for an equal, a different and a missing value, and sorts the reference into a plain name, an
 * item list or something to expand. Evaluate takes the path for that sort and records the result
 * as a small code, copying texts only when no code fits. Item lookups are cached against the
 * model's generation, and conditions of one model share its item-list bindings.
 */
#include "capsdb/constraints/condition.h"

#include <vector>

#include "capsdb/base/errors.h"
#include "capsdb/base/same_text.h"
#include "capsdb/base/table_text.h"
#include "capsdb/constraints/item_values.h"
#include "capsdb/constraints/references.h"

namespace capsdb {

namespace {
constexpr char16_t kChapterPagesTrayReference[] = u"@chapterpages_inputtray";
constexpr char16_t kBasePickOneElement[] = u"@base_pickoneelement";

// The names an ItemList reference reads, in the order expanding it reads them.
enum Switch {
  kSlipSheetSwitch,
  kFrontCoverSwitch,
  kBackCoverSwitch,
  kChapterPagesSwitch,
  kSwitches
};
enum Listed { kTransparency, kSlipSheet, kStandardPages, kFrontCover, kBackCover, kListed };
static_assert(kSwitches == ItemListSources::kSwitches && kListed == ItemListSources::kListed);

const std::u16string& SwitchName(int which) {
  static const std::u16string names[kSwitches] = {u"slipsheet", u"frontcover", u"backcover",
                                                  u"chapterpages"};
  return names[which];
}

// Listed item names by suffix (0 "_inputtray", 1 "_mediatype").
const std::u16string& ListedName(bool mediaTypes, int which) {
  // Each row has to follow Listed. Reordering one without the other would make EvaluateItemList
  // test, say, the front cover's item where it means the slip sheets'.
  static const std::u16string names[2][kListed] = {
      {u"transparency_inputtray", u"slipsheet_inputtray", u"standardpages_inputtray",
       u"frontcover_inputtray", u"backcover_inputtray"},
      {u"transparency_mediatype", u"slipsheet_mediatype", u"standardpages_mediatype",
       u"frontcover_mediatype", u"backcover_mediatype"}};
  return names[mediaTypes ? 1 : 0][which];
}

// The chapter entry stays a value reference, expanded to the chapter rows' trays.
const std::u16string& ChapterReference(bool mediaTypes) {
  static const std::u16string names[2] = {u"@chapterpages_inputtray", u"@chapterpages_mediatype"};
  return names[mediaTypes ? 1 : 0];
}

const std::u16string& ChapterSettingName() {
  static const std::u16string name = u"chapterpages_setting";
  return name;
}

// The name a match on a chapter row's tray reports.
const std::u16string& ChapterTrayMatch() {
  static const std::u16string name = u"chapterpages_inputtray";
  return name;
}

bool IsOn(ValueSource* source) {
  static const std::u16string kOn = u"on";
  return source != nullptr && source->CurrentValueEquals(kOn);
}

// The model's item-list bindings, bound again when its generation moved on.
ItemListSources& BoundItemLists(ItemValues* model) {
  ItemListSources& sources = model->ItemLists();
  const uint64_t generation = model->Generation();
  // The bindings belong to the model, so the first item-list condition evaluated after a change
  // makes the fifteen lookups (4 switches, 2 x 5 listed items, the chapter setting) and the others
  // reuse them.
  if (generation != sources.generation) {
    for (int i = 0; i < kSwitches; ++i) sources.switches[i] = model->SourceOf(SwitchName(i));
    for (int suffix = 0; suffix < 2; ++suffix) {
      for (int i = 0; i < kListed; ++i) {
        sources.listed[suffix][i] = model->SourceOf(ListedName(suffix == 1, i));
      }
    }
    sources.chapterSetting = model->SourceOf(ChapterSettingName());
    // Set last, so a lookup that throws leaves the old generation in place and the next call binds
    // everything again instead of using a half-filled set.
    sources.generation = generation;
  }
  return sources;
}

// The texts of the operators kept as codes, in the order of Op.
const std::u16string& OperatorText(int op) {
  // Op::kOther has no entry, so op() has to test for it before calling.
  static const std::u16string texts[] = {u"==", u"!=", u"is"};
  return texts[op];
}
}  // namespace

// The matched pair counts only while match_ is kStored; under another code it may hold texts from
// an earlier match.
struct Condition::Cold {
  std::u16string reference;
  std::u16string op;
  std::u16string value;
  std::u16string matchedName;
  std::u16string matchedValue;
};

static_assert(sizeof(void*) != 8 || sizeof(Condition) == 56,
              "a condition is meant to take 56 bytes");

// Defined here, where Cold is complete, because a unique_ptr can't destroy a type that is only
// declared. A moved-from condition has given up cold_ but keeps its text pointers, so it may only
// be destroyed or assigned to.
Condition::~Condition() = default;
Condition::Condition(Condition&& other) noexcept = default;
Condition& Condition::operator=(Condition&& other) noexcept = default;

Condition::Cold& Condition::cold() {
  if (!cold_) cold_ = std::make_unique<Cold>();
  return *cold_;
}

inline const std::u16string* Condition::Place(std::u16string_view text, std::u16string Cold::*own) {
  if (const std::u16string* kept = KeptText(model_, text)) return kept;
  std::u16string& copy = cold().*own;
  copy.assign(text);
  return &copy;
}

void Condition::PlaceTexts(std::u16string_view reference, std::u16string_view op,
                           std::u16string_view value) {
  reference_ = Place(reference, &Cold::reference);
  value_ = Place(value, &Cold::value);
  // An operator that matches none of the known ones keeps its text for reports, but Classify then
  // sets no case in which it holds.
  op_ = Op::kOther;
  for (Op known : {Op::kEqual, Op::kDifferent, Op::kIs}) {
    if (SameText(op, OperatorText(static_cast<int>(known)))) op_ = known;
  }
  if (op_ == Op::kOther) cold().op.assign(op);
}

const std::u16string& Condition::op() const {
  return op_ == Op::kOther ? cold_->op : OperatorText(static_cast<int>(op_));
}

void Condition::setModel(ItemValues* model) {
  // Texts the old model kept may go with it: take them from the new one, or keep them here.
  const std::u16string reference = *reference_;
  const std::u16string op = this->op();
  const std::u16string value = *value_;
  model_ = model;
  PlaceTexts(reference, op, value);
  // Forces a new lookup even if both models have the same generation, so an item of the old model
  // isn't read. The flags from Classify stay, as they depend on the unchanged texts alone.
  boundGeneration_ = 0;
}

Condition::Condition(std::u16string reference, std::u16string op, std::u16string value,
                     ItemValues* model)
    : Condition(FromViews{}, reference, op, value, model) {}

Condition::Condition(FromViews, std::u16string_view reference, std::u16string_view op,
                     std::u16string_view value, ItemValues* model)
    : model_(model) {
  PlaceTexts(reference, op, value);
  Classify();
}

// Runs after PlaceTexts, whose pointers and op_ it reads. "==" holds for an equal value, "!=" for
// a different one and "is nothing" for a missing item; "is" with another value never holds. A
// missing item satisfies neither "==" nor "!=".
void Condition::Classify() {
  const std::u16string& reference = *reference_;
  using namespace std::string_view_literals;
  equalHolds_ = op_ == Op::kEqual;
  differentHolds_ = op_ == Op::kDifferent;
  missingHolds_ = op_ == Op::kIs && SameText(*value_, u"nothing"sv);
  plainReference_ = reference.find(u'@') == std::u16string::npos;
  if (plainReference_) return;
  // The same tests, in the same order, as expanding the reference.
  if (reference.find(u"@all_inputtray") != std::u16string::npos) {
    itemList_ = ItemList::kAllPages;
  } else if (reference.find(u"@all_mediatype") != std::u16string::npos) {
    itemList_ = ItemList::kAllPages;
    mediaTypes_ = true;
  } else if (reference.find(u"@documentbody_inputtray") != std::u16string::npos) {
    itemList_ = ItemList::kDocumentBody;
  } else if (reference.find(u"@documentbody_mediatype") != std::u16string::npos) {
    itemList_ = ItemList::kDocumentBody;
    mediaTypes_ = true;
  }
}

const std::u16string& Condition::matchedName() const {
  static const std::u16string kEmpty;
  switch (match_) {
    case Match::kNone:
      return kEmpty;
    case Match::kReference:
      return *reference_;
    case Match::kStored:
      return cold_->matchedName;
    case Match::kChapterTray:
      return ChapterTrayMatch();
    // Codes from kListed up carry the place in the list: kListed is 4, so code 7 is place 3,
    // "frontcover_inputtray" or its "_mediatype" twin.
    default:
      return ListedName(mediaTypes_, ListedPlace(match_));
  }
}

const std::u16string& Condition::matchedValue() const {
  static const std::u16string kEmpty;
  switch (match_) {
    case Match::kNone:
      return kEmpty;
    case Match::kStored:
      return cold_->matchedValue;
    // The other codes report the condition's own value, also for "!=", where the item's current
    // value is a different one.
    default:
      return *value_;
  }
}

void Condition::setMatched(const std::u16string& name, const std::u16string& value) {
  if (name.empty() && value.empty()) {
    match_ = Match::kNone;
  } else {
    storeMatch(name, value);
  }
}

void Condition::storeMatch(const std::u16string& name, const std::u16string& value) {
  // A code implies the condition's own value, so none fits when the value differs.
  if (value == *value_) {
    // The names this condition reports with its own value need no copies.
    if (name == *reference_) return SetMatch(Match::kReference);
    if (name == ChapterTrayMatch()) return SetMatch(Match::kChapterTray);
    if (itemList_ != ItemList::kNone) {
      for (int i = 0; i < kListed; ++i) {
        if (name == ListedName(mediaTypes_, i)) {
          return SetMatch(ListedMatch(i));
        }
      }
    }
  }
  Cold& stored = cold();
  stored.matchedName = name;
  stored.matchedValue = value;
  match_ = Match::kStored;
}

namespace {
// Splits "reference op value[ ignored...]" at single spaces; false when there are fewer than two.
bool SplitExpression(std::u16string_view expression, std::u16string_view parts[3]) {
  // "tray == 1 extra" has spaces at 4, 7 and 9, which gives "tray", "==" and "1". Runs of spaces
  // are not merged: "tray  == 1" gives an empty operator and the value "==".
  const size_t first = expression.find(u' ');
  if (first == std::u16string_view::npos) return false;
  const size_t second = expression.find(u' ', first + 1);
  if (second == std::u16string_view::npos) return false;
  const size_t third = expression.find(u' ', second + 1);
  const size_t valueEnd = third == std::u16string_view::npos ? expression.size() : third;
  parts[0] = expression.substr(0, first);
  parts[1] = expression.substr(first + 1, second - first - 1);
  parts[2] = expression.substr(second + 1, valueEnd - second - 1);
  return true;
}
}  // namespace

std::unique_ptr<Condition> Condition::Compile(const std::u16string& expression, ItemValues* model) {
  std::u16string_view parts[3];
  if (!SplitExpression(expression, parts)) return nullptr;
  return std::make_unique<Condition>(FromViews{}, parts[0], parts[1], parts[2], model);
}

bool Condition::CompileInto(std::u16string_view expression, ItemValues* model, ConditionList* out) {
  std::u16string_view parts[3];
  if (!SplitExpression(expression, parts)) return false;
  // The parts are views into expression, which needs to last only for this call, since the
  // constructor shares or copies them.
  out->emplace_back(FromViews{}, parts[0], parts[1], parts[2], model);
  return true;
}

// Has no case for a missing text. Candidates of an expansion are tested here, so "is nothing"
// can't hold for them.
bool Condition::Compare(const std::u16string& text) const {
  return text == *value_ ? equalHolds_ : differentHolds_;
}

inline bool Condition::HoldsFor(ValueSource* source) const {
  if (source == nullptr) return missingHolds_;
  return source->CurrentValueEquals(*value_) ? equalHolds_ : differentHolds_;
}

bool Condition::Evaluate() {
  try {
    // Most references name one item: skip building a one-name list for them. That path stores
    // its match itself, and only when it changes.
    if (plainReference_ && model_ != nullptr) return EvaluatePlainReference();
    // The paths below record a match only on success, so the old one has to go first.
    match_ = Match::kNone;
    // Reached only without a model, where the item counts as missing and "is nothing" holds.
    if (plainReference_) return EvaluateItem(*reference_);
    if (itemList_ != ItemList::kNone && model_ != nullptr) return EvaluateItemList();
    // The first name to hold ends the search and decides the report. A name that still contains
    // "@" stands for a list of values and is expanded once more.
    for (const std::u16string& name : ExpandItemReference(model_, *reference_)) {
      const bool holds =
          name.find(u'@') != std::u16string::npos ? EvaluateReference(name) : EvaluateItem(name);
      if (holds) return true;
    }
  } catch (const CapsDBError&) {
    // An error counts as a test that doesn't hold. The plain path may still carry the match of the
    // last evaluation, so it is cleared here.
    match_ = Match::kNone;
  }
  return false;
}

bool Condition::EvaluatePlainReference() {
  const uint64_t generation = model_->Generation();
  if (generation != boundGeneration_) {
    // A null result is kept too, so a missing item isn't looked up again until the generation
    // moves on.
    bound_ = model_->SourceOf(*reference_);
    boundGeneration_ = generation;
  }
  const bool holds = HoldsFor(bound_);
  SetMatch(holds ? Match::kReference : Match::kNone);
  return holds;
}

bool Condition::EvaluateItemList() {
  ItemListSources& sources = BoundItemLists(model_);
  // Every switch is read before any listed item, as the expansion does.
  const bool slipSheets = IsOn(sources.switches[kSlipSheetSwitch]);
  bool frontCover = false, backCover = false, chapterPages = false;
  if (itemList_ == ItemList::kAllPages) {
    frontCover = IsOn(sources.switches[kFrontCoverSwitch]);
    backCover = IsOn(sources.switches[kBackCoverSwitch]);
    chapterPages = IsOn(sources.switches[kChapterPagesSwitch]);
  }
  // Slip sheets and transparencies take the place of the standard pages. With slip sheets off and
  // only the front cover on, "@all_inputtray" tests standardpages_inputtray, then
  // frontcover_inputtray, and the first to hold is reported.
  if (slipSheets) {
    if (EvaluateListed(sources, kTransparency) || EvaluateListed(sources, kSlipSheet)) return true;
  } else if (EvaluateListed(sources, kStandardPages)) {
    return true;
  }
  if (frontCover && EvaluateListed(sources, kFrontCover)) return true;
  if (backCover && EvaluateListed(sources, kBackCover)) return true;
  if (!chapterPages) return false;
  if (mediaTypes_) return EvaluateReference(ChapterReference(mediaTypes_));
  // "@chapterpages_inputtray": the trays of the chapter rows, split again only when the
  // setting's text changed.
  if (sources.chapterSetting == nullptr) return false;
  std::u16string text = sources.chapterSetting->CurrentValue();
  // The flag is needed beside the text: if a split throws, chapterText is still the older text
  // while the trays are incomplete, and the flag forces another split.
  if (!sources.chapterSplit || text != sources.chapterText) {
    sources.chapterSplit = false;
    sources.chapterTrays.clear();
    for (const TableRow& row : SplitTableRows(text)) {
      // The tray is the third cell. A shorter row gives an empty tray, which "!= 2" accepts and
      // "== 2" doesn't.
      sources.chapterTrays.push_back(row.size() > 2 ? row[2] : std::u16string());
    }
    sources.chapterText = std::move(text);
    sources.chapterSplit = true;
  }
  for (const std::u16string& tray : sources.chapterTrays) {
    if (Compare(tray)) {
      SetMatch(Match::kChapterTray);
      return true;
    }
  }
  return false;
}

bool Condition::EvaluateListed(const ItemListSources& sources, int which) {
  const bool holds = HoldsFor(sources.listed[mediaTypes_ ? 1 : 0][which]);
  if (holds) SetMatch(ListedMatch(which));
  return holds;
}

bool Condition::EvaluateItem(const std::u16string& name) {
  std::u16string current;
  // No model and no such item are treated alike.
  const bool holds = model_ != nullptr && model_->CurrentValueOf(name, &current) ? Compare(current)
                                                                                 : missingHolds_;
  if (holds) storeMatch(name, *value_);
  return holds;
}

bool Condition::EvaluateReference(const std::u16string& name) {
  for (const std::u16string& candidate : ExpandValueReference(model_, name)) {
    if (!Compare(candidate)) continue;
    // Uses the same code as EvaluateItemList, so both routes report the name without its "@".
    if (name == kChapterPagesTrayReference) {
      SetMatch(Match::kChapterTray);
    } else if (name.find(kBasePickOneElement) != std::u16string::npos) {
      // "@base_pickoneelement:X,Y" reports X_Y and X_value.
      const PickOneElementReference reference = SplitPickOneElementReference(name);
      // Item "X", element "Y" and value "2" give "X_Y" and "X_2". The joined value is longer than
      // value_, so no code fits and both texts go to cold().
      storeMatch(reference.item + u"_" + reference.element, reference.item + u"_" + *value_);
    } else {
      storeMatch(name, *value_);
    }
    return true;
  }
  return false;
}

ConditionReason Condition::Reason() const {
  return ConditionReason{matchedName(), op(), matchedValue()};
}

}  // namespace capsdb
