/*
 * Runs MIB sessions over a scenario's object values or, where the scenario has a net part, over
 * the answers of a real agent. LoadModule creates a session, SetupCommunication binds it to an
 * address, community and object and decides whether it is ready, and the request functions read
 * what was prepared until the next set-up or EndCommunication. Sessions live in the shared
 * registry, whose mutex is held through each public function, network fetches included. Success is
 * 1 and failure 0, except that ValueCount answers a number of rows.
 */
#include "mib.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "call_log.h"
#include "net/net_mib.h"
#include "registry.h"

namespace capsdb::standin::mib {

namespace {

// These functions take no flavour, so their log lines carry one fixed route.
constexpr char kRoute[] = "link";

std::string Result(int32_t result) { return " -> " + std::to_string(result); }

// Points into the registry's map: valid only under its mutex and until the session is erased.
MibSession* Find(Registry& registry, uint32_t mib) {
  const auto found = registry.mibs.find(mib);
  return found == registry.mibs.end() ? nullptr : &found->second;
}

// The value the last set-up prepared; null when the session is not ready or has none.
const MibValue* Prepared(const MibSession& session) {
  if (!session.ready || !session.scenario->mib) return nullptr;
  // For a real agent only the value fetched at set-up counts; the scenario's table is not
  // consulted.
  if (session.scenario->net) return session.live ? &*session.live : nullptr;
  const auto& values = session.scenario->mib->values;
  // Set-up does not check the object against this table, so an object the scenario lacks is set up
  // with 1 and fails only when its value is requested.
  const auto found = values.find(session.oid);
  return found == values.end() ? nullptr : &found->second;
}

// Writes a text into a buffer of size bytes: cut to leave room for the zero, or, for an
// unterminated text, the whole buffer without one.
void WriteText(const BlockText& text, char* buffer, uint32_t size) {
  // The check for 0 also protects the subtraction below, where size - 1 would wrap to a huge
  // length.
  if (!buffer || size == 0) return;
  if (text.kind == BlockText::Kind::kUnterminated) {
    for (uint32_t i = 0; i < size; ++i) buffer[i] = text.bytes[i % text.bytes.size()];
    return;
  }
  // "Plain" in a buffer of 4 becomes "Pla" and a zero; a text that fits is copied whole.
  const size_t length = std::min<size_t>(text.bytes.size(), size - 1);
  std::memcpy(buffer, text.bytes.data(), length);
  buffer[length] = '\0';
}

// The column under the prepared object: a scenario's value, or a real agent's rows, walked
// once per set-up.
const MibValue* PreparedColumn(MibSession& session) {
  if (!session.scenario->net) return Prepared(session);
  if (!session.ready) return nullptr;
  // Rows are fetched on first use and kept, so a ValueCount and the RequestValues after it work on
  // the same rows.
  if (!session.liveColumn) {
    session.liveColumn = net::FetchColumn(*session.scenario->net, session.community, session.oid);
  }
  return &*session.liveColumn;
}

}  // namespace

int32_t LoadModule(uint32_t* mib) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // No printer is named in this call, so the session starts with the registry's current scenario.
  // A later set-up with a known address replaces it.
  const ScenarioRef scenario = registry.current;
  int32_t result = 0;
  if (mib && scenario && scenario->mib && scenario->mib->loads) {
    *mib = registry.NewHandle();
    MibSession session;
    session.scenario = scenario;
    registry.mibs[*mib] = session;
    result = 1;
  }
  LogCall(scenario.get(), kRoute, "MIBLoadModule" + Result(result));
  return result;
}

int32_t UnloadModule(uint32_t mib) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  // Held here because the erase destroys the session and its reference, while the log line still
  // needs the scenario.
  const ScenarioRef scenario = session->scenario;
  registry.mibs.erase(mib);
  LogCall(scenario.get(), kRoute, "MIBUnloadModule" + Result(1));
  return 1;
}

int32_t SetupCommunication(uint32_t mib, const char* address, const char* community,
                           const char* oid) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  // The address leads to the printer it was resolved for.
  const auto printer = registry.byAddress.find(address ? address : "");
  // An unknown address leaves the former scenario in place, which then serves only for the
  // community check and the log, as the session cannot become ready.
  if (printer != registry.byAddress.end()) session->scenario = printer->second;
  const Scenario& scenario = *session->scenario;
  const std::string name = community ? community : "";
  const bool known_address = printer != registry.byAddress.end();
  // Without a list any community is accepted, whereas an empty list refuses them all.
  const auto& accepted = scenario.mib ? scenario.mib->communities : std::nullopt;
  const bool community_ok =
      !accepted || std::find(accepted->begin(), accepted->end(), name) != accepted->end();
  session->oid = oid ? oid : "";
  session->ready = known_address && community_ok && scenario.mib;
  session->community = name;
  // Answers from the previous set-up belong to another object. If they stayed, PreparedColumn
  // would hand out the old rows for the new object.
  session->live.reset();
  session->liveColumn.reset();
  if (session->ready && scenario.net) {
    // A real agent is asked at once: one that does not answer refuses the set-up, as one that
    // rejects the community would.
    bool answered = false;
    // The value and the answered flag are separate: should the agent answer without a value,
    // set-up gives 1 and the later request 0.
    session->live = net::FetchValue(*scenario.net, name, session->oid, &answered);
    session->ready = answered;
  }
  const int32_t result = session->ready ? 1 : 0;
  LogCall(&scenario, kRoute, "MIBSetupCommunication " + session->oid + " " + name + Result(result));
  return result;
}

int32_t EndCommunication(uint32_t mib) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  // Only the readiness goes; the session stays in the registry, so the same handle can be set up
  // again until UnloadModule.
  session->ready = false;
  LogCall(session->scenario.get(), kRoute, "MIBEndCommunication" + Result(1));
  return 1;
}

int32_t RequestValue(uint32_t mib, uint32_t tag, char* buffer, uint32_t size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  const MibValue* value = Prepared(*session);
  int32_t result = 0;
  // A prepared column matches neither branch and answers 0; its rows come through RequestValues.
  if (value && tag == CDB_DEV_MIB_GET_REQUEST && buffer && size > 0) {
    if (value->kind == MibValue::Kind::kText) {
      WriteText(value->text, buffer, size);
      result = 1;
    } else if (value->kind == MibValue::Kind::kInteger) {
      // An integer is given as decimal text and cut like any other: 42 in a buffer of 2 reads "4".
      WriteText(BlockText{BlockText::Kind::kText, std::to_string(value->integer)}, buffer, size);
      result = 1;
    }
  }
  LogCall(session->scenario.get(), kRoute,
          "MIBRequestValue " + session->oid + " " + std::to_string(size) + Result(result));
  return result;
}

int32_t RequestDwordValue(uint32_t mib, uint32_t tag, uint32_t* value) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  const MibValue* prepared = Prepared(*session);
  int32_t result = 0;
  // Text is not converted to a number, even if it holds only digits; RequestValue converts the
  // other way.
  if (prepared && tag == CDB_DEV_MIB_GET_REQUEST && value &&
      prepared->kind == MibValue::Kind::kInteger) {
    *value = prepared->integer;
    result = 1;
  }
  LogCall(session->scenario.get(), kRoute, "MIBRequestdwValue " + session->oid + Result(result));
  return result;
}

int32_t ValueCount(uint32_t mib, uint32_t first, uint32_t second) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  // A single text or integer counts as 0 rows. The two extra numbers appear in the log but do not
  // affect the count.
  const MibValue* value = PreparedColumn(*session);
  const int32_t count = value && value->kind == MibValue::Kind::kColumn
                            ? static_cast<int32_t>(value->column.size())
                            : 0;
  LogCall(session->scenario.get(), kRoute,
          "GetValueNum " + session->oid + " " + std::to_string(first) + " " +
              std::to_string(second) + Result(count));
  return count;
}

int32_t RequestValues(uint32_t mib, char** const* buffers, uint32_t size, uint32_t count) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  const MibValue* value = PreparedColumn(*session);
  int32_t result = 0;
  if (value && value->kind == MibValue::Kind::kColumn && buffers && *buffers) {
    // Bounded by both sides: with a count of 5 and 3 rows, three buffers are written, the other
    // two stay untouched and the result is still 1. A null buffer is skipped by WriteText.
    const size_t rows = std::min<size_t>(count, value->column.size());
    for (size_t i = 0; i < rows; ++i) WriteText(value->column[i], (*buffers)[i], size);
    result = 1;
  }
  LogCall(session->scenario.get(), kRoute,
          "MIBRequestValueEX " + session->oid + " " + std::to_string(size) + " " +
              std::to_string(count) + Result(result));
  return result;
}

int32_t RequestDwordValues(uint32_t mib, uint32_t* const* values, uint32_t count) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  MibSession* session = Find(registry, mib);
  if (!session) return 0;
  const MibValue* value = Prepared(*session);
  int32_t result = 0;
  // At most one number is written, whatever the count: slots after the first are left as they
  // were. Columns are not served here, as their rows are texts.
  if (value && value->kind == MibValue::Kind::kInteger && values && *values && count > 0) {
    (*values)[0] = value->integer;
    result = 1;
  }
  LogCall(session->scenario.get(), kRoute, "MIBRequestdwValueEX " + session->oid + Result(result));
  return result;
}

}  // namespace capsdb::standin::mib
