// HostStringSource: answers the library's questions for the driver, printer and community names
// from the tool's options. Each answer is a new UTF-16 copy that the library hands back through
// releaseString; the callbacks record points at this source and is valid while it lives.
#ifndef CAPSDB_TOOLS_CAPSDB_HOST_STRINGS_H_
#define CAPSDB_TOOLS_CAPSDB_HOST_STRINGS_H_

#include <optional>
#include <string>

#include "capsdb/capsdb.h"

namespace capsdb::tool {

class HostStringSource {
 public:
  // An absent name makes its getter answer null.
  HostStringSource(std::optional<std::string> driver, std::optional<std::string> printer,
                   std::optional<std::string> community);
  HostStringSource(const HostStringSource&) = delete;
  HostStringSource& operator=(const HostStringSource&) = delete;

  HostStringCallbacks Callbacks();
  // The printer name asked for from now on (a served page names one for an update).
  void SetPrinter(std::optional<std::string> printer);

 private:
  static CDB_WCHAR* Copy(const std::optional<std::u16string>& text);
  static CDB_WCHAR* DriverName(void* context);
  static CDB_WCHAR* PrinterName(void* context);
  static CDB_WCHAR* CommunityName(void* context);
  static void Release(CDB_WCHAR* text);

  std::optional<std::u16string> driver_;
  std::optional<std::u16string> printer_;
  std::optional<std::u16string> community_;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_HOST_STRINGS_H_
