// ManagementCalls: the management functions that both companion libraries export under the same
// names, forwarded to the function table of whichever library a wrapper loaded. DeviceLink and
// DeviceManagementClient derive from it; it owns the opened library and the device handle.
#ifndef CAPSDB_DEVICE_MANAGEMENT_CALLS_H_
#define CAPSDB_DEVICE_MANAGEMENT_CALLS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "capsdb/companion.h"
#include "capsdb/device/companion_loader.h"
#include "capsdb/device/management_access.h"

namespace capsdb {

template <typename Functions>
class ManagementCalls : public ManagementAccess {
 public:
  bool loaded() const { return library_ != nullptr; }

  int GetCategory(uint32_t kind, uint32_t* category) override {
    if (!library_) return kDeviceFailed;
    return ManagementStatus(functions_.PMDevGetCategory(device_, kind, 0, category));
  }

  int GetInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
              CDB_DevInfo** info) override {
    if (!library_) return kDeviceFailed;
    return ManagementStatus(
        functions_.PMDevGetInfo(device_, category, options, level, detail, 0, info), true);
  }

  void FreeInfo(CDB_DevInfo* info, uint32_t level) override {
    if (library_ && info) functions_.PMDevFreeInfo(info, level, 0);
  }

  int GetFuncCategory(uint32_t kind, uint32_t* category) override {
    if (!library_) return kDeviceFailed;
    return ManagementStatus(functions_.PMDevGetFuncCategory(device_, 1, kind, 0, category));
  }

  int GetFuncInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
                  CDB_DevFuncInfo** info) override {
    if (!library_) return kDeviceFailed;
    return ManagementStatus(
        functions_.PMDevGetFuncInfo(device_, 1, category, options, level, detail, 0, info), true);
  }

  void FreeFuncInfo(CDB_DevFuncInfo* info, uint32_t level) override {
    if (library_ && info) functions_.PMDevFreeFuncInfo(1, info, level, 0);
  }

  int ResolveAddress(const std::string& printerName, std::string* address) override {
    if (!library_) return kDeviceFailed;
    return AskAddress(printerName, address) == 0 ? kDeviceOk : kDeviceNoAddress;
  }

  void CloseDevice() {
    if (library_ && device_ != 0) functions_.PMDevClose(device_, 0);
    device_ = 0;
  }

 protected:
  // The address to open the printer at: 0 with it, 3 when the printer has no network port, 2 on
  // any other failure.
  int AddressForOpen(const std::string& printerName, std::string* address) {
    if (!library_) return kDeviceFailed;
    const uint32_t resolved = AskAddress(printerName, address);
    if (resolved == 0) return kDeviceOk;
    return resolved == CDB_DEV_ERROR_NOT_SUPPORTED ? kDeviceNoAddress : kDeviceFailed;
  }

  // Keeps the device a successful open handed out and asks whether it answers.
  int Connected(uint32_t device) {
    device_ = device;
    uint32_t state = 0;
    return ManagementStatus(functions_.PMDevConnectInfo(device_, 0, 0, &state));
  }

  std::unique_ptr<CompanionLibrary> library_;
  Functions functions_;
  uint32_t device_ = 0;

 private:
  uint32_t AskAddress(const std::string& printerName, std::string* address) {
    // One byte more than the function may fill keeps the text terminated.
    char buffer[CDB_DEV_ADDRESS_BUFFER + 1] = {};
    const uint32_t resolved =
        functions_.PMGetWinPrnAddr(printerName.c_str(), 0, CDB_DEV_ADDRESS_BUFFER, buffer, 0);
    if (resolved == 0) *address = buffer;
    return resolved;
  }
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_MANAGEMENT_CALLS_H_
