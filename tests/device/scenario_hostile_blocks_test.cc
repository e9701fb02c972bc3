// Companion libraries that hand back hostile blocks: null texts, texts that fill their 256-byte
// buffer without a terminator, counts with a null array and null entries. The update must read
// at most the buffer, skip what is not there and answer a result, never crash (the sanitizer
// build checks the reads).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::kGenericModel;
using testing::kScenarioModel;
using testing::MemoryStore;
using testing::PrinterScenario;
using testing::ScenarioDriver;

// Both arguments are inserted as raw JSON, so the caller brings the quotes or passes an object
// such as an unterminated text. The result closes "values" and "mib" but not the printer object,
// which is why the cases add one more brace.
std::string Mib(const std::string& sys_name, const std::string& interpreters) {
  return R"("mib": {"values": {".1.3.6.1.2.1.1.5.0": )" + sys_name +
         R"(, ".1.3.6.1.2.1.43.15.1.1.5.1": )" + interpreters + "}}";
}

// The quotes inside the literal are part of the value, since Mib adds none.
const char kGoodMib[] = R"("Zorel Scenario S100")";
const char kPclXl[] = R"(["PCL XL Emulation"])";

// One printer description with the result code and the model name that the object must report
// after the update.
struct HostileCase {
  const char* what;
  std::string scenario;
  int result;
  const char* model;
};

class ScenarioHostileBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
  }
};

TEST_F(ScenarioHostileBlocks, ReadsAtMostTheBufferAndSkipsWhatIsMissing) {
  // Both prefixes leave the JSON object open, and each case must close it. They choose the route:
  // "link" data is read together with SNMP values, while "client" scenarios carry none.
  const std::string link = R"({"address": "192.0.2.40", "link": {}, )";
  const std::string client = R"({"address": "192.0.2.41", "client": {}, )";
  // The expected results show what each bad field costs. Bad trays, plug-ins or media types leave
  // the result at 0. A model name that is null or has no terminator matches no description, so the
  // generic model is loaded with result 2. An unusable interpreter list gives 4 and the model
  // stays.
  const std::vector<HostileCase> cases = {
      {"null texts and null entries everywhere",
       link + R"("device": {"model": "Zorel Scenario S100", "memory_bytes": 536870912,
         "trays": [null, {"name": null, "height_mm": 297, "width_mm": 210}],
         "option_codes": [201, null],
         "plugins": [null, {"name": null, "state": 1}],
         "media_types": [null, {"name": null, "charset": 2024, "base": 1, "media_flag": 16777216,
                                "custom_current": [[0, 1]]}]}, )" +
           Mib(kGoodMib, kPclXl) + "}",
       0, kScenarioModel},
      {"counts with null arrays",
       link + R"("device": {"model": "Zorel Scenario S100", "trays": {"count": 7},
         "option_codes": {"count": 3}, "plugins": {"count": 2},
         "media_types": {"count": 4}}, )" +
           Mib(kGoodMib, kPclXl) + "}",
       0, kScenarioModel},
      {"unterminated texts in the blocks",
       link + R"("device": {"model": "Zorel Scenario S100",
         "trays": [{"name": {"unterminated": "Tray 1"}, "height_mm": 297, "width_mm": 210}],
         "plugins": [{"name": {"unterminated": "ZorelCrypt"}, "state": 1}],
         "media_types": [{"name": "Plain", "media_flag": 1},
                         {"name": {"unterminated": "Mine"}, "charset": 2252, "base": 1,
                          "media_flag": 16777216, "custom_current": [[0, 1]]}]}, )" +
           Mib(kGoodMib, kPclXl) + "}",
       0, kScenarioModel},
      {"an unterminated model name from SNMP",
       link + R"("device": {}, )" + Mib(R"({"unterminated": "Zorel Scenario S100 "})", kPclXl) +
           "}",
       2, kGenericModel},
      {"an unterminated interpreter row",
       link + R"("device": {}, )" + Mib(kGoodMib, R"([{"unterminated": "PCL XL Emulation"}])") +
           "}",
       4, kScenarioModel},
      {"an unterminated model name from the port",
       R"({"address": "192.0.2.42", "bidi": {"model": {"unterminated": "Zorel"},
          "groups": {"0x100": {"3": {"dwords": [17]}}}}})",
       2, kGenericModel},
      {"null model name and interpreter names from the client",
       client + R"("device": {"model": null, "interpreters": [null, "PCL XL Emulation"],
         "trays": {"count": 2}, "plugins": {"count": 9}}})",
       2, kGenericModel},
      {"an unterminated model name from the client",
       client + R"("device": {"model": {"unterminated": "Zorel Scenario S100"},
         "interpreters": ["PCL XL Emulation"]}})",
       2, kGenericModel},
      {"an interpreter count with a null array",
       client + R"("device": {"model": "Zorel Scenario S100", "interpreters": {"count": 4}}})", 4,
       kScenarioModel},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterScenario printer(c.scenario);
    MemoryStore store;
    ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
    // This leaves the whole test, later cases included, because nothing after it makes sense
    // without an object. The EXPECT checks below let the remaining cases run.
    ASSERT_TRUE(driver.created());
    EXPECT_EQ(driver.Update(), c.result);
    EXPECT_EQ(driver.Model(), c.model);
    // The log is read while the driver still exists, so it holds the calls of its creation and of
    // the update.
    for (const std::string& line : printer.Calls()) {
      EXPECT_EQ(line.find("unknown-block"), std::string::npos) << line;
    }
  }
}

// Both trays have the same size, 297 by 210 mm, so only the name can make the difference between
// them.
TEST_F(ScenarioHostileBlocks, AnUnterminatedTrayNameMatchesNoTray) {
  PrinterScenario printer(R"({"address": "192.0.2.43", "link": {},
    "device": {"model": "Zorel Scenario S100",
      "trays": [{"name": {"unterminated": "Tray 1"}, "height_mm": 297, "width_mm": 210},
                {"name": "Tray 2", "height_mm": 297, "width_mm": 210}]},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                       ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"]}}})");
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 0);
  // A missing item becomes an empty text, which fails the search for tray 2. That search has to
  // stay: the check for tray 1 alone would also pass on an empty list.
  const std::string list = driver.Value("papersettings_list").value_or("");
  EXPECT_NE(list.find("tray2:a4;"), std::string::npos) << list;
  EXPECT_EQ(list.find("tray1:a4;"), std::string::npos) << list;
}

}  // namespace
}  // namespace capsdb
