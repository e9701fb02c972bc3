// The web image monitor items end to end: "wimportname" fetches the printer's address once, on
// its first read, and "btn_webimagemonitor" is constrained while that address is empty.
#include <gtest/gtest.h>

#include <string>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::kScenarioModel;
using testing::PrinterScenario;
using testing::ScenarioDriver;

// The address is the value the tests expect back from "wimportname", so the two must change
// together.
const char kReachable[] = R"({"address": "192.0.2.30", "link": {},
  "device": {"model": "Zorel Scenario S100"},
  "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100"}}})";

class ScenarioWebImageMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no driver is built on a library
    // that did not load.
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
  }
};

TEST_F(ScenarioWebImageMonitor, FetchesTheAddressOnceOnTheFirstRead) {
  PrinterScenario printer(kReachable);
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_TRUE(printer.Calls().empty());  // nothing at creation
  EXPECT_EQ(driver.Value("wimportname"), "192.0.2.30");
  // The count is taken after the first read instead of being written as a number, so the test
  // holds however many calls one fetch makes. Equal counts later prove that the second read and
  // the button query used the stored address.
  const size_t calls = printer.Calls().size();
  EXPECT_GT(calls, 0u);
  EXPECT_EQ(driver.Value("wimportname"), "192.0.2.30");
  EXPECT_EQ(printer.Calls().size(), calls);
  const std::optional<testing::ItemState> button = driver.Item("btn_webimagemonitor");
  ASSERT_TRUE(button.has_value());
  EXPECT_FALSE(button->constrained);
  EXPECT_EQ(printer.Calls().size(), calls);
}

TEST_F(ScenarioWebImageMonitor, AFailedFetchIsNotRetriedAndKeepsTheButtonConstrained) {
  PrinterScenario printer(R"({"address": {"error": 50}, "link": {}, "client": {}})");
  ScenarioDriver driver(kScenarioModel, printer.path());
  // The button is asked for first, so its constraint has to be worked out before anything has read
  // "wimportname" directly.
  const std::optional<testing::ItemState> button = driver.Item("btn_webimagemonitor");
  ASSERT_TRUE(button.has_value());
  EXPECT_TRUE(button->constrained);
  EXPECT_EQ(driver.Value("wimportname"), "");
  // Emptying the log here drops the calls of the failed fetch, so any entry at the end could only
  // come from a second attempt.
  printer.ClearCalls();
  EXPECT_EQ(driver.Value("wimportname"), "");
  EXPECT_TRUE(driver.Item("btn_webimagemonitor")->constrained);
  EXPECT_TRUE(printer.Calls().empty());
}

TEST_F(ScenarioWebImageMonitor, TheButtonIgnoresSetsAndResets) {
  PrinterScenario printer(kReachable);
  ScenarioDriver driver(kScenarioModel, printer.path());
  // Set reports success although the value stays empty, so its result does not tell a caller that
  // anything was stored.
  EXPECT_TRUE(driver.Set("btn_webimagemonitor", "pressed"));
  EXPECT_EQ(driver.Value("btn_webimagemonitor"), "");
  EXPECT_TRUE(driver.Set("btn_webimagemonitor", "pressed", 1));
  EXPECT_EQ(driver.Value("btn_webimagemonitor"), "");
}

}  // namespace
}  // namespace capsdb
