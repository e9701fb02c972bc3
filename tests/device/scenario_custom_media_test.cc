// Custom media types end to end: read from the printer over the link and over the port, shown
// as display names of the "+custom" options, summarised in "custommediatype_info", kept in the
// store under "CDB_CUSTOM_MEDIA_TYPE" and restored by the next object for the same printer.
#include <gtest/gtest.h>

#include <string>

#include "support/device_scenarios.h"

namespace capsdb {
namespace {

using testing::DeviceTestLibrary;
using testing::ItemState;
using testing::kScenarioModel;
using testing::MemoryStore;
using testing::PrinterScenario;
using testing::ScenarioDriver;
using testing::Utf16LeBytes;

// The tests put bytes under this key before an object exists and read them back after its update,
// so one name serves both the restoring and the saving side.
const char16_t kStoreName[] = u"CDB_CUSTOM_MEDIA_TYPE";

// Japanese in Shift_JIS (charset 2024, code page 932) and Korean in EUC-KR (charset 38).
const char kJapanese[] = "厚紙（社内）";
const char kKorean[] = "보통 용지";

// The argument is spliced in without quotes, so it must be a complete JSON value, here an array.
// The model stands both in the device block and in the SNMP values, and the interpreter row is the
// one the update accepts, so these scenarios reach result 0 whatever the media list holds.
std::string OverLink(const std::string& media_types) {
  return R"({"address": "192.0.2.13", "link": {},
    "device": {"model": "Zorel Scenario S100", "interpreters": ["PCL XL Emulation"],
               "media_types": )" +
         media_types + R"(},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                       ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"]}}})";
}

// Two standard types, then custom types based on them by 1-based reference; the last two
// have no valid base and are dropped.
std::string TwoCustomTypes() {
  // References count from 1 over the whole list of six: base 2 is "Thick" and ends up as "thick"
  // in the store, base 1 is "Plain". Base 9 lies past the end and base 0 before the first entry.
  // The outer std::string is needed because two character arrays cannot be joined with +.
  return OverLink(std::string(R"([
      {"name": "Plain", "charset": 2252, "media_flag": 1},
      {"name": "Thick", "charset": 2252, "media_flag": 4096},
      {"name": ")") +
                  kJapanese + R"(", "charset": 2024, "base": 2, "media_flag": 16777216,
       "custom_current": [[0, 1]]},
      {"name": ")" +
                  kKorean + R"(", "charset": 38, "base": 1, "media_flag": 16777216,
       "custom_current": [[0, 2]]},
      {"name": "Lost", "charset": 2252, "base": 9, "media_flag": 16777216,
       "custom_current": [[0, 4]]},
      {"name": "None", "charset": 2252, "base": 0, "media_flag": 16777216,
       "custom_current": [[0, 4]]}])");
}

// A missing item or option gives "(none)", so it cannot be mistaken for an option that exists but
// has no display name.
std::string DisplayName(const ScenarioDriver& driver, const std::string& option) {
  const std::optional<ItemState> item = driver.Item("standardpages_mediatype");
  if (!item || !item->option(option)) return "(none)";
  return item->option(option)->displayName;
}

class ScenarioCustomMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a library that did not load is
    // reported once with its own error text.
    ASSERT_TRUE(DeviceTestLibrary::WithStandIns().loaded())
        << DeviceTestLibrary::WithStandIns().error();
  }
};

TEST_F(ScenarioCustomMedia, ReadsConvertsStoresAndRestoresThemOverTheLink) {
  PrinterScenario printer(TwoCustomTypes());
  // The store is declared outside the inner block because two objects use it in turn: the first
  // fills it, the second reads it after the first is gone.
  MemoryStore store;
  {
    ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
    EXPECT_EQ(driver.Update(), 0);
    EXPECT_EQ(DisplayName(driver, "+custom1"), kJapanese);
    EXPECT_EQ(DisplayName(driver, "+custom2"), kKorean);
    // Each type gives its name and a number that follows its character set: 2024 becomes 1 and 38
    // becomes 13. The trailing line breaks belong to the expected text.
    EXPECT_EQ(driver.Value("custommediatype_info"),
              std::string(kJapanese) + "\n1\n\n" + kKorean + "\n13\n\n\n\n");
  }
  // The store keeps four lines for each type: base option, custom option, name and character set
  // number. The base is saved by option name, not by its position in the printer's list.
  const std::u16string expected =
      u"thick\n+custom1\n厚紙（社内）\n1\nplain\n+custom2\n보통 용지\n13\n";
  EXPECT_EQ(store.Get(kStoreName), Utf16LeBytes(expected));

  // A new object for the same printer shows them without asking the printer.
  printer.ClearCalls();
  ScenarioDriver later(kScenarioModel, printer.path(), std::nullopt, &store);
  EXPECT_EQ(DisplayName(later, "+custom1"), kJapanese);
  EXPECT_EQ(DisplayName(later, "+custom2"), kKorean);
  // Checked last, so it covers the creation of the second object and both lookups: the names can
  // only have come from the store.
  EXPECT_TRUE(printer.Calls().empty());
}

TEST_F(ScenarioCustomMedia, WithoutValidBasesOnlyAnEmptyTextIsStored) {
  PrinterScenario printer(OverLink(R"([
      {"name": "Plain", "charset": 2252, "media_flag": 1},
      {"name": "Mine", "charset": 2252, "base": 0, "media_flag": 16777216,
       "custom_current": [[0, 1]]}])"));
  MemoryStore store;
  ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
  EXPECT_EQ(driver.Update(), 0);
  // Get answers an optional, and an empty optional does not equal a string. The check therefore
  // demands that an entry was written, not just that none is there.
  EXPECT_EQ(store.Get(kStoreName), std::string());
  EXPECT_EQ(DisplayName(driver, "+custom1"), "");
  EXPECT_EQ(driver.Value("custommediatype_info"), "");
}

// A read error must not be taken for an empty list: the update still answers 0, but the entry from
// before and the name shown from it both stay. Compare TheClientReportsAnEmptyList, where the same
// stored text is replaced.
TEST_F(ScenarioCustomMedia, AFailedReadLeavesTheStoredValue) {
  PrinterScenario printer(R"({"address": "192.0.2.14", "link": {},
    "device": {"model": "Zorel Scenario S100", "interpreters": ["PCL XL Emulation"],
               "errors": {"media_types": 5}},
    "mib": {"values": {".1.3.6.1.2.1.1.5.0": "Zorel Scenario S100",
                       ".1.3.6.1.2.1.43.15.1.1.5.1": ["PCL XL Emulation"]}}})");
  MemoryStore store;
  const std::string kept = Utf16LeBytes(u"thick\n+custom3\nKept\n2\n");
  store.Put(kStoreName, kept);
  ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
  // Checked before the update as well, to show that the stored text was really restored and that
  // the later check is about keeping it.
  EXPECT_EQ(DisplayName(driver, "+custom3"), "Kept");
  EXPECT_EQ(driver.Update(), 0);
  EXPECT_EQ(store.Get(kStoreName), kept);
  EXPECT_EQ(DisplayName(driver, "+custom3"), "Kept");
}

TEST_F(ScenarioCustomMedia, OverThePortTheShortestListDecides) {
  // Three names, three base codes and slot codes, but only two character sets.
  PrinterScenario printer(std::string(R"({"address": "192.0.2.15", "bidi": {
    "model": "Zorel Scenario S100", "groups": {
      "0x100": {"3": {"dwords": [17]}},
      "0x2000004": {
        "82": {"texts": [{"text": ")") +
                          kKorean + R"(", "charset": 38}, "Second", "Third"]},
        "80": {"dwords": [6, 1, 2]},
        "81": {"dwords": [100, 101, 102]},
        "83": {"dwords": [38, 2252]}}}}})");
  MemoryStore store;
  ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
  EXPECT_EQ(driver.Update(), 0);
  EXPECT_EQ(DisplayName(driver, "+custom1"), kKorean);
  EXPECT_EQ(DisplayName(driver, "+custom2"), "Second");
  EXPECT_EQ(DisplayName(driver, "+custom3"), "");
  // Entries are paired by index and the list of two character sets ends the pairing, so "Third"
  // appears neither here nor as a display name. The last number again follows the character set:
  // 38 gives 13 and 2252 gives 2.
  EXPECT_EQ(store.Get(kStoreName),
            Utf16LeBytes(u"thick\n+custom1\n보통 용지\n13\nplain\n+custom2\nSecond\n2\n"));
}

TEST_F(ScenarioCustomMedia, ANameThatDoesNotConvertStillNamesItsType) {
  // A lead byte of Shift_JIS followed by the end of the text.
  PrinterScenario printer(OverLink(R"([
      {"name": "Plain", "charset": 2252, "media_flag": 1},
      {"name": {"bytes": [65, 130]}, "charset": 2024, "base": 1, "media_flag": 16777216,
       "custom_current": [[0, 1]]}])"));
  ScenarioDriver driver(kScenarioModel, printer.path());
  EXPECT_EQ(driver.Update(), 0);
  const std::string name = DisplayName(driver, "+custom1");
  // Searching backwards from position 0 tests only the start of the text. Byte 65 is "A" and must
  // survive; the next check demands that the broken byte 130 left something behind it.
  EXPECT_EQ(name.rfind("A", 0), 0u) << name;
  EXPECT_NE(name, "A");
}

TEST_F(ScenarioCustomMedia, TheClientReportsAnEmptyList) {
  PrinterScenario printer(R"({"address": "192.0.2.16", "client": {},
    "device": {"model": "Zorel Scenario S100", "interpreters": ["PCL XL Emulation"]}})");
  MemoryStore store;
  store.Put(kStoreName, Utf16LeBytes(u"thick\n+custom3\nKept\n2\n"));
  ScenarioDriver driver(kScenarioModel, printer.path(), std::nullopt, &store);
  EXPECT_EQ(driver.Update(), 0);
  EXPECT_EQ(store.Get(kStoreName), std::string());
}

}  // namespace
}  // namespace capsdb
