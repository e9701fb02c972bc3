// How the stand-ins tell a real printer from a scenario file, and what they need to reach it.
// A printer name of the form ipp://, ipps:// or snmp://host[:port], or the name of a CUPS queue
// whose device URI names a network host, is a real printer; anything else is a scenario path.
// The answer is a Scenario without canned answers (its `net` member set): the management
// functions fill its device data from IPP when they connect, the MIB functions ask the agent.
#ifndef CAPSDB_STANDINS_NET_NET_PRINTER_H_
#define CAPSDB_STANDINS_NET_NET_PRINTER_H_

#include <memory>
#include <optional>
#include <string>

#include "scenario.h"

namespace capsdb::standin::net {

// Settings read from the environment when a printer is named, so that a test or a person can
// point an IPP printer at an agent on another port and keep every wait short:
//   CAPSDB_PRINTER_SNMP_PORT   the agent's UDP port for ipp:// and queue names (default 161)
//   CAPSDB_PRINTER_TIMEOUT_MS  the longest wait for one answer (default 2000, 50 to 60000)
//   CAPSDB_PRINTER_COMMUNITY   the community of the client's connection probe (default public)
//   CAPSDB_PRINTER_CALL_LOG    file that every call is appended to, as a scenario's call_log
struct NetSettings {
  uint16_t snmpPort = 161;
  int timeoutMs = 2000;
  std::string clientCommunity = "public";
  std::string callLog;
};
NetSettings SettingsFromEnvironment();

// The host, ports and URI of a printer name of the three URI forms; nullopt for anything else
// (including a URI without a host).
std::optional<NetPrinter> ParsePrinterUri(const std::string& name, const NetSettings& settings);

// Null when |name| is a scenario path (it contains a '/' and is not a URI, or is empty).
// Otherwise a scenario for the real printer; a name that is not a network printer (a queue
// that does not exist or prints to a local device) gives one whose address answers 50.
std::shared_ptr<const Scenario> NetworkScenario(const std::string& name);

}  // namespace capsdb::standin::net

#endif  // CAPSDB_STANDINS_NET_NET_PRINTER_H_
