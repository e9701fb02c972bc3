/*
 * Keeps one choice's name, constraints and data values, a block of rarer extras made on first
 * write, and the place of the base a combination option stands on. The option's disabled state
 * joins its own constraints with the base's; Describe reports that union from the states already
 * stored, so an evaluation has to come first. Base links and change notices go through the owning
 * item and need the option to be placed in one. Serialize and the two read steps share one field
 * order and must change together.
 */
#include "capsdb/items/pick_one_option.h"

#include "capsdb/base/serial_stream.h"
#include "capsdb/items/pick_one_item.h"

namespace capsdb {

PickOneOption::PickOneOption(const std::u16string* name, bool ownsName, bool combination)
    : name_(name),
      baseIndex_(kNoBase),
      ownsName_(ownsName),
      combination_(combination),
      slot_(0),
      inItem_(false),
      firstOfName_(false) {}

// The base is not carried over: it is a place number with meaning only inside one item, so it has
// to be set again after placing.
PickOneOption::PickOneOption(PickOneOption&& other) noexcept
    : name_(other.name_),
      baseIndex_(kNoBase),
      ownsName_(other.ownsName_),
      combination_(other.combination_),
      slot_(0),
      inItem_(false),
      firstOfName_(false),
      constraints_(std::move(other.constraints_)),
      dataValues_(std::move(other.dataValues_)),
      extras_(std::move(other.extras_)) {
  // Both objects now point at the same name; clearing the flag leaves one owner, so it is deleted
  // once.
  other.ownsName_ = false;
}
PickOneOption::PickOneOption(std::u16string name)
    : PickOneOption(new std::u16string(std::move(name)), true, false) {}
PickOneOption::PickOneOption(const std::u16string* keptName)
    : PickOneOption(keptName, false, false) {}

std::unique_ptr<PickOneOption> PickOneOption::Combination(std::u16string name) {
  return std::unique_ptr<PickOneOption>(
      new PickOneOption(new std::u16string(std::move(name)), true, true));
}
PickOneOption::~PickOneOption() {
  if (ownsName_) delete name_;
}

PickOneOption::Extras& PickOneOption::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const PickOneOption::Extras& PickOneOption::extrasOrNone() const {
  static const Extras kNone;
  return extras_ ? *extras_ : kNone;
}

const std::u16string& PickOneOption::displayName() const {
  static const std::u16string kNone;
  const Extras& extras = extrasOrNone();
  return extras.displayName ? *extras.displayName : kNone;
}

void PickOneOption::setDisplayName(std::u16string text) {
  extras().displayName = std::make_unique<std::u16string>(std::move(text));
}

bool PickOneOption::IsDisabled() {
  // Both sides are evaluated even when the first already disables the option: Describe later reads
  // the base's states too, and an early return would leave them stale.
  const bool own = AnyConstraintActive(constraints_);
  if (!combination_) return own;
  PickOneOption* standsOn = base();
  const bool base = standsOn != nullptr && standsOn->IsDisabled();
  return own || base;
}

// The recursion ends after one step, because setBase accepts no combination option as a base and a
// plain option has none.
bool PickOneOption::HasConstraints() const {
  if (!constraints_.empty()) return true;
  const PickOneOption* standsOn = base();
  return standsOn != nullptr && standsOn->HasConstraints();
}

PickOneOption* PickOneOption::base() const {
  if (baseIndex_ == kNoBase) return nullptr;
  PickOneItem* item = owner();
  return item != nullptr ? item->options_.at(baseIndex_) : nullptr;
}

// The old base is dropped before the checks, so a refused one leaves the option on none. The owner
// is told only when the place differs in the end: going from place 3 to 3 gives no notice, from 3
// to none does.
bool PickOneOption::setBase(PickOneOption* base) {
  const uint32_t before = baseIndex_;
  baseIndex_ = kNoBase;
  PickOneItem* item = owner();
  bool placed = base == nullptr;
  if (combination_ && base != nullptr && !base->combination_ && item != nullptr &&
      base->owner() == item) {
    baseIndex_ = item->options_.PlaceOf(base);
    placed = true;
  }
  if (baseIndex_ != before) notifyOwner();
  return placed;
}

// The flag is tested first because OwnerOf reads the header of an item's block, and an option
// outside any item lies in no such block.
PickOneItem* PickOneOption::owner() const { return inItem_ ? PickOneItem::OwnerOf(this) : nullptr; }

// The notice may precede the change because it only marks the item's list stale. It is given per
// call, so a later change through a kept reference goes unannounced.
ConstraintList& PickOneOption::constraints() {
  notifyOwner();
  return constraints_;
}

void PickOneOption::notifyOwner() {
  if (PickOneItem* item = owner()) item->OptionsChanged();
}

std::u16string PickOneOption::DataValue(int32_t id) const {
  for (const DataValueView value : dataValues_) {
    if (value.id == id) return value.value;
  }
  return {};
}

std::u16string PickOneOption::BaseName() const {
  if (!combination_) return *name_;
  const PickOneOption* standsOn = base();
  return standsOn ? standsOn->name() : std::u16string();
}

OptionDescription PickOneOption::Describe() const {
  OptionDescription description;
  description.name = *name_;
  description.displayName = displayName();
  description.reasons = ActiveReasons(constraints_);
  description.disabled = !description.reasons.empty();
  for (const DataValueView value : dataValues_) description.values.push_back(value.value);
  // The base's reasons follow the option's own, and either side disables the result: no own reason
  // and two from the base give a disabled description with two reasons. Data values stay the
  // option's own.
  if (const PickOneOption* standsOn = combination_ ? base() : nullptr) {
    OptionDescription base = standsOn->Describe();
    for (ConstraintReason& reason : base.reasons) description.reasons.push_back(std::move(reason));
    description.disabled = description.disabled || base.disabled;
  }
  return description;
}

OptionStaticInfo PickOneOption::StaticInfo() const {
  OptionStaticInfo info;
  info.name = *name_;
  info.displayName = displayName();
  for (const DataValueView value : dataValues_) info.values.push_back(value.value);
  return info;
}

// The base and the plug-in ids are not written, so the base must be linked again after reading.
// Signed ids and codes go out as unsigned bits: -1 is written as 4294967295, and the reader's cast
// restores it.
void PickOneOption::Serialize(SerialStream& stream) const {
  stream.WriteText(IsCombination() ? u"ariaspoe" : u"poe");
  stream.WriteText(*name_);
  WriteConstraints(stream, constraints_);
  stream.WriteU32(static_cast<uint32_t>(dataValues_.size()));
  for (const DataValueView value : dataValues_) {
    stream.WriteU32(static_cast<uint32_t>(value.id));
    stream.WriteText(value.value);
  }
  const Extras& extras = extrasOrNone();
  stream.WriteText(displayName());
  stream.WriteU32(static_cast<uint32_t>(extras.deviceCodes.size()));
  for (int32_t code : extras.deviceCodes) stream.WriteU32(static_cast<uint32_t>(code));
  stream.WriteU32(static_cast<uint32_t>(extras.localDeviceCodes.size()));
  for (int32_t code : extras.localDeviceCodes) stream.WriteU32(static_cast<uint32_t>(code));
  stream.WriteU32(static_cast<uint32_t>(extras.attributes.size()));
  for (const auto& attribute : extras.attributes) {
    stream.WriteText(attribute.first);
    stream.WriteText(attribute.second);
  }
}

bool PickOneOption::ReadRecordHead(SerialStream& stream, bool* combination, std::u16string* name) {
  SerialStream::TextView tag;
  if (!stream.ReadTextView(&tag) || !stream.ReadText(name)) return false;
  *combination = tag.Equals(u"ariaspoe");
  return *combination || tag.Equals(u"poe");
}

bool PickOneOption::ReadRecordBody(SerialStream& stream, ItemValues* model) {
  // The fewest bytes one entry can take: a four-byte id and a text of at least six, or two such
  // texts. With 25 bytes left, a count of 3 data values cannot be right, as they need 30.
  constexpr size_t kMinimumDataValue = 4 + 6;
  constexpr size_t kMinimumAttribute = 6 + 6;
  uint32_t count = 0;
  if (!ReadConstraints(stream, model, &constraints_) ||
      !stream.ReadCount(&count, kMinimumDataValue)) {
    return false;
  }
  dataValues_.reserve(count);  // every count here is bounded by the bytes left
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    std::u16string value;
    if (!stream.ReadU32(&id) || !stream.ReadText(&value)) return false;
    dataValues_.push_back(static_cast<int32_t>(id), value, model);
  }
  SerialStream::TextView displayName;
  if (!stream.ReadTextView(&displayName)) return false;
  if (!displayName.empty()) {
    std::u16string text;
    displayName.CopyTo(&text);
    setDisplayName(std::move(text));
  }
  for (auto codes : {&Extras::deviceCodes, &Extras::localDeviceCodes}) {
    if (!stream.ReadCount(&count, 4)) return false;
    // Skipping before extras() is called spares an option without codes the allocation.
    if (count == 0) continue;
    Codes& into = extras().*codes;
    into.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t code = 0;
      stream.ReadU32(&code);  // cannot fail: the count was checked against the bytes left
      into.push_back(static_cast<int32_t>(code));
    }
  }
  if (!stream.ReadCount(&count, kMinimumAttribute)) return false;
  if (count == 0) return true;
  Attributes& attributes = extras().attributes;
  attributes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string attributeName, value;
    if (!stream.ReadText(&attributeName) || !stream.ReadText(&value)) return false;
    attributes.emplace_back(std::move(attributeName), std::move(value));
  }
  return true;
}

}  // namespace capsdb
