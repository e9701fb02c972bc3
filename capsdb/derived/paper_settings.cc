/*
 * Maintains a map from tray name to paper size and derives the item's text from it on each read,
 * so the text follows which trays the tray item offers at that time. Bind fills the map and has to
 * succeed before the factory hands the item out. Sets merge rows into the map, and
 * ApplyPaperSettings feeds device records in through that same text format.
 */
#include "capsdb/derived/paper_settings.h"

#include "capsdb/items/item_table.h"

namespace capsdb {

namespace {

constexpr char16_t kUnspecified[] = u"unspecified";

ItemDefinition PaperSettingsDefinition() {
  ItemDefinition definition;
  definition.name = u"papersettings_list";
  definition.category = u"feature";
  definition.priority = 0;
  return definition;
}

std::vector<std::unique_ptr<TableLimit>> NoRows() {
  std::vector<std::unique_ptr<TableLimit>> limits;
  // This limit is only a placeholder: Describe puts the number of trays into the maximum, and
  // SetCurrentValue here does not consult it.
  limits.push_back(std::make_unique<TableLimit>());
  return limits;
}

}  // namespace

PaperSettingsList::PaperSettingsList(ItemTable* model)
    : TableItem(PaperSettingsDefinition(), {u"papersettings_inputtray", u"papersettings_papersize"},
                NoRows()),
      model_(model) {}

std::vector<std::u16string> PaperSettingsList::AvailableTrays() const {
  std::vector<std::u16string> available;
  CapsItem* trayItem = model_ ? model_->find(u"papersettings_inputtray") : nullptr;
  if (!trayItem) return available;
  // Asking for a fresh description on each call picks up the options' present disabled state. A
  // tray item described as anything but an option list yields no trays.
  const ItemDescription description = trayItem->Describe();
  if (auto* options = std::get_if<std::vector<OptionDescription>>(&description.typeData)) {
    for (const OptionDescription& option : *options) {
      if (!option.disabled) available.push_back(option.name);
    }
  }
  return available;
}

bool PaperSettingsList::Bind() {
  trays_.clear();
  if (!model_ || !model_->find(u"papersettings_inputtray")) return false;
  for (const std::u16string& tray : AvailableTrays()) trays_.emplace(tray, kUnspecified);
  return true;
}

// Splits at the first colon, then at the next semicolon, so "tray1:a4;tray2:;" gives tray1 the
// size a4 and tray2 "unspecified". A remainder without a colon is taken as a tray name with no
// size. Each pass moves the position forward, so the loop ends on malformed text too.
bool PaperSettingsList::SetCurrentValue(const std::u16string& value, int32_t) {
  std::map<std::u16string, std::u16string> rows;
  size_t position = 0;
  while (position < value.size()) {
    const size_t colon = value.find(u':', position);
    std::u16string tray, size;
    if (colon == std::u16string::npos) {
      tray = value.substr(position);
      position = value.size();
    } else {
      tray = value.substr(position, colon - position);
      const size_t end = value.find(u';', colon + 1);
      size = value.substr(colon + 1,
                          end == std::u16string::npos ? std::u16string::npos : end - colon - 1);
      position = end == std::u16string::npos ? value.size() : end + 1;
    }
    if (tray.empty()) continue;
    rows.emplace(std::move(tray), size.empty() ? std::u16string(kUnspecified) : std::move(size));
  }
  // Only the trays named in the text are overwritten; the others keep their sizes. A tray not
  // offered at present is stored as well, but CurrentValue leaves it out until it becomes
  // available.
  for (auto& [tray, size] : rows) trays_[tray] = std::move(size);
  return true;
}

std::u16string PaperSettingsList::CurrentValue() {
  std::u16string text;
  for (const std::u16string& tray : AvailableTrays()) {
    auto found = trays_.find(tray);
    if (found != trays_.end()) {
      text += tray + u":" + found->second + u";";
    } else {
      trays_.emplace(tray, kUnspecified);
      text += tray + u":;";
    }
  }
  currentValue_ = text;
  return text;
}

ItemDescription PaperSettingsList::Describe() {
  // Called for its side effects: it adds newly available trays to the map, whose size becomes the
  // maximum below, and refreshes the stored text before the base class describes the item.
  CurrentValue();
  ItemDescription description = TableItem::Describe();
  if (auto* limit = std::get_if<TableLimitInfo>(&description.typeData)) {
    limit->max = static_cast<int32_t>(trays_.size());
  }
  return description;
}

bool PaperSettingsList::ResetToDefault() {
  Bind();
  return true;
}

std::unique_ptr<PaperSettingsList> MakePaperSettingsList(ItemTable* model) {
  auto item = std::make_unique<PaperSettingsList>(model);
  if (!item->Bind()) return nullptr;
  return item;
}

void ApplyPaperSettings(ItemTable* model, const std::vector<InputTrayRecord>& trays) {
  if (!model) return;
  CapsItem* trayItem = model->find(u"papersettings_inputtray");
  CapsItem* sizeItem = model->find(u"papersettings_papersize");
  std::u16string text;
  if (trayItem && sizeItem) {
    for (const InputTrayRecord& record : trays) {
      // An unknown tray yields a row such as ":a4;", which the list skips because its tray is
      // empty. An unknown size yields "tray1:;", which the list records as "unspecified".
      if (trayItem->IsKnownValue(record.tray)) text += record.tray;
      text += u":";
      if (sizeItem->IsKnownValue(record.paperSize)) text += record.paperSize;
      text += u";";
    }
  }
  // If the tray or size item is missing the text is still empty here, and setting it changes no
  // tray.
  if (CapsItem* list = model->find(u"papersettings_list"))
    list->SetCurrentValue(text, kSetValidated);
}

}  // namespace capsdb
