// The device-management functions of both stand-ins (PMGetWinPrnAddr, PMDevOpen, ...), written
// once: the device link library and the management client forward their exports here with
// their flavour, which picks the route of the scenario ("link" or "client"), the tray layout and
// the name the call log uses.
#ifndef CAPSDB_STANDINS_MANAGEMENT_H_
#define CAPSDB_STANDINS_MANAGEMENT_H_

#include <cstdint>

#include "capsdb/companion.h"
#include "device_blocks.h"

namespace capsdb::standin::management {

uint32_t GetWinPrnAddr(Flavour flavour, const char* printer_name, uint32_t size, char* address);
// community is null for PMDevOpen.
uint32_t Open(Flavour flavour, const char* address, uint32_t* device, const char* community);
uint32_t Close(Flavour flavour, uint32_t device);
uint32_t ConnectInfo(Flavour flavour, uint32_t device, uint32_t* state);
uint32_t GetCategory(Flavour flavour, bool function, uint32_t device, uint32_t* category);
uint32_t GetInfo(Flavour flavour, uint32_t device, uint32_t category, uint32_t level,
                 CDB_DevInfo** info);
uint32_t GetFuncInfo(Flavour flavour, uint32_t device, uint32_t category, uint32_t level,
                     CDB_DevFuncInfo** info);
uint32_t GetMediaTypeList(Flavour flavour, uint32_t device, CDB_DevMediaTypeList** list);
// Gives back any block of the three above; name is the function the log shows.
uint32_t FreeBlock(Flavour flavour, const char* name, const void* block);

}  // namespace capsdb::standin::management

#endif  // CAPSDB_STANDINS_MANAGEMENT_H_
