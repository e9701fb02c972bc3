// DeviceManagementClient: the device-management client library (libDVMApi.so), loaded by name
// and wrapped. It owns the library and the device handle it opens; its trays carry no
// custom-current media array.
#ifndef CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_
#define CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_

#include <memory>
#include <string>

#include "capsdb/companion.h"
#include "capsdb/device/companion_loader.h"
#include "capsdb/device/management_access.h"

namespace capsdb {

CAPSDB_COMPANION_FUNCTION_TABLE(DeviceClientFunctions, CDB_DEVICE_CLIENT_FUNCTIONS)

class DeviceManagementClient : public ManagementAccess {
 public:
  DeviceManagementClient();
  ~DeviceManagementClient() override;
  DeviceManagementClient(const DeviceManagementClient&) = delete;
  DeviceManagementClient& operator=(const DeviceManagementClient&) = delete;

  // Loads libDVMApi.so and resolves its ten functions; on any failure nothing stays loaded.
  bool Load();
  void Unload();
  bool loaded() const { return library_ != nullptr; }

  int GetCategory(uint32_t kind, uint32_t* category) override;
  int GetInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
              CDB_DevInfo** info) override;
  void FreeInfo(CDB_DevInfo* info, uint32_t level) override;
  int GetFuncCategory(uint32_t kind, uint32_t* category) override;
  int GetFuncInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
                  CDB_DevFuncInfo** info) override;
  void FreeFuncInfo(CDB_DevFuncInfo* info, uint32_t level) override;
  int ResolveAddress(const std::string& printerName, std::string* address) override;
  bool TraysHaveCustomCurrent() const override { return false; }
  // 0 open and answering, 1 no answer in time, 2 failed, 3 the printer has no address.
  int OpenDevice(const std::string& printerName);
  void CloseDevice();

 private:
  std::unique_ptr<CompanionLibrary> library_;
  DeviceClientFunctions functions_;
  uint32_t device_ = 0;
  std::string printerAddress_;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_
