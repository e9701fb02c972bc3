// RcfCustomizer: applies the device-settings, modify-item and pop-up-before-print sections of
// the customisation document to a model. The pop-up configuration becomes attribute items named
// "popup_..." that the driver's user interface reads; the field items themselves are pre-filled
// here. The customiser keeps the pop-up group table and the login user name of the current
// application and lives only while a model loads; the model owns every item it adds.
#ifndef CAPSDB_CUSTOM_RCF_CUSTOMIZER_H_
#define CAPSDB_CUSTOM_RCF_CUSTOMIZER_H_

#include <string>
#include <string_view>
#include <vector>

#include "capsdb/custom/rcf_reader.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

class RcfCustomizer {
 public:
  // New defaults from every section meant for all drivers or for this one; true when such a
  // section exists, even if it changed nothing.
  bool ApplyDeviceSettings(ItemTable* model, std::string_view document,
                           const std::u16string& driverName);
  // Rewrites the limits of the ordinary string items named; true when the document has a
  // modify item.
  bool ApplyModifyItems(ItemTable* model, std::string_view document);
  // Adds the pop-up items and pre-fills the fields; true when the document has a pop-up
  // section. A document that does not parse adds nothing.
  bool ApplyPopupBeforePrint(ItemTable* model, std::string_view document,
                             const std::u16string& loginName, bool popupFlag);
  // Adds "popup_<field>_display" and "popup_<field>_store" with their initial values.
  void CreatePopupFieldItems(ItemTable* model, const std::u16string& field,
                             const std::u16string& displayMode, const std::u16string& storeFlag);
  // Configures and pre-fills the fields of one section type; true.
  bool ApplyPopupSection(const RcfReader& reader, ItemTable* model, const std::u16string& type);
  // Sets a display item to "default", "loginname" or "blank"; false for any other value or a
  // missing item.
  bool SetPopupDisplay(const std::u16string& value, ItemTable* model, const std::u16string& name);
  // Sets a store item to "yes" or "no"; false for any other value or a missing item.
  bool SetPopupStore(const std::u16string& value, ItemTable* model, const std::u16string& name);
  // Returns a locked field item to its default and drops the lock.
  void ReleaseFieldLock(ItemTable* model, const std::u16string& field);

 private:
  struct PopupField {
    std::u16string group;  // the group item, "popup_" + section type
    std::u16string field;
    std::u16string displayMode;
    std::u16string storeFlag;
    bool release;
  };

  void BuildPopupTable();
  // ApplyPopupSection for the pooled item elements of the sections of that type.
  bool ApplyPopupItems(const std::vector<XmlElement>& items, ItemTable* model,
                       const std::u16string& type);
  std::vector<const PopupField*> FieldsOf(const std::u16string& group) const;
  // Sets the field item as its display item says; false when that did not work out.
  bool PrefillField(ItemTable* model, const PopupField& field);

  std::u16string loginName_;
  std::vector<PopupField> popupFields_;
};

}  // namespace capsdb

#endif  // CAPSDB_CUSTOM_RCF_CUSTOMIZER_H_
