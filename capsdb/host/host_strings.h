// HostStrings: the caller's host strings (driver, printer and SNMP community names), copied by
// value from its HostStringCallbacks. Each call asks the host afresh and copies the answer.
#ifndef CAPSDB_HOST_HOST_STRINGS_H_
#define CAPSDB_HOST_HOST_STRINGS_H_

#include <string>

#include "capsdb/capsdb.h"

namespace capsdb {

class HostStrings {
 public:
  HostStrings();
  // Null gives empty answers.
  explicit HostStrings(const HostStringCallbacks* callbacks);

  std::u16string driverName() const;
  std::u16string printerName() const;
  std::u16string communityName() const;

 private:
  std::u16string ask(CDB_WCHAR* (*getter)(void*)) const;

  HostStringCallbacks callbacks_;
};

}  // namespace capsdb

#endif  // CAPSDB_HOST_HOST_STRINGS_H_
