/*
 * Connects to a printer by asking it one question, over IPP when it has an IPP URI and otherwise
 * as an SNMP read of sysName, and reports the outcome as an error number.
 */
#include "net/net_device.h"

#include "capsdb/companion.h"
#include "net/ipp_client.h"
#include "net/snmp_client.h"

namespace capsdb::standin::net {

namespace {

constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
// The printer answered with an IPP error, or something that is not an agent's answer.
constexpr uint32_t kGeneralFailure = 31;

}  // namespace

uint32_t ConnectRealPrinter(const Scenario& printer, std::shared_ptr<const Scenario>* connected) {
  // printer.net must be set. *connected is assigned only on success, so an error leaves the
  // caller's pointer as it was.
  const NetPrinter& net = *printer.net;
  auto copy = std::make_shared<Scenario>(printer);
  if (!net.ippUri.empty()) {
    IppPrinterFacts facts;
    const IppStatus status = FetchPrinterFacts(net.ippUri, net.timeoutMs, &facts);
    if (status == IppStatus::kNoAnswer) return CDB_DEV_ERROR_TIMEOUT;
    if (status != IppStatus::kOk) return kGeneralFailure;
    copy->device = DeviceDataFromFacts(facts);
  } else {
    const SnmpAnswer answer =
        SnmpClient(net.host, net.snmpPort, net.community, net.timeoutMs).Get(kSysName);
    if (answer.status == SnmpAnswer::Status::kNoAnswer) return CDB_DEV_ERROR_TIMEOUT;
    // An agent that answers without a value also ends here, not as a time-out.
    if (answer.status != SnmpAnswer::Status::kValue) return kGeneralFailure;
  }
  *connected = std::move(copy);
  return 0;
}

}  // namespace capsdb::standin::net
