// The MIB functions' view of a real printer's agent: one object, or one column, fetched with
// SnmpClient and held as the MibValue a scenario would hold, so that the requests that follow a
// set-up answer the same way in both modes.
#ifndef CAPSDB_STANDINS_NET_NET_MIB_H_
#define CAPSDB_STANDINS_NET_NET_MIB_H_

#include <optional>
#include <string>

#include "scenario.h"

namespace capsdb::standin::net {

// The object's value; nullopt when the agent has none. *answered is false when nothing came
// back in time (a silent agent, or one that ignores the community).
std::optional<MibValue> FetchValue(const NetPrinter& printer, const std::string& community,
                                   const std::string& oid, bool* answered);
// Every row under the column (an empty column when the agent has none or does not answer).
MibValue FetchColumn(const NetPrinter& printer, const std::string& community,
                     const std::string& oid);

}  // namespace capsdb::standin::net

#endif  // CAPSDB_STANDINS_NET_NET_MIB_H_
