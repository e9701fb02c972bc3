// CustomisationPass: the customisation steps of one model load. It reads "UI_Customize" from
// the caller's store once; the modify-item, device-settings and feature-lock sections go before
// the plug-ins connect, the pop-up section after, and "customize_enable" comes last. Every
// section reads its own copy of the document from the same bytes. The pass owns only those
// bytes; the model and the caller's wrappers are links.
#ifndef CAPSDB_CUSTOM_CUSTOMISATION_PASS_H_
#define CAPSDB_CUSTOM_CUSTOMISATION_PASS_H_

#include <string>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

class CustomisationPass {
 public:
  CustomisationPass(const DataStore& dataStore, ItemTable* model, std::u16string loginName);

  // Modify items, then device settings for the host's driver name, then feature locks.
  void ApplyBeforePlugins(const HostStrings& hostStrings);
  void ApplyAfterPlugins(bool popupFlag);
  // Adds "customize_enable" = "on" when a section took effect or the description changed.
  void Finish(bool descriptionChanged);

  bool documentRead() const { return documentRead_; }
  bool changed() const { return changed_; }

 private:
  ItemTable* model_;
  std::u16string loginName_;
  std::string document_;
  bool documentRead_ = false;
  bool changed_ = false;
};

}  // namespace capsdb

#endif  // CAPSDB_CUSTOM_CUSTOMISATION_PASS_H_
