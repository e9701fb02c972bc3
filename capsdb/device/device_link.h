// DeviceLink: the device link library beside this library (libvomelqcb.so), loaded and wrapped.
// It owns the library, the device handle, the MIB handle and the bidirectional port it opens,
// and closes them when destroyed. One link serves one source; nothing is shared across updates.
#ifndef CAPSDB_DEVICE_DEVICE_LINK_H_
#define CAPSDB_DEVICE_DEVICE_LINK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capsdb/companion.h"
#include "capsdb/device/companion_loader.h"
#include "capsdb/device/management_calls.h"

namespace capsdb {

CAPSDB_COMPANION_FUNCTION_TABLE(DeviceLinkFunctions, CDB_DEVICE_LINK_FUNCTIONS)

class DeviceLink : public ManagementCalls<DeviceLinkFunctions> {
 public:
  DeviceLink();
  ~DeviceLink() override;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Loads the link library beside this library's module and resolves all 24 functions.
  bool Load();
  // As Load, for a given module path (the link library is its last 5 characters -> "cb.so").
  bool LoadBeside(const std::string& modulePath);
  // Closes what is open and unloads the library.
  void Unload();

  // Device management.
  int GetMediaTypeList(uint32_t kind, uint32_t options, CDB_DevMediaTypeList** list);
  void FreeMediaTypeList(CDB_DevMediaTypeList* list);
  bool TraysHaveCustomCurrent() const override { return true; }
  // 0 open and answering, 1 no answer in time, 2 failed, 3 the printer has no address.
  int OpenDevice(const std::string& printerName, const std::string& community);

  // MIB access; each answers whether the function reported success.
  bool EndCommunication();
  bool SetupCommunication(const std::string& oid, const std::string& community);
  bool RequestValue(char* buffer, uint32_t size);
  bool RequestDwordValue(uint32_t* value);
  // The number of rows of the prepared column; 0 without a MIB module.
  uint32_t ValueCount(uint32_t first, uint32_t second);
  bool RequestValues(char** buffers, uint32_t size, uint32_t count);
  bool RequestDwordValues(uint32_t* values, uint32_t count);
  // 0 loaded, 2 the MIB module did not load, 3 the printer has no address.
  int OpenMib(const std::string& printerName);
  void CloseMib();

  // The bidirectional port. OpenPort: 0 open (|flag| set from the port state), 1 no answer in
  // time, 2 failed. The reads answer 0, 1 or 2 and fill their output only on 0.
  int OpenPort(const std::string& printerName, const std::string& community, bool* flag);
  void ClosePort();
  int QueryPort(uint32_t* result, uint32_t group);
  int ReadBytes(uint32_t result, uint32_t id, std::vector<uint8_t>* bytes);
  int ReadDwords(uint32_t result, uint32_t id, std::vector<uint32_t>* values);
  int ReadTexts(uint32_t result, uint32_t id, std::vector<std::string>* texts);
  int ReadText(uint32_t result, uint32_t id, std::string* text);
  int ReadPortText(std::string* text);

  const std::string& printerAddress() const { return printerAddress_; }
  uint32_t deviceHandle() const { return device_; }

 private:
  bool PortUsable() const;
  uint32_t PortError() const;

  uint32_t mib_ = 0;
  std::string printerAddress_;
  CDB_BidiPortApi portApi_{};
  uint32_t port_ = 0;
  bool portOpen_ = false;
  bool mibLoaded_ = false;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_LINK_H_
