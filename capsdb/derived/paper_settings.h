// "papersettings_list": a table of which paper size is loaded in each input tray. It keeps a
// tray map and rebuilds its value on demand from the trays "papersettings_inputtray" currently
// offers; the device update writes the printer's trays into it. The model is a link.
#ifndef CAPSDB_DERIVED_PAPER_SETTINGS_H_
#define CAPSDB_DERIVED_PAPER_SETTINGS_H_

#include <map>
#include <memory>
#include <vector>

#include "capsdb/device/input_tray_record.h"
#include "capsdb/items/table_item.h"

namespace capsdb {

class ItemTable;

class PaperSettingsList : public TableItem {
 public:
  explicit PaperSettingsList(ItemTable* model);

  // Every available tray of "papersettings_inputtray" with the size "unspecified"; false when
  // that item is missing.
  bool Bind();
  // Records "tray:size;" rows (first row of a tray wins); the mode is ignored.
  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  std::u16string CurrentValue() override;
  bool CurrentValueEquals(const std::u16string& text) override { return CurrentValue() == text; }
  ItemDescription Describe() override;
  // Makes every available tray "unspecified" again.
  bool ResetToDefault() override;

  const std::map<std::u16string, std::u16string>& trays() const { return trays_; }

 private:
  // The tray item's options that no active constraint disables, in option order.
  std::vector<std::u16string> AvailableTrays() const;

  std::map<std::u16string, std::u16string> trays_;
  ItemTable* model_;
};

// Null when the model has no item "papersettings_inputtray".
std::unique_ptr<PaperSettingsList> MakePaperSettingsList(ItemTable* model);
// Writes the device's trays and their paper sizes into "papersettings_list".
void ApplyPaperSettings(ItemTable* model, const std::vector<InputTrayRecord>& trays);

}  // namespace capsdb

#endif  // CAPSDB_DERIVED_PAPER_SETTINGS_H_
