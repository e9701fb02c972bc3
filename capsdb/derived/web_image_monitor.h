// The web image monitor items: "wimportname" holds the printer's network address, fetched from
// the device the first time it is read (once per item, also when the fetch fails), and
// "btn_webimagemonitor" is a button that stays constrained while that address is empty. The
// fetch itself is the device subsystem's; the owner of the table hands it in.
#ifndef CAPSDB_DERIVED_WEB_IMAGE_MONITOR_H_
#define CAPSDB_DERIVED_WEB_IMAGE_MONITOR_H_

#include <functional>
#include <memory>
#include <string>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/items/string_item.h"

namespace capsdb {

class ItemTable;

// Asks the printer named by the host strings for its network address; false when it cannot.
using PrinterAddressFetcher =
    std::function<bool(const DataStore&, const HostStrings&, std::u16string* address)>;

class WebImageMonitorAddress : public StringItem {
 public:
  WebImageMonitorAddress(DataStore dataStore, HostStrings hostStrings,
                         PrinterAddressFetcher fetcher);

  std::u16string CurrentValue() override;
  bool CurrentValueEquals(const std::u16string& text) override { return CurrentValue() == text; }
  std::u16string CopyCurrentValue() override;
  ItemDescription Describe() override;

 private:
  void FetchOnce();

  DataStore dataStore_;
  HostStrings hostStrings_;
  PrinterAddressFetcher fetcher_;
  bool fetchPending_ = true;
};

// A push button: its value is always empty and sets and resets change nothing.
class WebImageMonitorButton : public CapsItem {
 public:
  explicit WebImageMonitorButton(ItemDefinition definition);

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool Reevaluate() override;
  bool ResetToDefault() override;
  // Re-applies the constraint first, so that the constrained flag follows "wimportname" now.
  ItemDescription Describe() override;
  std::u16string TypeName() const override;
  std::u16string DataValue(int32_t id) override;
};

std::unique_ptr<CapsItem> MakeWebImageMonitorAddress(DataStore dataStore, HostStrings hostStrings,
                                                     PrinterAddressFetcher fetcher);
std::unique_ptr<CapsItem> MakeWebImageMonitorButton(ItemTable* model);

}  // namespace capsdb

#endif  // CAPSDB_DERIVED_WEB_IMAGE_MONITOR_H_
