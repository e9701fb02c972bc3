#include "capsdb/custom/feature_lock_applier.h"

#include <memory>
#include <new>
#include <set>
#include <tuple>

#include "capsdb/items/feature_lock.h"

namespace capsdb {

bool FeatureLockApplier::ApplyFeatureLocks(ItemTable* model, std::string_view document,
                                           const std::u16string& loginName) {
  loginName_ = loginName;
  std::unique_ptr<RcfReader> reader = RcfReader::Create(document);
  if (!reader) return false;
  const std::vector<ElementRecord> elements =
      reader->SelectNodes(RcfQuery(u"/rcf/featurelock/item"));
  const RcfReader::Pools pickones =
      reader->PoolChildren({u"featurelock", u"item"}, {u"name"}, u"pickone");
  // A repeated name whose item is missing, already locked, or refused the same lock before
  // would come out the same again: skipping it keeps many repeats linear.
  std::set<std::tuple<std::u16string, bool, std::u16string>> refused;
  for (const ElementRecord& element : elements) {
    const std::u16string name = element.Attribute(u"name").Value();
    CapsItem* item = model ? model->find(name) : nullptr;
    if (!item || item->Underlying()->lock()) continue;
    const OptionalText fixValue = element.Attribute(u"fixvalue");
    auto key = std::make_tuple(name, fixValue.IsPresent(), fixValue.Value());
    if (refused.count(key) != 0) continue;
    ApplyFeatureLock(pickones.Find({name}), name, element, model);
    if (!item->Underlying()->lock()) refused.insert(std::move(key));
  }
  return !elements.empty();
}

void FeatureLockApplier::ApplyFeatureLock(const std::vector<XmlElement>& pickones,
                                          const std::u16string& itemName,
                                          const ElementRecord& element, ItemTable* model) {
  const OptionalText fixValue = element.Attribute(u"fixvalue");
  std::u16string fixedValue = fixValue.Value();
  std::vector<std::u16string> allowedNames;
  allowedNames.reserve(pickones.size());
  for (const XmlElement& pickone : pickones) {
    allowedNames.push_back(pickone.Attribute(u"name").Value());
  }
  CapsItem* item = model ? model->find(itemName) : nullptr;
  if (!item) return;
  fixedValue = SubstituteLoginName(fixedValue);
  if (!item->NormaliseLock(&fixedValue, &allowedNames)) return;
  // Running out of memory here fails the load: a lock quietly left out would free what the
  // administrator fixed.
  auto lock = std::make_unique<FeatureLock>(fixValue.IsPresent(), std::move(fixedValue),
                                            std::move(allowedNames));
  if (!item->AttachLock(std::move(lock))) return;
  // Wrappers pass the lock on, so it rests on the innermost item.
  if (FeatureLock* attached = item->Underlying()->lock()) attached->Enforce(*item);
}

std::u16string FeatureLockApplier::SubstituteLoginName(const std::u16string& fixedValue) const {
  if (fixedValue.find(u'@') == std::u16string::npos) return fixedValue;
  if (fixedValue.find(u"@loginname") != std::u16string::npos) return loginName_;
  return {};
}

}  // namespace capsdb
