#include "net/net_printer.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "capsdb/companion.h"

namespace capsdb::standin::net {

namespace {

constexpr int kMinTimeoutMs = 50;
constexpr int kMaxTimeoutMs = 60000;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<long> Number(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

// The scenario of a real printer: no bidirectional port (so the update takes the link), both
// management routes open, a MIB module that loads.
std::shared_ptr<Scenario> RealPrinter(const std::string& name, const NetPrinter& printer,
                                      const NetSettings& settings) {
  auto scenario = std::make_shared<Scenario>();
  scenario->path = name;
  scenario->callLog = settings.callLog;
  scenario->address = printer.host;
  scenario->link = ManagementRoute{};
  scenario->client = ManagementRoute{};
  scenario->mib = Mib{};
  scenario->net = printer;
  scenario->net->community = settings.clientCommunity;  // PMDevOpenEx names its own
  return scenario;
}

// A queue name that can stand in a URI path as it is: CUPS queue names are printable, without
// spaces, '/', '#' or '?'; anything else is no queue (and cannot change the request).
bool IsQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (const unsigned char c : name) {
    if (c <= ' ' || c >= 0x7f || c == '/' || c == '#' || c == '?' || c == '%' || c == '\\') {
      return false;
    }
  }
  return true;
}

// The device URI of a queue of the local CUPS scheduler, asked directly over IPP (no DNS-SD
// browsing, which cupsGetNamedDest would fall back to); empty when there is none.
std::string QueueDeviceUri(const std::string& queue, int timeout_ms) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              timeout_ms, nullptr);
  if (!http) return std::string();
  httpSetTimeout(http, timeout_ms / 1000.0, nullptr, nullptr);
  const std::string uri = "ipp://localhost/printers/" + queue;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "device-uri");
  ipp_t* response = cupsDoRequest(http, request, "/");
  std::string device_uri;
  if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    ipp_attribute_t* attribute = ippFindAttribute(response, "device-uri", IPP_TAG_URI);
    const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    if (text) device_uri = text;
  }
  ippDelete(response);
  httpClose(http);
  return device_uri;
}

// The printer a CUPS queue prints to, from its device URI; nullopt when the queue is unknown or
// its device is not on the network.
std::optional<NetPrinter> QueuePrinter(const std::string& queue, const NetSettings& settings) {
  if (!IsQueueName(queue)) return std::nullopt;
  const std::string device_uri = QueueDeviceUri(queue, settings.timeoutMs);
  if (device_uri.empty()) return std::nullopt;
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, device_uri.c_str(), scheme, sizeof scheme, user,
                      sizeof user, host, sizeof host, &port, resource,
                      sizeof resource) < HTTP_URI_STATUS_OK ||
      host[0] == '\0') {
    return std::nullopt;
  }
  const std::string_view kind(scheme);
  if (kind != "ipp" && kind != "ipps" && kind != "socket" && kind != "lpd") return std::nullopt;
  NetPrinter printer;
  printer.host = host;
  printer.snmpPort = settings.snmpPort;
  printer.timeoutMs = settings.timeoutMs;
  if (kind == "ipp" || kind == "ipps") printer.ippUri = device_uri;
  return printer;
}

}  // namespace

NetSettings SettingsFromEnvironment() {
  NetSettings settings;
  if (std::optional<long> port = Number(std::getenv("CAPSDB_PRINTER_SNMP_PORT"));
      port && *port > 0 && *port < 65536) {
    settings.snmpPort = static_cast<uint16_t>(*port);
  }
  if (std::optional<long> ms = Number(std::getenv("CAPSDB_PRINTER_TIMEOUT_MS"))) {
    settings.timeoutMs = static_cast<int>(
        *ms < kMinTimeoutMs ? kMinTimeoutMs : (*ms > kMaxTimeoutMs ? kMaxTimeoutMs : *ms));
  }
  if (const char* community = std::getenv("CAPSDB_PRINTER_COMMUNITY"); community && *community) {
    settings.clientCommunity = community;
  }
  if (const char* log = std::getenv("CAPSDB_PRINTER_CALL_LOG")) settings.callLog = log;
  return settings;
}

std::optional<NetPrinter> ParsePrinterUri(const std::string& name, const NetSettings& settings) {
  const bool snmp = StartsWith(name, "snmp://");
  if (!snmp && !StartsWith(name, "ipp://") && !StartsWith(name, "ipps://")) return std::nullopt;
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, name.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      host[0] == '\0') {
    return std::nullopt;
  }
  NetPrinter printer;
  printer.host = host;
  printer.timeoutMs = settings.timeoutMs;
  printer.snmpPort = settings.snmpPort;
  if (snmp) {
    // httpSeparateURI answers port 0 for a scheme it does not know when the URI names none.
    if (port < 0 || port > 65535) return std::nullopt;
    printer.snmpPort = port > 0 ? static_cast<uint16_t>(port) : 161;
  } else {
    printer.ippUri = name;
  }
  return printer;
}

std::shared_ptr<const Scenario> NetworkScenario(const std::string& name) {
  if (name.empty()) return nullptr;
  const NetSettings settings = SettingsFromEnvironment();
  if (std::optional<NetPrinter> printer = ParsePrinterUri(name, settings)) {
    return RealPrinter(name, *printer, settings);
  }
  if (name.find(':') != std::string::npos && name.find("://") != std::string::npos) {
    // A URI of another kind (usb://, file://...) is no network printer this library can reach.
    auto local = std::make_shared<Scenario>();
    local->path = name;
    local->callLog = settings.callLog;
    local->addressError = CDB_DEV_ERROR_NOT_SUPPORTED;
    return local;
  }
  // A path, or a file in the current folder, is a scenario.
  if (name.find('/') != std::string::npos || access(name.c_str(), F_OK) == 0) return nullptr;
  if (std::optional<NetPrinter> printer = QueuePrinter(name, settings)) {
    return RealPrinter(name, *printer, settings);
  }
  auto local = std::make_shared<Scenario>();
  local->path = name;
  local->callLog = settings.callLog;
  local->addressError = CDB_DEV_ERROR_NOT_SUPPORTED;
  return local;
}

}  // namespace capsdb::standin::net
