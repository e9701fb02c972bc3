// libDVMApi.so, the stand-in device-management client: the ten functions capsdb resolves from
// the client, each forwarded to the scenario-driven implementation with the client's flavour
// (its route in the scenario, trays without a custom-current array).
#include "capsdb/companion.h"
#include "management.h"

using capsdb::standin::Flavour;
namespace management = capsdb::standin::management;

extern "C" {

// The client flavour here and below selects the scenario's "client" route and the matching word in
// the log; unnamed parameters are ignored.
uint32_t PMGetWinPrnAddr(const char* printerName, uint32_t, uint32_t size, char* address,
                         uint32_t) {
  return management::GetWinPrnAddr(Flavour::kClient, printerName, size, address);
}

// This library exports no PMDevOpenEx, so a handle opened here keeps the scenario's own community.
uint32_t PMDevOpen(const char* address, int32_t, uint32_t, uint32_t* device) {
  return management::Open(Flavour::kClient, address, device, nullptr);
}

uint32_t PMDevClose(uint32_t device, uint32_t) {
  return management::Close(Flavour::kClient, device);
}

uint32_t PMDevConnectInfo(uint32_t device, uint32_t, uint32_t, uint32_t* state) {
  return management::ConnectInfo(Flavour::kClient, device, state);
}

uint32_t PMDevGetCategory(uint32_t device, uint32_t, uint32_t, uint32_t* category) {
  return management::GetCategory(Flavour::kClient, false, device, category);
}

// For the trays category the entries have the client layout, CDB_DevClientTrayEntry. Reading them
// with the device link's layout would go wrong, since that one has a further pointer.
uint32_t PMDevGetInfo(uint32_t device, uint32_t category, uint32_t, uint32_t level, uint32_t,
                      uint32_t, CDB_DevInfo** info) {
  return management::GetInfo(Flavour::kClient, device, category, level, info);
}

uint32_t PMDevFreeInfo(CDB_DevInfo* info, uint32_t, uint32_t) {
  return management::FreeBlock(Flavour::kClient, "PMDevFreeInfo", info);
}

// The flavour changes only the log line here: the blocks for function categories are the same from
// both libraries.
uint32_t PMDevGetFuncInfo(uint32_t device, uint32_t, uint32_t category, uint32_t, uint32_t level,
                          uint32_t, uint32_t, CDB_DevFuncInfo** info) {
  return management::GetFuncInfo(Flavour::kClient, device, category, level, info);
}

// The block must come from PMDevGetFuncInfo and not have been freed yet; otherwise the answer is
// 87.
uint32_t PMDevFreeFuncInfo(uint32_t, CDB_DevFuncInfo* info, uint32_t, uint32_t) {
  return management::FreeBlock(Flavour::kClient, "PMDevFreeFuncInfo", info);
}

// True asks about function categories. The number behind the pointer is read, not changed.
uint32_t PMDevGetFuncCategory(uint32_t device, uint32_t, uint32_t, uint32_t, uint32_t* category) {
  return management::GetCategory(Flavour::kClient, true, device, category);
}

}  // extern "C"
