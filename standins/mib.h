// The MIB functions of the device link stand-in: a MIB module handle per MIBLoadModule, one
// request per set-up, answered from the scenario's "mib" values for the community it accepts.
#ifndef CAPSDB_STANDINS_MIB_H_
#define CAPSDB_STANDINS_MIB_H_

#include <cstdint>

namespace capsdb::standin::mib {

int32_t LoadModule(uint32_t* mib);
int32_t UnloadModule(uint32_t mib);
int32_t SetupCommunication(uint32_t mib, const char* address, const char* community,
                           const char* oid);
int32_t EndCommunication(uint32_t mib);
int32_t RequestValue(uint32_t mib, uint32_t tag, char* buffer, uint32_t size);
int32_t RequestDwordValue(uint32_t mib, uint32_t tag, uint32_t* value);
int32_t ValueCount(uint32_t mib, uint32_t first, uint32_t second);
int32_t RequestValues(uint32_t mib, char** const* buffers, uint32_t size, uint32_t count);
int32_t RequestDwordValues(uint32_t mib, uint32_t* const* values, uint32_t count);

}  // namespace capsdb::standin::mib

#endif  // CAPSDB_STANDINS_MIB_H_
