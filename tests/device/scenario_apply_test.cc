// What an update folds into the items, end to end through CDB_DoUpdateNow with the stand-ins:
// installed options by device codes, plug-in options, memory, security print, trays into the
// paper settings, and on the generic model its colour, paper class and trays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::kGenericModel;
using testing::kScenarioModel;
using testing::PrinterScenario;
using testing::ScenarioDriver;

// The database's own model over the link with SNMP; device holds the rest of "device".
std::string OverLink(const std::string& device) {
  return R"({"address": "192.0.2.8", "link": {},
    "device": {"model": "Zorel Scenario S100", "interpreters": ["PCL XL Emulation"])" +
         (device.empty() ? "" : ", " + device) + R"(},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                       ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"]}}})";
}

// The database's own model over the port; groups are added to the supported mark.
std::string OverPort(const std::string& groups) {
  return R"({"address": "192.0.2.9", "bidi": {"model": "Zorel Scenario S100", "groups": {
    "0x100": {"3": {"dwords": [17]}})" +
         (groups.empty() ? "" : ", " + groups) + "}}}";
}

class ScenarioApply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
  }
};

struct OptionCase {
  const char* what;
  std::string scenario;
  const char* duplexunit;
  const char* finisher;
  const char* harddisk;
};

TEST_F(ScenarioApply, ChoosesInstalledOptionsByDeviceCodes) {
  const std::vector<OptionCase> cases = {
      // 401 makes "shift" match and 405 "booklet": the later option wins. No code of the hard
      // disk's options is reported and both carry codes: it is set to "", which is no option
      // of it, so it keeps its value.
      {"management codes", OverLink(R"("option_codes": [999, 405, 201, 401])"), "installed",
       "booklet", "off"},
      {"local codes over the port", OverPort(R"("0x20004": {"2": {"dwords": [41, 52]}})"),
       "notinstalled", "shift", "off"},
      // A failed query applies an empty answer: the options without codes win.
      {"no option answer", OverLink(""), "notinstalled", "none", "off"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterScenario printer(c.scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    ASSERT_TRUE(driver.Set("finisher", "booklet"));
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(driver.Value("duplexunit"), c.duplexunit);
    EXPECT_EQ(driver.Value("finisher"), c.finisher);
    EXPECT_EQ(driver.Value("harddisk"), c.harddisk);
  }
}

struct PluginCase {
  const char* what;
  std::string scenario;
  const char* cryptunit;
};

TEST_F(ScenarioApply, ChoosesPluginOptionsByPrefixWhenEveryNameIsThere) {
  const std::vector<PluginCase> cases = {
      {"one name, matched by prefix",
       OverLink(R"("plugins": [{"name": "ZorelCrypt-2.1", "state": 1},
                               {"name": "ZorelFips", "state": 0}])"),
       "basic"},
      {"both names present", OverLink(R"("plugins": [{"name": "ZorelFips", "state": 1},
                               {"name": "ZorelCrypt", "state": 1}])"),
       "fips"},
      {"over the port, states by position",
       OverPort(R"("0x20000000": {"304": {"texts": ["ZorelFips", "ZorelCrypt"]},
                                  "306": {"bytes": [0, 1]}})"),
       "basic"},
      {"no plug-in present", OverLink(R"("plugins": [{"name": "ZorelCrypt", "state": 0}])"),
       "none"},
  };
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterScenario printer(c.scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(driver.Value("cryptunit"), c.cryptunit);
  }
  // A failed plug-in query leaves the option as it was.
  PrinterScenario printer(OverLink(""));
  ScenarioDriver driver(kScenarioModel, printer.path());
  ASSERT_TRUE(driver.Set("cryptunit", "fips"));
  EXPECT_EQ(driver.Update(), 0);
  EXPECT_EQ(driver.Value("cryptunit"), "fips");
}

TEST_F(ScenarioApply, SetsMemoryAndSecurityPrint) {
  {
    PrinterScenario printer(OverPort(R"("4": {"11": {"dwords": [524288]}},
                                       "0x8000000": {"300": {"bytes": [1]}})"));
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(driver.Value("memory"), "512mb");
    EXPECT_EQ(driver.Value("printer_securityprint"), "on");
  }
  {
    // The security-print record's state 1 means not available.
    PrinterScenario printer(OverLink(R"("memory_bytes": 1073741824, "security_print": 1)"));
    ScenarioDriver driver(kScenarioModel, printer.path());
    ASSERT_TRUE(driver.Set("printer_securityprint", "on"));
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(driver.Value("memory"), "1024mb");
    EXPECT_EQ(driver.Value("printer_securityprint"), "off");
  }
  {
    PrinterScenario printer(OverLink(R"("security_print": 0)"));
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(driver.Value("printer_securityprint"), "on");
  }
}

TEST_F(ScenarioApply, WritesTheTraysIntoThePaperSettings) {
  const std::string link_trays = OverLink(R"json("trays": [
      {"name": "Tray 1", "height_mm": 297, "width_mm": 210},
      {"name": "Tray 3 (LCT)", "height_mm": 279, "width_mm": 216},
      {"name": "Bypass Tray", "height_mm": -1, "width_mm": -1, "paper_flags": 256}])json");
  const std::string port_trays = OverPort(R"("8": {"1": {"dwords": [3, 13, 1]},
      "20": {"dwords": [8, 22]}, "21": {"dwords": [1, 1, 1]}})");
  for (const std::string& scenario : {link_trays, port_trays}) {
    SCOPED_TRACE(scenario);
    PrinterScenario printer(scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    const std::string list = driver.Value("papersettings_list").value_or("");
    EXPECT_NE(list.find("tray1:a4;"), std::string::npos) << list;
    // One display name or code stands for two trays.
    EXPECT_NE(list.find("tray3:letter;"), std::string::npos) << list;
    EXPECT_NE(list.find("tray3lct:letter;"), std::string::npos) << list;
    // No paper size known for the bypass tray over the port.
    if (scenario == port_trays) {
      EXPECT_NE(list.find("bypasstray:unspecified;"), std::string::npos) << list;
    }
  }
  PrinterScenario printer(link_trays);
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 0);
  EXPECT_NE(driver.Value("papersettings_list").value_or("").find("bypasstray:custompapersize;"),
            std::string::npos);
}

// An unknown model over the link with SNMP; sizes are the largest media path in micrometres.
std::string Unknown(int colorants, const std::string& feed, const std::string& cross,
                    const std::string& unit = "4") {
  return R"({"address": "192.0.2.10", "link": {},
    "device": {"model": "Zorel Unknown Z1", "memory_bytes": 1073741824, "security_print": 0,
      "generic_option_codes": [1001], "option_codes": [],
      "trays": [{"name": "Tray 1", "height_mm": 297, "width_mm": 210},
                {"name": "Bypass Tray", "height_mm": -1, "width_mm": -1}]},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Unknown Z1",
      ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"],
      ".1.3.6.1.2.1.43.10.2.1.6.1.1": )" +
         std::to_string(colorants) + R"(,
      ".1.3.6.1.2.1.43.13.4.1.3.1.1": )" +
         unit + R"(,
      ".1.3.6.1.2.1.43.13.4.1.5.1.1": )" +
         feed + R"(,
      ".1.3.6.1.2.1.43.13.4.1.6.1.1": )" +
         cross + "}}}";
}

struct GenericCase {
  std::string scenario;
  const char* colour;
  const char* paper;
};

TEST_F(ScenarioApply, GenericModelTakesColourPaperClassAndTrays) {
  const std::vector<GenericCase> cases = {
      {Unknown(4, "297000", "420000"), "color", "nota4"},
      {Unknown(3, "296999", "420000"), "monochrome", "a4"},
      {Unknown(1, "420000", "297000"), "monochrome", "nota4"},
      {Unknown(4, "420000", "296999"), "color", "a4"},
      // Compared unsigned: a "negative" size is huge.
      {Unknown(4, "-1", "-1"), "color", "nota4"},
      // A unit other than micrometres fails the query: both stay as the description says.
      {Unknown(1, "296999", "420000", "3"), "color", "nota4"},
  };
  for (const GenericCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    PrinterScenario printer(c.scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 2);
    EXPECT_EQ(driver.Model(), kGenericModel);
    EXPECT_EQ(driver.Value("geneinneritem_modelcolortype"), c.colour);
    EXPECT_EQ(driver.Value("geneinneritem_maxpapersize"), c.paper);
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray1"), "on");
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray2"), "off");
    EXPECT_EQ(driver.Value("geneinneritem_inputtray_bypasstray"), "on");
    EXPECT_EQ(driver.Value("duplexunit"), "installed");
    // Memory and security print are not taken on the generic path.
    EXPECT_EQ(driver.Value("memory"), "256mb");
    EXPECT_EQ(driver.Value("printer_securityprint"), "off");
  }
}

TEST_F(ScenarioApply, GenericModelOverThePortOpensLinkAndSnmpOnDemand) {
  PrinterScenario printer(R"({"address": "192.0.2.11",
    "bidi": {"model": "Zorel Unknown Z2", "groups": {"0x100": {"3": {"dwords": [17]}},
      "8": {"1": {"dwords": [3]}, "20": {"dwords": [8]}, "21": {"dwords": [1]}}}},
    "link": {},
    "device": {"generic_option_codes": [1001]},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Unknown Z2",
      ".1.3.6.1.2.1.43.10.2.1.6.1.1": 1,
      ".1.3.6.1.2.1.43.13.4.1.3.1.1": 4,
      ".1.3.6.1.2.1.43.13.4.1.5.1.1": 297000,
      ".1.3.6.1.2.1.43.13.4.1.6.1.1": 210000}}})");
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 2);
  EXPECT_EQ(driver.Value("geneinneritem_modelcolortype"), "monochrome");
  EXPECT_EQ(driver.Value("geneinneritem_maxpapersize"), "a4");
  EXPECT_EQ(driver.Value("duplexunit"), "installed");
  EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray1"), "on");
  EXPECT_EQ(driver.Value("geneinneritem_inputtray_tray2"), "off");
  EXPECT_FALSE(printer.Calls("link PMDevOpenEx").empty());
  EXPECT_FALSE(printer.Calls("link MIBLoadModule").empty());
}

TEST_F(ScenarioApply, AnotherModelIsLoadedWithTheDeviceValues) {
  PrinterScenario printer(R"({"address": "192.0.2.12", "link": {},
    "device": {"model": "Zorel Scenario S200", "memory_bytes": 1073741824, "option_codes": [201],
               "interpreters": ["PCL XL Emulation"]},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S200",
                       ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"]}}})");
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 1);
  EXPECT_EQ(driver.Model(), "Zorel Scenario S200");
  EXPECT_EQ(driver.Value("duplexunit"), "installed");
  EXPECT_EQ(driver.Value("memory"), "1024mb");
  EXPECT_TRUE(driver.Value("s200_stapler").has_value());
  EXPECT_FALSE(driver.Value("cryptunit").has_value());
}

}  // namespace
}  // namespace capsdb
