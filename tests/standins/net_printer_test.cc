// The real-printer mode of the stand-ins without a network: how a printer name is read, how
// object identifiers are written, how an IPP printer's answer becomes management device data,
// and what the libraries answer for such names before they would send anything.
#include "net/net_printer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capsdb/companion.h"
#include "net/ipp_client.h"
#include "net/snmp_client.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

using standin::BlockText;
using standin::NetPrinter;
namespace net = standin::net;

// An IPP name says nothing about SNMP, so its SNMP port comes from the settings, 1161 here. An
// SNMP name without a port gets 161 and not the configured one. A port of 99999 exceeds 65535 and
// an empty host names no printer, so both names are refused.
TEST(NetPrinterNames, ReadsTheThreeUriFormsAndNothingElse) {
  net::NetSettings settings;
  settings.snmpPort = 1161;
  settings.timeoutMs = 700;
  struct Case {
    // The members after network are compared only for names that are accepted; the refused cases
    // fill them with placeholders.
    std::string name;
    bool network;
    std::string host;
    uint16_t snmpPort;
    std::string ippUri;
  };
  const std::vector<Case> cases = {
      {"ipp://127.0.0.1:8631/ipp/print", true, "127.0.0.1", 1161, "ipp://127.0.0.1:8631/ipp/print"},
      {"ipps://printer.example/ipp/print", true, "printer.example", 1161,
       "ipps://printer.example/ipp/print"},
      {"snmp://192.0.2.5:1161", true, "192.0.2.5", 1161, ""},
      {"snmp://192.0.2.5", true, "192.0.2.5", 161, ""},
      {"snmp://192.0.2.5:99999", false, "", 0, ""},
      {"ipp:///ipp/print", false, "", 0, ""},
      {"usb://Zorel/Tellumo", false, "", 0, ""},
      {"/tmp/printer.json", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NetPrinter> printer = net::ParsePrinterUri(c.name, settings);
    // Stops the test on a mismatch, so the optional is read below only when it holds a printer.
    ASSERT_EQ(printer.has_value(), c.network);
    if (!printer) continue;
    EXPECT_EQ(printer->host, c.host);
    EXPECT_EQ(printer->snmpPort, c.snmpPort);
    // The IPP name is kept unchanged, port and path included, while an SNMP name leaves it empty.
    EXPECT_EQ(printer->ippUri, c.ippUri);
    EXPECT_EQ(printer->timeoutMs, 700);
  }
}

// The two settings treat bad numbers differently. A port that does not fit, 70000, falls back to
// 161, whereas a timeout is moved to the nearest bound: 5 becomes 50 and 900000 becomes 60000.
TEST(NetPrinterNames, SettingsComeFromTheEnvironmentWithinBounds) {
  setenv("CAPSDB_PRINTER_SNMP_PORT", "70000", 1);
  setenv("CAPSDB_PRINTER_TIMEOUT_MS", "5", 1);
  net::NetSettings settings = net::SettingsFromEnvironment();
  EXPECT_EQ(settings.snmpPort, 161);
  EXPECT_EQ(settings.timeoutMs, 50);
  setenv("CAPSDB_PRINTER_SNMP_PORT", "1161", 1);
  setenv("CAPSDB_PRINTER_TIMEOUT_MS", "900000", 1);
  settings = net::SettingsFromEnvironment();
  EXPECT_EQ(settings.snmpPort, 1161);
  EXPECT_EQ(settings.timeoutMs, 60000);
  // Clearing both variables shows the defaults, 161 and 2000, and keeps the values from reaching
  // later tests in the same process.
  unsetenv("CAPSDB_PRINTER_SNMP_PORT");
  unsetenv("CAPSDB_PRINTER_TIMEOUT_MS");
  settings = net::SettingsFromEnvironment();
  EXPECT_EQ(settings.snmpPort, 161);
  EXPECT_EQ(settings.timeoutMs, 2000);
}

TEST(NetPrinterNames, ScenarioPathsStayScenariosAndLocalPrintersAnswerFifty) {
  // No CUPS scheduler is asked: the queue lookup fails at once on a socket that is not there.
  setenv("CUPS_SERVER", "/nonexistent/capsdb-cups.sock", 1);
  // Null is the answer for a name that is not a network one, so the caller can go on to treat it
  // as a scenario path. An empty name counts as such too.
  EXPECT_EQ(net::NetworkScenario("/tmp/printer.json"), nullptr);
  EXPECT_EQ(net::NetworkScenario(""), nullptr);
  // A word that cannot be a queue name is not even asked about.
  for (const char* name : {"usb://Zorel/Tellumo%20C3560", "no-such-queue", "two words",
                           "queue#fragment"}) {
    SCOPED_TRACE(name);
    const auto scenario = net::NetworkScenario(name);
    // These names do get a scenario, but one that carries only an error in place of an address, so
    // they are not mistaken for scenario files.
    ASSERT_NE(scenario, nullptr);
    EXPECT_FALSE(scenario->address.has_value());
    EXPECT_EQ(scenario->addressError, CDB_DEV_ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(scenario->net.has_value());
  }
  const auto real = net::NetworkScenario("ipp://127.0.0.1:8631/ipp/print");
  ASSERT_NE(real, nullptr);
  ASSERT_TRUE(real->net.has_value());
  // The address is the bare host, without the port or path of the name.
  EXPECT_EQ(real->address, "127.0.0.1");
  // No bidirectional port: the update takes the link.
  EXPECT_FALSE(real->bidi.has_value());
  EXPECT_TRUE(real->link.has_value());
  EXPECT_TRUE(real->client.has_value());
  unsetenv("CUPS_SERVER");
}

// The leading dot is optional on reading. Empty arcs, a trailing dot and letters are refused, and
// so is 4294967296, which is one more than 32 bits can hold.
TEST(NetSnmpObjectIds, ParsesDottedTextAndWritesTheSymbolicForm) {
  EXPECT_EQ(net::ParseOid(".1.3.6.1.2.1.1.5.0"),
            (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 1, 5, 0}));
  EXPECT_EQ(net::ParseOid("1.3.6"), (std::vector<uint32_t>{1, 3, 6}));
  for (const char* bad : {"", ".", ".1..3", ".1.3.", ".1.x", ".1.4294967296"}) {
    EXPECT_FALSE(net::ParseOid(bad).has_value()) << bad;
  }
  // The arcs down to 1.3.6.1.4.1 have names, and what follows stays numeric.
  EXPECT_EQ(net::SymbolicOid({1, 3, 6, 1, 4, 1, 32473, 1, 1}),
            ".iso.org.dod.internet.private.enterprises.32473.1.1");
  EXPECT_EQ(net::SymbolicOid({1, 3, 6, 1, 2, 1, 43, 5}), ".iso.org.dod.internet.mgmt.mib-2.43.5");
  // Names stop at the first arc without one.
  EXPECT_EQ(net::SymbolicOid({1, 3, 7, 1}), ".iso.org.7.1");
  // With no name for the first arc, the whole identifier is written in numbers.
  EXPECT_EQ(net::SymbolicOid({2, 1}), ".2.1");
}

// Sizes arrive in hundredths of a millimetre, so 21000 becomes 210. The tray to be dropped,
// "auto", comes last in the input, which keeps the indexes of the other four the same on both
// sides.
TEST(NetIppFacts, TraysKeepTheirSizeInMillimetresAndMediaTypeAsAFlag) {
  net::IppPrinterFacts facts;
  facts.makeAndModel = "Zorel Tellumo C3560";
  facts.trays = {{"tray-1", 21000, 29700, "stationery"},
                 {"tray-2", 21590, 27940, "stationery-recycled"},
                 {"by-pass-tray", 11000, 22000, "envelope"},
                 {"tray-3", -1, -1, "no-such-type"},
                 {"auto", 21000, 29700, "stationery"}};
  const standin::DeviceData device = net::DeviceDataFromFacts(facts);
  ASSERT_TRUE(device.model.has_value());
  EXPECT_EQ(device.model->bytes, "Zorel Tellumo C3560");
  EXPECT_TRUE(device.hasGeneral);
  ASSERT_TRUE(device.trays.has_value());
  // "auto" is no tray.
  ASSERT_EQ(device.trays->entries.size(), 4u);
  const auto& trays = device.trays->entries;
  EXPECT_EQ(trays[0]->name.bytes, "Tray 1");
  EXPECT_EQ(trays[0]->widthMm, 210);
  EXPECT_EQ(trays[0]->heightMm, 297);
  EXPECT_EQ(trays[0]->mediaFlag, 1u);
  // 215.9 by 279.4 mm round to whole millimetres.
  EXPECT_EQ(trays[1]->widthMm, 216);
  EXPECT_EQ(trays[1]->heightMm, 279);
  EXPECT_EQ(trays[1]->mediaFlag, 2u);
  // An envelope is named by the current byte array behind its table flag.
  EXPECT_EQ(trays[2]->name.bytes, "Bypass Tray");
  EXPECT_EQ(trays[2]->mediaFlag, 8388608u);
  // Checked before the array is read through the optional on the next line.
  ASSERT_TRUE(trays[2]->current.has_value());
  EXPECT_EQ((*trays[2]->current)[1], 16);
  // An unknown size has to pass through as -1. Scaled like a real size it would round to 0. The
  // unknown media type gives flag 0, and the tray itself is kept.
  EXPECT_EQ(trays[3]->widthMm, -1);
  EXPECT_EQ(trays[3]->heightMm, -1);
  EXPECT_EQ(trays[3]->mediaFlag, 0u);
  // Categories IPP does not answer stay absent, as on a printer without them.
  EXPECT_FALSE(device.optionCodes.has_value());
  EXPECT_FALSE(device.plugins.has_value());
  EXPECT_FALSE(device.securityPrintState.has_value());
  EXPECT_FALSE(device.mediaTypes.has_value());
}

// A list of marker colours outranks the colour flag: four markers give 4 even with false, and
// black alone gives 1 even with true. Without markers the flag decides between 4 and 1, and with
// neither the count stays absent instead of being guessed.
TEST(NetIppFacts, ColorantsAndThePclXlInterpreter) {
  struct Case {
    std::vector<std::string> markers;
    std::optional<bool> color;
    std::optional<uint32_t> colorants;
  };
  for (const Case& c :
       {Case{{"cyan", "magenta", "yellow", "black"}, false, 4u}, Case{{"black"}, true, 1u},
        Case{{}, true, 4u}, Case{{}, false, 1u}, Case{{}, std::nullopt, std::nullopt}}) {
    net::IppPrinterFacts facts;
    facts.markerColors = c.markers;
    facts.colorSupported = c.color;
    EXPECT_EQ(net::DeviceDataFromFacts(facts).colorants, c.colorants);
  }
  // Returns copies of the names, since the device data ends with the call. The interpreter list is
  // dereferenced unchecked, so the lambda is meant for formats that produce one.
  auto interpreters = [](std::vector<std::string> formats) {
    net::IppPrinterFacts facts;
    facts.documentFormats = std::move(formats);
    const standin::DeviceData device = net::DeviceDataFromFacts(facts);
    std::vector<std::string> names;
    for (const auto& entry : device.interpreters->entries) {
      names.push_back(entry->bytes);
    }
    return names;
  };
  // A format ending in PCLXL adds one more entry after the formats, which keep their order and
  // spelling. The second input goes on after pclxl with "-draft" and adds nothing.
  EXPECT_EQ(interpreters({"application/pdf", "application/vnd.zorel-PCLXL"}),
            (std::vector<std::string>{"application/pdf", "application/vnd.zorel-PCLXL",
                                      "PCL XL Emulation"}));
  EXPECT_EQ(interpreters({"application/pdf", "application/vnd.zorel-pclxl-draft"}),
            (std::vector<std::string>{"application/pdf", "application/vnd.zorel-pclxl-draft"}));
}

// Several keywords can share one name, as "main" and "tray-1" do. An empty result means that the
// keyword names no tray: "auto", or a "tray-" that is not followed by a number.
TEST(NetIppFacts, TrayDisplayNamesFollowTheTrayTable) {
  EXPECT_EQ(net::TrayDisplayName("tray-1"), "Tray 1");
  EXPECT_EQ(net::TrayDisplayName("tray-12"), "Tray 12");
  EXPECT_EQ(net::TrayDisplayName("main"), "Tray 1");
  EXPECT_EQ(net::TrayDisplayName("manual"), "Bypass Tray");
  EXPECT_EQ(net::TrayDisplayName("by-pass-tray"), "Bypass Tray");
  EXPECT_EQ(net::TrayDisplayName("large-capacity"), "LCT");
  EXPECT_EQ(net::TrayDisplayName("tray-"), "");
  EXPECT_EQ(net::TrayDisplayName("tray-x"), "");
  EXPECT_EQ(net::TrayDisplayName("auto"), "");
}

TEST(NetStandIn, AnswersTheAddressAndNoPortForARealPrinter) {
  // RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, and RTLD_LOCAL
  // keeps the library's symbols out of the lookups of libraries loaded later.
  void* module = dlopen((testing::BinaryPath("") + "/lib/" CDB_DEVICE_LINK_LIBRARY).c_str(),
                        RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // The casts are not checked by the compiler or by dlsym, so the function types must match what
  // the library exports under these names.
  auto address_of = reinterpret_cast<CDB_PMGetWinPrnAddrFn>(dlsym(module, "PMGetWinPrnAddr"));
  auto open_port = reinterpret_cast<CDB_ZorelOpenPort2ExWFn>(dlsym(module, "ZorelOpenPort2ExW"));
  ASSERT_NE(address_of, nullptr);
  ASSERT_NE(open_port, nullptr);
  char address[CDB_DEV_ADDRESS_BUFFER] = {};
  // A result of 0 goes with the host written as a terminated string. The later call for a USB name
  // is checked by its error code alone.
  EXPECT_EQ(address_of("ipp://127.0.0.1:8631/ipp/print", 0, sizeof address, address, 0), 0u);
  EXPECT_STREQ(address, "127.0.0.1");
  EXPECT_EQ(address_of("usb://Zorel/Tellumo", 0, sizeof address, address, 0),
            CDB_DEV_ERROR_NOT_SUPPORTED);
  uint32_t port = 0, state = 0;
  // Any result other than 1 counts as a refusal, and the port must keep the 0 it started with.
  EXPECT_NE(open_port(u"snmp://127.0.0.1:1161", &port, &state, 1, u"tondel"), 1);
  EXPECT_EQ(port, 0u);
  // Comes last because both function pointers may be invalid once the library is closed.
  dlclose(module);
}

}  // namespace
}  // namespace capsdb
