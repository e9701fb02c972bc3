// Registry: what one loaded stand-in library remembers between calls. A scenario is read
// afresh whenever the library is handed a printer name (PMGetWinPrnAddr, ZorelOpenPort2ExW);
// the address it answers then leads later calls (PMDevOpen, MIBSetupCommunication) back to that
// scenario. Every handle, MIB session, port, query result and handed-out block keeps its own
// shared copy of the scenario it came from, so one process can play many scenarios one after
// another. The registry is process-wide per library and guarded by its mutex.
#ifndef CAPSDB_STANDINS_REGISTRY_H_
#define CAPSDB_STANDINS_REGISTRY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device_blocks.h"
#include "scenario.h"

namespace capsdb::standin {

using ScenarioRef = std::shared_ptr<const Scenario>;

struct MibSession {
  ScenarioRef scenario;
  std::string oid;     // of the last set-up
  bool ready = false;  // set up and accepted, not yet ended
  // A real printer's answers for the last set-up: the object's value (asked at set-up) and,
  // once a count or rows are asked for, the column under it.
  std::string community;
  std::optional<MibValue> live;
  std::optional<MibValue> liveColumn;
};

struct QueryResult {
  ScenarioRef scenario;
  uint32_t port = 0;
  const BidiGroup* group = nullptr;  // inside scenario
};

struct HandedBlock {
  ScenarioRef scenario;
  std::unique_ptr<BlockArena> arena;
};

struct Registry {
  std::mutex mutex;
  ScenarioRef current;  // the scenario of the last printer name
  std::map<std::string, ScenarioRef> byAddress;
  std::map<uint32_t, ScenarioRef> devices;
  std::map<uint32_t, MibSession> mibs;
  std::map<uint32_t, ScenarioRef> ports;
  std::map<uint32_t, QueryResult> results;
  std::map<const void*, HandedBlock> blocks;
  uint32_t lastHandle = 0;

  uint32_t NewHandle() { return ++lastHandle == 0 ? ++lastHandle : lastHandle; }
  // Reads the scenario a printer name names (or makes one for a real printer, net/) and makes
  // it current; null (and a message on standard error, since there is no log to write to) when
  // the file is not a scenario.
  ScenarioRef Load(const std::string& printer_name);
};

// The registry of this library.
Registry& TheRegistry();

}  // namespace capsdb::standin

#endif  // CAPSDB_STANDINS_REGISTRY_H_
