// A model restored from the description cache must behave like one read from XML, also in the
// device update that follows: installed options chosen by device codes and by plug-in names,
// memory, security print, trays, another model or the generic one loaded. Each case runs one
// object on a store without the cache and one on a store that already holds the model's image,
// through CDB_DoUpdateNow with the stand-in companion libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::ItemState;
using testing::kScenarioModel;
using testing::MemoryStore;
using testing::PrinterScenario;
using testing::ScenarioDriver;

constexpr char16_t kCache[] = u"CDB_SERIALIZEDPSD";

// Every item the scenario descriptions make, and ones the library adds; a missing one shows as
// missing on both sides.
const char* const kItems[] = {
    "cryptunit",
    "custommediatype_info",
    "duplexunit",
    "finisher",
    "geneinneritem_inputtray_bypasstray",
    "geneinneritem_inputtray_tray1",
    "geneinneritem_inputtray_tray2",
    "geneinneritem_maxpapersize",
    "geneinneritem_modelcolortype",
    "harddisk",
    "memory",
    "papersettings_inputtray",
    "papersettings_list",
    "papersettings_papersize",
    "printer_securityprint",
    "s200_stapler",
    "standardpages_mediatype",
};

std::string Render(const std::optional<ItemState>& state) {
  if (!state) return "missing";
  std::string text =
      state->value + (state->constrained ? " constrained" : "") + (state->hidden ? " hidden" : "");
  for (const testing::OptionState& option : state->options) {
    text += " [" + option.name + "|" + option.displayName + (option.disabled ? "|off]" : "]");
  }
  return text;
}

std::string Views(const ScenarioDriver& driver) {
  std::string text = "model " + driver.Model() + "\n";
  for (const char* name : kItems)
    text += std::string(name) + ": " + Render(driver.Item(name)) + "\n";
  return text;
}

std::string OverLink(const std::string& model, const std::string& device) {
  return R"({"address": "192.0.2.21", "link": {},
    "device": {"model": ")" +
         model + R"(", "interpreters": ["PCL XL Emulation"], )" + device + R"(},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": ")" +
         model + R"(", ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"],
      ".1.3.6.1.2.1.43.10.2.1.6.1.1": 1, ".1.3.6.1.2.1.43.13.4.1.3.1.1": 4,
      ".1.3.6.1.2.1.43.13.4.1.5.1.1": 297000, ".1.3.6.1.2.1.43.13.4.1.6.1.1": 420000}}})";
}

struct UpdateCase {
  const char* what;
  std::string scenario;
  int result;
};

TEST(ScenarioCachedUpdate, ACachedLoadUpdatesLikeAnXmlLoad) {
  ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
      << DeviceTestLibrary::WithStandIns().error();
  const std::string trays = R"("trays": [{"name": "Tray 1", "height_mm": 297, "width_mm": 210},
      {"name": "Bypass Tray", "height_mm": -1, "width_mm": -1, "paper_flags": 256}])";
  const std::vector<UpdateCase> cases = {
      {"codes, plug-ins, memory, security print and trays over the link",
       OverLink(kScenarioModel, R"("option_codes": [999, 405, 201, 401],
         "plugins": [{"name": "ZorelFips", "state": 1}, {"name": "ZorelCrypt-2", "state": 1}],
         "memory_bytes": 1073741824, "security_print": 0, )" +
                                    trays),
       0},
      {"one plug-in name and no option codes", OverLink(kScenarioModel, R"("option_codes": [],
         "plugins": [{"name": "ZorelCrypt", "state": 1}], )" + trays),
       0},
      {"local codes, plug-ins and memory over the port",
       R"({"address": "192.0.2.22", "bidi": {"model": "Zorel Scenario S100", "groups": {
         "0x100": {"3": {"dwords": [17]}}, "0x20004": {"2": {"dwords": [41, 52]}},
         "4": {"11": {"dwords": [524288]}}, "0x8000000": {"300": {"bytes": [1]}},
         "0x20000000": {"304": {"texts": ["ZorelFips", "ZorelCrypt"]},
                        "306": {"bytes": [1, 1]}}}}})",
       0},
      {"another described model",
       OverLink(testing::kOtherScenarioModel,
                R"("option_codes": [201], "memory_bytes": 1073741824)"),
       1},
      {"a model without description",
       OverLink("Zorel Unknown Z1",
                R"("option_codes": [], "generic_option_codes": [1001], )" + trays),
       2},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterScenario printer(c.scenario);
    MemoryStore warm;
    {
      ScenarioDriver first(kScenarioModel, printer.path(), std::nullopt, &warm);
      ASSERT_TRUE(first.created());
    }
    ASSERT_EQ(warm.Writes(kCache), 1) << "the XML read writes the image";
    MemoryStore plain;
    MemoryStore cachedStore;
    cachedStore.Put(kCache, *warm.Get(kCache));
    ScenarioDriver xml(kScenarioModel, printer.path(), std::nullopt, &plain);
    ScenarioDriver cached(kScenarioModel, printer.path(), std::nullopt, &cachedStore);
    ASSERT_TRUE(xml.created());
    ASSERT_TRUE(cached.created());
    ASSERT_EQ(plain.Writes(kCache), 1) << "a store without the image makes the object read XML";
    ASSERT_EQ(cachedStore.Writes(kCache), 0) << "the second object must come from the image";
    EXPECT_EQ(Views(cached), Views(xml));

    // A value the device answer may overrule, set on both before the update.
    EXPECT_EQ(cached.Set("finisher", "booklet"), xml.Set("finisher", "booklet"));
    const std::string before = Views(xml);
    EXPECT_EQ(xml.Update(), c.result);
    EXPECT_EQ(cached.Update(), c.result);
    const std::string after = Views(xml);
    EXPECT_NE(after, before) << "the update changed nothing, so it proves nothing";
    EXPECT_EQ(Views(cached), after);
  }
}

}  // namespace
}  // namespace capsdb
