/*
 * Opens a route to one printer and answers the update's questions through it. Connect has to come
 * first on a new object, since it keeps the printer name and community that later calls reuse. It
 * leaves either bidi_ set alone or function_ and info_ set as a pair. Two later queries open the
 * source that the port route lacks, so function_ or info_ can come to stand beside bidi_; without
 * a source the queries report failure.
 */
#include "capsdb/device/device_source.h"

#include "capsdb/base/platform.h"
#include "capsdb/device/snmp_session.h"

#ifndef CAPSDB_DEFAULT_COMMUNITY
#define CAPSDB_DEFAULT_COMMUNITY "tondel"
#endif

namespace capsdb {

namespace {

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  // Text that cannot be converted becomes empty, so in Connect such a community ends up as the
  // default one.
  if (!platform::FromUtf16(text, platform::kThreadAnsiCodePage, &narrow)) narrow.clear();
  return narrow;
}

// CompareModel also passes kDeviceOk here, when the support query worked but the answer was no;
// that is why success maps to 4, not supported.
int UpdateResultOf(int status) {
  if (status == kDeviceOk) return 4;
  if (status == kDeviceTimeout) return 5;
  return 6;
}

}  // namespace

const char* DefaultCommunity() { return CAPSDB_DEFAULT_COMMUNITY; }

DeviceSource::DeviceSource() = default;
DeviceSource::~DeviceSource() = default;

int DeviceSource::StoreCustomMediaTypes(std::vector<CustomMediaType>* list,
                                        const DataStore& dataStore) {
  int result = 0;
  if (bidi_) {
    result = bidi_->CustomMediaTypes(list);
  } else if (function_) {
    result = function_->CustomMediaTypes(list);
  }
  // A failed read leaves the stored list alone. The capsdb:: prefix is needed because this method
  // hides the free function of the same name.
  if (result == 1) capsdb::StoreCustomMediaTypes(dataStore, *list);
  return result;
}

int DeviceSource::Connect(const DataStore& dataStore, const HostStrings& hostStrings) {
  dataStore_ = dataStore;
  hostStrings_ = hostStrings;
  printerName_ = Narrow(hostStrings_.printerName());
  community_ = Narrow(hostStrings_.communityName());
  if (community_.empty()) community_ = DefaultCommunity();

  bool timedOut = false;
  int status = kDeviceFailed;
  bidi_ = BidiSource::Open(printerName_, community_, &status);
  if (bidi_) return 0;
  // Noted before the next Open overwrites status. One timeout is enough: port 1, link 2, client 2
  // gives 5, not 6.
  timedOut = timedOut || status == kDeviceTimeout;

  // The link stays local until the SNMP source is open too. If that fails, link is destroyed at
  // the end of this block and function_ is still empty for the client route.
  if (auto link = LinkFunctionSource::Open(printerName_, community_, &status)) {
    info_ = SnmpInfoSource::Open(printerName_, community_, &status);
    if (info_) {
      function_ = std::move(link);
      return 0;
    }
  }
  timedOut = timedOut || status == kDeviceTimeout;

  if (auto client = ClientFunctionSource::Open(printerName_, &status)) {
    info_ = ClientInfoSource::Open(printerName_, &status);
    if (info_) {
      function_ = std::move(client);
      return 0;
    }
  }
  timedOut = timedOut || status == kDeviceTimeout;
  return timedOut ? 5 : 6;
}

bool DeviceSource::GetInstalledOptions(std::u16string* category, std::vector<uint32_t>* codes) {
  codes->clear();
  if (bidi_) {
    *category = u"localoption";
    return bidi_->LocalOptionCodes(codes);
  }
  if (function_) {
    *category = u"option";
    return function_->OptionCodes(codes);
  }
  category->clear();
  return false;
}

bool DeviceSource::GetGenericInstalledOptions(std::u16string* category,
                                              std::vector<uint32_t>* codes) {
  codes->clear();
  category->clear();
  // The generic codes are asked of a function source even over the port. It is opened on first use
  // and kept; after a failed open function_ stays null, so the next call tries again.
  if (bidi_ && !function_) {
    int status = kDeviceFailed;
    function_ = LinkFunctionSource::Open(printerName_, community_, &status);
  }
  if (!function_) return false;
  *category = u"option";
  return function_->GenericOptionCodes(codes);
}

bool DeviceSource::GetPlugins(std::vector<std::u16string>* names) {
  if (bidi_) return bidi_->Plugins(names);
  if (function_) return function_->Plugins(names);
  return false;
}

bool DeviceSource::GetSecurityPrint(bool* available) {
  if (bidi_) return bidi_->SecurityPrint(available);
  if (function_) return function_->SecurityPrint(available);
  return false;
}

int DeviceSource::CompareModel(const std::u16string& modelName) {
  int status = kDeviceFailed;
  std::u16string name;
  if (bidi_) {
    if (!bidi_->Supported(&status)) return UpdateResultOf(status);
    name = bidi_->ModelName(&status);
    if (status != kDeviceOk) return UpdateResultOf(status);
  } else if (info_) {
    if (!info_->SupportsPclXl(&status)) return UpdateResultOf(status);
    name = info_->ModelName(&status);
    if (status != kDeviceOk) return UpdateResultOf(status);
  } else {
    return 6;
  }
  // Kept for a match and a mismatch alike, as OtherModel loads the items by this name. The early
  // returns above leave the former value.
  deviceModelName_ = name;
  return name == modelName ? 0 : 1;
}

int DeviceSource::GetInputTrays(std::vector<InputTrayRecord>* trays) {
  if (bidi_) return bidi_->InputTrays(trays);
  if (function_) return function_->InputTrays(trays);
  return 0;
}

bool DeviceSource::GetColourAndPaperClass(std::pair<std::u16string, std::u16string>* result) {
  if (bidi_ && !info_) {
    int status = kDeviceFailed;
    info_ = SnmpInfoSource::Open(Narrow(hostStrings_.printerName()), community_, &status);
  }
  if (!info_) return false;
  int status = kDeviceFailed;
  // The colour is written before the paper class is known, so on false the pair may be half
  // filled.
  result->first = info_->ColourMode(&status);
  if (status != kDeviceOk) return false;
  result->second = info_->PaperClass(&status);
  return status == kDeviceOk;
}

bool DeviceSource::GetMemory(std::u16string* keyword) {
  if (bidi_) {
    int status = kDeviceFailed;
    *keyword = bidi_->Memory(&status);
    return status == kDeviceOk;
  }
  if (function_) return function_->Memory(keyword);
  return false;
}

bool DeviceSource::GetPrinterAddress(const std::u16string& printerName, std::u16string* address) {
  if (!address) return false;
  const std::string narrow = Narrow(printerName);
  if (bidi_) return bidi_->PrinterAddress(narrow, address);
  if (function_) return function_->PrinterAddress(narrow, address);
  return false;
}

}  // namespace capsdb
