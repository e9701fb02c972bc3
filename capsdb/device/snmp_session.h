// SnmpSession: MIB requests to one printer through the device link library, each bracketed by
// its own set-up and end so that no communication stays open between requests. It owns its
// DeviceLink (library loaded, address resolved, MIB module loaded) and unloads it when destroyed.
// SnmpInfoSource answers the model questions of an update from these requests.
#ifndef CAPSDB_DEVICE_SNMP_SESSION_H_
#define CAPSDB_DEVICE_SNMP_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capsdb/device/device_link.h"
#include "capsdb/device/device_sources.h"

namespace capsdb {

// The maker's private enterprise number in object identifiers.
inline constexpr uint32_t kEnterpriseNumber = CDB_DEV_ENTERPRISE_NUMBER;

class SnmpSession {
 public:
  // Null when the link does not load or the MIB module does not open (|status| 2, or 3 when the
  // printer's address cannot be resolved), or when the printer refuses the community for sysName
  // (|status| stays 0).
  static std::unique_ptr<SnmpSession> Create(const std::string& printerName,
                                             const std::string& community, int* status);
  ~SnmpSession();

  bool GetText(const std::string& oid, std::string* text);
  bool GetInteger(const std::string& oid, uint32_t* value);
  // Every row of a table column; false for a column of no rows.
  bool GetColumn(const std::string& oid, std::vector<std::string>* texts);

  uint32_t CountColumn(const std::string& oid);
  bool FetchColumn(const std::string& oid, char** buffers, uint32_t count);

 private:
  SnmpSession(std::unique_ptr<DeviceLink> link, std::string community)
      : link_(std::move(link)), community_(std::move(community)) {}

  std::unique_ptr<DeviceLink> link_;
  std::string community_;
};

class SnmpInfoSource : public DeviceInfoSource {
 public:
  // Null, with the session's status, when no session can be created.
  static std::unique_ptr<SnmpInfoSource> Open(const std::string& printerName,
                                              const std::string& community, int* status);

  std::u16string ModelName(int* status) override;
  bool SupportsPclXl(int* status) override;
  bool IsMakersDevice(int* status) override;
  std::u16string ColourMode(int* status) override;
  std::u16string PaperClass(int* status) override;

 private:
  explicit SnmpInfoSource(std::unique_ptr<SnmpSession> session) : session_(std::move(session)) {}
  std::unique_ptr<SnmpSession> session_;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_SNMP_SESSION_H_
