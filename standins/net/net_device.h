// Connecting the management functions to a real printer: PMDevConnectInfo asks the printer
// once, and on an answer the device handle's scenario gets the printer's device data, from
// which every later category is answered. A printer named by snmp:// only has its agent probed
// (sysName) and answers no management category.
#ifndef CAPSDB_STANDINS_NET_NET_DEVICE_H_
#define CAPSDB_STANDINS_NET_NET_DEVICE_H_

#include <cstdint>
#include <memory>

#include "scenario.h"

namespace capsdb::standin::net {

// The error number PMDevConnectInfo answers (0, or 1053 when the printer does not answer in
// time); on 0, *connected is |printer| with its device data.
uint32_t ConnectRealPrinter(const Scenario& printer, std::shared_ptr<const Scenario>* connected);

}  // namespace capsdb::standin::net

#endif  // CAPSDB_STANDINS_NET_NET_DEVICE_H_
