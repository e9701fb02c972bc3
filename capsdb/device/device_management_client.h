// DeviceManagementClient: the device-management client library (libDVMApi.so), loaded by name
// and wrapped. It owns the library and the device handle it opens; its trays carry no
// custom-current media array.
#ifndef CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_
#define CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_

#include <memory>
#include <string>

#include "capsdb/companion.h"
#include "capsdb/device/companion_loader.h"
#include "capsdb/device/management_calls.h"

namespace capsdb {

CAPSDB_COMPANION_FUNCTION_TABLE(DeviceClientFunctions, CDB_DEVICE_CLIENT_FUNCTIONS)

class DeviceManagementClient : public ManagementCalls<DeviceClientFunctions> {
 public:
  DeviceManagementClient();
  ~DeviceManagementClient() override;
  DeviceManagementClient(const DeviceManagementClient&) = delete;
  DeviceManagementClient& operator=(const DeviceManagementClient&) = delete;

  // Loads libDVMApi.so and resolves its ten functions; on any failure nothing stays loaded.
  bool Load();
  void Unload();

  bool TraysHaveCustomCurrent() const override { return false; }
  // 0 open and answering, 1 no answer in time, 2 failed, 3 the printer has no address.
  int OpenDevice(const std::string& printerName);
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_MANAGEMENT_CLIENT_H_
