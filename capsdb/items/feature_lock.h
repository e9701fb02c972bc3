// FeatureLock: what a feature-lock entry of the customisation document leaves on an item — a
// fixed value and/or the option names the item may still take. The item owns its lock.
#ifndef CAPSDB_ITEMS_FEATURE_LOCK_H_
#define CAPSDB_ITEMS_FEATURE_LOCK_H_

#include <string>
#include <vector>

#include "capsdb/items/item_types.h"

namespace capsdb {

class CapsItem;

class FeatureLock {
 public:
  FeatureLock(bool fixValuePresent, std::u16string fixedValue,
              std::vector<std::u16string> allowedNames);

  // The locking element had a fixvalue attribute: resets go to the fixed value.
  bool fixValuePresent() const { return fixValuePresent_; }
  const std::u16string& fixedValue() const { return fixedValue_; }
  const std::vector<std::u16string>& allowedNames() const { return allowedNames_; }

  // A locked pick-one item takes only the fixed value or an allowed name.
  bool Accepts(const std::u16string& value) const;
  // Marks the options a user may not choose; the current value is never marked.
  void MarkLockedOut(std::vector<OptionDescription>* options,
                     const std::u16string& currentValue) const;
  // Moves the item onto a value the lock allows; true when a set succeeded.
  bool Enforce(CapsItem& item) const;

 private:
  bool fixValuePresent_;
  std::u16string fixedValue_;
  std::vector<std::u16string> allowedNames_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_FEATURE_LOCK_H_
