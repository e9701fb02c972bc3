// CapsItem: the base of every item of a model (features, device options, attributes, tables,
// plug-in and wrapping items). Its virtual operations are the contract the loading,
// constraint, customisation and device subsystems rely on. An item owns its constraints, its
// data layout and its feature lock; it belongs to exactly one ItemTable.
#ifndef CAPSDB_ITEMS_CAPS_ITEM_H_
#define CAPSDB_ITEMS_CAPS_ITEM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/constraints/constraint.h"
#include "capsdb/constraints/item_values.h"
#include "capsdb/items/item_types.h"

namespace capsdb {

class FeatureLock;
class ItemValues;
class SerialStream;

// Set modes of SetCurrentValue.
inline constexpr int32_t kSetValidated = 0;
inline constexpr int32_t kSetForced = 1;
inline constexpr int32_t kSetFromLoginName = 2;

// What the description (or the library itself) says about a new item.
struct ItemDefinition {
  std::u16string name;
  std::u16string category;
  std::u16string defaultExpression;  // may hold value references
  bool hidden = false;
  int32_t priority = -1;
  std::vector<DataInfo> dataInfo;
  ConstraintList constraints;
};

class CapsItem : public ValueSource {
 public:
  // An empty item (every text empty, every number 0), filled in by a cache reader.
  CapsItem();
  // Copies the definition, expands the default expression without a model and normalises the
  // category ("plugin" becomes "option" with source "plugin").
  explicit CapsItem(ItemDefinition definition);
  virtual ~CapsItem();
  CapsItem(const CapsItem&) = delete;
  CapsItem& operator=(const CapsItem&) = delete;

  virtual CapsItem* Underlying();
  virtual CapsItem* Wrapped();
  virtual const std::u16string& Name() const;
  virtual const std::u16string& Category() const;
  virtual const std::u16string& ReservedText() const;
  virtual int32_t ReservedNumber() const;
  virtual int32_t Priority() const;
  std::u16string CurrentValue() override;
  // Compares the kept value; kinds that override CurrentValue override this as well.
  bool CurrentValueEquals(const std::u16string& text) override;
  // For pick-one items the base name of the current option.
  virtual std::u16string CopyCurrentValue();
  // 1 accepted, 0 refused; mode is one of kSet*.
  virtual bool SetCurrentValue(const std::u16string& value, int32_t mode) = 0;
  virtual std::vector<DataItem> DataItems();
  virtual ItemDescription Describe();
  virtual bool Reevaluate();
  // Evaluates every constraint and applies the first active one; answers what applying its
  // fixed value answered.
  virtual bool ApplyConstraints();
  virtual bool SetDefaultValue(const std::u16string& value);
  virtual bool ResetToDefault();
  virtual capsdb::StaticInfo StaticInfo();
  // Device-option items: selects the option whose codes of |category| ("option" or
  // "localoption") the device reports; the last match wins, else the last option without codes.
  virtual void ChooseByDeviceCodes(const std::u16string& category,
                                   const std::vector<int32_t>& codes);
  // Plug-in option items: selects the option all of whose plug-in names begin some reported
  // name; the last match wins, else the last option without plug-in names.
  virtual void ChooseByPlugins(const std::vector<std::u16string>& plugins);
  // Media-type items: gives the custom option |slotName| a display name and |baseName|'s option as
  // its base (none when that option is missing); false without such a custom option.
  virtual bool SetCustomMediaType(const std::u16string& slotName, const std::u16string& baseName,
                                  const std::u16string& displayName);
  // Attaches the lock unless one is attached already (then the new one is discarded).
  virtual bool AttachLock(std::unique_ptr<FeatureLock> lock);
  // Reduces a lock's fixed value and allowed names to what this item can honour; false when
  // nothing usable remains.
  virtual bool NormaliseLock(std::u16string* fixedValue, std::vector<std::u16string>* names);
  virtual std::u16string TypeName() const = 0;
  virtual bool SetCurrentValueForced(const std::u16string& value);
  virtual std::u16string ElementValue(const std::u16string& name);
  virtual bool ApplyFixValue(Constraint& constraint);
  virtual bool IsHidden() const;
  virtual bool HasDataInfo() const;
  virtual void SetDataInfo(std::vector<DataInfo> entries);
  virtual bool HasPriority() const;
  virtual void SetPriority(int32_t value);
  virtual bool CarriesDataValues() const;
  virtual bool IsKnownValue(const std::u16string& name);
  virtual bool SetRequired(bool required);
  virtual void ReleaseLock();
  virtual bool IsPluginItem() const;
  virtual bool Serialize(SerialStream& stream) const;
  virtual std::u16string Source() const;
  // Pick-one items: one entry per option; other kinds: nullopt.
  virtual std::optional<std::vector<OptionStaticInfo>> StaticOptions();
  // The text the current choice stores for data-info entries with this id.
  virtual std::u16string DataValue(int32_t id) = 0;

  // Direct access to the base state, for builders, the constraint engine and tests. Wrapping
  // items forward the virtual operations; these accessors always read this object's own state.
  const std::u16string& defaultValue() const { return defaultValue_; }
  // The default as the description wrote it, which the cache record keeps.
  const std::u16string& defaultExpression() const;
  bool ownHidden() const { return ownHidden_; }
  bool isConstrained() const { return constrained_; }
  // A copy: the item keeps its entries in a compact list.
  std::vector<DataInfo> dataInfo() const { return {dataInfo_.begin(), dataInfo_.end()}; }
  const ConstraintList& constraints() const { return constraints_; }
  ConstraintList& mutableConstraints() { return constraints_; }
  FeatureLock* lock() const { return lock_.get(); }

 protected:
  // Describe's common part: everything but typeName and typeData.
  ItemDescription DescribeBase();
  // The fields every item record of the description cache starts with.
  void WriteBaseRecord(SerialStream& stream) const;
  // Fills an empty item from those fields, constraints linked to the model; the default value
  // is expanded again from the stored default text, as construction does. False when the
  // record is cut short.
  bool ReadBaseRecord(SerialStream& stream, ItemValues* model);
  // Lets a pick-one item hand its data-value lookup the value it was set to.
  void setCurrentValueText(std::u16string value) { currentValue_ = std::move(value); }
  // Every change of the default value after construction goes through here, so that the
  // expression it stood for is kept once they part.
  void setDefaultValueText(std::u16string value);
  // The expression and the value it gives, as a definition or record brings them.
  void setDefault(std::u16string expression, std::u16string value);
  // The same for an expression that is expanded without a model, as construction and a cache
  // record expand it.
  void setDefaultFromExpression(std::u16string expression);

  // What a resolution pass reads comes first, so that it shares the item's first cache lines;
  // the value first of all, since conditions of other items read it right after the vtable.
  std::u16string currentValue_;
  ConstraintList constraints_;
  int32_t priority_ = 0;
  bool constrained_ = false;
  bool hidden_ = false;
  bool ownHidden_ = false;
  bool pluginItem_ = false;
  std::unique_ptr<FeatureLock> lock_;
  std::u16string name_;
  CompactVector<DataInfo> dataInfo_;

 private:
  // Nearly every item's source is one of three words and its category one of three, kept
  // without strings of their own; a description or cache record may bring any other text,
  // which is kept as it came, with the reserved text, in a block only such items make.
  enum class SourceKind : uint8_t { kNoOption, kDevice, kPlugin, kOther };
  enum class CategoryKind : uint8_t { kFeature, kOption, kAttribute, kOther };
  static const char16_t* SourceText(SourceKind kind);
  struct RareTexts {
    std::u16string reservedText;
    std::u16string source;             // when source_ is kOther
    std::u16string category;           // when category_ is kOther
    std::u16string defaultExpression;  // when ownExpression_ is set
  };
  RareTexts& rare();
  void setCategory(std::u16string text);

  // The default value is nearly always its own expression: only one that says something else
  // is kept as well (ownExpression_).
  std::u16string defaultValue_;
  std::unique_ptr<RareTexts> rare_;
  int32_t reservedNumber_ = 0;
  bool ownExpression_ = false;
  SourceKind source_ = SourceKind::kOther;        // an empty item has an empty source
  CategoryKind category_ = CategoryKind::kOther;  // and an empty category
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_CAPS_ITEM_H_
