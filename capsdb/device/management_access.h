// ManagementAccess: the device-management calls that the device link library and the
// device-management client share, reduced to status classes, so that one set of management
// queries serves both. Implemented by DeviceLink and DeviceManagementClient.
#ifndef CAPSDB_DEVICE_MANAGEMENT_ACCESS_H_
#define CAPSDB_DEVICE_MANAGEMENT_ACCESS_H_

#include <cstdint>
#include <string>

#include "capsdb/companion.h"

namespace capsdb {

// Device statuses: what every device call is reduced to.
inline constexpr int kDeviceOk = 0;
inline constexpr int kDeviceTimeout = 1;
inline constexpr int kDeviceFailed = 2;
// ResolveAddress / OpenMib / OpenDevice: the printer's address could not be resolved.
inline constexpr int kDeviceNoAddress = 3;

// The status class of a management function's error number. |infoCall| marks PMDevGetInfo and
// PMDevGetFuncInfo, for which 12 and 1237 are time-outs as well.
int ManagementStatus(uint32_t error, bool infoCall = false);

// Reads a narrow text from a companion block: up to the first zero byte, never more than
// CDB_DEV_TEXT_MAX bytes; empty for a null pointer.
std::string BoundedText(const char* text);

class ManagementAccess {
 public:
  virtual ~ManagementAccess() = default;

  virtual int GetCategory(uint32_t kind, uint32_t* category) = 0;
  virtual int GetInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
                      CDB_DevInfo** info) = 0;
  virtual void FreeInfo(CDB_DevInfo* info, uint32_t level) = 0;
  virtual int GetFuncCategory(uint32_t kind, uint32_t* category) = 0;
  virtual int GetFuncInfo(uint32_t category, uint32_t options, uint32_t level, uint32_t detail,
                          CDB_DevFuncInfo** info) = 0;
  virtual void FreeFuncInfo(CDB_DevFuncInfo* info, uint32_t level) = 0;
  // 0 with the address, 3 when the printer has no address, 2 when nothing is loaded.
  virtual int ResolveAddress(const std::string& printerName, std::string* address) = 0;
  // Link trays are CDB_DevTrayEntry (with a custom-current array), client trays
  // CDB_DevClientTrayEntry.
  virtual bool TraysHaveCustomCurrent() const = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_MANAGEMENT_ACCESS_H_
