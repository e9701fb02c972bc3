// The stand-in companion libraries on their own, called as capsdb calls them: what each answers
// for a scenario, in the block layout of capsdb/companion.h, and what the call log records.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capsdb/companion.h"
#include "support/device_scenarios.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

using testing::PrinterScenario;

// The functions of one stand-in, resolved by the header's lists.
struct Link {
// The header's list expands to one null pointer per function, with the type name pasted together
// from CDB_, the function name and Fn. A function added to the list therefore gets its member and
// its lookup without a change here.
#define CAPSDB_MEMBER(name) CDB_##name##Fn name = nullptr;
  CDB_DEVICE_LINK_FUNCTIONS(CAPSDB_MEMBER)
#undef CAPSDB_MEMBER
};
struct Client {
#define CAPSDB_MEMBER(name) CDB_##name##Fn name = nullptr;
  CDB_DEVICE_CLIENT_FUNCTIONS(CAPSDB_MEMBER)
#undef CAPSDB_MEMBER
};

// A failed load is recorded with EXPECT, since the fatal ASSERT macros only work in functions
// returning void, and the null handle goes on to the caller. RTLD_LOCAL keeps the symbols of the
// two libraries apart, as both export names such as PMGetWinPrnAddr.
void* Open(const char* file) {
  void* module =
      dlopen((capsdb::testing::BinaryPath("") + "/lib/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  return module;
}

// The lambda runs on the first call only, so the tests in one process share one loaded library.
// Its handle is not closed, which keeps the resolved pointers valid.
const Link& TheLink() {
  static const Link link = [] {
    Link functions;
    void* module = Open(CDB_DEVICE_LINK_LIBRARY);
// The null check matters because on Linux a null handle means RTLD_DEFAULT, and dlsym would then
// search the global scope. A library that did not load thus leaves null pointers, which the first
// ASSERT_NE of a test catches.
#define CAPSDB_RESOLVE(name) \
  functions.name = reinterpret_cast<CDB_##name##Fn>(module ? dlsym(module, #name) : nullptr);
    CDB_DEVICE_LINK_FUNCTIONS(CAPSDB_RESOLVE)
#undef CAPSDB_RESOLVE
    return functions;
  }();
  return link;
}

const Client& TheClient() {
  static const Client client = [] {
    Client functions;
    void* module = Open(CDB_DEVICE_CLIENT_LIBRARY);
#define CAPSDB_RESOLVE(name) \
  functions.name = reinterpret_cast<CDB_##name##Fn>(module ? dlsym(module, #name) : nullptr);
    CDB_DEVICE_CLIENT_FUNCTIONS(CAPSDB_RESOLVE)
#undef CAPSDB_RESOLVE
    return functions;
  }();
  return client;
}

// One scenario feeds the management, MIB and bidi tests, which expect its numbers literally, so a
// changed value here needs the same change there. The link and client objects are separate: the
// connect code 1053 applies to the link library, while the empty client object gives 0.
const char kPrinter[] = R"json({
  "address": "192.0.2.5",
  "link": {"connect": 1053},
  "client": {},
  "device": {
    "model": "Zorel Scenario S100",
    "memory_bytes": 536870912,
    "trays": [
      {"name": "Tray 3 (LCT)", "height_mm": 297, "width_mm": 210, "media_flag": 8388608,
       "current": [[1, 16]], "custom_current": [[0, 4]], "paper_flags": 256},
      null
    ],
    "option_codes": {"count": 3},
    "plugins": [{"name": {"unterminated": "Zorel"}, "state": 1}, {"name": null, "state": 0}],
    "interpreters": ["PCL XL Emulation"],
    "media_types": [{"name": "Épais", "charset": 2252, "media_flag": 4096, "base": 0}],
    "errors": {"info": {"128": 12}}
  },
  "mib": {
    "community": "tondel",
    "values": {
      ".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
      ".1.3.6.1.2.1.43.10.2.1.6.1.1": 4,
      ".1.3.6.1.2.1.43.15.1.1.5.1": ["Zorel Page Language", "PCL XL Emulation"]
    }
  },
  "bidi": {
    "state": 5,
    "model": "Zorel Scenario S100",
    "groups": {
      "0x100": {"3": {"dwords": [1, 17]}},
      "0x8000000": {"300": {"bytes": [1]}, "301": {"error": 55}},
      "0x20000000": {"304": {"texts": ["ZorelCrypt", "ZorelFips"]}},
      "8": {"error": 57}
    }
  }
})json";

// Follows a device session in order: resolve the address, open, query, free each block, close. The
// closing comparison pins that whole sequence, so an added or removed call also changes the
// expected log.
TEST(StandInManagement, AnswersAddressOpenAndBlocksInTheHeaderLayout) {
  PrinterScenario printer(kPrinter);
  const Link& link = TheLink();
  ASSERT_NE(link.PMGetWinPrnAddr, nullptr);
  char address[CDB_DEV_ADDRESS_BUFFER] = {};
  ASSERT_EQ(link.PMGetWinPrnAddr(printer.path().c_str(), 0, sizeof address, address, 0), 0u);
  EXPECT_STREQ(address, "192.0.2.5");
  uint32_t device = 0;
  ASSERT_EQ(link.PMDevOpenEx(address, -1, 0, &device, 1, "tondel"), 0u);
  uint32_t state = 0;
  EXPECT_EQ(link.PMDevConnectInfo(device, 0, 0, &state), 1053u);

  // The variable goes in holding the trays category, and whatever the call leaves in it is what
  // PMDevGetInfo is asked for next.
  uint32_t category = CDB_DEV_CATEGORY_TRAYS;
  ASSERT_EQ(link.PMDevGetCategory(device, 0, 0, &category), 0u);
  CDB_DevInfo* info = nullptr;
  ASSERT_EQ(link.PMDevGetInfo(device, category, 0, CDB_DEV_INFO_LEVEL, 0, 0, &info), 0u);
  ASSERT_NE(info->trays, nullptr);
  EXPECT_EQ(info->general, nullptr);  // only the category asked for
  ASSERT_EQ(info->trays->count, 2u);
  // The entries are untyped, so the cast has to match the library that filled the block:
  // CDB_DevTrayEntry for the link, CDB_DevClientTrayEntry for the client.
  const auto* tray = static_cast<const CDB_DevTrayEntry*>(info->trays->entries[0]);
  EXPECT_STREQ(tray->displayName, "Tray 3 (LCT)");
  EXPECT_EQ(tray->paperHeightMm, 297);
  EXPECT_EQ(tray->paperWidthMm, 210);
  EXPECT_EQ(tray->paperFlags, CDB_DEV_PAPER_FLAG_CUSTOM);
  // Scenario pairs are index and value: [1, 16] puts 16 at index 1 of mediaCurrent, and [0, 4]
  // puts 4 at index 0 of mediaCustomCurrent.
  EXPECT_EQ(tray->mediaCurrent[1], 16);
  EXPECT_EQ(tray->mediaCustomCurrent[0], 4);
  // A null in the scenario's tray list still counts towards the 2 entries, so readers of a block
  // must check each pointer.
  EXPECT_EQ(info->trays->entries[1], nullptr);
  EXPECT_EQ(link.PMDevFreeInfo(info, CDB_DEV_INFO_LEVEL, 0), 0u);

  ASSERT_EQ(link.PMDevGetInfo(device, CDB_DEV_CATEGORY_OPTIONS, 0, 4, 0, 0, &info), 0u);
  // The scenario gives a count of 3 but no codes, which produces a block whose count is set while
  // its array is null.
  EXPECT_EQ(info->optionCodes->count, 3u);
  EXPECT_EQ(info->optionCodes->codes, nullptr);
  link.PMDevFreeInfo(info, 4, 0);
  ASSERT_EQ(link.PMDevGetInfo(device, CDB_DEV_CATEGORY_PLUGINS, 0, 4, 0, 0, &info), 0u);
  // A full buffer without terminator, and a null name.
  std::string repeated;
  while (repeated.size() < CDB_DEV_TEXT_MAX) repeated += "Zorel";
  // The loop stops at or beyond the buffer size, and this cuts the last repetition so that the
  // expected text fills the buffer exactly.
  repeated.resize(CDB_DEV_TEXT_MAX);
  // The length is passed explicitly because the name has no terminator, and reading it as a C
  // string would run past the buffer.
  EXPECT_EQ(std::string(info->plugins->entries[0]->name, CDB_DEV_TEXT_MAX), repeated);
  EXPECT_EQ(info->plugins->entries[1]->name, nullptr);
  link.PMDevFreeInfo(info, 4, 0);
  // The scenario maps category 128 to error 12 under errors.info, so this query fails and no free
  // follows it, as the log below confirms.
  EXPECT_EQ(link.PMDevGetInfo(device, CDB_DEV_CATEGORY_GENERIC_OPTIONS, 0, 4, 0, 0, &info), 12u);
  EXPECT_EQ(link.PMDevClose(device, 0), 0u);

  EXPECT_EQ(
      printer.Functions(),
      (std::vector<std::string>{"link PMGetWinPrnAddr", "link PMDevOpenEx", "link PMDevConnectInfo",
                                "link PMDevGetCategory", "link PMDevGetInfo", "link PMDevFreeInfo",
                                "link PMDevGetInfo", "link PMDevFreeInfo", "link PMDevGetInfo",
                                "link PMDevFreeInfo", "link PMDevGetInfo", "link PMDevClose"}));
}

// Runs the same scenario through the client library, whose open call takes no community and whose
// tray entries have their own layout.
TEST(StandInManagement, ClientTraysHaveNoCustomCurrentArrayAndTheLogNamesTheClient) {
  PrinterScenario printer(kPrinter);
  const Client& client = TheClient();
  ASSERT_NE(client.PMGetWinPrnAddr, nullptr);
  char address[CDB_DEV_ADDRESS_BUFFER] = {};
  ASSERT_EQ(client.PMGetWinPrnAddr(printer.path().c_str(), 0, sizeof address, address, 0), 0u);
  uint32_t device = 0;
  ASSERT_EQ(client.PMDevOpen(address, -1, 0, &device), 0u);
  uint32_t state = 0;
  EXPECT_EQ(client.PMDevConnectInfo(device, 0, 0, &state), 0u);
  CDB_DevInfo* info = nullptr;
  ASSERT_EQ(client.PMDevGetInfo(device, CDB_DEV_CATEGORY_TRAYS, 0, 4, 0, 0, &info), 0u);
  const auto* tray = static_cast<const CDB_DevClientTrayEntry*>(info->trays->entries[0]);
  EXPECT_EQ(tray->mediaFlag, 8388608u);
  EXPECT_EQ(tray->mediaCurrent[1], 16);
  EXPECT_EQ(tray->paperFlags, CDB_DEV_PAPER_FLAG_CUSTOM);
  client.PMDevFreeInfo(info, 4, 0);
  CDB_DevFuncInfo* functions = nullptr;
  // Function information has its own pair of calls, and the block is freed with the same level, 3,
  // that it was requested with.
  ASSERT_EQ(client.PMDevGetFuncInfo(device, 1, CDB_DEV_FUNC_INTERPRETERS, 0, 3, 0, 0, &functions),
            0u);
  EXPECT_STREQ(functions->interpreters->entries[0]->name, "PCL XL Emulation");
  client.PMDevFreeFuncInfo(1, functions, 3, 0);
  // The scenario says nothing about secure printing, so the query is refused as not supported
  // instead of returning an empty block.
  EXPECT_EQ(client.PMDevGetFuncInfo(device, 1, CDB_DEV_FUNC_SECURITY_PRINT, 0, 1, 0, 0, &functions),
            CDB_DEV_ERROR_NOT_SUPPORTED);
  client.PMDevClose(device, 0);
  // Calls returns whole log lines: library, function, arguments, and the result after the arrow.
  EXPECT_EQ(printer.Calls("client PMDevOpen"),
            std::vector<std::string>{"client PMDevOpen 192.0.2.5 -> 0"});
  EXPECT_EQ(printer.Calls("client PMDevClose").size(), 1u);
}

// An address given as an error object makes the lookup return that code, here 50. An unknown key
// makes the whole scenario unreadable: the lookup fails and nothing is logged.
TEST(StandInManagement, AddressErrorAndUnreadableScenario) {
  PrinterScenario no_port(R"({"address": {"error": 50}})");
  char address[CDB_DEV_ADDRESS_BUFFER] = {};
  EXPECT_EQ(TheLink().PMGetWinPrnAddr(no_port.path().c_str(), 0, sizeof address, address, 0),
            CDB_DEV_ERROR_NOT_SUPPORTED);
  PrinterScenario broken(R"({"address": "192.0.2.9", "unknown": 1})");
  EXPECT_NE(TheLink().PMGetWinPrnAddr(broken.path().c_str(), 0, sizeof address, address, 0), 0u);
  EXPECT_TRUE(broken.Calls().empty());
}

// Each request sits between its own MIBSetupCommunication, which fixes the object identifier, and
// MIBEndCommunication. Unlike the management calls, these return 1 for success and 0 for failure.
TEST(StandInMib, AcceptsItsCommunityAndAnswersTextsIntegersAndColumns) {
  PrinterScenario printer(kPrinter);
  const Link& link = TheLink();
  char address[CDB_DEV_ADDRESS_BUFFER] = {};
  ASSERT_EQ(link.PMGetWinPrnAddr(printer.path().c_str(), 0, sizeof address, address, 0), 0u);
  uint32_t mib = 0;
  ASSERT_NE(link.MIBLoadModule(&mib), 0);

  // The scenario's community is "tondel", so "public" is refused. The communication is still ended
  // afterwards, and that succeeds.
  EXPECT_EQ(link.MIBSetupCommunication(mib, address, "public", ".1.3.6.1.2.1.1.5.0", 0, 0), 0);
  EXPECT_EQ(link.MIBEndCommunication(mib), 1);
  ASSERT_EQ(link.MIBSetupCommunication(mib, address, "tondel", ".1.3.6.1.2.1.1.5.0", 0, 0), 1);
  char text[CDB_DEV_TEXT_MAX] = {};
  EXPECT_EQ(link.MIBRequestValue(mib, CDB_DEV_MIB_GET_REQUEST, text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "Zorel Scenario S100");
  link.MIBEndCommunication(mib);

  ASSERT_EQ(
      link.MIBSetupCommunication(mib, address, "tondel", ".1.3.6.1.2.1.43.10.2.1.6.1.1", 0, 0), 1);
  uint32_t colorants = 0;
  EXPECT_EQ(link.MIBRequestdwValue(mib, CDB_DEV_MIB_GET_REQUEST, &colorants, 0), 1);
  EXPECT_EQ(colorants, 4u);
  link.MIBEndCommunication(mib);

  ASSERT_EQ(link.MIBSetupCommunication(mib, address, "tondel", ".1.3.6.1.2.1.43.15.1.1.5.1", 0, 0),
            1);
  // The scenario lists two texts under this identifier, so the count is 2. It is asserted because
  // the request below supplies exactly two row buffers.
  ASSERT_EQ(link.GetValueNum(mib, 10, 5), 2);
  link.MIBEndCommunication(mib);
  ASSERT_EQ(link.MIBSetupCommunication(mib, address, "tondel", ".1.3.6.1.2.1.43.15.1.1.5.1", 0, 0),
            1);
  char rows[2][CDB_DEV_TEXT_MAX] = {};
  char* buffers[2] = {rows[0], rows[1]};
  // The call takes the address of the pointer to the row buffers, hence this extra variable; an
  // array itself cannot be passed that way.
  char** array = buffers;
  EXPECT_EQ(link.MIBRequestValueEX(mib, &array, CDB_DEV_TEXT_MAX, 2), 1);
  EXPECT_STREQ(rows[1], "PCL XL Emulation");
  link.MIBEndCommunication(mib);
  EXPECT_EQ(link.MIBUnloadModule(mib), 1);

  // Refused attempts are logged too, so the first entry is the "public" one with result 0.
  EXPECT_EQ(printer.Calls("link MIBSetupCommunication").front(),
            "link MIBSetupCommunication .1.3.6.1.2.1.1.5.0 public -> 0");
  EXPECT_EQ(printer.Calls("link GetValueNum"),
            std::vector<std::string>{"link GetValueNum .1.3.6.1.2.1.43.15.1.1.5.1 10 5 -> 2"});
}

// The library fills a table of functions, and the calls after opening the port go through that
// table. Opening, querying and closing signal success with a nonzero result, while readValue
// returns 0 for success and -1 for failure.
TEST(StandInBidi, OpensWithItsStateAndReadsGroupsByValueId) {
  PrinterScenario printer(kPrinter);
  const Link& link = TheLink();
  CDB_BidiPortApi api = {};
  link.ZorelInitializeBidiApiV2W(&api);
  ASSERT_NE(api.queryGroup, nullptr);
  ASSERT_NE(api.lastError, nullptr);
  // Copies each byte of the path into one UTF-16 unit, which is correct as long as the path is
  // ASCII.
  const std::u16string name(printer.path().begin(), printer.path().end());
  uint32_t port = 0;
  uint32_t state = 0;
  ASSERT_EQ(link.ZorelOpenPort2ExW(name.c_str(), &port, &state, 1, u"tondel"), 1);
  EXPECT_EQ(state, CDB_BIDI_STATE_READY_FULL);

  CDB_WCHAR model[CDB_DEV_PORT_TEXT_MAX] = {};
  ASSERT_NE(api.readText(port, 0, model, CDB_DEV_PORT_TEXT_MAX), 0);
  EXPECT_EQ(std::u16string(model), u"Zorel Scenario S100");

  uint32_t result = 0;
  uint32_t group = CDB_BIDI_GROUP_PLUGINS;
  ASSERT_NE(api.queryGroup(port, &result, CDB_BIDI_GROUP_PLUGINS, &group), 0);
  uint32_t size = 0;
  // Values are read in two steps: a null buffer asks for the size, then a buffer of that size
  // receives the bytes.
  ASSERT_EQ(api.readValue(result, CDB_BIDI_ID_PLUGIN_NAMES, nullptr, 0, &size), 0);
  std::string bytes(size, '\0');
  ASSERT_EQ(api.readValue(result, CDB_BIDI_ID_PLUGIN_NAMES, bytes.data(), size, &size), 0);
  // Texts are packed with a terminator each and one more at the end: 10 + 1 + 9 + 1 + 1 = 22
  // bytes. The explicit length is needed because the literal contains null characters.
  EXPECT_EQ(bytes, std::string("ZorelCrypt\0ZorelFips\0\0", 22));
  EXPECT_EQ(api.readValue(result, CDB_BIDI_ID_PLUGIN_STATES, nullptr, 0, &size), -1);

  ASSERT_NE(api.queryGroup(port, &result, CDB_BIDI_GROUP_SECURITY_PRINT, &group), 0);
  // Here the group query succeeds and one value fails: id 301 carries error 55, which lastError
  // then reports.
  EXPECT_EQ(api.readValue(result, 301, nullptr, 0, &size), -1);
  EXPECT_EQ(api.lastError(), 55u);
  // For the trays group the error sits on the group itself, so queryGroup returns 0 and lastError
  // gives 57.
  EXPECT_EQ(api.queryGroup(port, &result, CDB_BIDI_GROUP_TRAYS, &group), 0);
  EXPECT_EQ(api.lastError(), 57u);
  EXPECT_EQ(api.closePort(port), 1);

  EXPECT_EQ(printer.Calls("link ZorelOpenPort2ExW"),
            std::vector<std::string>{"link ZorelOpenPort2ExW " + printer.path() +
                                     " tondel -> 1 state 5"});
  // Calls made through the function table are logged as well, under names such as port.close.
  EXPECT_EQ(printer.Calls("link port.close").size(), 1u);
}

}  // namespace
}  // namespace capsdb
