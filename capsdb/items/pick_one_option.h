// PickOneOption: one choice of a pick-one item, with its own constraints (any active one
// disables it) and the data values it stores. A combination option ("+name") also stands on a
// base option of the same item whose state it shares. The item owns its options.
#ifndef CAPSDB_ITEMS_PICK_ONE_OPTION_H_
#define CAPSDB_ITEMS_PICK_ONE_OPTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/constraints/constraint.h"
#include "capsdb/items/item_types.h"

namespace capsdb {

class PickOneItem;
class SerialStream;

class PickOneOption {
 public:
  explicit PickOneOption(std::u16string name);
  // An option named by a text the model keeps (ItemValues::KeepText), which outlives it: the
  // many options of a model that share a name then share one copy of it.
  explicit PickOneOption(const std::u16string* keptName);
  // A combination option of that name, standing on no option yet.
  static std::unique_ptr<PickOneOption> Combination(std::u16string name);
  ~PickOneOption();
  PickOneOption(const PickOneOption&) = delete;
  PickOneOption& operator=(const PickOneOption&) = delete;

  // Evaluates every constraint, and a combination option's base's too; true when any is active.
  bool IsDisabled();
  // The value of the first data value with this id, or empty.
  std::u16string DataValue(int32_t id) const;
  // The name the item reports for this choice: a combination option's base's.
  std::u16string BaseName() const;
  // Uses the constraint states of the last evaluation, a combination option's base's included.
  OptionDescription Describe() const;
  OptionStaticInfo StaticInfo() const;
  bool IsCombination() const { return combination_; }
  // The option a combination option stands on, or null.
  PickOneOption* base() const;
  // Stands a combination option on another option of the item that holds it, or on none (null);
  // false, standing on none, when this option is in no item, base is not in the same one, or
  // base is a combination option itself (a chain of them could loop back on itself).
  bool setBase(PickOneOption* base);
  void Serialize(SerialStream& stream) const;
  // An option record of the description cache ("poe" or "ariaspoe") is read in two steps, so
  // that the item can place the option in its own room between them. The head: whether it is a
  // combination option, and its name; false when it is cut short or its tag is neither.
  // ReadRecordBody reads the rest into the new option, constraints linked to the model.
  static bool ReadRecordHead(SerialStream& stream, bool* combination, std::u16string* name);
  bool ReadRecordBody(SerialStream& stream, ItemValues* model);

  const std::u16string& name() const { return *name_; }
  const std::u16string& displayName() const;
  void setDisplayName(std::u16string text);
  // Changing the constraints through this accessor tells the owning item to look again at
  // which of its options a pass must evaluate.
  ConstraintList& constraints();
  const ConstraintList& constraints() const { return constraints_; }
  // Whether evaluating this option's state evaluates any constraint at all.
  bool HasConstraints() const;
  DataValueList& dataValues() { return dataValues_; }
  const DataValueList& dataValues() const { return dataValues_; }
  // The lists below belong to few options. Their non-const accessors make room for the list in
  // the option; readers use the const ones, which answer an empty list for an option without.
  // Codes by which the device reports this option as installed.
  using Codes = CompactVector<int32_t>;
  Codes& deviceCodes() { return extras().deviceCodes; }
  const Codes& deviceCodes() const { return extrasOrNone().deviceCodes; }
  Codes& localDeviceCodes() { return extras().localDeviceCodes; }
  const Codes& localDeviceCodes() const { return extrasOrNone().localDeviceCodes; }
  // Option attributes from the description (name, value), in document order.
  using Attributes = CompactVector<std::pair<std::u16string, std::u16string>>;
  Attributes& attributes() { return extras().attributes; }
  const Attributes& attributes() const { return extrasOrNone().attributes; }
  // Plug-in function ids that make this option available.
  using PluginIds = CompactVector<std::u16string>;
  PluginIds& pluginIds() { return extras().pluginIds; }
  const PluginIds& pluginIds() const { return extrasOrNone().pluginIds; }

 private:
  friend class PickOneItem;

  // At most this many options in an item: places are kept in 30 bits.
  static constexpr uint32_t kMaximumPlace = (uint32_t{1} << 30) - 2;
  static constexpr uint32_t kNoBase = kMaximumPlace + 1;

  PickOneOption(const std::u16string* name, bool ownsName, bool combination);
  // Takes everything from an option in no item, as the item that takes it places it in its room.
  PickOneOption(PickOneOption&& other) noexcept;
  // The item that holds this option, found through the block it lies in; null when in none.
  PickOneItem* owner() const;
  // Tells the owning item, if any, that the options a pass evaluates may have changed.
  void notifyOwner();

  // A pass reads the name, the flags and the constraints of the current option: they come
  // first, so that they share as few lines as they can.
  const std::u16string* name_;  // kept by the model, or this option's own (ownsName_)
  // A combination option's base, by its place among the owning item's options.
  uint32_t baseIndex_ : 30;
  uint32_t ownsName_ : 1;
  uint32_t combination_ : 1;
  // Set by the item that takes the option: the option's place in its block, whether it is in an
  // item at all, and whether no earlier option of that item has its name.
  uint32_t slot_ : 30;
  uint32_t inItem_ : 1;
  uint32_t firstOfName_ : 1;
  ConstraintList constraints_;
  DataValueList dataValues_;
  // What only some options carry, kept apart so that every option stays small: a pass and a
  // release then touch fewer cache lines.
  struct Extras {
    std::unique_ptr<std::u16string> displayName;  // rarer still: custom media types set it
    Codes deviceCodes;
    Codes localDeviceCodes;
    Attributes attributes;
    PluginIds pluginIds;
  };
  Extras& extras();
  const Extras& extrasOrNone() const;

  std::unique_ptr<Extras> extras_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_PICK_ONE_OPTION_H_
