/*
 * Wraps the client library for one printer: Load fills the function table, and only then can
 * OpenDevice resolve an address and open a handle through it.
 */
#include "capsdb/device/device_management_client.h"

#include "capsdb/base/platform.h"

namespace capsdb {

DeviceManagementClient::DeviceManagementClient() = default;

DeviceManagementClient::~DeviceManagementClient() { Unload(); }

bool DeviceManagementClient::Load() {
  Unload();
  library_ = OpenCompanionFunctions(platform::kDeviceClientLibrary, &functions_);
  return library_ != nullptr;
}

void DeviceManagementClient::Unload() {
  if (!library_) return;
  // The device is closed while functions_ still points into the loaded library.
  CloseDevice();
  functions_ = DeviceClientFunctions();
  library_.reset();
}

int DeviceManagementClient::OpenDevice(const std::string& printerName) {
  std::string address;
  const int resolved = AddressForOpen(printerName, &address);
  if (resolved != kDeviceOk) return resolved;
  uint32_t device = 0;
  if (functions_.PMDevOpen(address.c_str(), -1, 0, &device) != 0) return kDeviceFailed;
  return Connected(device);
}

}  // namespace capsdb
