#include "net/snmp_client.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace capsdb::standin::net {

namespace {

// A column longer than this is taken as an agent that walks in circles.
constexpr size_t kMaxRows = 4096;
constexpr size_t kMaxArcs = MAX_OID_LEN;

struct Arc {
  std::vector<uint32_t> prefix;
  const char* name;
};

// The names of the arcs above the objects printers answer with.
const Arc kArcs[] = {
    {{1}, "iso"},
    {{1, 3}, "org"},
    {{1, 3, 6}, "dod"},
    {{1, 3, 6, 1}, "internet"},
    {{1, 3, 6, 1, 1}, "directory"},
    {{1, 3, 6, 1, 2}, "mgmt"},
    {{1, 3, 6, 1, 2, 1}, "mib-2"},
    {{1, 3, 6, 1, 3}, "experimental"},
    {{1, 3, 6, 1, 4}, "private"},
    {{1, 3, 6, 1, 4, 1}, "enterprises"},
    {{1, 3, 6, 1, 5}, "security"},
    {{1, 3, 6, 1, 6}, "snmpV2"},
};

const char* ArcName(const std::vector<uint32_t>& arcs, size_t length) {
  for (const Arc& arc : kArcs) {
    if (arc.prefix.size() == length &&
        std::equal(arc.prefix.begin(), arc.prefix.end(), arcs.begin())) {
      return arc.name;
    }
  }
  return nullptr;
}

std::vector<uint32_t> Arcs(const oid* name, size_t length) {
  return std::vector<uint32_t>(name, name + length);
}

std::optional<SnmpValue> ValueOf(const netsnmp_variable_list& variable) {
  SnmpValue value;
  switch (variable.type) {
    case ASN_OCTET_STR:
    case ASN_OPAQUE:
      value.text.assign(reinterpret_cast<const char*>(variable.val.string), variable.val_len);
      return value;
    case ASN_INTEGER:
      value.integer = static_cast<uint32_t>(*variable.val.integer);
      value.text = std::to_string(*variable.val.integer);
      return value;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
      value.integer = static_cast<uint32_t>(*variable.val.integer);
      value.text = std::to_string(*value.integer);
      return value;
    case ASN_OBJECT_ID:
      value.text = SymbolicOid(Arcs(variable.val.objid, variable.val_len / sizeof(oid)));
      return value;
    case ASN_IPADDRESS:
      if (variable.val_len == 4) {
        const unsigned char* bytes = variable.val.string;
        value.text = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                     std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
        return value;
      }
      return std::nullopt;
    default:  // noSuchObject, noSuchInstance, endOfMibView, and kinds no printer answers with
      return std::nullopt;
  }
}

// One request of one version. Owns the session and the answer for its lifetime.
class Exchange {
 public:
  Exchange(const std::string& peer, const std::string& community, long version, int timeout_ms) {
    // snmp_sess_init sets up the library's transports itself: no configuration files, MIB
    // files or persistent state are read, and nothing stays behind between requests.
    netsnmp_session setup;
    snmp_sess_init(&setup);
    setup.peername = const_cast<char*>(peer.c_str());
    setup.version = version;
    setup.community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
    setup.community_len = community.size();
    setup.timeout = static_cast<long>(timeout_ms) * 1000L;
    setup.retries = 0;
    session_ = snmp_sess_open(&setup);
  }
  ~Exchange() {
    if (response_) snmp_free_pdu(response_);
    if (session_) snmp_sess_close(session_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Sends one request for |arcs|; the answer is response() afterwards.
  SnmpAnswer::Status Send(int command, const std::vector<uint32_t>& arcs) {
    if (!session_) return SnmpAnswer::Status::kError;
    if (response_) {
      snmp_free_pdu(response_);
      response_ = nullptr;
    }
    netsnmp_pdu* request = snmp_pdu_create(command);
    std::vector<oid> name(arcs.begin(), arcs.end());
    snmp_add_null_var(request, name.data(), name.size());
    const int status = snmp_sess_synch_response(session_, request, &response_);
    // A time-out, or a send or receive that failed (an unreachable host, a closed port that
    // answered with an ICMP error): either way no agent answered.
    if (status != STAT_SUCCESS || !response_) return SnmpAnswer::Status::kNoAnswer;
    if (response_->errstat == SNMP_ERR_NOSUCHNAME) return SnmpAnswer::Status::kNoValue;
    if (response_->errstat != SNMP_ERR_NOERROR || !response_->variables) {
      return SnmpAnswer::Status::kError;
    }
    return SnmpAnswer::Status::kValue;
  }
  const netsnmp_variable_list& variable() const { return *response_->variables; }

 private:
  void* session_ = nullptr;
  netsnmp_pdu* response_ = nullptr;
};

// The version each agent last answered, so that an SNMPv1-only agent costs one time-out per
// process rather than one per request.
std::mutex g_versions_mutex;
std::map<std::string, long> g_versions;

// The versions to try for an agent, the one it last answered first.
std::vector<long> Versions(const std::string& peer) {
  std::lock_guard<std::mutex> lock(g_versions_mutex);
  const auto found = g_versions.find(peer);
  if (found != g_versions.end() && found->second == SNMP_VERSION_1) {
    return {SNMP_VERSION_1, SNMP_VERSION_2c};
  }
  return {SNMP_VERSION_2c, SNMP_VERSION_1};
}

void Remember(const std::string& peer, long version) {
  std::lock_guard<std::mutex> lock(g_versions_mutex);
  g_versions[peer] = version;
}

std::string Peer(const std::string& host, uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string("udp") + (ipv6 ? "6:[" + host + "]" : ":" + host) + ":" + std::to_string(port);
}

}  // namespace

std::string SymbolicOid(const std::vector<uint32_t>& arcs) {
  std::string text;
  bool named = true;
  for (size_t i = 0; i < arcs.size(); ++i) {
    const char* name = named ? ArcName(arcs, i + 1) : nullptr;
    named = name != nullptr;
    text += "." + (name ? std::string(name) : std::to_string(arcs[i]));
  }
  return text;
}

std::optional<std::vector<uint32_t>> ParseOid(const std::string& text) {
  std::vector<uint32_t> arcs;
  size_t position = text.empty() || text[0] != '.' ? 0 : 1;
  if (position >= text.size()) return std::nullopt;
  while (position <= text.size()) {
    const size_t dot = std::min(text.find('.', position), text.size());
    if (dot == position || arcs.size() >= kMaxArcs) return std::nullopt;
    uint64_t arc = 0;
    for (size_t i = position; i < dot; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      arc = arc * 10 + static_cast<uint64_t>(text[i] - '0');
      if (arc > UINT32_MAX) return std::nullopt;
    }
    arcs.push_back(static_cast<uint32_t>(arc));
    position = dot + 1;
  }
  return arcs;
}

SnmpAnswer SnmpClient::Get(const std::string& oid_text) const {
  SnmpAnswer answer;
  const std::optional<std::vector<uint32_t>> arcs = ParseOid(oid_text);
  if (!arcs) return answer;
  const std::string peer = Peer(host_, port_);
  for (const long version : Versions(peer)) {
    Exchange exchange(peer, community_, version, timeoutMs_);
    answer.status = exchange.Send(SNMP_MSG_GET, *arcs);
    if (answer.status == SnmpAnswer::Status::kNoAnswer) continue;  // perhaps a v1-only agent
    Remember(peer, version);
    if (answer.status == SnmpAnswer::Status::kValue) {
      std::optional<SnmpValue> value = ValueOf(exchange.variable());
      if (value) {
        answer.values.push_back(std::move(*value));
      } else {
        answer.status = SnmpAnswer::Status::kNoValue;
      }
    }
    return answer;
  }
  return answer;
}

SnmpAnswer SnmpClient::Walk(const std::string& column) const {
  SnmpAnswer answer;
  const std::optional<std::vector<uint32_t>> root = ParseOid(column);
  if (!root) return answer;
  const std::string peer = Peer(host_, port_);
  for (const long version : Versions(peer)) {
    Exchange exchange(peer, community_, version, timeoutMs_);
    std::vector<uint32_t> cursor = *root;
    answer.values.clear();
    answer.status = SnmpAnswer::Status::kNoValue;
    while (answer.values.size() < kMaxRows) {
      const SnmpAnswer::Status status = exchange.Send(SNMP_MSG_GETNEXT, cursor);
      if (status == SnmpAnswer::Status::kNoValue) break;  // v1: past the end of the MIB
      if (status != SnmpAnswer::Status::kValue) {
        answer.status = status;
        break;
      }
      const netsnmp_variable_list& variable = exchange.variable();
      std::vector<uint32_t> next = Arcs(variable.name, variable.name_length);
      const bool inside =
          next.size() > root->size() && std::equal(root->begin(), root->end(), next.begin());
      // Leaving the column, or an agent that does not move forward, ends the walk.
      if (!inside || next <= cursor) break;
      std::optional<SnmpValue> value = ValueOf(variable);
      if (!value) break;  // endOfMibView
      answer.values.push_back(std::move(*value));
      answer.status = SnmpAnswer::Status::kValue;
      cursor = std::move(next);
    }
    // Only a first request that went unanswered is worth asking again in SNMPv1.
    if (answer.status == SnmpAnswer::Status::kNoAnswer && answer.values.empty()) continue;
    if (answer.status != SnmpAnswer::Status::kNoAnswer) Remember(peer, version);
    return answer;
  }
  return answer;
}

}  // namespace capsdb::standin::net
