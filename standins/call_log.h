// The call log of the stand-in companion libraries: one line per call, appended to the file
// the scenario names, so that a test (or a person running the tool) can see which functions the
// library called, in which order and with what result. Lines read "ROUTE FUNCTION ARGS... ->
// RESULT" where ROUTE is "link" (libvomelqcb.so) or "client" (libDVMApi.so). Nothing is kept in
// memory.
#ifndef CAPSDB_STANDINS_CALL_LOG_H_
#define CAPSDB_STANDINS_CALL_LOG_H_

#include <string>

#include "scenario.h"

namespace capsdb::standin {

// Appends one line to the scenario's call log; does nothing without a scenario or a log file.
void LogCall(const Scenario* scenario, const char* route, const std::string& line);

// "0x" and the number in hexadecimal, as groups and categories are written in the log.
std::string Hex(uint32_t number);

}  // namespace capsdb::standin

#endif  // CAPSDB_STANDINS_CALL_LOG_H_
