/*
 * Runs snmpd and ippeveprinter as child processes on loopback ports and waits until they are
 * ready. Both Start methods choose a port, write the peer's files into its scratch directory,
 * launch it through PeerProcess and poll until a time limit. The SNMP rows travel through
 * rows.txt, which the pass script reads on each request. On a timeout the log goes into the error
 * text and the child is stopped.
 */
#include "support/loopback_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace capsdb::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(20);

// Port and address are stored in network byte order, as the socket calls expect. Port 0 lets bind
// choose a free one.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Only tests that a TCP connection can be opened; nothing is sent before the socket is closed.
bool Accepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// A file that does not exist yet reads as "", so a log can be polled before the peer has created
// it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text, mode_t mode = 0644) {
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // chmod and before a peer starts. The chmod gives the pass script the execute bits that a stream
  // does not set.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

// Answers snmpd's pass protocol (-g OID: get, -n OID: get-next) from a file of
// "OID TYPE VALUE" lines; get-next orders object identifiers arc by arc (sort -V).
constexpr char kPassScript[] = R"(#!/bin/sh
data="$(dirname "$0")/rows.txt"
request="$2"
case "$1" in
  -g) oid="$request" ;;
  -n) oid=$({ cut -d' ' -f1 "$data"; echo "$request"; } | sort -V -u |
        awk -v o="$request" 'found { print; exit } $0 == o { found = 1 }') ;;
  *) exit 0 ;;
esac
[ -n "$oid" ] || exit 0
line=$(awk -v o="$oid" '$1 == o { print; exit }' "$data")
[ -n "$line" ] || exit 0
rest=${line#* }
printf '%s\n%s\n%s\n' "$oid" "${rest%% *}" "${rest#* }"
)";

}  // namespace

uint16_t FreeLoopbackPort(int socket_type) {
  const int fd = socket(AF_INET, socket_type, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  // bind to port 0 makes the kernel pick a port and getsockname reads it back. If either fails,
  // port stays 0, which callers take as failure.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Closed before returning because the peer has to bind the port itself.
  close(fd);
  return port;
}

// True means only that the fork worked. A program that cannot be executed ends the child with
// status 127, so callers must poll for readiness themselves. The command needs at least one entry,
// the program name.
bool PeerProcess::Start(const std::vector<std::string>& command, const std::string& log,
                        const std::vector<std::string>& environment) {
  // Ends an earlier child first, so that pid_ never loses track of a running one.
  Stop();
  std::vector<char*> arguments;
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  // execvp needs a null pointer at the end. The other entries point into the command's strings,
  // which the child has as its own copy after fork.
  arguments.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Runs in the child only, so the test's own environment stays unchanged. putenv keeps the
    // pointer, and the strings live until execvp replaces the process.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    execvp(arguments[0], arguments.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stream buffers inherited
    // from the test process.
    _exit(127);
  }
  pid_ = pid;
  return true;
}

void PeerProcess::Stop() {
  // Makes repeated calls harmless and keeps -1 away from kill, where it would signal every process
  // the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto limit = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the child still runs; any other answer ends the loop.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > limit) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be ignored, so this wait may block; it reaps the child and leaves no
      // zombie.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  pid_ = -1;
}

SnmpAgent::SnmpAgent(std::string sys_name, std::vector<MibRow> printer_rows, std::string community)
    : sysName_(std::move(sys_name)),
      rows_(std::move(printer_rows)),
      community_(std::move(community)) {}

bool SnmpAgent::Start(std::string* error) {
  port_ = FreeLoopbackPort(SOCK_DGRAM);
  if (port_ == 0) {
    *error = "no free UDP port";
    return false;
  }
  std::string rows;
  // The script splits a line at its first two spaces: ".1.3 string PCL XL" gives type "string" and
  // value "PCL XL". A value may therefore hold spaces, but no line break.
  for (const MibRow& row : rows_) rows += row.oid + " " + row.type + " " + row.value + "\n";
  WriteAll(directory_.File("rows.txt"), rows);
  WriteAll(directory_.File("printer_mib.sh"), kPassScript, 0755);
  // Access() is read here, so AnswerOnlyVersionOne() has an effect only when called before Start.
  // The pass line hands just the subtree .1.3.6.1.2.1.43 to the script.
  WriteAll(directory_.File("snmpd.conf"),
           "agentaddress udp:127.0.0.1:" + std::to_string(port_) + "\n" + Access() + "sysName " +
               sysName_ + "\n" + "sysObjectID .1.3.6.1.4.1.32473.1.1\n" + "sysServices 72\n" +
               "pass .1.3.6.1.2.1.43 " + directory_.File("printer_mib.sh") + "\n");
  // -C: no other configuration; -f: stays in the foreground, so Stop() reaches it.
  const std::vector<std::string> command = {"snmpd",
                                            "-f",
                                            "-C",
                                            "-c",
                                            directory_.File("snmpd.conf"),
                                            "-Lf",
                                            directory_.File("snmpd.log"),
                                            "-p",
                                            directory_.File("snmpd.pid"),
                                            "-M",
                                            directory_.path(),
                                            "-m",
                                            ""};
  // The two variables keep snmpd's persistent state and configuration search inside the scratch
  // directory, away from the machine's own.
  if (!process_.Start(
          command, directory_.File("snmpd.out"),
          {"SNMP_PERSISTENT_DIR=" + directory_.path(), "SNMPCONFPATH=" + directory_.path()})) {
    *error = "cannot start snmpd";
    return false;
  }
  const auto limit = Clock::now() + kStartLimit;
  while (Clock::now() < limit) {
    // UDP has no connection to try, so the version line in the log serves as the sign of
    // readiness.
    if (ReadAll(directory_.File("snmpd.log")).find("NET-SNMP version") != std::string::npos)
      return true;
    std::this_thread::sleep_for(kPoll);
  }
  *error = "snmpd did not start: " + Log();
  Stop();
  return false;
}

// rocommunity would also admit v2c. The longer form ties the community to a group that exists for
// v1 only, with read access to the whole tree and no writing.
std::string SnmpAgent::Access() const {
  if (!versionOneOnly_) return "rocommunity " + community_ + " 127.0.0.1\n";
  return "com2sec reader 127.0.0.1 " + community_ + "\n" +
         "group readers v1 reader\n"
         "view everything included .1\n"
         "access readers \"\" v1 noauth exact everything none none\n";
}

std::string SnmpAgent::Log() const {
  // Captured output comes first, as it can hold messages that never reach snmpd's own log.
  return ReadAll(directory_.File("snmpd.out")) + ReadAll(directory_.File("snmpd.log"));
}

IppPrinter::IppPrinter(std::string name, std::string attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {}

bool IppPrinter::Start(std::string* error) {
  port_ = FreeLoopbackPort(SOCK_STREAM);
  if (port_ == 0) {
    *error = "no free TCP port";
    return false;
  }
  WriteAll(directory_.File("printer.conf"), attributes_);
  const std::string spool = directory_.File("spool");
  // On a second Start the folder already exists; mkdir then fails without effect.
  mkdir(spool.c_str(), 0700);
  const std::vector<std::string> command = {
      "ippeveprinter", "-p", std::to_string(port_), "-a", directory_.File("printer.conf"), "-d",
      spool,           name_};
  if (!process_.Start(command, directory_.File("ippeveprinter.log"))) {
    *error = "cannot start ippeveprinter";
    return false;
  }
  const auto limit = Clock::now() + kStartLimit;
  while (Clock::now() < limit) {
    // A successful connect shows that the printer is listening. A child that died early is noticed
    // only when the time runs out.
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(kPoll);
  }
  *error = "ippeveprinter did not start: " + Log();
  Stop();
  return false;
}

std::string IppPrinter::Uri() const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print";
}

std::string IppPrinter::Log() const { return ReadAll(directory_.File("ippeveprinter.log")); }

// Rows need not be in identifier order, since the pass script sorts them for get-next. Without
// interpreters, just the four fixed rows remain.
std::vector<MibRow> PrinterMibRows(const std::vector<std::string>& interpreters, int colorants,
                                   uint32_t max_feed, uint32_t max_cross_feed) {
  std::vector<MibRow> rows;
  for (size_t i = 0; i < interpreters.size(); ++i) {
    rows.push_back(
        {".1.3.6.1.2.1.43.15.1.1.5.1." + std::to_string(i + 1), "string", interpreters[i]});
  }
  rows.push_back({".1.3.6.1.2.1.43.10.2.1.6.1.1", "integer", std::to_string(colorants)});
  rows.push_back({".1.3.6.1.2.1.43.13.4.1.3.1.1", "integer", "4"});  // micrometres
  // Passed on unscaled, in the unit of the row above: 420000 stands for 420 mm.
  rows.push_back({".1.3.6.1.2.1.43.13.4.1.5.1.1", "integer", std::to_string(max_feed)});
  rows.push_back({".1.3.6.1.2.1.43.13.4.1.6.1.1", "integer", std::to_string(max_cross_feed)});
  return rows;
}

bool InPrinterNamespace() {
  const char* flag = std::getenv("CAPSDB_IN_PRINTER_NAMESPACE");
  // Only the exact text "1" counts; an unset variable or another value gives false.
  return flag && std::string(flag) == "1";
}

}  // namespace capsdb::testing
