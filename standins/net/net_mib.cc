/*
 * Reads an object or a column from a printer's agent, with a new SnmpClient for each call, and
 * converts the answer into a MibValue.
 */
#include "net/net_mib.h"

#include "net/snmp_client.h"

namespace capsdb::standin::net {

namespace {

SnmpClient Client(const NetPrinter& printer, const std::string& community) {
  return SnmpClient(printer.host, printer.snmpPort, community, printer.timeoutMs);
}

}  // namespace

std::optional<MibValue> FetchValue(const NetPrinter& printer, const std::string& community,
                                   const std::string& oid, bool* answered) {
  const SnmpAnswer answer = Client(printer, community).Get(oid);
  *answered =
      answer.status == SnmpAnswer::Status::kValue || answer.status == SnmpAnswer::Status::kNoValue;
  // An agent without the object returns nullopt with *answered true, which separates it from a
  // silent one.
  if (answer.status != SnmpAnswer::Status::kValue || answer.values.empty()) return std::nullopt;
  const SnmpValue& value = answer.values.front();
  MibValue held;
  // A present integer decides the kind, even if it is 0; otherwise the value is held as text.
  if (value.integer) {
    held.kind = MibValue::Kind::kInteger;
    held.integer = *value.integer;
  } else {
    held.kind = MibValue::Kind::kText;
    held.text = BlockText{BlockText::Kind::kText, value.text};
  }
  return held;
}

MibValue FetchColumn(const NetPrinter& printer, const std::string& community,
                     const std::string& oid) {
  const SnmpAnswer answer = Client(printer, community).Walk(oid);
  MibValue column;
  column.kind = MibValue::Kind::kColumn;
  if (answer.status != SnmpAnswer::Status::kValue) return column;
  for (const SnmpValue& value : answer.values) {
    // Rows are held as text in the order the walk returned them, integers too.
    column.column.push_back(BlockText{BlockText::Kind::kText, value.text});
  }
  return column;
}

}  // namespace capsdb::standin::net
