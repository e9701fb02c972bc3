// PickOneItem: a feature whose value is the name of one of its options. It owns its options;
// the current option points into them (or is null when the value names no option). A pass only
// evaluates the options that have constraints, through a list of their constraint blocks that is
// made again whenever an option tells the item its constraints or base changed.
#ifndef CAPSDB_ITEMS_PICK_ONE_ITEM_H_
#define CAPSDB_ITEMS_PICK_ONE_ITEM_H_

#include <string_view>
#include <vector>

#include "capsdb/base/same_text.h"
#include "capsdb/base/text_index.h"
#include "capsdb/items/caps_item.h"
#include "capsdb/items/pick_one_option.h"

namespace capsdb {

class PickOneItem : public CapsItem {
 public:
  // The current option is the one named like the expanded default, if any.
  PickOneItem(ItemDefinition definition, std::vector<std::unique_ptr<PickOneOption>> options);
  // The body of a "pickone" record of the description cache. The options are restored, the
  // combination options of a "_mediatype" item are linked to its "plain" option again, and the
  // option named like the expanded default is selected. Null when the record is cut short.
  static std::unique_ptr<PickOneItem> ReadRecord(SerialStream& stream, ItemValues* model);

  std::u16string CopyCurrentValue() override;
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  ItemDescription Describe() override;
  bool Reevaluate() override;
  bool SetDefaultValue(const std::u16string& value) override;
  bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names) override;
  std::u16string TypeName() const override;
  std::u16string ElementValue(const std::u16string& name) override;
  bool ApplyFixValue(Constraint& constraint) override;
  bool CarriesDataValues() const override;
  bool IsKnownValue(const std::u16string& name) override;
  bool Serialize(SerialStream& stream) const override;
  std::optional<std::vector<OptionStaticInfo>> StaticOptions() override;
  void ChooseByDeviceCodes(const std::u16string& category,
                           const std::vector<int32_t>& codes) override;
  void ChooseByPlugins(const std::vector<std::u16string>& plugins) override;
  bool SetCustomMediaType(const std::u16string& slotName, const std::u16string& baseName,
                          const std::u16string& displayName) override;
  std::u16string DataValue(int32_t id) override;

  std::vector<PickOneOption*> Options() const;
  PickOneOption* FindOption(const std::u16string& name) const;
  void SetCurrentOption(PickOneOption* option) { currentOption_ = option; }
  // Selects the first option of that name; a disabled one only in mode 1. In mode 0 the
  // selection fails when an active constraint then forces a value onto the item.
  bool SelectByName(const std::u16string& value, int32_t mode);
  // Selects, in mode 0, the first option other than the current and default ones that takes.
  bool SelectFirstAvailable();

  PickOneOption* currentOption() const { return currentOption_; }
  // Appends an option: it is moved into the item's own room, and the handed-in object goes.
  // Returns where the option now lies.
  PickOneOption* AddOption(std::unique_ptr<PickOneOption> option);

  // For a reader that places the options straight into the item: an item without options yet,
  // with room for optionCount of them in one block. EmplaceOption then adds each in order, and
  // SelectDefaultOption selects as the constructor above does once they are all there.
  static std::unique_ptr<PickOneItem> WithRoomFor(ItemDefinition definition, size_t optionCount);
  // A new option after the others, kept in a block the item owns (a further block is made when
  // the room is used up). The name is final: the item looks options up by it. It is kept by
  // |texts| when that model keeps texts, else by the option.
  PickOneOption* EmplaceOption(std::u16string_view name, bool combination, ItemValues* texts);
  void SelectDefaultOption() { currentOption_ = FindOption(defaultValue()); }
  // Stands every combination option on plain, as the readers link a media-type item's options
  // (PickOneOption::setBase: on none when plain is null or a combination option itself).
  void StandCombinationsOn(PickOneOption* plain);

 private:
  friend class PickOneOption;

  PickOneItem() = default;
  explicit PickOneItem(ItemDefinition definition) : CapsItem(std::move(definition)) {}
  // An option whose state a pass must evaluate, as the lists of constraints that evaluating it
  // evaluates (its own, then its base's), so that a pass reads those lists without visiting the
  // option objects. Valid until an option reports a change through OptionsChanged.
  struct EvaluatedOption {
    ConstraintList::View own;
    ConstraintList::View base;
    bool operator==(const EvaluatedOption& o) const { return own == o.own && base == o.base; }
  };
  static EvaluatedOption ListsOf(PickOneOption* option);

  // Called by an owned option whose constraints or base may have changed.
  void OptionsChanged() { evaluatedStale_ = true; }
  // The options whose state a pass must evaluate, in option order.
  const CompactVector<EvaluatedOption>& EvaluatedOptions();
  // FindOption(currentValue_), answered from the current option when it is that option.
  PickOneOption* FindCurrentOption() const;
  // Reevaluate's validated selection of the current value, right after the item's constraints
  // were found inactive; sets *checked to the option whose constraints it evaluated.
  bool KeepCurrentOption(PickOneOption** checked);

  // A block of options: the header, then room for capacity options side by side.
  struct OptionBlock {
    OptionBlock* next;  // made after this one
    PickOneItem* owner;
    uint32_t used;
    uint32_t capacity;
    PickOneOption* options() { return reinterpret_cast<PickOneOption*>(this + 1); }
  };
  static_assert(sizeof(OptionBlock) % alignof(PickOneOption) == 0);

  // Every option lives in a chain of blocks the item owns, in option order: no option is an
  // allocation of its own, and a scan over them reads contiguous memory. An option finds its
  // item through the header of its block. Options never move once placed.
  class OptionChain {
   public:
    class Iterator {
     public:
      Iterator(OptionBlock* block, uint32_t at) : block_(block), at_(at) { SkipEmpty(); }
      PickOneOption* operator*() const { return block_->options() + at_; }
      Iterator& operator++() {
        ++at_;
        SkipEmpty();
        return *this;
      }
      bool operator!=(const Iterator& o) const { return block_ != o.block_ || at_ != o.at_; }

     private:
      void SkipEmpty() {
        while (block_ != nullptr && at_ == block_->used) {
          block_ = block_->next;
          at_ = 0;
        }
      }
      OptionBlock* block_;
      uint32_t at_;
    };

    OptionChain() = default;
    OptionChain(const OptionChain&) = delete;
    OptionChain& operator=(const OptionChain&) = delete;
    ~OptionChain();

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Iterator begin() const { return Iterator(first_, 0); }
    Iterator end() const { return Iterator(nullptr, 0); }
    PickOneOption* front() const { return *begin(); }
    // The option at that place; the blocks are few, most items have one.
    PickOneOption* at(size_t place) const;
    // The place of an option in some item's blocks: kNoBase when not in this chain's.
    uint32_t PlaceOf(const PickOneOption* option) const;
    bool HasFreeSlot() const { return last_ != nullptr && last_->used < last_->capacity; }
    // Room for that many more options after the others.
    void AddBlock(size_t slots, PickOneItem* owner);
    // The room for the next option, in the last block, which must have room; Placed then counts
    // the option built there. Throws std::length_error once the item holds all it can.
    void* NextSlot() const;
    void Placed(PickOneOption* option);

   private:
    OptionBlock* first_ = nullptr;
    OptionBlock* last_ = nullptr;
    uint32_t count_ = 0;
  };

  static constexpr size_t kFirstOptionBlock = 32;

  // The block an option placed in an item lies in, and so the item that holds it.
  static const OptionBlock* BlockOf(const PickOneOption* option);
  static PickOneItem* OwnerOf(const PickOneOption* option) { return BlockOf(option)->owner; }
  // The room for one more option, a further block made when the room is used up.
  void* NextRoom();
  // Counts a newly placed option among the options, and indexes it.
  PickOneOption* AddPlaced(PickOneOption* option);
  // Room for that many more options, taken by EmplaceOption.
  void AddOptionBlock(size_t slots) { options_.AddBlock(slots, this); }
  bool HasFreeSlot() const { return options_.HasFreeSlot(); }
  struct OptionName {
    const std::u16string& operator()(const PickOneOption& option) const { return option.name(); }
  };

  // Items with few options find them by scanning, which costs no memory and, for such sizes,
  // less time than a lookup; above this many options an index by name is kept as well.
  static constexpr size_t kIndexedOptions = 16;

  // What a pass reads comes first; the options themselves are only visited when listed here.
  // The flag is first so that it takes room the base leaves at its end.
  bool evaluatedStale_ = true;
  PickOneOption* currentOption_ = nullptr;
  CompactVector<EvaluatedOption> evaluated_;
  OptionChain options_;
  // The first option of each name; empty while the options are few.
  TextIndex<PickOneOption, OptionName> optionIndex_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_PICK_ONE_ITEM_H_
