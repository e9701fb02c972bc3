/*
 * Runs the customisation sections over a model in load order and gathers in one flag whether any
 * of them took effect. If the blob could not be read or there is no model, both apply steps do
 * nothing.
 */
#include "capsdb/custom/customisation_pass.h"

#include "capsdb/custom/feature_lock_applier.h"
#include "capsdb/custom/rcf_customizer.h"
#include "capsdb/items/attribute_item.h"

namespace capsdb {

CustomisationPass::CustomisationPass(const DataStore& dataStore, ItemTable* model,
                                     std::u16string loginName)
    : model_(model), loginName_(std::move(loginName)) {
  documentRead_ = dataStore.readBlob("UI_Customize", &document_);
}

void CustomisationPass::ApplyBeforePlugins(const HostStrings& hostStrings) {
  if (!documentRead_ || !model_) return;
  RcfCustomizer customizer;
  // changed_ is only ever set, never cleared, so Finish sees the outcome of all earlier steps.
  if (customizer.ApplyModifyItems(model_, document_)) changed_ = true;
  if (customizer.ApplyDeviceSettings(model_, document_, hostStrings.driverName())) {
    changed_ = true;
  }
  FeatureLockApplier locks;
  if (locks.ApplyFeatureLocks(model_, document_, loginName_)) changed_ = true;
}

void CustomisationPass::ApplyAfterPlugins(bool popupFlag) {
  if (!documentRead_ || !model_) return;
  RcfCustomizer customizer;
  if (customizer.ApplyPopupBeforePrint(model_, document_, loginName_, popupFlag)) changed_ = true;
}

void CustomisationPass::Finish(bool descriptionChanged) {
  // A changed description alone is enough here, even when no document was read.
  if (!model_ || !(changed_ || descriptionChanged)) return;
  model_->add(AttributeItem::Make(u"customize_enable", u"attribute", u"on"));
}

}  // namespace capsdb
