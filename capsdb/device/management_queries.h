// The management queries: each asks one information or function category through a
// ManagementAccess (the link library or the client), reads the fields it needs from the
// returned block and hands the block back. The blocks are the companion library's; every read
// tolerates null pointers, counts with null arrays and unterminated texts.
#ifndef CAPSDB_DEVICE_MANAGEMENT_QUERIES_H_
#define CAPSDB_DEVICE_MANAGEMENT_QUERIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "capsdb/device/input_tray_record.h"
#include "capsdb/device/management_access.h"

namespace capsdb {

// Status 2 when the category call fails, else the info call's status; the name is empty on
// failure.
int QueryModelName(ManagementAccess& access, std::u16string* name);
// The memory keyword ("512mb"); false (and "") on failure.
bool QueryMemory(ManagementAccess& access, std::u16string* keyword);
// One record per tray keyword of each tray entry; false on failure.
bool QueryInputTrays(ManagementAccess& access, std::vector<InputTrayRecord>* trays);
// The codes of category 64 (generic: 128); false (and no codes) on failure.
bool QueryOptionCodes(ManagementAccess& access, bool generic, std::vector<uint32_t>* codes);
// "color" for more than 3 colorants, else "monochrome"; failure: status 2 (or the time-out).
int QueryColour(ManagementAccess& access, std::u16string* mode);
// The names of the installed plug-ins; false (and none) on failure.
bool QueryPlugins(ManagementAccess& access, std::vector<std::u16string>* names);
// False when the query fails; else |available| tells whether security print is on offer.
bool QuerySecurityPrint(ManagementAccess& access, bool* available);
// Whether some interpreter is "PCL XL Emulation"; status 2 when the category call fails.
int QueryPclXl(ManagementAccess& access, bool* supported);

// The media keyword of a management media flag and its byte arrays (each null or
// CDB_DEV_MEDIA_BYTES long). |hasCustomCurrent| false: the custom-current step is skipped and the
// flag's own name stands.
std::string MediaKeyword(uint32_t flag, const uint8_t* current, const uint8_t* customCurrent,
                         bool hasCustomCurrent);

// Narrow text of the thread's ANSI code page as UTF-16; empty when it does not convert.
std::u16string WideFromAnsi(const std::string& text);

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_MANAGEMENT_QUERIES_H_
