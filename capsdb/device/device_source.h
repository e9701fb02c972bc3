// DeviceSource: how one update reaches the printer. Connect picks the first route that opens, in
// a fixed order (the bidirectional port; the link library's management functions with SNMP; the
// device-management client), and the other operations ask whichever sources are open. It owns
// the sources it opens; one is built and destroyed per update, nothing is kept between updates.
#ifndef CAPSDB_DEVICE_DEVICE_SOURCE_H_
#define CAPSDB_DEVICE_DEVICE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/device/custom_media_types.h"
#include "capsdb/device/device_sources.h"
#include "capsdb/device/input_tray_record.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"

namespace capsdb {

// The community used when the host names none. A build setting (CAPSDB_DEFAULT_COMMUNITY), since
// an SNMP community is an access credential.
const char* DefaultCommunity();

class DeviceSource {
 public:
  DeviceSource();
  ~DeviceSource();
  DeviceSource(const DeviceSource&) = delete;
  DeviceSource& operator=(const DeviceSource&) = delete;

  // Reads the printer's custom media types and, on 1, stores them; 0 when nothing answered.
  int StoreCustomMediaTypes(std::vector<CustomMediaType>* list, const DataStore& dataStore);
  // 0 a route is open, 5 none opened and one did not answer in time, 6 none opened.
  int Connect(const DataStore& dataStore, const HostStrings& hostStrings);
  // The category ("localoption" over the port, "option" otherwise, "" without a source) is set
  // even when the query fails.
  bool GetInstalledOptions(std::u16string* category, std::vector<uint32_t>* codes);
  bool GetGenericInstalledOptions(std::u16string* category, std::vector<uint32_t>* codes);
  bool GetPlugins(std::vector<std::u16string>* names);
  bool GetSecurityPrint(bool* available);
  const std::u16string& DeviceModelName() const { return deviceModelName_; }
  // 0 the printer is |modelName|, 1 another model, 4 not supported, 5 no answer in time, 6 failed.
  int CompareModel(const std::u16string& modelName);
  // 1 with the list, 0 failed.
  int GetInputTrays(std::vector<InputTrayRecord>* trays);
  // The colour mode and the paper class.
  bool GetColourAndPaperClass(std::pair<std::u16string, std::u16string>* result);
  bool GetMemory(std::u16string* keyword);
  bool GetPrinterAddress(const std::u16string& printerName, std::u16string* address);

  bool hasBidiSource() const { return bidi_ != nullptr; }
  bool hasFunctionSource() const { return function_ != nullptr; }
  bool hasInfoSource() const { return info_ != nullptr; }
  const std::string& community() const { return community_; }

 private:
  std::unique_ptr<DeviceInfoSource> info_;
  std::unique_ptr<DeviceFunctionSource> function_;
  std::unique_ptr<BidiSource> bidi_;
  std::u16string deviceModelName_;
  HostStrings hostStrings_;
  DataStore dataStore_;
  std::string printerName_;
  std::string community_;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_SOURCE_H_
