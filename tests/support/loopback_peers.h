// Real printer peers for the tests, on 127.0.0.1 at free ports: Debian's snmpd (sysName and
// sysObjectID by directive, Printer MIB rows from a small pass script) and ippeveprinter (an
// attributes file for trays, colour and formats). Each peer owns its folder and its process;
// Stop() or destruction ends the process and waits for it, so nothing is left running. The
// peers must run inside the private namespace of run_in_namespace.sh, where ippeveprinter finds
// its DNS-SD daemon and nothing can leave the machine.
#ifndef CAPSDB_TESTS_SUPPORT_LOOPBACK_PEERS_H_
#define CAPSDB_TESTS_SUPPORT_LOOPBACK_PEERS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/description_fixtures.h"

namespace capsdb::testing {

// A port on 127.0.0.1 that nothing listens on now (SOCK_DGRAM or SOCK_STREAM); 0 on failure.
uint16_t FreeLoopbackPort(int socket_type);

// A child process with its output in a log file.
class PeerProcess {
 public:
  PeerProcess() = default;
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool Start(const std::vector<std::string>& command, const std::string& log,
             const std::vector<std::string>& environment = {});
  // Ends the process (SIGTERM, then SIGKILL after two seconds) and reaps it.
  void Stop();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

struct MibRow {
  std::string oid;   // dotted, leading dot
  std::string type;  // pass script type: string, integer, gauge, objectid
  std::string value;
};

class SnmpAgent {
 public:
  SnmpAgent(std::string sys_name, std::vector<MibRow> printer_rows,
            std::string community = "tondel");
  // An agent that only answers SNMPv1 (v2c requests go unanswered).
  void AnswerOnlyVersionOne() { versionOneOnly_ = true; }
  ~SnmpAgent() { Stop(); }

  // Starts snmpd and waits until it serves requests; false, with the reason, when it does not.
  bool Start(std::string* error);
  void Stop() { process_.Stop(); }
  uint16_t port() const { return port_; }
  std::string Log() const;

 private:
  std::string Access() const;

  ScratchDirectory directory_;
  std::string sysName_;
  std::vector<MibRow> rows_;
  std::string community_;
  bool versionOneOnly_ = false;
  uint16_t port_ = 0;
  PeerProcess process_;
};

class IppPrinter {
 public:
  // attributes: lines of an ippeveprinter attributes file ("ATTR type name value").
  IppPrinter(std::string name, std::string attributes);
  ~IppPrinter() { Stop(); }

  bool Start(std::string* error);
  void Stop() { process_.Stop(); }
  uint16_t port() const { return port_; }
  // ipp://127.0.0.1:PORT/ipp/print
  std::string Uri() const;
  std::string Log() const;

 private:
  ScratchDirectory directory_;
  std::string name_;
  std::string attributes_;
  uint16_t port_ = 0;
  PeerProcess process_;
};

// The Printer MIB rows a printer with these interpreters, colorants and largest media path
// (micrometres) serves.
std::vector<MibRow> PrinterMibRows(const std::vector<std::string>& interpreters, int colorants,
                                   uint32_t max_feed, uint32_t max_cross_feed);

// Whether the tests run inside run_in_namespace.sh.
bool InPrinterNamespace();

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_LOOPBACK_PEERS_H_
