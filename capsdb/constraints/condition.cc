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
constexpr char16_t kChapterPagesTrayMatch[] = u"chapterpages_inputtray";

// The names an ItemList reference reads, in the order expanding it reads them.
enum Switch {
  kSlipSheetSwitch,
  kFrontCoverSwitch,
  kBackCoverSwitch,
  kChapterPagesSwitch,
  kSwitches
};
enum Listed { kTransparency, kSlipSheet, kStandardPages, kFrontCover, kBackCover, kListed };

const std::u16string& SwitchName(int which) {
  static const std::u16string names[kSwitches] = {u"slipsheet", u"frontcover", u"backcover",
                                                  u"chapterpages"};
  return names[which];
}

// Listed item names by suffix (0 "_inputtray", 1 "_mediatype").
const std::u16string& ListedName(bool mediaTypes, int which) {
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

bool IsOn(ValueSource* source) {
  static const std::u16string kOn = u"on";
  return source != nullptr && source->CurrentValueEquals(kOn);
}
}  // namespace

struct Condition::BoundList {
  uint64_t generation = 0;
  ValueSource* switches[kSwitches] = {};
  ValueSource* listed[kListed] = {};
  ValueSource* chapterSetting = nullptr;
  // The trays of the chapter rows, split from chapterText; valid once chapterSplit is set.
  bool chapterSplit = false;
  std::u16string chapterText;
  std::vector<std::u16string> chapterTrays;
};

Condition::~Condition() = default;

Condition::Condition(Condition&& other) noexcept { *this = std::move(other); }

Condition& Condition::operator=(Condition&& other) noexcept {
  if (this == &other) return *this;
  model_ = other.model_;
  bound_ = other.bound_;
  boundGeneration_ = other.boundGeneration_;
  equalHolds_ = other.equalHolds_;
  differentHolds_ = other.differentHolds_;
  missingHolds_ = other.missingHolds_;
  plainReference_ = other.plainReference_;
  match_ = other.match_;
  itemList_ = other.itemList_;
  mediaTypes_ = other.mediaTypes_;
  ownReference_ = std::move(other.ownReference_);
  ownValue_ = std::move(other.ownValue_);
  // Texts this object keeps itself moved with it; texts the model keeps stay where they are.
  reference_ = other.reference_ == &other.ownReference_ ? &ownReference_ : other.reference_;
  value_ = other.value_ == &other.ownValue_ ? &ownValue_ : other.value_;
  other.reference_ = &other.ownReference_;
  other.value_ = &other.ownValue_;
  op_ = std::move(other.op_);
  matched_ = std::move(other.matched_);
  boundList_ = std::move(other.boundList_);
  return *this;
}

void Condition::setModel(ItemValues* model) {
  // Texts the old model kept may go with it.
  if (reference_ != &ownReference_) {
    ownReference_ = *reference_;
    reference_ = &ownReference_;
  }
  if (value_ != &ownValue_) {
    ownValue_ = *value_;
    value_ = &ownValue_;
  }
  model_ = model;
  boundGeneration_ = 0;
}

Condition::Condition(std::u16string reference, std::u16string op, std::u16string value,
                     ItemValues* model)
    : model_(model),
      ownReference_(std::move(reference)),
      ownValue_(std::move(value)),
      op_(std::move(op)) {
  Share(&reference_, &ownReference_);
  Share(&value_, &ownValue_);
  Classify();
}

Condition::Condition(FromViews, std::u16string_view reference, std::u16string_view op,
                     std::u16string_view value, ItemValues* model)
    : model_(model), op_(op) {
  Keep(&reference_, &ownReference_, reference);
  Keep(&value_, &ownValue_, value);
  Classify();
}

namespace {
// Texts up to this long fit in a string's own bytes and cost nothing to keep in the condition.
const size_t kInPlaceUnits = std::u16string().capacity();
}  // namespace

const std::u16string* Condition::Kept(std::u16string_view text) const {
  return model_ != nullptr && text.size() > kInPlaceUnits ? model_->KeepText(text) : nullptr;
}

void Condition::Keep(const std::u16string** text, std::u16string* own, std::u16string_view view) {
  if (const std::u16string* kept = Kept(view)) {
    *text = kept;
  } else {
    own->assign(view);
    *text = own;
  }
}

void Condition::Share(const std::u16string** text, std::u16string* own) {
  if (const std::u16string* kept = Kept(*own)) {
    *text = kept;
    std::u16string().swap(*own);
  } else {
    *text = own;
  }
}

void Condition::Classify() {
  const std::u16string& reference = *reference_;
  using namespace std::string_view_literals;
  equalHolds_ = SameText(op_, u"=="sv);
  differentHolds_ = SameText(op_, u"!="sv);
  missingHolds_ = SameText(op_, u"is"sv) && SameText(*value_, u"nothing"sv);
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
    case Match::kReference:
      return *reference_;
    case Match::kStored:
      return matched_->first;
    case Match::kNone:
      break;
  }
  return kEmpty;
}

const std::u16string& Condition::matchedValue() const {
  static const std::u16string kEmpty;
  switch (match_) {
    case Match::kReference:
      return *value_;
    case Match::kStored:
      return matched_->second;
    case Match::kNone:
      break;
  }
  return kEmpty;
}

void Condition::setMatched(const std::u16string& name, const std::u16string& value) {
  if (name.empty() && value.empty()) {
    match_ = Match::kNone;
  } else if (name == *reference_ && value == *value_) {
    match_ = Match::kReference;
  } else {
    storeMatch(name, value);
  }
}

void Condition::storeMatch(const std::u16string& name, const std::u16string& value) {
  if (name == *reference_ && value == *value_) {
    match_ = Match::kReference;
    return;
  }
  if (!matched_) matched_ = std::make_unique<std::pair<std::u16string, std::u16string>>();
  matched_->first = name;
  matched_->second = value;
  match_ = Match::kStored;
}

namespace {
// Splits "reference op value[ ignored...]" at single spaces; false when there are fewer than two.
bool SplitExpression(std::u16string_view expression, std::u16string_view parts[3]) {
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

bool Condition::CompileInto(std::u16string_view expression, ItemValues* model,
                            std::vector<Condition>* out) {
  std::u16string_view parts[3];
  if (!SplitExpression(expression, parts)) return false;
  out->emplace_back(FromViews{}, parts[0], parts[1], parts[2], model);
  return true;
}

bool Condition::Compare(const std::u16string& text) const {
  return text == *value_ ? equalHolds_ : differentHolds_;
}

bool Condition::Evaluate() {
  try {
    // Most references name one item: skip building a one-name list for them. That path stores
    // its match itself, and only when it changes.
    if (plainReference_ && model_ != nullptr) return EvaluatePlainReference();
    match_ = Match::kNone;
    if (plainReference_) return EvaluateItem(*reference_);
    if (itemList_ != ItemList::kNone && model_ != nullptr) return EvaluateItemList();
    for (const std::u16string& name : ExpandItemReference(model_, *reference_)) {
      const bool holds =
          name.find(u'@') != std::u16string::npos ? EvaluateReference(name) : EvaluateItem(name);
      if (holds) return true;
    }
  } catch (const CapsDBError&) {
    match_ = Match::kNone;
  }
  return false;
}

bool Condition::EvaluatePlainReference() {
  const uint64_t generation = model_->Generation();
  if (generation != boundGeneration_) {
    bound_ = model_->SourceOf(*reference_);
    boundGeneration_ = generation;
  }
  const bool holds = bound_ != nullptr
                         ? (bound_->CurrentValueEquals(*value_) ? equalHolds_ : differentHolds_)
                         : missingHolds_;
  const Match match = holds ? Match::kReference : Match::kNone;
  if (match_ != match) match_ = match;
  return holds;
}

bool Condition::EvaluateItemList() {
  if (!boundList_) boundList_ = std::make_unique<BoundList>();
  BoundList& bound = *boundList_;
  const uint64_t generation = model_->Generation();
  if (generation != bound.generation) {
    for (int i = 0; i < kSwitches; ++i) bound.switches[i] = model_->SourceOf(SwitchName(i));
    for (int i = 0; i < kListed; ++i)
      bound.listed[i] = model_->SourceOf(ListedName(mediaTypes_, i));
    bound.chapterSetting = model_->SourceOf(ChapterSettingName());
    bound.generation = generation;
  }
  // Every switch is read before any listed item, as the expansion does.
  const bool slipSheets = IsOn(bound.switches[kSlipSheetSwitch]);
  bool frontCover = false, backCover = false, chapterPages = false;
  if (itemList_ == ItemList::kAllPages) {
    frontCover = IsOn(bound.switches[kFrontCoverSwitch]);
    backCover = IsOn(bound.switches[kBackCoverSwitch]);
    chapterPages = IsOn(bound.switches[kChapterPagesSwitch]);
  }
  if (slipSheets) {
    if (EvaluateBoundItem(bound.listed[kTransparency], ListedName(mediaTypes_, kTransparency)) ||
        EvaluateBoundItem(bound.listed[kSlipSheet], ListedName(mediaTypes_, kSlipSheet))) {
      return true;
    }
  } else if (EvaluateBoundItem(bound.listed[kStandardPages],
                               ListedName(mediaTypes_, kStandardPages))) {
    return true;
  }
  if (frontCover &&
      EvaluateBoundItem(bound.listed[kFrontCover], ListedName(mediaTypes_, kFrontCover))) {
    return true;
  }
  if (backCover &&
      EvaluateBoundItem(bound.listed[kBackCover], ListedName(mediaTypes_, kBackCover))) {
    return true;
  }
  if (!chapterPages) return false;
  if (mediaTypes_) return EvaluateReference(ChapterReference(mediaTypes_));
  // "@chapterpages_inputtray": the trays of the chapter rows, split again only when the
  // setting's text changed.
  if (bound.chapterSetting == nullptr) return false;
  std::u16string text = bound.chapterSetting->CurrentValue();
  if (!bound.chapterSplit || text != bound.chapterText) {
    bound.chapterSplit = false;
    bound.chapterTrays.clear();
    for (const TableRow& row : SplitTableRows(text)) {
      bound.chapterTrays.push_back(row.size() > 2 ? row[2] : std::u16string());
    }
    bound.chapterText = std::move(text);
    bound.chapterSplit = true;
  }
  for (const std::u16string& tray : bound.chapterTrays) {
    if (Compare(tray)) {
      storeMatch(kChapterPagesTrayMatch, *value_);
      return true;
    }
  }
  return false;
}

bool Condition::EvaluateBoundItem(ValueSource* source, const std::u16string& name) {
  const bool holds = source != nullptr
                         ? (source->CurrentValueEquals(*value_) ? equalHolds_ : differentHolds_)
                         : missingHolds_;
  if (holds) storeMatch(name, *value_);
  return holds;
}

bool Condition::EvaluateItem(const std::u16string& name) {
  std::u16string current;
  const bool holds = model_ != nullptr && model_->CurrentValueOf(name, &current) ? Compare(current)
                                                                                 : missingHolds_;
  if (holds) storeMatch(name, *value_);
  return holds;
}

bool Condition::EvaluateReference(const std::u16string& name) {
  for (const std::u16string& candidate : ExpandValueReference(model_, name)) {
    if (!Compare(candidate)) continue;
    if (name == kChapterPagesTrayReference) {
      storeMatch(kChapterPagesTrayMatch, *value_);
    } else if (name.find(kBasePickOneElement) != std::u16string::npos) {
      // "@base_pickoneelement:X,Y" reports X_Y and X_value.
      const PickOneElementReference reference = SplitPickOneElementReference(name);
      storeMatch(reference.item + u"_" + reference.element, reference.item + u"_" + *value_);
    } else {
      storeMatch(name, *value_);
    }
    return true;
  }
  return false;
}

ConditionReason Condition::Reason() const {
  return ConditionReason{matchedName(), op_, matchedValue()};
}

}  // namespace capsdb
