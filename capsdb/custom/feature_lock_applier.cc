#include "capsdb/custom/feature_lock_applier.h"

#include <memory>
#include <new>

#include "capsdb/items/feature_lock.h"

namespace capsdb {

bool FeatureLockApplier::ApplyFeatureLocks(ItemTable* model, std::string_view document,
                                           const std::u16string& loginName) {
  loginName_ = loginName;
  std::unique_ptr<RcfReader> reader = RcfReader::Create(document);
  if (!reader) return false;
  const RcfQuery items(u"/rcf/featurelock/item");
  const std::vector<ElementRecord> elements = reader->SelectNodes(items);
  for (const ElementRecord& element : elements) {
    const std::u16string name = element.Attribute(u"name").Value();
    ApplyFeatureLock(*reader, name, element, items.Where(u"name", name), model);
  }
  return !elements.empty();
}

void FeatureLockApplier::ApplyFeatureLock(const RcfReader& reader, const std::u16string& itemName,
                                          const ElementRecord& element, const RcfQuery& query,
                                          ItemTable* model) {
  const OptionalText fixValue = element.Attribute(u"fixvalue");
  std::u16string fixedValue = fixValue.Value();
  std::vector<std::u16string> allowedNames = CollectPickoneNames(reader, query);
  CapsItem* item = model ? model->find(itemName) : nullptr;
  if (!item) return;
  fixedValue = SubstituteLoginName(fixedValue);
  if (!item->NormaliseLock(&fixedValue, &allowedNames)) return;
  std::unique_ptr<FeatureLock> lock;
  try {
    lock = std::make_unique<FeatureLock>(fixValue.IsPresent(), std::move(fixedValue),
                                         std::move(allowedNames));
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!item->AttachLock(std::move(lock))) return;
  // Wrappers pass the lock on, so it rests on the innermost item.
  if (FeatureLock* attached = item->Underlying()->lock()) attached->Enforce(*item);
}

std::vector<std::u16string> FeatureLockApplier::CollectPickoneNames(const RcfReader& reader,
                                                                    const RcfQuery& query) {
  std::vector<std::u16string> names;
  for (const ElementRecord& pickone : reader.SelectNodes(query.Child(u"pickone"))) {
    names.push_back(pickone.Attribute(u"name").Value());
  }
  return names;
}

std::u16string FeatureLockApplier::SubstituteLoginName(const std::u16string& fixedValue) const {
  if (fixedValue.find(u'@') == std::u16string::npos) return fixedValue;
  if (fixedValue.find(u"@loginname") != std::u16string::npos) return loginName_;
  return {};
}

}  // namespace capsdb
