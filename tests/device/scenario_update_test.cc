// CDB_DoUpdateNow end to end, with the stand-in companion libraries playing the printer: the
// result codes, the fixed order of the routes, the community and what every route leaves
// opened or closed, read from the stand-ins' call log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::kGenericModel;
using testing::kOtherScenarioModel;
using testing::kScenarioModel;
using testing::PrinterScenario;
using testing::ScenarioDriver;

// A printer whose SNMP agent names the model and lists the PCL XL interpreter.
std::string Mib(const std::string& model, const std::string& extra = "") {
  // The extra text goes in front of "values", so it must end with a comma, as the community in
  // AWrongCommunityFailsAtTheSysNameCheck does. The accepted interpreter is the second row on
  // purpose: an update that looked at the first row alone would fail.
  return R"("mib": {)" + extra + R"("values": {
      ".1.3.6.1.2.1.1.5.0": ")" +
         model + R"(",
      ".1.3.6.1.2.1.43.15.1.1.5.1": ["Zorel Page Language", "PCL XL Emulation"],
      ".1.3.6.1.2.1.43.10.2.1.6.1.1": 4,
      ".1.3.6.1.2.1.43.13.4.1.3.1.1": 4,
      ".1.3.6.1.2.1.43.13.4.1.5.1.1": 420000,
      ".1.3.6.1.2.1.43.13.4.1.6.1.1": 297000}})";
}

// The memory size and the option code give the update something to apply. "interpreters" is what
// the client route judges by; over the link the SNMP column decides.
std::string Device(const std::string& model) {
  return R"("device": {"model": ")" + model +
         R"(", "memory_bytes": 536870912, "option_codes": [201],
      "interpreters": ["PCL XL Emulation"], "trays": [{"name": "Tray 1"}]})";
}

// The supported list must contain 17 for the port to be accepted: the default [1, 17] passes,
// while [1, 16] leads to result 4. The model name is quoted here, but the list is inserted as raw
// JSON.
std::string Bidi(const std::string& model, const std::string& supported = "[1, 17]") {
  return R"("bidi": {"state": 3, "model": ")" + model + R"(", "groups": {
      "0x100": {"3": {"dwords": )" +
         supported + R"(}}}})";
}

// Each part is a complete "name": value member and gets its comma here, so parts can be left out
// freely. With no parts the printer has an address and nothing that opens, which is the "no route
// opens" case.
std::string Printer(const std::vector<std::string>& parts) {
  std::string text = R"({"address": "192.0.2.7")";
  for (const std::string& part : parts) text += ", " + part;
  return text + "}";
}

class ScenarioUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
  }
};

// One printer description and what CDB_DoUpdateNow must make of it.
struct ResultCase {
  const char* what;
  std::string scenario;
  int result;
  const char* model;  // the object's model afterwards
};

// The codes checked are 0 for the same model, 1 for another described model, 2 for the generic
// one, 4 for a printer without the needed support, 5 for a time-out and 6 for other failures. With
// 4, 5 and 6 the object keeps its model.
TEST_F(ScenarioUpdate, AnswersEveryResultCode) {
  const std::string s100 = kScenarioModel;
  // Some cases fix how routes combine. A later route that answers outweighs an earlier time-out,
  // so state 0 at the port and a working link give 0. A time-out outweighs a later plain failure:
  // port error 55 followed by link error 7 gives 5. For the model read, 56 counts as a time-out
  // and gives 5, while 5 is a plain failure and gives 6.
  const std::vector<ResultCase> cases = {
      {"same model over the port", Printer({Bidi(s100)}), 0, kScenarioModel},
      {"same model over the link and SNMP", Printer({R"("link": {})", Device(s100), Mib(s100)}), 0,
       kScenarioModel},
      {"same model over the client", Printer({R"("client": {})", Device(s100)}), 0, kScenarioModel},
      {"another described model", Printer({Bidi(kOtherScenarioModel)}), 1, kOtherScenarioModel},
      {"the port times out but the link with SNMP answers",
       Printer({R"("bidi": {"state": 0}, "link": {})", Device(s100), Mib(s100)}), 0,
       kScenarioModel},
      {"a model without description",
       Printer({R"("link": {})", Device("Zorel Unknown Z1"), Mib("Zorel Unknown Z1")}), 2,
       kGenericModel},
      {"port without the supported mark", Printer({Bidi(s100, "[1, 16]")}), 4, kScenarioModel},
      {"SNMP interpreters only nearly PCL XL",
       Printer({R"("link": {})", Device(s100),
                R"("mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                   ".1.3.6.1.2.1.43.15.1.1.5.1": ["pcl xl emulation", "PCL XL Emulation "]}})"}),
       4, kScenarioModel},
      {"client without PCL XL", Printer({R"("client": {}, "device": {"model": "Zorel Scenario S100",
                   "interpreters": ["Zorel Page Language"]})"}),
       4, kScenarioModel},
      {"every route times out",
       Printer({R"("bidi": {"state": 0}, "link": {"connect": 1053}, "client": {"connect": 1223})",
                Device(s100)}),
       5, kScenarioModel},
      {"the port's supported query times out",
       Printer({R"("bidi": {"groups": {"0x100": {"error": 55}}}, "link": {"connect": 7})"}), 5,
       kScenarioModel},
      {"the port's model read times out",
       Printer({R"("bidi": {"model_error": 56, "groups": {"0x100": {"3": {"dwords": [17]}}}})"}), 5,
       kScenarioModel},
      {"the port's model read fails",
       Printer({R"("bidi": {"model_error": 5, "groups": {"0x100": {"3": {"dwords": [17]}}}})"}), 6,
       kScenarioModel},
      {"no route opens", Printer({}), 6, kScenarioModel},
      {"the printer has no network port",
       R"({"address": {"error": 50}, "link": {}, "client": {}, )" + Device(s100) + "}", 6,
       kScenarioModel},
      {"an interpreter column of zero rows",
       Printer({R"("link": {})", Device(s100),
                R"("mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                   ".1.3.6.1.2.1.43.15.1.1.5.1": []}})"}),
       6, kScenarioModel},
  };
  // Each case gets its own printer and object, because results 1 and 2 change the model and would
  // alter the starting point of the next case.
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterScenario printer(c.scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    ASSERT_TRUE(driver.created());
    EXPECT_EQ(driver.Update(), c.result);
    EXPECT_EQ(driver.Model(), c.model);
  }
}

// Index of the first log line of a function, or the number of lines when it is absent.
size_t First(const std::vector<std::string>& functions, const std::string& function) {
  // An absent function yields the size, which is larger than any index. A "less than" check
  // therefore fails when its left side is missing but passes when only its right side is, so the
  // right side needs a check of its own where its presence matters.
  return std::find(functions.begin(), functions.end(), function) - functions.begin();
}

// The three blocks remove one route after another from the front, and each time the log must show
// that the next route takes over.
TEST_F(ScenarioUpdate, TriesThePortThenTheLinkWithSnmpThenTheClient) {
  const std::string s100 = kScenarioModel;
  {
    SCOPED_TRACE("the port answers: nothing else is opened");
    PrinterScenario printer(
        Printer({Bidi(s100), R"("link": {}, "client": {})", Device(s100), Mib(s100)}));
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    const std::vector<std::string> functions = printer.Functions();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(functions.empty());
    EXPECT_EQ(functions.front(), "link ZorelOpenPort2ExW");
    // The scenario offers a working link and client too, so their absence from the log shows that
    // the update stopped at the first route that answered.
    EXPECT_TRUE(printer.Calls("link PMDevOpenEx").empty());
    EXPECT_TRUE(printer.Calls("client PMDevOpen").empty());
  }
  {
    SCOPED_TRACE("no port: the link with SNMP serves, the client is never loaded");
    PrinterScenario printer(Printer({R"("link": {}, "client": {})", Device(s100), Mib(s100)}));
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    const std::vector<std::string> functions = printer.Functions();
    // The three checks form a chain: port attempt, device open, connect, then the SNMP module.
    // Each middle call is the right side of one check and the left side of the next, so its
    // absence is noticed.
    EXPECT_LT(First(functions, "link ZorelOpenPort2ExW"), First(functions, "link PMDevOpenEx"));
    EXPECT_LT(First(functions, "link PMDevOpenEx"), First(functions, "link PMDevConnectInfo"));
    EXPECT_LT(First(functions, "link PMDevConnectInfo"), First(functions, "link MIBLoadModule"));
    EXPECT_TRUE(printer.Calls("client PMDevOpen").empty());
  }
  {
    SCOPED_TRACE("the link opens but SNMP does not: the client serves");
    // Without a "mib" block the link's device opens but SNMP gives no answer, and a link without
    // SNMP is not enough to serve the update.
    PrinterScenario printer(Printer({R"("link": {}, "client": {})", Device(s100)}));
    ScenarioDriver driver(kScenarioModel, printer.path());
    EXPECT_EQ(driver.Update(), 0);
    const std::vector<std::string> functions = printer.Functions();
    EXPECT_LT(First(functions, "link MIBLoadModule"), First(functions, "client PMDevOpen"));
    // The link's device is closed before the client takes over.
    EXPECT_LT(First(functions, "link PMDevClose"), First(functions, "client PMDevOpen"));
    // The two checks before this one would also pass if the client had never been opened; this one
    // demands that it was.
    EXPECT_LT(First(functions, "client PMDevOpen"), functions.size());
  }
}

// The community comes from the host and has three forms to cover: null, empty and a real text. The
// first two must both end in "tondel".
TEST_F(ScenarioUpdate, UsesTheHostCommunityOrElseTondel) {
  const std::string s100 = kScenarioModel;
  PrinterScenario printer(Printer({R"("link": {})", Device(s100), Mib(s100)}));
  {
    ScenarioDriver driver(kScenarioModel, printer.path());  // the host answers null
    EXPECT_EQ(driver.Update(), 0);
    ASSERT_FALSE(printer.Calls("link PMDevOpenEx").empty());
    // A log line holds the function, its arguments and, after the arrow, its result, so the whole
    // line also pins the address and the success of the call.
    EXPECT_EQ(printer.Calls("link PMDevOpenEx").front(), "link PMDevOpenEx 192.0.2.7 tondel -> 0");
    for (const std::string& line : printer.Calls("link MIBSetupCommunication")) {
      EXPECT_NE(line.find(" tondel -> "), std::string::npos) << line;
    }
  }
  // The same printer serves all three objects. Without clearing, front() would still return the
  // first object's call and the later checks would prove nothing.
  printer.ClearCalls();
  {
    // An empty text is passed, unlike the null of the block above.
    ScenarioDriver driver(kScenarioModel, printer.path(), std::string());
    EXPECT_EQ(driver.Update(), 0);
    ASSERT_FALSE(printer.Calls("link PMDevOpenEx").empty());
    EXPECT_EQ(printer.Calls("link PMDevOpenEx").front(), "link PMDevOpenEx 192.0.2.7 tondel -> 0");
  }
  printer.ClearCalls();
  {
    ScenarioDriver driver(kScenarioModel, printer.path(), std::string("office"));
    EXPECT_EQ(driver.Update(), 0);
    ASSERT_FALSE(printer.Calls("link PMDevOpenEx").empty());
    EXPECT_EQ(printer.Calls("link PMDevOpenEx").front(), "link PMDevOpenEx 192.0.2.7 office -> 0");
    EXPECT_EQ(printer.Calls("link ZorelOpenPort2ExW").size(), 1u);
    // The port is tried before the link, and it must be given the same community even though this
    // printer has no port to open.
    EXPECT_NE(printer.Calls("link ZorelOpenPort2ExW").front().find(" office -> "),
              std::string::npos);
  }
}

TEST_F(ScenarioUpdate, AWrongCommunityFailsAtTheSysNameCheck) {
  const std::string s100 = kScenarioModel;
  // The agent expects "secret" while the object, with no community from the host, uses "tondel".
  // The client is there so that the update can still succeed after SNMP has refused.
  PrinterScenario printer(Printer(
      {R"("link": {}, "client": {})", Device(s100), Mib(s100, R"("community": "secret", )")}));
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 0);  // through the client
  const std::vector<std::string> setups = printer.Calls("link MIBSetupCommunication");
  // Exactly one set-up, for the system name, means the interpreter column was not asked for once
  // the name could not be read. The module and the device must still be released before the client
  // is used.
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups.front(), "link MIBSetupCommunication .1.3.6.1.2.1.1.5.0 tondel -> 0");
  EXPECT_EQ(printer.Calls("link MIBUnloadModule").size(), 1u);
  EXPECT_EQ(printer.Calls("link PMDevClose").size(), 1u);
  EXPECT_EQ(printer.Calls("client PMDevOpen").size(), 2u);  // function and info source
}

// What an update opens it closes, and every MIB request sits in its own set-up / end bracket.
void ExpectBalanced(const PrinterScenario& printer) {
  const std::vector<std::string> functions = printer.Functions();
  auto count = [&](const std::string& function) {
    return std::count(functions.begin(), functions.end(), function);
  };
  // Counts only the calls that ended with result 0, since a failed open leaves nothing to close.
  // Adding a bool adds 1 for each match.
  const auto opened = [&](const std::string& call) {
    size_t n = 0;
    for (const std::string& line : printer.Calls(call)) n += line.find("-> 0") != std::string::npos;
    return n;
  };
  // Closes are counted whatever their result, so one close too many breaks the balance just as a
  // missing one does.
  EXPECT_EQ(opened("link PMDevOpenEx"), static_cast<size_t>(count("link PMDevClose")));
  EXPECT_EQ(opened("client PMDevOpen"), static_cast<size_t>(count("client PMDevClose")));
  EXPECT_EQ(opened("link PMDevGetInfo") + opened("link PMDevGetFuncInfo") +
                opened("link PMDevGetMediaTypeList"),
            static_cast<size_t>(count("link PMDevFreeInfo") + count("link PMDevFreeFuncInfo") +
                                count("link PMDevFreeMediaTypeList")));
  // Here 1 is the success value, unlike the 0 of the device calls, so the result is made part of
  // the text that is looked up and opened() is not used.
  EXPECT_EQ(printer.Calls("link MIBLoadModule -> 1").size(),
            static_cast<size_t>(count("link MIBUnloadModule")));
  size_t ports = 0;
  for (const std::string& line : printer.Calls("link ZorelOpenPort2ExW")) {
    // A port that opened is logged with 1 and its state; other attempts need no close and are not
    // counted.
    ports += line.find("-> 1 state") != std::string::npos;
  }
  EXPECT_EQ(ports, static_cast<size_t>(count("link port.close")));
  // Walks the log in order, because equal counts would not reveal nested or swapped brackets. The
  // flag is set even after a failed check, so the walk goes on from the latest call.
  bool inside = false;
  for (const std::string& function : functions) {
    if (function == "link MIBSetupCommunication") {
      EXPECT_FALSE(inside) << "a set-up before the last one ended";
      inside = true;
    } else if (function == "link MIBEndCommunication") {
      EXPECT_TRUE(inside) << "an end without a set-up";
      inside = false;
    }
  }
  EXPECT_FALSE(inside) << "the last set-up never ended";
  for (const std::string& line : printer.Calls()) {
    EXPECT_EQ(line.find("unknown-block"), std::string::npos) << line;
  }
}

TEST_F(ScenarioUpdate, ClosesWhatItOpensAndBracketsEveryMibRequest) {
  // The four cover a plain success, a switch to the generic model, a port that reports an
  // undescribed model, and a link that times out before the client takes over.
  const std::vector<std::string> scenarios = {
      Printer({R"("link": {})", Device(kScenarioModel), Mib(kScenarioModel)}),
      Printer({R"("link": {})", Device("Zorel Unknown Z1"), Mib("Zorel Unknown Z1")}),
      Printer({Bidi("Zorel Unknown Z1"), R"("link": {})", Device("Zorel Unknown Z1"),
               Mib("Zorel Unknown Z1")}),
      Printer({R"("link": {"connect": 1053}, "client": {})", Device(kScenarioModel)}),
  };
  for (const std::string& scenario : scenarios) {
    SCOPED_TRACE(scenario);
    PrinterScenario printer(scenario);
    ScenarioDriver driver(kScenarioModel, printer.path());
    // The result is ignored on purpose: resources must balance whatever the update answers.
    driver.Update();
    // Called while the driver is still alive, so the update itself must have closed everything; a
    // close left to the object's destruction would count as missing.
    ExpectBalanced(printer);
  }
  // The interpreter column is counted with 10 and 5.
  PrinterScenario printer(Printer({R"("link": {})", Device(kScenarioModel), Mib(kScenarioModel)}));
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 0);
  // Comparing the whole list also demands that the column is counted just once. The result 2 is
  // the number of interpreter rows that Mib supplies.
  EXPECT_EQ(printer.Calls("link GetValueNum"),
            std::vector<std::string>{"link GetValueNum .1.3.6.1.2.1.43.15.1.1.5.1 10 5 -> 2"});
}

TEST_F(ScenarioUpdate, ATimeOutChangesNoItem) {
  // All three routes fail, each in a different way: the port by its state, the link when
  // connecting, the client when opening. The device block is still filled in, so there would be
  // values to apply.
  PrinterScenario printer(
      Printer({R"("bidi": {"state": 4}, "link": {"connect": 1223}, "client": {"open_error": 31})",
               Device(kScenarioModel)}));
  ScenarioDriver driver(kScenarioModel, printer.path());
  // A value set by hand differs from the untouched state, so a reset to the defaults would be
  // noticed as well as a value from the printer.
  ASSERT_TRUE(driver.Set("duplexunit", "installed"));
  EXPECT_EQ(driver.Update(), 5);
  EXPECT_EQ(driver.Value("duplexunit"), "installed");
  // The printer describes 536870912 bytes, which is 512 MB, so "256mb" shows that nothing from the
  // device block was taken over.
  EXPECT_EQ(driver.Value("memory"), "256mb");
}

// With the usual library an undescribed model answers 2 and loads the generic description. Here
// that fallback is absent, so the update must fail with 6 and leave the object as it was, values
// set by hand included.
TEST_F(ScenarioUpdate, KeepsTheOldDescriptionWhenNoDescriptionLoads) {
  DeviceTestLibrary& library = DeviceTestLibrary::WithoutGenericModel();
  ASSERT_TRUE(library.loaded()) << library.error();
  PrinterScenario printer(
      Printer({R"("link": {})", Device("Zorel Unknown Z1"), Mib("Zorel Unknown Z1")}));
  ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, nullptr, library);
  ASSERT_TRUE(driver.Set("finisher", "shift"));
  EXPECT_EQ(driver.Update(), 6);
  EXPECT_EQ(driver.Model(), kScenarioModel);
  EXPECT_EQ(driver.Value("finisher"), "shift");
  // This item was not set by the test, so it shows that untouched values stay too.
  EXPECT_EQ(driver.Value("duplexunit"), "notinstalled");
}

TEST_F(ScenarioUpdate, WithoutTheDeviceLinkLibraryOnlyTheClientIsLeft) {
  // Held by reference and passed on as the last argument, so that the driver runs on this library
  // instead of the default one.
  DeviceTestLibrary& bare = DeviceTestLibrary::WithoutDeviceLink();
  ASSERT_TRUE(bare.loaded()) << bare.error();
  const std::string s100 = kScenarioModel;
  {
    // The port, the link and SNMP would all answer, but each is reached through the library that
    // is absent here, so result 6 is all that is left.
    PrinterScenario printer(Printer({Bidi(s100), R"("link": {})", Device(s100), Mib(s100)}));
    ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, nullptr, bare);
    EXPECT_EQ(driver.Update(), 6);
    for (const std::string& line : printer.Calls()) {
      // Searching backwards from position 0 finds the text only at the start of a line, so "link "
      // elsewhere in a line does not count.
      EXPECT_EQ(line.rfind("link ", 0), std::string::npos) << line;
    }
  }
  {
    // The port data stays in and the client is added, which shows that the missing library ends
    // only its own routes and does not stop the update.
    PrinterScenario printer(Printer({Bidi(s100), R"("client": {})", Device(s100)}));
    ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, nullptr, bare);
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_FALSE(printer.Calls("client PMDevOpen").empty());
  }
}

}  // namespace
}  // namespace capsdb
