// libvomelqcb.so, the stand-in device link library: the 24 functions capsdb resolves from the
// device link library, each forwarded to the scenario-driven implementation.
#include "bidi_port.h"
#include "capsdb/companion.h"
#include "management.h"
#include "mib.h"

using capsdb::standin::Flavour;
namespace management = capsdb::standin::management;
namespace mib = capsdb::standin::mib;

extern "C" {

// The unnamed parameters here and below keep the exported signature and have no effect. The size
// is the capacity of the address buffer, terminator included. A successful call also registers the
// address, which PMDevOpen and MIBSetupCommunication look up.
uint32_t PMGetWinPrnAddr(const char* printerName, uint32_t, uint32_t size, char* address,
                         uint32_t) {
  return management::GetWinPrnAddr(Flavour::kLink, printerName, size, address);
}

// The null community tells Open that this is the plain call: it is logged as PMDevOpen and the
// scenario's own community stays in force.
uint32_t PMDevOpen(const char* address, int32_t, uint32_t, uint32_t* device) {
  return management::Open(Flavour::kLink, address, device, nullptr);
}

uint32_t PMDevOpenEx(const char* address, int32_t, uint32_t, uint32_t* device, uint32_t,
                     const char* community) {
  // Null becomes an empty text because Open takes null to mean PMDevOpen. Without this, a null
  // community would be logged under the wrong function name.
  return management::Open(Flavour::kLink, address, device, community ? community : "");
}

uint32_t PMDevClose(uint32_t device, uint32_t) { return management::Close(Flavour::kLink, device); }

uint32_t PMDevConnectInfo(uint32_t device, uint32_t, uint32_t, uint32_t* state) {
  return management::ConnectInfo(Flavour::kLink, device, state);
}

uint32_t PMDevGetMediaTypeList(uint32_t device, uint32_t, uint32_t, uint32_t,
                               CDB_DevMediaTypeList** list) {
  return management::GetMediaTypeList(Flavour::kLink, device, list);
}

// The name only labels the log line. FreeBlock finds the block by its address, in the same way for
// the three free functions.
uint32_t PMDevFreeMediaTypeList(CDB_DevMediaTypeList* list, uint32_t) {
  return management::FreeBlock(Flavour::kLink, "PMDevFreeMediaTypeList", list);
}

// The category is read through the pointer and left unchanged; the return value alone says whether
// the device has it.
uint32_t PMDevGetCategory(uint32_t device, uint32_t, uint32_t, uint32_t* category) {
  return management::GetCategory(Flavour::kLink, false, device, category);
}

uint32_t PMDevGetInfo(uint32_t device, uint32_t category, uint32_t, uint32_t level, uint32_t,
                      uint32_t, CDB_DevInfo** info) {
  return management::GetInfo(Flavour::kLink, device, category, level, info);
}

uint32_t PMDevFreeInfo(CDB_DevInfo* info, uint32_t, uint32_t) {
  return management::FreeBlock(Flavour::kLink, "PMDevFreeInfo", info);
}

// True selects the function categories, which are numbered separately from those of
// PMDevGetCategory.
uint32_t PMDevGetFuncCategory(uint32_t device, uint32_t, uint32_t, uint32_t, uint32_t* category) {
  return management::GetCategory(Flavour::kLink, true, device, category);
}

// The category is the third parameter here but the second in PMDevGetInfo, so the two forwarders
// cannot be copied from each other unchanged.
uint32_t PMDevGetFuncInfo(uint32_t device, uint32_t, uint32_t category, uint32_t, uint32_t level,
                          uint32_t, uint32_t, CDB_DevFuncInfo** info) {
  return management::GetFuncInfo(Flavour::kLink, device, category, level, info);
}

// The block comes second here, after an ignored number, unlike in the other two free functions.
uint32_t PMDevFreeFuncInfo(uint32_t, CDB_DevFuncInfo* info, uint32_t, uint32_t) {
  return management::FreeBlock(Flavour::kLink, "PMDevFreeFuncInfo", info);
}

// From here on the MIB functions answer 1 for success and 0 for failure, the reverse of the PMDev
// functions, where 0 is success.
int32_t MIBEndCommunication(uint32_t handle) { return mib::EndCommunication(handle); }

int32_t MIBSetupCommunication(uint32_t handle, const char* address, const char* community,
                              const char* oid, uint32_t, uint32_t) {
  return mib::SetupCommunication(handle, address, community, oid);
}

int32_t MIBRequestValue(uint32_t handle, uint32_t requestTag, char* buffer, uint32_t size,
                        uint32_t) {
  return mib::RequestValue(handle, requestTag, buffer, size);
}

int32_t MIBRequestdwValue(uint32_t handle, uint32_t requestTag, uint32_t* value, uint32_t) {
  return mib::RequestDwordValue(handle, requestTag, value);
}

int32_t MIBLoadModule(uint32_t* handle) { return mib::LoadModule(handle); }

int32_t MIBUnloadModule(uint32_t handle) { return mib::UnloadModule(handle); }

// Answers a row count instead of a success flag, so 0 can mean an unknown handle as well as no
// rows.
int32_t GetValueNum(uint32_t handle, uint32_t first, uint32_t second) {
  return mib::ValueCount(handle, first, second);
}

// The buffers arrive as a pointer to the caller's array of row buffers. Size applies to each
// buffer, count to the number of them.
int32_t MIBRequestValueEX(uint32_t handle, char** const* buffers, uint32_t size, uint32_t count) {
  return mib::RequestValues(handle, buffers, size, count);
}

int32_t MIBRequestdwValueEX(uint32_t handle, uint32_t* const* values, uint32_t count) {
  return mib::RequestDwordValues(handle, values, count);
}

int32_t ZorelInitializeBidiApiV2W(CDB_BidiPortApi* api) {
  return capsdb::standin::bidi::InitializeApi(api);
}

int32_t ZorelOpenPort2ExW(const CDB_WCHAR* printerName, uint32_t* port, uint32_t* state,
                          uint32_t mode, const CDB_WCHAR* community) {
  return capsdb::standin::bidi::OpenPort(printerName, port, state, mode, community);
}

}  // extern "C"
