// DeviceSource over the fake companion libraries: the order of routes in Connect, the model
// comparison, and the reads that go to the bidirectional port or to the function source.
#include "capsdb/device/device_source.h"

#include <gtest/gtest.h>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::FakeDriverHost;
using testing::FakeMediaType;
using testing::FakePrinter;
using testing::FakePrinterScope;
using testing::Utf8;

// Keys into the fake's MIB tables: this one holds a single text, which the tests set to the model
// name, and the next one holds a column with one text for each interpreter.
constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
constexpr char kInterpreters[] = ".1.3.6.1.2.1.43.15.1.1.5.1";

// Reachable over the link with SNMP, and over the client; the port does not open.
FakePrinter LinkPrinter() {
  // The printer is returned by value, so each test can change its own copy without touching
  // another.
  FakePrinter printer;
  printer.mibTexts[kSysName] = "Zorel Test 1";
  printer.mibColumns[kInterpreters] = {"PCL XL Emulation"};
  return printer;
}

// Reachable over the port as a supported printer.
FakePrinter PortPrinter() {
  FakePrinter printer = LinkPrinter();
  printer.portOpenResult = 1;
  // The 17 is what makes this printer supported: the model comparison below puts 16 in its place
  // and gets result 4.
  printer.SetDwords(3, {2, 17});
  return printer;
}

// The host is declared before the source and so outlives it. Tests change the host, its community
// for example, before they call Connect, which reads the store and the strings through it.
struct Connected {
  FakeDriverHost host;
  DeviceSource source;
  int Connect() { return source.Connect(DataStore(host.store()), HostStrings(host.strings())); }
};

TEST(DeviceSourceConnect, TriesThePortThenTheLinkThenTheClient) {
  struct Case {
    const char* what;
    FakePrinter printer;
    int result;
    bool bidi, function, info;
    // A null pointer means that the row makes no check on the recorded calls.
    const char* firstManagementCall;
  };
  FakePrinter noPort = LinkPrinter();
  FakePrinter noSnmp = LinkPrinter();
  noSnmp.mibLoads = false;
  FakePrinter noLink = LinkPrinter();
  noLink.linkPresent = false;
  FakePrinter nothing = LinkPrinter();
  nothing.linkPresent = false;
  nothing.clientPresent = false;
  // This is a copy of noSnmp, so the link route fails on its MIB before the client is tried and
  // times out.
  FakePrinter clientTimeout = noSnmp;
  clientTimeout.clientConnectError = 1053;
  FakePrinter portTimeout = nothing;
  // The port is opened through the link library, so that library has to be present again for this
  // row. Turning off the MIB then closes the link's own route.
  portTimeout.linkPresent = true;
  portTimeout.mibLoads = false;
  portTimeout.clientPresent = false;
  portTimeout.portOpenResult = 1;
  portTimeout.portState = 9;
  FakePrinter supportedGroupFails = PortPrinter();
  // The port opens, but its query for group 0x100 fails. The source must then not keep the port,
  // and as the link and the client fail too, no route is left.
  supportedGroupFails.groupErrors[0x100] = 5;
  supportedGroupFails.linkOpenError = 5;
  supportedGroupFails.clientPresent = false;
  // Connect gives 6 when no route exists and 5 when a route timed out, even if a later route
  // failed for another reason. The last row gives 5 as well, although its injected errors are not
  // time-outs.
  const Case cases[] = {
      {"port", PortPrinter(), 0, true, false, false, nullptr},
      {"link with SNMP", noPort, 0, false, true, true, "link PMDevOpenEx"},
      {"SNMP fails: client", noSnmp, 0, false, true, true, "client PMDevOpen"},
      {"no link library: client", noLink, 0, false, true, true, "client PMDevOpen"},
      {"nothing", nothing, 6, false, false, false, nullptr},
      {"client time-out", clientTimeout, 5, false, false, false, nullptr},
      {"port time-out", portTimeout, 5, false, false, false, nullptr},
      {"port group fails", supportedGroupFails, 5, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    FakePrinter printer = c.printer;
    FakePrinterScope scope(&printer);
    {
      // The source is destroyed before the counts below are read. They therefore also cover routes
      // that were opened and then given up, such as the link device in the row where SNMP fails.
      Connected connected;
      EXPECT_EQ(connected.Connect(), c.result) << c.what;
      EXPECT_EQ(connected.source.hasBidiSource(), c.bidi) << c.what;
      EXPECT_EQ(connected.source.hasFunctionSource(), c.function) << c.what;
      EXPECT_EQ(connected.source.hasInfoSource(), c.info) << c.what;
    }
    if (c.firstManagementCall) {
      EXPECT_GE(printer.CountCalls(c.firstManagementCall), 1) << c.what;
    }
    // Once the port answers, Connect stops there, and the link must not have opened a device as
    // well.
    if (c.bidi) {
      EXPECT_EQ(printer.CountCalls("link PMDevOpenEx"), 0) << c.what;
    }
    EXPECT_EQ(printer.openDevices, 0) << c.what;
    EXPECT_EQ(printer.openPorts, 0) << c.what;
    EXPECT_EQ(printer.loadedMibs, 0) << c.what;
  }
}

TEST(DeviceSourceConnect, AnEmptyCommunityFallsBackToTheDefault) {
  for (const std::u16string& community : {std::u16string(), std::u16string(u"private7")}) {
    FakePrinter printer = LinkPrinter();
    printer.acceptedCommunity = community.empty() ? "tondel" : "private7";
    // Only an open result of 1 is a success, so 9 makes the port fail after its call has been
    // recorded. Connect goes on to the link, and one run shows the community in both calls.
    printer.portOpenResult = 9;
    FakePrinterScope scope(&printer);
    Connected connected;
    connected.host.community = community;
    EXPECT_EQ(connected.Connect(), 0);
    const std::string expected = community.empty() ? "tondel" : "private7";
    EXPECT_EQ(std::string(DefaultCommunity()), "tondel");
    EXPECT_EQ(connected.source.community(), expected);
    // The port is opened by queue name and the link device by address, but both must receive the
    // same community.
    EXPECT_EQ(printer.CountCalls("link ZorelOpenPort2ExW queue1 1 " + expected), 1);
    EXPECT_EQ(printer.CountCalls("link PMDevOpenEx 192.0.2.10 1 " + expected), 1);
  }
}

TEST(DeviceSourceCompareModel, MapsEachFailureToItsResult) {
  struct Case {
    const char* what;
    FakePrinter printer;
    std::u16string model;
    int result;
  };
  FakePrinter unsupported = PortPrinter();
  unsupported.SetDwords(3, {2, 16});
  FakePrinter textTimeout = PortPrinter();
  textTimeout.portTextError = 55;
  FakePrinter noPclXl = LinkPrinter();
  // Rows that do not name PCL XL mean an unsupported printer, result 4. With no rows at all, as in
  // noColumn, the question stays unanswered and the result is 6.
  noPclXl.mibColumns[kInterpreters] = {"PostScript"};
  FakePrinter noColumn = LinkPrinter();
  noColumn.mibColumns.clear();
  FakePrinter clientOnly = LinkPrinter();
  clientOnly.linkPresent = false;
  // The MIB text still says Zorel Test 1, so the result 1 for this printer shows that the client
  // route takes the name from the model field.
  clientOnly.model = "Zorel Client 5";
  FakePrinter clientNoPclXl = clientOnly;
  // An empty list from the client gives 4, unlike missing rows over SNMP, which give 6. The row
  // asks for Zorel Client 5, so a different model cannot be the cause.
  clientNoPclXl.interpreters = {};
  FakePrinter clientTimeout = clientOnly;
  clientTimeout.infoErrors[CDB_DEV_FUNC_INTERPRETERS] = 1223;
  const Case cases[] = {
      {"port, same model", PortPrinter(), u"Zorel Test 1", 0},
      {"port, other model", PortPrinter(), u"Zorel Test 2", 1},
      {"port, case differs", PortPrinter(), u"zorel test 1", 1},
      {"port, unsupported", unsupported, u"Zorel Test 1", 4},
      {"port, text time-out", textTimeout, u"Zorel Test 1", 5},
      {"SNMP, same model", LinkPrinter(), u"Zorel Test 1", 0},
      {"SNMP, no PCL XL", noPclXl, u"Zorel Test 1", 4},
      {"SNMP, no interpreter rows", noColumn, u"Zorel Test 1", 6},
      {"client, other model", clientOnly, u"Zorel Test 1", 1},
      {"client, no PCL XL", clientNoPclXl, u"Zorel Client 5", 4},
      {"client, time-out", clientTimeout, u"Zorel Client 5", 5},
  };
  for (const Case& c : cases) {
    FakePrinter printer = c.printer;
    FakePrinterScope scope(&printer);
    Connected connected;
    // Connect succeeds for each of these printers, the unsupported ones too. That a printer cannot
    // be used comes out only in CompareModel, so a caller has to check both results.
    ASSERT_EQ(connected.Connect(), 0) << c.what;
    EXPECT_EQ(connected.source.CompareModel(c.model), c.result) << c.what;
  }
  DeviceSource unconnected;
  EXPECT_EQ(unconnected.CompareModel(u"Zorel Test 1"), 6);
}

TEST(DeviceSourceCompareModel, KeepsTheDevicesModelName) {
  FakePrinter printer = PortPrinter();
  printer.portModel = u"Zorel Port 9";
  FakePrinterScope scope(&printer);
  Connected connected;
  ASSERT_EQ(connected.Connect(), 0);
  // A mismatch must still leave the name behind, since a caller needs it to look for the
  // description of the other model.
  EXPECT_EQ(connected.source.CompareModel(u"Zorel Test 1"), 1);
  EXPECT_EQ(connected.source.DeviceModelName(), u"Zorel Port 9");
}

TEST(DeviceSourcePort, ReadsOptionsMemoryTraysSecurityPrintAndPlugins) {
  FakePrinter printer = PortPrinter();
  printer.SetDwords(2, {41, 52});
  // Over the port the memory is counted in units of 1024 bytes: 524288 / 1024 = 512, hence
  // "512mb". The management functions report bytes instead.
  printer.SetDwords(11, {524288});
  // Codes, papers and media are matched by position, and a code need not give one record. Code 13
  // with paper 8 and medium 1 gives both tray3 and tray3lct, code 3 with paper 22 gives tray1
  // without a medium, and 99 gives nothing.
  printer.SetDwords(1, {13, 3, 99});
  printer.SetDwords(20, {8, 22});  // the third tray has no paper code
  printer.SetDwords(21, {1});
  printer.SetBytes(300, {1});
  // Names and states are also paired by position. ScanKit has state 1 and is kept, FaxKit has 0
  // and is dropped, and PrintKit, which has no state, is dropped as well.
  printer.SetTexts(304, {"ScanKit", "FaxKit", "PrintKit"});
  printer.SetBytes(306, {1, 0});  // no state for the third name
  FakePrinterScope scope(&printer);
  Connected connected;
  ASSERT_EQ(connected.Connect(), 0);
  DeviceSource& source = connected.source;

  std::u16string category;
  std::vector<uint32_t> codes;
  EXPECT_TRUE(source.GetInstalledOptions(&category, &codes));
  // The port's codes belong to a category of their own. Over the management functions the same
  // call answers "option", so the codes mean something only together with the category.
  EXPECT_EQ(category, u"localoption");
  EXPECT_EQ(codes, (std::vector<uint32_t>{41, 52}));
  std::u16string memory;
  EXPECT_TRUE(source.GetMemory(&memory));
  EXPECT_EQ(memory, u"512mb");
  std::vector<InputTrayRecord> trays;
  EXPECT_EQ(source.GetInputTrays(&trays), 1);
  std::vector<std::string> lines;
  for (const InputTrayRecord& tray : trays) {
    lines.push_back(Utf8(tray.tray) + "|" + Utf8(tray.paperSize) + "|" + Utf8(tray.mediaType));
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"tray3|a4|plain", "tray3lct|a4|plain", "tray1|letter|"}));
  bool available = false;
  EXPECT_TRUE(source.GetSecurityPrint(&available));
  EXPECT_TRUE(available);
  std::vector<std::u16string> plugins;
  EXPECT_TRUE(source.GetPlugins(&plugins));
  EXPECT_EQ(plugins, (std::vector<std::u16string>{u"ScanKit"}));
  std::u16string address;
  EXPECT_TRUE(source.GetPrinterAddress(u"queue1", &address));
  EXPECT_EQ(address, u"192.0.2.10");
  EXPECT_FALSE(source.GetPrinterAddress(u"queue1", nullptr));
  // All the reads above were served without opening the function source.
  EXPECT_FALSE(source.hasFunctionSource());
}

TEST(DeviceSourcePort, FailedReadsReportFailureOrWhatWasBuilt) {
  FakePrinter printer = PortPrinter();
  printer.groupErrors[4] = 14;
  printer.groupErrors[0x8000000] = 5;
  printer.groupErrors[0x20004] = 5;
  printer.SetDwords(1, {3, 4});
  // Value 20 holds the paper codes. Its failure does not fail the tray query: both trays are still
  // listed, with an empty paper size.
  printer.failingValues = {20};
  FakePrinterScope scope(&printer);
  Connected connected;
  ASSERT_EQ(connected.Connect(), 0);
  std::u16string memory = u"stale";
  EXPECT_FALSE(connected.source.GetMemory(&memory));
  bool available = false;
  EXPECT_FALSE(connected.source.GetSecurityPrint(&available));
  std::u16string category;
  // The vector starts with an entry, so finding it empty after the failed call shows that the old
  // codes were cleared.
  std::vector<uint32_t> codes = {1};
  EXPECT_FALSE(connected.source.GetInstalledOptions(&category, &codes));
  EXPECT_EQ(category, u"localoption") << "the category stands even when the query fails";
  EXPECT_TRUE(codes.empty());
  std::vector<InputTrayRecord> trays;
  EXPECT_EQ(connected.source.GetInputTrays(&trays), 1);
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_EQ(trays[0].paperSize, u"");
}

TEST(DeviceSourcePort, OpensOtherSourcesOnDemand) {
  FakePrinter printer = PortPrinter();
  printer.genericOptionCodes = {300};
  printer.mibIntegers[".1.3.6.1.2.1.43.10.2.1.6.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.3.1.1"] = 4;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.5.1.1"] = 420000;
  printer.mibIntegers[".1.3.6.1.2.1.43.13.4.1.6.1.1"] = 297000;
  FakePrinterScope scope(&printer);
  {
    Connected connected;
    ASSERT_EQ(connected.Connect(), 0);
    // Connecting over the port loads no MIB. The colour query below is the first to need one, and
    // it opens the link by itself.
    EXPECT_EQ(printer.CountCalls("link MIBLoadModule"), 0);
    std::pair<std::u16string, std::u16string> answer;
    EXPECT_TRUE(connected.source.GetColourAndPaperClass(&answer));
    EXPECT_EQ(answer.first, u"color");
    EXPECT_EQ(answer.second, u"nota4");
    EXPECT_TRUE(connected.source.hasInfoSource());
    std::u16string category;
    std::vector<uint32_t> codes;
    EXPECT_TRUE(connected.source.GetGenericInstalledOptions(&category, &codes));
    EXPECT_EQ(category, u"option");
    EXPECT_EQ(codes, (std::vector<uint32_t>{300}));
    EXPECT_TRUE(connected.source.hasFunctionSource());
    // Opening the other two sources must not replace the port, which goes on serving its own
    // reads.
    EXPECT_TRUE(connected.source.hasBidiSource());
  }
  // By now the source holds a port, a MIB and devices, and its destructor has to release all of
  // them.
  EXPECT_EQ(printer.loadedMibs, 0);
  EXPECT_EQ(printer.openDevices, 0);
  EXPECT_EQ(printer.openPorts, 0);
}

TEST(DeviceSourceLink, ReadsOverTheManagementFunctions) {
  FakePrinter printer = LinkPrinter();
  printer.optionCodes = {5};
  // This is a count of bytes: 256 shifted left by 20 is 256 times 1048576, which reads back as
  // "256mb".
  printer.memoryBytes = 256u << 20;
  printer.securityPrintState = 2;
  printer.plugins = {{"Kit", 1}};
  FakePrinterScope scope(&printer);
  Connected connected;
  ASSERT_EQ(connected.Connect(), 0);
  std::u16string category;
  std::vector<uint32_t> codes;
  EXPECT_TRUE(connected.source.GetInstalledOptions(&category, &codes));
  EXPECT_EQ(category, u"option");
  EXPECT_EQ(codes, (std::vector<uint32_t>{5}));
  std::u16string memory;
  EXPECT_TRUE(connected.source.GetMemory(&memory));
  EXPECT_EQ(memory, u"256mb");
  bool available = false;
  EXPECT_TRUE(connected.source.GetSecurityPrint(&available));
  EXPECT_TRUE(available);
  std::vector<std::u16string> plugins;
  EXPECT_TRUE(connected.source.GetPlugins(&plugins));
  EXPECT_EQ(plugins, (std::vector<std::u16string>{u"Kit"}));
  // The source is still connected here, so each read must have given back what it obtained,
  // without waiting for the destructor.
  EXPECT_EQ(printer.outstanding, 0);
}

TEST(DeviceSourceNeither, EveryQueryFails) {
  DeviceSource source;
  // The category starts as "x" to show that a query without any source still clears it.
  std::u16string category = u"x";
  std::vector<uint32_t> codes;
  EXPECT_FALSE(source.GetInstalledOptions(&category, &codes));
  EXPECT_EQ(category, u"");
  std::vector<std::u16string> names;
  EXPECT_FALSE(source.GetPlugins(&names));
  bool flag = false;
  EXPECT_FALSE(source.GetSecurityPrint(&flag));
  std::vector<InputTrayRecord> trays;
  // With no source the tray query returns 0, whereas a connected source returns 1 even when its
  // paper sizes cannot be read.
  EXPECT_EQ(source.GetInputTrays(&trays), 0);
  std::u16string text;
  EXPECT_FALSE(source.GetMemory(&text));
  std::pair<std::u16string, std::u16string> pair;
  EXPECT_FALSE(source.GetColourAndPaperClass(&pair));
  std::vector<CustomMediaType> list;
  FakeDriverHost host;
  // Without a source nothing may be written, so the host's store has to stay empty.
  EXPECT_EQ(source.StoreCustomMediaTypes(&list, DataStore(host.store())), 0);
  EXPECT_TRUE(host.values.empty());
}

}  // namespace
}  // namespace capsdb
