/*
 * Keeps the state the item kinds share and gives default behaviour for the operations they
 * override. Construction and ReadBaseRecord both fill that state, each expanding the default
 * expression without a model. ApplyConstraints can then change the value, the hidden state and the
 * constrained flag, while resets and lock releases go through SetCurrentValueForced, so that the
 * derived SetCurrentValue decides what is kept. Uncommon texts live in a block that rare() makes
 * on first use. WriteBaseRecord and ReadBaseRecord must handle the fields in the same order.
 */
#include "capsdb/items/caps_item.h"

#include <iterator>

#include "capsdb/base/serial_stream.h"
#include "capsdb/constraints/references.h"
#include "capsdb/items/feature_lock.h"

namespace capsdb {

CapsItem::CapsItem() = default;

CapsItem::CapsItem(ItemDefinition definition)
    : constraints_(std::move(definition.constraints)),
      priority_(definition.priority),
      hidden_(definition.hidden),
      ownHidden_(definition.hidden),
      name_(std::move(definition.name)) {
  CapsItem::SetDataInfo(std::move(definition.dataInfo));  // named: no override runs here
  setDefaultFromExpression(std::move(definition.defaultExpression));
  // Copies the expanded default, so the default has to be set before this line.
  currentValue_ = defaultValue_;
  if (definition.category == u"plugin") {
    category_ = CategoryKind::kOption;
    source_ = SourceKind::kPlugin;
  } else {
    setCategory(std::move(definition.category));
    // Only an item of category "option" gets the source "device"; a "feature", an "attribute" or
    // any other category gets "nooption".
    source_ = category_ == CategoryKind::kOption ? SourceKind::kDevice : SourceKind::kNoOption;
  }
}

// Defined here because the header only forward-declares FeatureLock, and destroying lock_ needs
// the complete type.
CapsItem::~CapsItem() = default;

const std::u16string& CapsItem::defaultExpression() const {
  // Whoever sets ownExpression_ also fills the rare block, so rare_ is not null when the flag is
  // set.
  return ownExpression_ ? rare_->defaultExpression : defaultValue_;
}

void CapsItem::setDefault(std::u16string expression, std::u16string value) {
  defaultValue_ = std::move(value);
  // Compared after the move, so against the new value. An expression "A" that expands to "A" needs
  // no text of its own, and one left over from an earlier default is cleared below.
  ownExpression_ = expression != defaultValue_;
  if (ownExpression_) {
    rare().defaultExpression = std::move(expression);
  } else if (rare_) {
    rare_->defaultExpression.clear();
  }
}

void CapsItem::setDefaultFromExpression(std::u16string expression) {
  // Expanded in its own statement, before the expression is moved away in the next one.
  std::u16string value = FirstValue(nullptr, expression);
  setDefault(std::move(expression), std::move(value));
}

void CapsItem::setDefaultValueText(std::u16string value) {
  // Only the first change away from the expression saves it, and before the value is overwritten.
  // With default "A", setting "B" keeps "A" as the expression; setting "C" afterwards changes the
  // value alone.
  if (!ownExpression_ && value != defaultValue_) {
    rare().defaultExpression = defaultValue_;
    ownExpression_ = true;
  }
  defaultValue_ = std::move(value);
}

CapsItem::RareTexts& CapsItem::rare() {
  if (!rare_) rare_ = std::make_unique<RareTexts>();
  return *rare_;
}

void CapsItem::setCategory(std::u16string text) {
  if (text == u"feature") {
    category_ = CategoryKind::kFeature;
  } else if (text == u"option") {
    category_ = CategoryKind::kOption;
  } else if (text == u"attribute") {
    category_ = CategoryKind::kAttribute;
  } else {
    category_ = CategoryKind::kOther;
    // An empty text needs no block, as Category() then answers the empty entry of its table. If a
    // block exists it is written even so, or an older category would show through.
    if (!text.empty() || rare_) rare().category = std::move(text);
  }
}

CapsItem* CapsItem::Underlying() { return this; }
CapsItem* CapsItem::Wrapped() { return this; }
const std::u16string& CapsItem::Name() const { return name_; }
const std::u16string& CapsItem::Category() const {
  // The order must match CategoryKind, whose value is the index. The array is static because
  // callers receive a reference into it.
  static const std::u16string kTexts[] = {u"feature", u"option", u"attribute", u""};
  if (category_ == CategoryKind::kOther && rare_) return rare_->category;
  return kTexts[static_cast<size_t>(category_)];
}

const std::u16string& CapsItem::ReservedText() const {
  static const std::u16string kNone;
  return rare_ ? rare_->reservedText : kNone;
}
int32_t CapsItem::ReservedNumber() const { return reservedNumber_; }
int32_t CapsItem::Priority() const { return priority_; }
std::u16string CapsItem::CurrentValue() { return currentValue_; }
bool CapsItem::CurrentValueEquals(const std::u16string& text) { return currentValue_ == text; }
std::u16string CapsItem::CopyCurrentValue() { return currentValue_; }

std::vector<DataItem> CapsItem::DataItems() {
  std::vector<DataItem> items;
  items.reserve(dataInfo_.size());
  for (const DataInfo& entry : dataInfo_) {
    items.push_back(DataItem{-1, entry.type, entry.size, DataValue(entry.id)});
  }
  return items;
}

ItemDescription CapsItem::DescribeBase() {
  ItemDescription description;
  description.name = name_;
  // The reserved text is asked for through its virtual accessor, while the name, value and hidden
  // flag are this object's own fields, whatever a derived kind answers for them.
  description.reservedText = ReservedText();
  description.currentValue = currentValue_;
  description.defaultValue = defaultValue_;
  description.constrained = constrained_ ? 1 : 0;
  description.hidden = hidden_;
  description.reasons = ActiveReasons(constraints_);
  return description;
}

ItemDescription CapsItem::Describe() {
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  return description;
}

bool CapsItem::Reevaluate() { return ApplyConstraints(); }

bool CapsItem::ApplyConstraints() {
  // Each pass starts from the item's own hidden state, so the effect of a constraint that is no
  // longer active disappears. The current value is not restored here: a value fixed by an earlier
  // pass stays until something sets it.
  hidden_ = ownHidden_;
  constrained_ = false;
  bool result = false;
  for (Constraint& constraint : constraints_) {
    if (!constraint.Evaluate()) continue;
    // Later constraints are still evaluated so that their reasons stay current, but only the
    // first active one changes the item.
    if (!constrained_) {
      if (constraint.HasFixValue()) result = ApplyFixValue(constraint);
      // This can also show an item: with ownHidden_ true, an active constraint that carries a
      // hidden setting of false leaves hidden_ false.
      if (constraint.HasHidden()) hidden_ = constraint.HidesItem();
      constrained_ = true;
    }
  }
  return result;
}

bool CapsItem::SetDefaultValue(const std::u16string&) { return false; }

bool CapsItem::ResetToDefault() {
  const std::u16string& target =
      (lock_ && lock_->fixValuePresent()) ? lock_->fixedValue() : defaultValue_;
  if (currentValue_ == target) return true;
  // The target refers to text inside the item or its lock, so a copy is passed to keep the
  // argument stable while the setter changes the item.
  return SetCurrentValueForced(std::u16string(target));
}

StaticInfo CapsItem::StaticInfo() {
  // The qualification is needed because inside the class the plain name finds this method, not the
  // type.
  capsdb::StaticInfo info;
  info.name = Name();
  info.reservedText = ReservedText();
  info.dataInfo.assign(dataInfo_.begin(), dataInfo_.end());
  // Only the copies in the answer lose their offsets; the item's own entries keep theirs for the
  // cache record.
  for (DataInfo& entry : info.dataInfo) entry.offset = -1;
  info.typeName = TypeName();
  if (auto options = StaticOptions()) {
    info.hasStaticOptions = true;
    info.staticOptions = std::move(*options);
  }
  return info;
}

// Empty defaults let callers offer device codes or plug-in names to any item without checking its
// kind.
void CapsItem::ChooseByDeviceCodes(const std::u16string&, const std::vector<int32_t>&) {}
void CapsItem::ChooseByPlugins(const std::vector<std::u16string>&) {}

bool CapsItem::SetCustomMediaType(const std::u16string&, const std::u16string&,
                                  const std::u16string&) {
  return true;
}

bool CapsItem::AttachLock(std::unique_ptr<FeatureLock> lock) {
  if (lock_ || !lock) return false;
  lock_ = std::move(lock);
  return true;
}

bool CapsItem::NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) {
  // Either output may be null; those given are emptied, as the base kind can honour no lock.
  if (fixedValue) fixedValue->clear();
  if (names) names->clear();
  return false;
}

bool CapsItem::SetCurrentValueForced(const std::u16string& value) {
  return SetCurrentValue(value, kSetForced);
}

std::u16string CapsItem::ElementValue(const std::u16string&) { return {}; }

bool CapsItem::ApplyFixValue(Constraint& constraint) {
  // Writes the value directly, so a fixed value does not pass through SetCurrentValue and its
  // checks.
  currentValue_ = constraint.FixValue();
  return true;
}

bool CapsItem::IsHidden() const { return hidden_; }
bool CapsItem::HasDataInfo() const { return !dataInfo_.empty(); }
void CapsItem::SetDataInfo(std::vector<DataInfo> entries) {
  dataInfo_.assign(std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
}
// Zero is a real priority and a negative number means none: a definition starts at -1, but an
// empty item starts at 0.
bool CapsItem::HasPriority() const { return priority_ >= 0; }
void CapsItem::SetPriority(int32_t value) { priority_ = value; }
bool CapsItem::CarriesDataValues() const { return true; }
bool CapsItem::IsKnownValue(const std::u16string&) { return false; }
bool CapsItem::SetRequired(bool) { return false; }

void CapsItem::ReleaseLock() {
  if (!lock_) return;
  // The value is set while the lock is still attached. The default is named directly because
  // ResetToDefault would pick the lock's fixed value, if it has one.
  SetCurrentValueForced(std::u16string(defaultValue_));
  lock_.reset();
}

bool CapsItem::IsPluginItem() const { return pluginItem_; }

bool CapsItem::Serialize(SerialStream& stream) const {
  stream.WriteText(TypeName());
  WriteBaseRecord(stream);
  return true;
}

void CapsItem::WriteBaseRecord(SerialStream& stream) const {
  // Signed numbers are stored as their unsigned bit pattern, so a priority of -1 goes out as
  // 0xFFFFFFFF and is cast back to -1 on reading.
  stream.WriteU32(static_cast<uint32_t>(priority_));
  stream.WriteText(name_);
  stream.WriteText(currentValue_);
  stream.WriteByte(constrained_);
  stream.WriteText(defaultExpression());
  stream.WriteText(ReservedText());
  stream.WriteByte(hidden_);
  stream.WriteByte(ownHidden_);
  stream.WriteText(Source());
  // The count goes before the entries because the reader needs it to know where they end.
  stream.WriteU32(static_cast<uint32_t>(dataInfo_.size()));
  for (const DataInfo& entry : dataInfo_) {
    stream.WriteU32(static_cast<uint32_t>(entry.id));
    stream.WriteU32(static_cast<uint32_t>(entry.offset));
    stream.WriteText(entry.type);
    stream.WriteU32(static_cast<uint32_t>(entry.size));
  }
  WriteConstraints(stream, constraints_);
  stream.WriteText(Category());
  stream.WriteU32(static_cast<uint32_t>(reservedNumber_));
}

bool CapsItem::ReadBaseRecord(SerialStream& stream, ItemValues* model) {
  // The least room one entry takes: three 4-byte numbers and 6 bytes for its text, 18 in all.
  // ReadCount receives it together with the count.
  constexpr size_t kMinimumDataInfo = 4 + 4 + 6 + 4;
  uint32_t priority = 0;
  uint8_t constrained = 0, hidden = 0, ownHidden = 0;
  SerialStream::TextView reservedText, source;
  std::u16string expression;
  // A failed read leaves the fields read so far in place, so the caller must drop the item, as
  // AttributeItem::ReadRecord does.
  if (!stream.ReadU32(&priority) || !stream.ReadText(&name_) || !stream.ReadText(&currentValue_) ||
      !stream.ReadByte(&constrained) || !stream.ReadText(&expression) ||
      !stream.ReadTextView(&reservedText) || !stream.ReadByte(&hidden) ||
      !stream.ReadByte(&ownHidden) || !stream.ReadTextView(&source)) {
    return false;
  }
  if (!reservedText.empty()) reservedText.CopyTo(&rare().reservedText);
  // Stays kOther unless one of the three known words matches. Any other text is kept in the rare
  // block; an empty one needs no block, since Source() answers empty without it.
  source_ = SourceKind::kOther;
  for (SourceKind kind : {SourceKind::kNoOption, SourceKind::kDevice, SourceKind::kPlugin}) {
    if (source.Equals(SourceText(kind))) {
      source_ = kind;
      break;
    }
  }
  if (source_ == SourceKind::kOther && !source.empty()) source.CopyTo(&rare().source);
  priority_ = static_cast<int32_t>(priority);
  constrained_ = constrained != 0;
  hidden_ = hidden != 0;
  ownHidden_ = ownHidden != 0;
  uint32_t count = 0;
  if (!stream.ReadCount(&count, kMinimumDataInfo)) return false;
  dataInfo_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0, offset = 0, size = 0;
    std::u16string type;
    if (!stream.ReadU32(&id) || !stream.ReadU32(&offset) || !stream.ReadText(&type) ||
        !stream.ReadU32(&size)) {
      return false;
    }
    // Entries are appended without clearing the list first, which is why the item must start out
    // empty.
    dataInfo_.push_back(DataInfo{static_cast<int32_t>(id), static_cast<int32_t>(offset),
                                 std::move(type), static_cast<int32_t>(size)});
  }
  uint32_t reservedNumber = 0;
  std::u16string category;
  if (!ReadConstraints(stream, model, &constraints_) || !stream.ReadText(&category) ||
      !stream.ReadU32(&reservedNumber)) {
    return false;
  }
  setCategory(std::move(category));
  reservedNumber_ = static_cast<int32_t>(reservedNumber);
  // Sets the default only; unlike construction, it leaves the current value as the record gave it.
  setDefaultFromExpression(std::move(expression));
  return true;
}

const char16_t* CapsItem::SourceText(SourceKind kind) {
  switch (kind) {
    case SourceKind::kNoOption:
      return u"nooption";
    case SourceKind::kDevice:
      return u"device";
    case SourceKind::kPlugin:
      return u"plugin";
    case SourceKind::kOther:
      break;
  }
  return u"";
}

std::u16string CapsItem::Source() const {
  if (source_ != SourceKind::kOther) return SourceText(source_);
  return rare_ ? rare_->source : std::u16string();
}

std::optional<std::vector<OptionStaticInfo>> CapsItem::StaticOptions() { return std::nullopt; }

}  // namespace capsdb
