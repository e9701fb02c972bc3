// The bidirectional-port functions of the device link stand-in: the port API table and the
// port opened for a printer name, answered from the scenario's "bidi" section (open result and
// state, the model text, schema groups with their value ids).
#ifndef CAPSDB_STANDINS_BIDI_PORT_H_
#define CAPSDB_STANDINS_BIDI_PORT_H_

#include <cstdint>

#include "capsdb/companion.h"

namespace capsdb::standin::bidi {

int32_t InitializeApi(CDB_BidiPortApi* api);
int32_t OpenPort(const CDB_WCHAR* printer_name, uint32_t* port, uint32_t* state, uint32_t mode,
                 const CDB_WCHAR* community);

}  // namespace capsdb::standin::bidi

#endif  // CAPSDB_STANDINS_BIDI_PORT_H_
