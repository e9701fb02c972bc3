// Scenario: one printer as the stand-in companion libraries play it, read from a JSON file.
// A scenario says which routes open and how, what the device-management functions, the MIB and
// the bidirectional port answer, and where the call log goes. README.md in this folder gives
// the file format. A Scenario is plain data: the readers copy everything out of the JSON value,
// and every session of the stand-ins keeps its own shared copy.
#ifndef CAPSDB_STANDINS_SCENARIO_H_
#define CAPSDB_STANDINS_SCENARIO_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace capsdb::standin {

// A narrow text handed out in a block or a buffer: a null pointer, a zero-terminated text, or
// a full buffer of CDB_DEV_TEXT_MAX bytes without any terminator (the text repeated).
struct BlockText {
  enum class Kind { kNull, kText, kUnterminated };
  Kind kind = Kind::kText;
  std::string bytes;  // already in the character set the block promises
};

using MediaBytes = std::array<uint8_t, 256>;

// A counted list of a block. With nullArray the block says count entries but has no array;
// a missing entry (nullopt) is a null pointer inside the array.
template <typename T>
struct BlockList {
  bool nullArray = false;
  uint32_t count = 0;  // only with nullArray
  std::vector<std::optional<T>> entries;
};

struct Tray {
  BlockText name;
  int32_t heightMm = -1;
  int32_t widthMm = -1;
  uint32_t mediaFlag = 0;
  std::optional<MediaBytes> current;
  std::optional<MediaBytes> customCurrent;  // not handed out by the management client
  uint32_t paperFlags = 0;
};

struct Plugin {
  BlockText name;
  uint32_t state = 1;
};

struct MediaType {
  BlockText name;
  uint32_t charset = 0;
  uint32_t baseReference = 0;
  uint32_t mediaFlag = 0;
  std::optional<MediaBytes> current;
  std::optional<MediaBytes> customCurrent;
};

// What the device-management functions answer (both libraries read the same printer).
struct DeviceData {
  std::optional<BlockText> model;  // general record; present with memory
  uint32_t memoryBytes = 0;
  bool hasGeneral = false;
  std::optional<BlockList<Tray>> trays;
  std::optional<BlockList<uint32_t>> optionCodes;
  std::optional<BlockList<uint32_t>> genericOptionCodes;
  std::optional<uint32_t> colorants;
  std::optional<BlockList<Plugin>> plugins;
  std::optional<BlockList<BlockText>> interpreters;
  std::optional<uint32_t> securityPrintState;
  std::optional<BlockList<MediaType>> mediaTypes;
  // Error numbers by call and category: "category", "info", "func_category", "func_info".
  std::map<std::string, std::map<uint32_t, uint32_t>> errors;
  std::optional<uint32_t> mediaTypesError;
};

// How PMDevOpen / PMDevOpenEx and PMDevConnectInfo answer on one route.
struct ManagementRoute {
  uint32_t openError = 0;
  uint32_t connectResult = 0;
};

// One value of a bidi query result, as the bytes the read-value entry hands out.
struct BidiValue {
  std::optional<uint32_t> error;  // read-value fails with this last error
  std::string bytes;
};

struct BidiGroup {
  std::optional<uint32_t> error;  // the query fails with this last error
  std::map<uint32_t, BidiValue> values;
};

struct BidiPort {
  int32_t openResult = 1;
  uint32_t state = 3;
  uint32_t openError = 2;  // last error after a failed open
  std::optional<std::u16string> model;
  bool modelUnterminated = false;
  uint32_t modelError = 2;  // last error when the model cannot be read (no "model")
  std::map<uint32_t, BidiGroup> groups;
};

// One MIB value: a text, an integer, a column of texts, or a failing request.
struct MibValue {
  enum class Kind { kFail, kText, kInteger, kColumn };
  Kind kind = Kind::kFail;
  BlockText text;
  uint32_t integer = 0;
  std::vector<BlockText> column;
};

struct Mib {
  bool loads = true;
  std::optional<std::vector<std::string>> communities;  // absent: every community is accepted
  std::map<std::string, MibValue> values;
};

// A real printer on the network, played by the net/ clients instead of a file's answers.
struct NetPrinter {
  std::string host;  // what PMGetWinPrnAddr answers
  uint16_t snmpPort = 161;
  std::string ippUri;     // empty: the printer is reached over SNMP only
  std::string community;  // what the management route probes SNMP with (PMDevOpenEx's)
  int timeoutMs = 2000;   // per request; a request that takes longer has no answer
};

struct Scenario {
  std::string path;     // the file it was read from, or the printer name of a real printer
  std::string callLog;  // absolute or relative to the scenario file; empty: no log
  std::optional<std::string> address;
  uint32_t addressError = 2;  // PMGetWinPrnAddr's answer when there is no address
  std::optional<BidiPort> bidi;
  std::optional<ManagementRoute> link;
  std::optional<ManagementRoute> client;
  DeviceData device;
  std::optional<Mib> mib;
  std::optional<NetPrinter> net;  // set: a real printer; device data filled on connection
};

// Reads a scenario file; null, with a message, when it cannot be read or is not a scenario.
std::shared_ptr<const Scenario> ReadScenario(const std::string& path, std::string* error);
// The same from JSON text, for tests of the reader; relative log paths stay as written.
std::shared_ptr<const Scenario> ParseScenario(const std::string& text, const std::string& path,
                                              std::string* error);

}  // namespace capsdb::standin

#endif  // CAPSDB_STANDINS_SCENARIO_H_
