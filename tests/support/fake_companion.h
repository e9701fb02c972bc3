// An in-process printer behind fake companion function tables, for the device tests. Installing
// a FakePrinter replaces the dynamic loader (SetCompanionOpenerForTesting): the device link path
// resolves to the fake link functions, "libDVMApi.so" to the fake client functions. Every call is
// written to the printer's call log as "<route> <function>[ <detail>]" (route "link", "client" or
// "port"). Blocks handed out are owned by the fake until they are freed; outstanding() counts the
// ones not given back. One printer at a time; the scope restores the loader when it ends.
#ifndef CAPSDB_TESTS_SUPPORT_FAKE_COMPANION_H_
#define CAPSDB_TESTS_SUPPORT_FAKE_COMPANION_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capsdb/capsdb.h"
#include "capsdb/companion.h"

namespace capsdb::testing {

struct FakeTray {
  std::string displayName;
  int32_t heightMm = -1;
  int32_t widthMm = -1;
  uint32_t mediaFlag = 0;
  std::vector<uint8_t> current;        // padded to 256 bytes; empty gives a null pointer
  std::vector<uint8_t> customCurrent;  // likewise
  uint32_t paperFlags = 0;
  bool nullName = false;
};

struct FakeMediaType {
  std::string displayName;  // bytes in the character set
  uint32_t charset = 2252;
  uint32_t baseReference = 0;
  uint32_t mediaFlag = 0;
  std::vector<uint8_t> current;
  std::vector<uint8_t> customCurrent;
};

struct FakePrinter {
  // ---- Which libraries exist, and what resolving them finds ----
  bool linkPresent = true;
  bool clientPresent = true;
  std::set<std::string> missingFunctions;  // resolve to null in both libraries

  // ---- Management (both libraries; the client's own answers where they differ) ----
  std::string address = "192.0.2.10";
  uint32_t addressError = 0;
  uint32_t linkOpenError = 0;
  uint32_t linkConnectError = 0;
  uint32_t clientOpenError = 0;
  uint32_t clientConnectError = 0;
  std::map<uint32_t, uint32_t> categoryErrors;  // by information / function category
  std::map<uint32_t, uint32_t> infoErrors;
  std::set<uint32_t> emptyCategories;  // answered with the category's member null
  std::string model = "Zorel Test 1";
  uint32_t memoryBytes = 512u << 20;
  std::vector<FakeTray> trays;
  std::vector<uint32_t> optionCodes;
  std::vector<uint32_t> genericOptionCodes;
  bool nullOptionArray = false;    // a count with a null array
  bool unterminatedNames = false;  // names fill a 256-byte buffer without a zero byte
  bool nullPluginNames = false;
  std::optional<uint32_t> colorants = 4;
  std::vector<std::pair<std::string, uint32_t>> plugins;  // name, state
  std::vector<std::string> interpreters = {"PCL XL Emulation"};
  std::optional<uint32_t> securityPrintState;
  uint32_t mediaListError = 0;
  std::vector<FakeMediaType> mediaTypes;

  // ---- MIB ----
  bool mibLoads = true;
  std::string acceptedCommunity = "tondel";
  std::map<std::string, std::string> mibTexts;  // by object identifier
  std::map<std::string, uint32_t> mibIntegers;
  std::map<std::string, std::vector<std::string>> mibColumns;
  bool mibUnterminated = false;  // fill text buffers completely, without a zero byte

  // ---- Bidirectional port ----
  int32_t portOpenResult = 0;  // 1 opens; anything else fails
  uint32_t portState = 5;
  uint32_t portHandle = 77;
  std::map<uint32_t, uint32_t> groupErrors;             // group -> last error when the query fails
  std::map<uint32_t, std::vector<uint8_t>> portValues;  // value id -> bytes
  std::set<uint32_t> failingValues;                     // value ids whose read answers -1
  std::u16string portModel = u"Zorel Test 1";
  uint32_t portTextError = 0;  // non-zero: the text read fails with this error
  bool portTableIncomplete = false;

  // ---- What happened ----
  std::vector<std::string> calls;
  int outstanding = 0;  // blocks handed out and not freed
  int openDevices = 0;  // device handles open
  int loadedMibs = 0;
  int openPorts = 0;
  int mibSessionsOpen = 0;  // set-ups not yet ended

  // Helpers for the port's values.
  void SetDwords(uint32_t id, const std::vector<uint32_t>& values);
  void SetTexts(uint32_t id, const std::vector<std::string>& texts);
  void SetBytes(uint32_t id, const std::vector<uint8_t>& bytes) { portValues[id] = bytes; }
  // Calls whose log line starts with |prefix|.
  int CountCalls(const std::string& prefix) const;
};

// Installs |printer| for the scope's lifetime.
class FakePrinterScope {
 public:
  explicit FakePrinterScope(FakePrinter* printer);
  ~FakePrinterScope();
  FakePrinterScope(const FakePrinterScope&) = delete;
  FakePrinterScope& operator=(const FakePrinterScope&) = delete;
};

// Host strings and a data store in memory, as a driver would lend them.
class FakeDriverHost {
 public:
  FakeDriverHost();
  FakeDriverHost(const FakeDriverHost&) = delete;
  FakeDriverHost& operator=(const FakeDriverHost&) = delete;

  std::u16string printerName = u"queue1";
  std::u16string community;
  std::map<std::string, std::string> values;  // name (UTF-8) -> bytes
  int printerNameReads = 0;

  const DataStoreCallbacks* store() const { return &store_; }
  const HostStringCallbacks* strings() const { return &strings_; }

 private:
  DataStoreCallbacks store_;
  HostStringCallbacks strings_;
};

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_FAKE_COMPANION_H_
