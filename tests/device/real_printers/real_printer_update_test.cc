// CDB_DoUpdateNow against real peers on loopback: Debian's snmpd and ippeveprinter, reached
// through the stand-in device link library in its real-printer mode (printer names that are
// ipp:// or snmp:// URIs). Runs inside run_in_namespace.sh only; outside it every test fails.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/device_scenarios.h"
#include "support/loopback_peers.h"
#include "support/tool_runner.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::IppPrinter;
using testing::kGenericModel;
using testing::kOtherScenarioModel;
using testing::kScenarioModel;
using testing::PrinterMibRows;
using testing::ScenarioDriver;
using testing::ScratchDirectory;
using testing::SnmpAgent;

// Long enough for a busy machine to run the agent's pass script; short where nothing answers.
constexpr int kAnswerTimeoutMs = 3000;
constexpr int kTimeoutMs = 300;

// An IPP printer with A4 in tray 1, letter on recycled paper in tray 2 and an envelope in the
// bypass tray, colour, and the PCL XL format.
std::string IppAttributes(const std::string& make_and_model) {
  return "ATTR text printer-make-and-model \"" + make_and_model + "\"\n" +
         R"(ATTR boolean color-supported true
ATTR keyword marker-colors cyan,magenta,yellow,black
ATTR keyword media-source-supported auto,tray-1,tray-2,by-pass-tray
ATTR collection media-col-ready {MEMBER collection media-size {MEMBER integer x-dimension 21000 MEMBER integer y-dimension 29700} MEMBER keyword media-source tray-1 MEMBER keyword media-type stationery},{MEMBER collection media-size {MEMBER integer x-dimension 21590 MEMBER integer y-dimension 27940} MEMBER keyword media-source tray-2 MEMBER keyword media-type stationery-recycled},{MEMBER collection media-size {MEMBER integer x-dimension 11000 MEMBER integer y-dimension 22000} MEMBER keyword media-source by-pass-tray MEMBER keyword media-type envelope}
ATTR mimeMediaType document-format-supported application/pdf,application/vnd.zorel-pclxl
)";
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RealPrinters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::InPrinterNamespace())
        << "run these tests through tests/device/real_printers/run_in_namespace.sh";
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
    TimeOut(kAnswerTimeoutMs);
    setenv("CAPSDB_PRINTER_CALL_LOG", directory_.File("calls.log").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CAPSDB_PRINTER_TIMEOUT_MS");
    unsetenv("CAPSDB_PRINTER_CALL_LOG");
    unsetenv("CAPSDB_PRINTER_SNMP_PORT");
  }

  // Taken when the update names the printer.
  static void TimeOut(int ms) {
    setenv("CAPSDB_PRINTER_TIMEOUT_MS", std::to_string(ms).c_str(), 1);
  }
  // Starts an agent whose sysName is |model| and points IPP printer names at it.
  void StartAgent(SnmpAgent* agent) {
    std::string error;
    ASSERT_TRUE(agent->Start(&error)) << error;
    setenv("CAPSDB_PRINTER_SNMP_PORT", std::to_string(agent->port()).c_str(), 1);
  }
  void StartPrinter(IppPrinter* printer) {
    std::string error;
    ASSERT_TRUE(printer->Start(&error)) << error;
  }
  std::vector<std::string> Calls() const { return Lines(directory_.File("calls.log")); }

  static std::vector<testing::MibRow> Rows() {
    return PrinterMibRows({"Zorel Page Language", "PCL XL Emulation"}, 4, 420000, 297000);
  }

  ScratchDirectory directory_;
};

TEST_F(RealPrinters, SameModelAnswersZeroAndWritesTheTraysIntoThePaperSettings) {
  SnmpAgent agent(kScenarioModel, Rows());
  IppPrinter printer("Zorel Scenario S100", IppAttributes(kScenarioModel));
  ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));

  ScenarioDriver driver(kScenarioModel, printer.Uri());
  ASSERT_TRUE(driver.created());
  EXPECT_EQ(driver.Update(), 0) << agent.Log() << printer.Log();
  EXPECT_EQ(driver.Model(), kScenarioModel);
  const std::string list = driver.Value("papersettings_list").value_or("");
  EXPECT_NE(list.find("tray1:a4;"), std::string::npos) << list;
  EXPECT_NE(list.find("tray2:letter;"), std::string::npos) << list;

  // The port is not there for a real printer, so the link and SNMP served the update.
  const std::vector<std::string> calls = Calls();
  auto has = [&](const std::string& text) {
    for (const std::string& call : calls) {
      if (call.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("link ZorelOpenPort2ExW " + printer.Uri() + " tondel -> 0"));
  EXPECT_TRUE(has("link PMDevOpenEx 127.0.0.1 tondel -> 0"));
  EXPECT_TRUE(has("link PMDevConnectInfo -> 0"));
  EXPECT_TRUE(has("link GetValueNum .1.3.6.1.2.1.43.15.1.1.5.1 10 5 -> 2"));
  EXPECT_FALSE(has("client PMDevOpen"));
}

TEST_F(RealPrinters, AnotherDescribedModelIsLoadedInstead) {
  SnmpAgent agent(kOtherScenarioModel, Rows());
  IppPrinter printer("Zorel Scenario S200", IppAttributes(kOtherScenarioModel));
  ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));

  ScenarioDriver driver(kScenarioModel, printer.Uri());
  EXPECT_EQ(driver.Update(), 1);
  EXPECT_EQ(driver.Model(), kOtherScenarioModel);
}

TEST_F(RealPrinters, UnknownModelLoadsTheGenericOneWithColourAndPaperClassFromTheAgent) {
  struct Case {
    int colorants;
    uint32_t feed, cross;
    const char* colour;
    const char* paper;
  };
  for (const Case& c :
       {Case{4, 420000, 297000, "color", "nota4"}, Case{1, 297000, 210000, "monochrome", "a4"}}) {
    SCOPED_TRACE(c.colour);
    SnmpAgent agent("Zorel Vantor X9",
                    PrinterMibRows({"PCL XL Emulation"}, c.colorants, c.feed, c.cross));
    IppPrinter printer("Zorel Vantor X9", IppAttributes("Zorel Vantor X9"));
    ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
    ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));

    ScenarioDriver driver(kScenarioModel, printer.Uri());
    EXPECT_EQ(driver.Update(), 2);
    EXPECT_EQ(driver.Model(), kGenericModel);
    EXPECT_EQ(driver.Value("geneinneritem_modelcolortype"), c.colour);
    EXPECT_EQ(driver.Value("geneinneritem_maxpapersize"), c.paper);
    // The trays the IPP printer reports.
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray1"), "on");
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray2"), "on");
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_bypasstray"), "on");
  }
}

TEST_F(RealPrinters, APrinterThatDoesNotAnswerGivesFiveWithinTheTimeOut) {
  // An agent that was running and stopped, named by snmp://; and an IPP printer that stopped.
  SnmpAgent agent(kScenarioModel, Rows());
  IppPrinter printer("Zorel Scenario S100", IppAttributes(kScenarioModel));
  ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));
  agent.Stop();
  printer.Stop();
  TimeOut(kTimeoutMs);
  const std::vector<std::string> names = {"snmp://127.0.0.1:" + std::to_string(agent.port()),
                                          printer.Uri()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ScenarioDriver driver(kScenarioModel, name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.Update(), 5);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // Each route waits once in SNMPv2c and once in SNMPv1 (4 x 300 ms), plus the update's own
    // work; the default time-out of 2 s would take 8 s.
    EXPECT_LT(elapsed.count(), 4 * kTimeoutMs + 3000) << elapsed.count() << " ms";
    EXPECT_EQ(driver.Model(), kScenarioModel);
    // Both management routes were asked and reported that the printer did not answer in time.
    int timeouts = 0;
    for (const std::string& call : Calls()) {
      timeouts +=
          call == "link PMDevConnectInfo -> 1053" || call == "client PMDevConnectInfo -> 1053";
    }
    EXPECT_EQ(timeouts, 2);
    std::remove(directory_.File("calls.log").c_str());
  }
}

TEST_F(RealPrinters, AWrongCommunityFailsAtTheSysNameCheck) {
  SnmpAgent agent(kScenarioModel, Rows(), "tondel");
  IppPrinter printer("Zorel Scenario S100", IppAttributes(kScenarioModel));
  ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));

  // The agent ignores the community: the set-up waits out the time-out twice.
  TimeOut(1000);
  ScenarioDriver driver(kScenarioModel, printer.Uri(), std::string("wrong"));
  // The link route is given up at the community test; the management client then answers
  // from IPP alone.
  EXPECT_EQ(driver.Update(), 0);
  std::vector<std::string> mib_setups;
  bool client_opened = false;
  for (const std::string& call : Calls()) {
    if (call.rfind("link MIBSetupCommunication", 0) == 0) mib_setups.push_back(call);
    client_opened = client_opened || call.rfind("client PMDevOpen ", 0) == 0;
  }
  EXPECT_EQ(mib_setups,
            std::vector<std::string>{"link MIBSetupCommunication .1.3.6.1.2.1.1.5.0 wrong -> 0"});
  EXPECT_TRUE(client_opened);
}

TEST_F(RealPrinters, ToolUpdateOfAnIppPrinterPrintsWhatAScenarioUpdatePrints) {
  const std::string model = "Zorel Tellumo C3560";
  SnmpAgent agent(model, Rows());
  IppPrinter printer(model, IppAttributes(model));
  ASSERT_NO_FATAL_FAILURE(StartAgent(&agent));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(&printer));

  testing::ToolSandbox sandbox;
  const std::string scenario = (sandbox.root() / "printer.json").string();
  testing::WriteFileBytes(scenario, R"({"address": "192.0.2.9", "link": {},
      "device": {"model": ")" + model + R"(", "trays": [
        {"name": "Tray 1", "height_mm": 297, "width_mm": 210, "media_flag": 1},
        {"name": "Tray 2", "height_mm": 279, "width_mm": 216, "media_flag": 2},
        {"name": "Bypass Tray", "height_mm": 220, "width_mm": 110, "media_flag": 8388608,
         "current": [[1, 16]]}],
        "colorants": 4, "interpreters": ["PCL XL Emulation"]},
      "mib": {"values": {".1.3.6.1.2.1.1.5.0": ")" +
                                        model + R"(",
        ".1.3.6.1.2.1.43.15.1.1.5.1": ["Zorel Page Language", "PCL XL Emulation"]}}})");
  const std::vector<std::string> environment = {
      "CAPSDB_PRINTER_SNMP_PORT=" + std::to_string(agent.port()),
      "CAPSDB_PRINTER_TIMEOUT_MS=" + std::to_string(kAnswerTimeoutMs)};
  const testing::ToolRun from_scenario =
      sandbox.Run({"update", model, "--no-store", "--printer", scenario}, environment);
  const testing::ToolRun from_printer =
      sandbox.Run({"update", model, "--no-store", "--printer", printer.Uri()}, environment);
  EXPECT_EQ(from_scenario.status, 0) << from_scenario.err;
  EXPECT_EQ(from_printer.status, 0) << from_printer.err;
  EXPECT_FALSE(from_printer.out.empty());
  EXPECT_EQ(from_printer.out, from_scenario.out);
  EXPECT_EQ(from_printer.err, from_scenario.err);
}

}  // namespace
}  // namespace capsdb
