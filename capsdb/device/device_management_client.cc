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
  CloseDevice();
  functions_ = DeviceClientFunctions();
  library_.reset();
}

int DeviceManagementClient::GetCategory(uint32_t kind, uint32_t* category) {
  if (!library_) return kDeviceFailed;
  return ManagementStatus(functions_.PMDevGetCategory(device_, kind, 0, category));
}

int DeviceManagementClient::GetInfo(uint32_t category, uint32_t options, uint32_t level,
                                    uint32_t detail, CDB_DevInfo** info) {
  if (!library_) return kDeviceFailed;
  return ManagementStatus(
      functions_.PMDevGetInfo(device_, category, options, level, detail, 0, info), true);
}

void DeviceManagementClient::FreeInfo(CDB_DevInfo* info, uint32_t level) {
  if (library_ && info) functions_.PMDevFreeInfo(info, level, 0);
}

int DeviceManagementClient::GetFuncCategory(uint32_t kind, uint32_t* category) {
  if (!library_) return kDeviceFailed;
  return ManagementStatus(functions_.PMDevGetFuncCategory(device_, 1, kind, 0, category));
}

int DeviceManagementClient::GetFuncInfo(uint32_t category, uint32_t options, uint32_t level,
                                        uint32_t detail, CDB_DevFuncInfo** info) {
  if (!library_) return kDeviceFailed;
  return ManagementStatus(
      functions_.PMDevGetFuncInfo(device_, 1, category, options, level, detail, 0, info), true);
}

void DeviceManagementClient::FreeFuncInfo(CDB_DevFuncInfo* info, uint32_t level) {
  if (library_ && info) functions_.PMDevFreeFuncInfo(1, info, level, 0);
}

int DeviceManagementClient::ResolveAddress(const std::string& printerName, std::string* address) {
  if (!library_) return kDeviceFailed;
  char buffer[CDB_DEV_ADDRESS_BUFFER + 1] = {};
  if (functions_.PMGetWinPrnAddr(printerName.c_str(), 0, CDB_DEV_ADDRESS_BUFFER, buffer, 0) != 0) {
    return kDeviceNoAddress;
  }
  *address = buffer;
  return kDeviceOk;
}

int DeviceManagementClient::OpenDevice(const std::string& printerName) {
  if (!library_) return kDeviceFailed;
  char buffer[CDB_DEV_ADDRESS_BUFFER + 1] = {};
  const uint32_t resolved =
      functions_.PMGetWinPrnAddr(printerName.c_str(), 0, CDB_DEV_ADDRESS_BUFFER, buffer, 0);
  if (resolved != 0) {
    return resolved == CDB_DEV_ERROR_NOT_SUPPORTED ? kDeviceNoAddress : kDeviceFailed;
  }
  printerAddress_ = buffer;
  uint32_t device = 0;
  if (functions_.PMDevOpen(buffer, -1, 0, &device) != 0) return kDeviceFailed;
  device_ = device;
  uint32_t state = 0;
  return ManagementStatus(functions_.PMDevConnectInfo(device_, 0, 0, &state));
}

void DeviceManagementClient::CloseDevice() {
  if (library_ && device_ != 0) functions_.PMDevClose(device_, 0);
  device_ = 0;
}

}  // namespace capsdb
