// SnmpClient: the few SNMP requests the stand-in MIB functions make to a real agent, over
// net-snmp: one GET (SNMPv2c, and SNMPv1 when the agent does not answer v2c; the version an
// agent answered is tried first from then on) and a column walk. Each request opens its own
// net-snmp session and closes it again, waits at most the time-out once per version and never
// retries, so a silent agent costs a bounded time. Values come back as the text the MIB buffers
// hold (object identifiers in symbolic form) and, for numbers, as an unsigned 32-bit value as well.
#ifndef CAPSDB_STANDINS_NET_SNMP_CLIENT_H_
#define CAPSDB_STANDINS_NET_SNMP_CLIENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace capsdb::standin::net {

struct SnmpValue {
  std::string text;                 // strings as sent; numbers in decimal; OIDs symbolic
  std::optional<uint32_t> integer;  // for INTEGER, Counter, Gauge, TimeTicks, Unsigned
};

struct SnmpAnswer {
  enum class Status {
    kValue,     // the agent answered with a value
    kNoValue,   // the agent answered that the object does not exist
    kNoAnswer,  // nothing came back in time (also what a wrong community looks like)
    kError,     // bad object identifier, no session, or an error status from the agent
  };
  Status status = Status::kError;
  std::vector<SnmpValue> values;  // one for a GET, every row for a walk
};

class SnmpClient {
 public:
  SnmpClient(std::string host, uint16_t port, std::string community, int timeout_ms)
      : host_(std::move(host)),
        port_(port),
        community_(std::move(community)),
        timeoutMs_(timeout_ms) {}

  // oid is dotted with a leading dot, e.g. ".1.3.6.1.2.1.1.5.0".
  SnmpAnswer Get(const std::string& oid) const;
  // Every row under a column, in agent order, with GETNEXT; kNoValue for a column without rows.
  SnmpAnswer Walk(const std::string& column) const;

 private:
  std::string host_;
  uint16_t port_;
  std::string community_;
  int timeoutMs_;
};

// ".1.3.6.1.4.1.32473.1.1" as ".iso.org.dod.internet.private.enterprises.32473.1.1": the
// well-known arcs by name, the rest as numbers, needing no MIB files.
std::string SymbolicOid(const std::vector<uint32_t>& arcs);
// The arcs of a dotted object identifier (leading dot optional); nullopt when malformed.
std::optional<std::vector<uint32_t>> ParseOid(const std::string& text);

}  // namespace capsdb::standin::net

#endif  // CAPSDB_STANDINS_NET_SNMP_CLIENT_H_
