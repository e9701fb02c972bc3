// FeatureLockApplier: applies the feature-lock sections of the customisation document. Each
// featurelock item fixes an item to one value or restricts it to the names of its pickone
// children; the lock is handed to the item, which owns it from then on. The applier keeps the
// login user name for "@loginname" and lives only while a model loads.
#ifndef CAPSDB_CUSTOM_FEATURE_LOCK_APPLIER_H_
#define CAPSDB_CUSTOM_FEATURE_LOCK_APPLIER_H_

#include <string>
#include <string_view>
#include <vector>

#include "capsdb/custom/rcf_reader.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

class FeatureLockApplier {
 public:
  // Locks every item the document names; true when the document has at least one featurelock
  // item, whether or not any lock could be attached.
  bool ApplyFeatureLocks(ItemTable* model, std::string_view document,
                         const std::u16string& loginName);
  // Locks one item. `pickones` are the pickone children of every featurelock item of that
  // name, so allowed names are pooled across them; the first lock attached to an item stays.
  void ApplyFeatureLock(const std::vector<XmlElement>& pickones, const std::u16string& itemName,
                        const ElementRecord& element, ItemTable* model);

 private:
  // A fixed value with "@" is a login-name reference: "@loginname" stands for the login user
  // name, anything else for nothing.
  std::u16string SubstituteLoginName(const std::u16string& fixedValue) const;

  std::u16string loginName_;
};

}  // namespace capsdb

#endif  // CAPSDB_CUSTOM_FEATURE_LOCK_APPLIER_H_
