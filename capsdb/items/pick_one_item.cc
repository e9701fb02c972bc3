#include "capsdb/items/pick_one_item.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "capsdb/base/serial_stream.h"
#include "capsdb/items/feature_lock.h"

namespace capsdb {

PickOneItem::PickOneItem(ItemDefinition definition,
                         std::vector<std::unique_ptr<PickOneOption>> options)
    : CapsItem(std::move(definition)) {
  if (!options.empty()) AddOptionBlock(options.size());
  for (auto& option : options) AddOption(std::move(option));
  currentOption_ = FindOption(defaultValue());
}

PickOneItem::OptionChain::~OptionChain() {
  for (OptionBlock* block = first_; block != nullptr;) {
    PickOneOption* options = block->options();
    for (uint32_t i = 0; i < block->used; ++i) options[i].~PickOneOption();
    OptionBlock* next = block->next;
    ::operator delete(block);
    block = next;
  }
}

void PickOneItem::OptionChain::AddBlock(size_t slots, PickOneItem* owner) {
  // An option's place in its block is kept in as many bits as its place in the item.
  if (slots > PickOneOption::kMaximumPlace + 1) throw std::length_error("PickOneItem");
  void* room = ::operator new(sizeof(OptionBlock) + slots * sizeof(PickOneOption));
  auto* block = new (room) OptionBlock{nullptr, owner, 0, static_cast<uint32_t>(slots)};
  (last_ != nullptr ? last_->next : first_) = block;
  last_ = block;
}

void* PickOneItem::OptionChain::NextSlot() const {
  if (count_ > PickOneOption::kMaximumPlace) throw std::length_error("PickOneItem");
  return last_->options() + last_->used;
}

void PickOneItem::OptionChain::Placed(PickOneOption* option) {
  option->slot_ = last_->used;
  option->inItem_ = true;
  ++last_->used;
  ++count_;
}

PickOneOption* PickOneItem::OptionChain::at(size_t place) const {
  for (OptionBlock* block = first_; block != nullptr; block = block->next) {
    if (place < block->used) return block->options() + place;
    place -= block->used;
  }
  return nullptr;
}

uint32_t PickOneItem::OptionChain::PlaceOf(const PickOneOption* option) const {
  const OptionBlock* home = BlockOf(option);
  uint32_t before = 0;
  for (OptionBlock* block = first_; block != nullptr; block = block->next) {
    if (block == home) return before + option->slot_;
    before += block->used;
  }
  return PickOneOption::kNoBase;
}

const PickOneItem::OptionBlock* PickOneItem::BlockOf(const PickOneOption* option) {
  const auto* first = reinterpret_cast<const char*>(option) - option->slot_ * sizeof(PickOneOption);
  return reinterpret_cast<const OptionBlock*>(first - sizeof(OptionBlock));
}

PickOneOption* PickOneItem::AddOption(std::unique_ptr<PickOneOption> option) {
  if (!option) return nullptr;
  // Taken into the item's room: the caller's object is left empty and goes.
  return AddPlaced(new (NextRoom()) PickOneOption(std::move(*option)));
}

void* PickOneItem::NextRoom() {
  if (!HasFreeSlot()) AddOptionBlock(std::max<size_t>(8, options_.size()));
  return options_.NextSlot();
}

PickOneOption* PickOneItem::AddPlaced(PickOneOption* added) {
  added->firstOfName_ = FindOption(added->name()) == nullptr;
  options_.Placed(added);
  evaluatedStale_ = true;
  // The first option of a name wins, in the index as in the scan.
  if (options_.size() == kIndexedOptions + 1) {
    for (PickOneOption* each : options_) {
      if (each->firstOfName_) optionIndex_.Add(each);
    }
  } else if (options_.size() > kIndexedOptions + 1 && added->firstOfName_ &&
             !optionIndex_.empty()) {
    // An index that could not be made stays empty, and the options are scanned instead.
    optionIndex_.Add(added);
  }
  return added;
}

std::unique_ptr<PickOneItem> PickOneItem::WithRoomFor(ItemDefinition definition,
                                                      size_t optionCount) {
  std::unique_ptr<PickOneItem> item(new PickOneItem(std::move(definition)));
  if (optionCount > 0) item->AddOptionBlock(optionCount);
  return item;
}

PickOneOption* PickOneItem::EmplaceOption(std::u16string_view name, bool combination,
                                          ItemValues* texts) {
  void* slot = NextRoom();
  const std::u16string* kept = KeptText(texts, name);
  PickOneOption* option =
      kept != nullptr ? new (slot) PickOneOption(kept, false, combination)
                      : new (slot) PickOneOption(new std::u16string(name), true, combination);
  return AddPlaced(option);
}

void PickOneItem::StandCombinationsOn(PickOneOption* plain) {
  for (PickOneOption* option : options_) {
    if (option->IsCombination()) option->setBase(plain);
  }
}

std::vector<PickOneOption*> PickOneItem::Options() const {
  std::vector<PickOneOption*> options;
  options.reserve(options_.size());
  for (PickOneOption* option : options_) options.push_back(option);
  return options;
}

PickOneOption* PickOneItem::FindOption(const std::u16string& name) const {
  if (options_.size() <= kIndexedOptions || optionIndex_.empty()) {
    for (PickOneOption* option : options_) {
      if (SameText(option->name(), name)) return option;
    }
    return nullptr;
  }
  return optionIndex_.Find(name);
}

PickOneOption* PickOneItem::FindCurrentOption() const {
  // The current option is usually the one the value names; only the first option of a name is
  // ever found by it.
  if (currentOption_ != nullptr && currentOption_->firstOfName_ &&
      currentOption_->name() == currentValue_) {
    return currentOption_;
  }
  return FindOption(currentValue_);
}

namespace {

void EvaluateEach(ConstraintList::View constraints) {
  for (Constraint& constraint : constraints) constraint.Evaluate();
}

}  // namespace

PickOneItem::EvaluatedOption PickOneItem::ListsOf(PickOneOption* option) {
  // Evaluating a combination option evaluates its own constraints, then its base's; a base
  // never stands on another option itself.
  PickOneOption* base = option->base();
  return {option->constraints_.view(),
          base != nullptr ? base->constraints_.view() : ConstraintList::View()};
}

const CompactVector<PickOneItem::EvaluatedOption>& PickOneItem::EvaluatedOptions() {
  if (evaluatedStale_) {
    size_t count = 0;
    for (PickOneOption* option : options_) count += option->HasConstraints() ? 1 : 0;
    // Made to measure: most items list one or two options, and a list that grew would carry
    // room it never uses.
    CompactVector<EvaluatedOption> lists;
    lists.reserve(count);
    for (PickOneOption* option : options_) {
      if (option->HasConstraints()) lists.push_back(ListsOf(option));
    }
    evaluated_ = std::move(lists);
    evaluatedStale_ = false;
  }
  return evaluated_;
}

std::u16string PickOneItem::CopyCurrentValue() {
  return currentOption_ ? currentOption_->BaseName() : std::u16string();
}

bool PickOneItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  if (lock_ && !lock_->Accepts(value)) return false;
  return SelectByName(value, mode);
}

bool PickOneItem::SelectByName(const std::u16string& value, int32_t mode) {
  PickOneOption* option = FindOption(value);
  if (!option) return false;
  if (mode != kSetForced && option->IsDisabled()) return false;
  currentValue_ = value;
  currentOption_ = option;
  if (mode == kSetValidated) return !ApplyConstraints();
  return true;
}

bool PickOneItem::SelectFirstAvailable() {
  // Copies: a successful selection changes currentValue_.
  const std::u16string current = currentValue_;
  const std::u16string fallback = defaultValue();
  for (PickOneOption* option : options_) {
    if (option->name() == current || option->name() == fallback) continue;
    if (SelectByName(option->name(), kSetValidated)) return true;
  }
  return false;
}

bool PickOneItem::KeepCurrentOption(PickOneOption** checked) {
  // A lock may have moved the value while failing to act: then select as any validated set.
  if (lock_) return SelectByName(std::u16string(currentValue_), kSetValidated);
  PickOneOption* option = FindCurrentOption();
  if (!option || option->IsDisabled()) return false;
  *checked = option;
  // The item's own constraints were evaluated just before with this very value and none was
  // active: a validated selection would evaluate them again to the same result.
  currentOption_ = option;
  return true;
}

bool PickOneItem::Reevaluate() {
  const bool result = ApplyConstraints();
  PickOneOption* checked = nullptr;  // its constraints were evaluated after the last change
  if (!constrained_) {
    const bool lockActed = lock_ && lock_->Enforce(*this);
    if (!lockActed && !KeepCurrentOption(&checked) &&
        !SelectByName(std::u16string(defaultValue()), kSetValidated)) {
      SelectFirstAvailable();
    }
  }
  // Options without constraints have no state to bring up to date. An entry with the checked
  // option's lists names the very constraints that were just evaluated.
  const EvaluatedOption done = checked != nullptr ? ListsOf(checked) : EvaluatedOption();
  for (const EvaluatedOption& entry : EvaluatedOptions()) {
    if (checked != nullptr && entry == done) continue;
    EvaluateEach(entry.own);
    EvaluateEach(entry.base);
  }
  return result;
}

ItemDescription PickOneItem::Describe() {
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  description.optionCount = static_cast<int32_t>(options_.size());
  std::vector<OptionDescription> options;
  options.reserve(options_.size());
  for (PickOneOption* option : options_) options.push_back(option->Describe());
  if (lock_) lock_->MarkLockedOut(&options, currentValue_);
  description.typeData = std::move(options);
  return description;
}

bool PickOneItem::SetDefaultValue(const std::u16string& value) {
  PickOneOption* option = FindOption(value);
  if (!option) return false;
  setDefaultValueText(value);
  currentValue_ = value;
  currentOption_ = option;
  return true;
}

bool PickOneItem::NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) {
  if (!FindOption(*fixedValue)) fixedValue->clear();
  std::vector<std::u16string> valid;
  for (std::u16string& name : *names) {
    if (FindOption(name)) valid.push_back(std::move(name));
  }
  if (!fixedValue->empty()) valid.clear();
  *names = std::move(valid);
  return !fixedValue->empty() || !names->empty();
}

std::u16string PickOneItem::TypeName() const { return u"pickone"; }

std::u16string PickOneItem::ElementValue(const std::u16string& name) {
  PickOneOption* option = FindOption(name);
  return option ? option->BaseName() : std::u16string();
}

bool PickOneItem::ApplyFixValue(Constraint& constraint) {
  currentValue_ = constraint.FixValue();
  PickOneOption* option = FindOption(currentValue_);
  if (!option) return false;
  currentOption_ = option;
  return true;
}

bool PickOneItem::CarriesDataValues() const {
  return !options_.empty() && !options_.front()->dataValues().empty();
}

bool PickOneItem::IsKnownValue(const std::u16string& name) { return FindOption(name) != nullptr; }

std::unique_ptr<PickOneItem> PickOneItem::ReadRecord(SerialStream& stream, ItemValues* model) {
  // Tag, name, display text and five counts.
  constexpr size_t kMinimumOption = 6 + 6 + 6 + 5 * 4;
  std::unique_ptr<PickOneItem> item(new PickOneItem());
  uint32_t count = 0;
  if (!item->ReadBaseRecord(stream, model) || !stream.ReadCount(&count, kMinimumOption)) {
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    bool combination = false;
    std::u16string name;
    if (!PickOneOption::ReadRecordHead(stream, &combination, &name)) return nullptr;
    if (!item->HasFreeSlot()) {
      // Most items fit one block. Beyond it blocks grow with the options actually read, so a
      // count that lies costs no more than the options the record really holds.
      item->AddOptionBlock(std::min<size_t>(count - i, std::max<size_t>(kFirstOptionBlock, i)));
    }
    PickOneOption* option = item->EmplaceOption(name, combination, model);
    if (!option->ReadRecordBody(stream, model)) return nullptr;
  }
  if (!item->options_.empty() && item->name_.find(u"_mediatype") != std::u16string::npos) {
    // A damaged record may store "plain" itself as a combination option: then they stand on
    // none.
    item->StandCombinationsOn(item->FindOption(u"plain"));
  }
  item->currentOption_ = item->FindOption(item->defaultValue());
  return item;
}

bool PickOneItem::Serialize(SerialStream& stream) const {
  stream.WriteText(TypeName());
  WriteBaseRecord(stream);
  stream.WriteU32(static_cast<uint32_t>(options_.size()));
  for (PickOneOption* option : options_) option->Serialize(stream);
  return true;
}

std::optional<std::vector<OptionStaticInfo>> PickOneItem::StaticOptions() {
  std::vector<OptionStaticInfo> options;
  options.reserve(options_.size());
  for (PickOneOption* option : options_) options.push_back(option->StaticInfo());
  return options;
}

std::u16string PickOneItem::DataValue(int32_t id) {
  // Looked up by name rather than through the current option: a fixed value may have moved
  // currentValue away from the selected option.
  for (PickOneOption* option : options_) {
    if (option->name() == currentValue_) return option->DataValue(id);
  }
  return {};
}

void PickOneItem::ChooseByDeviceCodes(const std::u16string& category,
                                      const std::vector<int32_t>& codes) {
  if (Source() != u"device") return;
  std::u16string fallback;
  bool found = false;
  for (PickOneOption* option : options_) {
    const PickOneOption::Codes* optionCodes = nullptr;
    if (category == u"option") {
      optionCodes = &std::as_const(*option).deviceCodes();
    } else if (category == u"localoption") {
      optionCodes = &std::as_const(*option).localDeviceCodes();
    } else {
      return;
    }
    if (optionCodes->empty()) {
      fallback = option->name();
      continue;
    }
    bool matched = false;
    for (int32_t code : *optionCodes) {
      for (int32_t reported : codes) matched = matched || code == reported;
    }
    if (matched) {
      SetCurrentValue(option->name(), kSetForced);
      found = true;
    }
  }
  if (!found) SetCurrentValue(fallback, kSetForced);
}

void PickOneItem::ChooseByPlugins(const std::vector<std::u16string>& plugins) {
  if (Source() != u"plugin") return;
  std::u16string fallback;
  bool found = false;
  for (PickOneOption* option : options_) {
    const PickOneOption::PluginIds& required = std::as_const(*option).pluginIds();
    if (required.empty()) {
      fallback = option->name();
      continue;
    }
    // Every required name must begin some reported name; a reported name may serve several.
    bool all = true;
    for (const std::u16string& name : required) {
      bool present = false;
      for (const std::u16string& reported : plugins) {
        present = present || reported.compare(0, name.size(), name) == 0;
      }
      all = all && present;
    }
    if (all) {
      SetCurrentValue(option->name(), kSetForced);
      found = true;
    }
  }
  if (!found) SetCurrentValue(fallback, kSetForced);
}

bool PickOneItem::SetCustomMediaType(const std::u16string& slotName, const std::u16string& baseName,
                                     const std::u16string& displayName) {
  if (slotName.empty() || baseName.empty()) return false;
  PickOneOption* option = FindOption(slotName);
  if (!option) return false;
  option->setDisplayName(displayName);
  // An ordinary option, or a base that is a combination option, stands on none.
  option->setBase(FindOption(baseName));
  return true;
}

}  // namespace capsdb
