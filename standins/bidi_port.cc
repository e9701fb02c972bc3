/*
 * Plays a printer's bidirectional port from a prepared scenario instead of real hardware. OpenPort
 * loads the scenario for a printer name and hands out a port handle, QueryGroup turns that into a
 * result handle for one group, and ReadValue copies a value out of the result. ClosePort drops the
 * port with its results. The calls share the registry, whose mutex they hold from lookup to
 * logging, and failures leave their code for LastError.
 */
#include "bidi_port.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "call_log.h"
#include "registry.h"

namespace capsdb::standin::bidi {

namespace {

constexpr char kRoute[] = "link";
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kNoRoute = 1722;
constexpr uint32_t kInvalidData = 13;

// The port's last error. One per process rather than per thread: capsdb makes its port calls
// from one thread at a time, and a thread-local variable in a library that is unloaded again
// trips the leak checker's scan of thread storage at exit.
std::atomic<uint32_t> g_last_error{0};

std::string Result(int32_t result) { return " -> " + std::to_string(result); }

// UTF-16 to UTF-8, enough for file paths and community names (unpaired halves become '?').
std::string Utf8(const CDB_WCHAR* text) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    // Looking one unit ahead stays in bounds because text[i] is not the terminator, so text[i + 1]
    // is at worst the terminator. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = '?';
    }
    // The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The caller must already hold the registry mutex. An unknown or closed port yields null.
ScenarioRef PortScenario(Registry& registry, uint32_t port) {
  const auto found = registry.ports.find(port);
  return found == registry.ports.end() ? nullptr : found->second;
}

int32_t ClosePort(uint32_t port) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = PortScenario(registry, port);
  if (!scenario) {
    g_last_error = kInvalidHandle;
    return 0;
  }
  registry.ports.erase(port);
  // Results die with their port, so a later ReadValue on one of them fails with kInvalidHandle.
  // Taking the iterator from erase keeps the loop valid after a removal.
  for (auto it = registry.results.begin(); it != registry.results.end();) {
    it = it->second.port == port ? registry.results.erase(it) : std::next(it);
  }
  LogCall(scenario.get(), kRoute, "port.close" + Result(1));
  return 1;
}

// Returns 1 and a new result handle, or 0 with the last error set and *result untouched.
int32_t QueryGroup(uint32_t port, uint32_t* result, uint32_t group, uint32_t* group_in_out) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = PortScenario(registry, port);
  if (!scenario || !result) {
    g_last_error = kInvalidHandle;
    return 0;
  }
  (void)group_in_out;
  int32_t answer = 0;
  // No check of bidi is needed: OpenPort registers a port only when its scenario has one.
  const auto found = scenario->bidi->groups.find(group);
  if (found == scenario->bidi->groups.end()) {
    g_last_error = kNotSupported;
  } else if (found->second.error) {
    g_last_error = *found->second.error;
  } else {
    *result = registry.NewHandle();
    // The entry points into the scenario's own groups, so the scenario must outlive it; its
    // reference is stored alongside.
    registry.results[*result] = QueryResult{scenario, port, &found->second};
    answer = 1;
  }
  LogCall(scenario.get(), kRoute,
          "port.queryGroup " + Hex(group) + Result(answer) +
              (answer ? std::string() : " error " + std::to_string(g_last_error.load())));
  return answer;
}

// Capacity counts CDB_WCHAR units, terminator included, not bytes.
int32_t ReadText(uint32_t port, uint32_t reserved, CDB_WCHAR* buffer, uint32_t capacity) {
  (void)reserved;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = PortScenario(registry, port);
  if (!scenario || !buffer || capacity == 0) {
    g_last_error = kInvalidHandle;
    return 0;
  }
  const BidiPort& bidi = *scenario->bidi;
  int32_t answer = 0;
  if (!bidi.model) {
    g_last_error = bidi.modelError;
  } else if (bidi.modelUnterminated) {
    // Fills the whole buffer and writes no terminator: model "AB" with capacity 5 gives "ABABA".
    // The model must not be empty, as its size is the divisor.
    for (uint32_t i = 0; i < capacity; ++i) buffer[i] = (*bidi.model)[i % bidi.model->size()];
    answer = 1;
  } else {
    // Capacity 0 was rejected above, so the subtraction cannot wrap. Six units into capacity 4
    // copies three and ends with a zero.
    const size_t length = std::min<size_t>(bidi.model->size(), capacity - 1);
    std::copy_n(bidi.model->begin(), length, buffer);
    buffer[length] = 0;
    answer = 1;
  }
  LogCall(scenario.get(), kRoute, "port.readText" + Result(answer));
  return answer;
}

// Success is 0 and failure -1, unlike the other port calls, where 1 is success.
int32_t ReadValue(uint32_t result, uint32_t value_id, void* buffer, uint32_t capacity,
                  uint32_t* size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.results.find(result);
  if (found == registry.results.end() || !size) {
    g_last_error = kInvalidHandle;
    return -1;
  }
  const QueryResult& query = found->second;
  const auto value = query.group->values.find(value_id);
  int32_t answer = 0;
  if (value == query.group->values.end()) {
    g_last_error = kInvalidData;
    answer = -1;
  } else if (value->second.error) {
    g_last_error = *value->second.error;
    answer = -1;
  } else {
    const std::string& bytes = value->second.bytes;
    // Without a buffer or capacity this is a size query that reports the full length. Otherwise
    // *size is the count copied, so a 10-byte value read into 4 bytes reports 4 and still returns
    // 0.
    if (!buffer || capacity == 0) {
      *size = static_cast<uint32_t>(bytes.size());
    } else {
      const uint32_t written = std::min<uint32_t>(capacity, static_cast<uint32_t>(bytes.size()));
      std::memcpy(buffer, bytes.data(), written);
      *size = written;
    }
  }
  LogCall(
      query.scenario.get(), kRoute,
      "port.readValue " + std::to_string(value_id) + (buffer ? " data" : " size") + Result(answer));
  return answer;
}

// Reads without the registry mutex, which is why the variable is atomic. Successful calls don't
// reset it, so it means something only right after a failure.
uint32_t LastError() { return g_last_error; }

}  // namespace

// OpenPort is not in the table; callers reach it directly.
int32_t InitializeApi(CDB_BidiPortApi* api) {
  if (!api) return 0;
  api->closePort = &ClosePort;
  api->queryGroup = &QueryGroup;
  api->readText = &ReadText;
  api->readValue = &ReadValue;
  api->lastError = &LastError;
  // Not logged: no printer is named yet, so there is no scenario whose log it belongs to.
  return 1;
}

int32_t OpenPort(const CDB_WCHAR* printer_name, uint32_t* port, uint32_t* state, uint32_t mode,
                 const CDB_WCHAR* community) {
  (void)mode;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const std::string name = Utf8(printer_name);
  const ScenarioRef scenario = registry.Load(name);
  if (!scenario || !port || !state) {
    g_last_error = kInvalidHandle;
    return 0;
  }
  int32_t answer = 0;
  if (!scenario->bidi) {
    g_last_error = kNoRoute;
  } else if (scenario->bidi->openResult != 1) {
    // The scenario's result is passed on unchanged, so a failed open may return something other
    // than 0. Only 1 registers a port.
    g_last_error = scenario->bidi->openError;
    answer = scenario->bidi->openResult;
  } else {
    *port = registry.NewHandle();
    *state = scenario->bidi->state;
    registry.ports[*port] = scenario;
    answer = 1;
  }
  // *state is read only on success, since the failure paths never write it.
  LogCall(scenario.get(), kRoute,
          "ZorelOpenPort2ExW " + name + " " + Utf8(community) + Result(answer) +
              (answer == 1 ? " state " + std::to_string(*state) : std::string()));
  return answer;
}

}  // namespace capsdb::standin::bidi
