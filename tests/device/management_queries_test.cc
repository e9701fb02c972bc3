// The management queries over both companion libraries, including blocks with null pointers,
// unterminated texts and counts without arrays.
#include "capsdb/device/management_queries.h"

#include <gtest/gtest.h>

#include "capsdb/device/device_link.h"
#include "capsdb/device/device_management_client.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::FakePrinter;
using testing::FakePrinterScope;
using testing::FakeTray;
using testing::Utf8;

// An open link (or client) over a fake printer; the test fills the printer first.
struct Opened {
  // Members are destroyed in reverse order, so the client and link go first, then the scope, and
  // last the printer that the scope points to. Moving the printer below the scope would leave the
  // scope with a dangling pointer during tear-down.
  FakePrinter printer;
  std::unique_ptr<FakePrinterScope> scope;
  std::unique_ptr<DeviceLink> link;
  std::unique_ptr<DeviceManagementClient> client;

  // The scope is set up before the library is loaded and opened, so those calls already meet the
  // fake printer. A second call replaces the link and leaves the earlier reference dangling, so
  // tests keep the first reference or use the link member.
  ManagementAccess& Link() {
    scope = std::make_unique<FakePrinterScope>(&printer);
    link = std::make_unique<DeviceLink>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so can't
    // be used in a function that returns a reference.
    EXPECT_TRUE(link->Load());
    EXPECT_EQ(link->OpenDevice("queue1", "tondel"), 0);
    return *link;
  }
  ManagementAccess& Client() {
    scope = std::make_unique<FakePrinterScope>(&printer);
    client = std::make_unique<DeviceManagementClient>();
    EXPECT_TRUE(client->Load());
    EXPECT_EQ(client->OpenDevice("queue1"), 0);
    return *client;
  }
};

// Joins each record's three fields with bars, so that a mismatch prints whole records and an empty
// field still shows: a tray without a known size reads "tray1||thick".
std::vector<std::string> Dump(const std::vector<InputTrayRecord>& trays) {
  std::vector<std::string> lines;
  for (const InputTrayRecord& tray : trays) {
    lines.push_back(Utf8(tray.tray) + "|" + Utf8(tray.paperSize) + "|" + Utf8(tray.mediaType));
  }
  return lines;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(ManagementTrays, NamesSizesAndMediaBecomeKeywords) {
  Opened opened;
  opened.printer.trays = {
      {"Tray 3 (LCT)", 297, 210, 1, {}, {}, 0},             // two keywords, A4, plain
      {"Tray 1", -1, -1, 4096, {}, {}, 0},                  // size unknown, thick
      {"Bypass Tray", 100, 100, 2, {}, {}, 0x100},          // custom size flag
      {"Tray 2", 279, 216, 8388608, Bytes({0, 1}), {}, 0},  // letter, "red" from the array
      {"Tray 4", 298, 211, 16777216, {}, Bytes({2}), 0},    // within 2 mm of A4, +custom2
      {"Unknown Tray", 297, 210, 1, {}, {}, 0},             // no keyword: no record
      {"Tray 5", 297, 210, 99, {}, {}, 0},                  // an unknown media flag
  };
  std::vector<InputTrayRecord> trays;
  ASSERT_TRUE(QueryInputTrays(opened.Link(), &trays));
  // Seven trays go in and seven records come out only by coincidence: "Tray 3 (LCT)" adds one and
  // "Unknown Tray" drops one. Comparing the contents and their order, not just the size, catches
  // an error in either.
  EXPECT_EQ(Dump(trays),
            (std::vector<std::string>{"tray3|a4|plain", "tray3lct|a4|plain", "tray1||thick",
                                      "bypasstray|custompapersize|recycled", "tray2|letter|red",
                                      "tray4|a4|+custom2", "tray5|a4|"}));
  EXPECT_EQ(opened.printer.outstanding, 0);
  EXPECT_EQ(opened.printer.CountCalls("link PMDevGetInfo 2 4"), 1);
}

TEST(ManagementTrays, TheClientHasNoCustomCurrentArray) {
  Opened opened;
  // The same kind of entry gives "+custom2" over the link, where the second array is read. Here
  // that array has no effect and the media flag's own keyword is expected, while the first array
  // still decides the media of Tray 2.
  opened.printer.trays = {{"Tray 1", 297, 210, 16777216, {}, Bytes({2}), 0},
                          {"Tray 2", 297, 210, 8388608, Bytes({0, 0, 4}), {}, 0}};
  std::vector<InputTrayRecord> trays;
  ASSERT_TRUE(QueryInputTrays(opened.Client(), &trays));
  EXPECT_EQ(Dump(trays), (std::vector<std::string>{"tray1|a4|tbl_mediatype_customcurrent",
                                                   "tray2|a4|middlethick"}));
}

TEST(ManagementTrays, HostileEntriesAreSurvived) {
  Opened opened;
  FakeTray unnamed{"Tray 1", 297, 210, 1, {}, {}, 0};
  unnamed.nullName = true;
  // The entry with the null name comes first, to show that skipping it does not end the walk. Tray
  // 2 has a media flag that needs the array but has no array, so its record stays with an empty
  // media type.
  opened.printer.trays = {unnamed, {"Tray 2", 297, 210, 8388608, {}, {}, 0}};
  std::vector<InputTrayRecord> trays;
  ASSERT_TRUE(QueryInputTrays(opened.Link(), &trays));
  EXPECT_EQ(Dump(trays), (std::vector<std::string>{"tray2|a4|"}));

  opened.printer.emptyCategories = {CDB_DEV_CATEGORY_TRAYS};
  // Goes through the existing link, since calling Link() again would build a new scope and link.
  // An empty tray category fails the query, unlike a printer whose trays merely give no keyword.
  EXPECT_FALSE(QueryInputTrays(*opened.link, &trays));
  EXPECT_EQ(opened.printer.outstanding, 0);
}

TEST(ManagementQueries, FailuresOfEachCallEndTheQuery) {
  Opened opened;
  ManagementAccess& link = opened.Link();
  opened.printer.categoryErrors[CDB_DEV_CATEGORY_GENERAL] = 1053;
  // The old text shows that a failing query clears its output instead of leaving the caller with
  // an earlier answer.
  std::u16string name = u"stale";
  EXPECT_EQ(QueryModelName(link, &name), kDeviceFailed) << "a failed category call is status 2";
  EXPECT_EQ(name, u"");
  // Without this the category error would still be in force, and the code of the info call could
  // not decide the status: 1237 is a time-out, 87 a plain failure.
  opened.printer.categoryErrors.clear();
  opened.printer.infoErrors[CDB_DEV_CATEGORY_GENERAL] = 1237;
  EXPECT_EQ(QueryModelName(link, &name), kDeviceTimeout);
  opened.printer.infoErrors[CDB_DEV_CATEGORY_GENERAL] = 87;
  EXPECT_EQ(QueryModelName(link, &name), kDeviceFailed);
  std::u16string memory = u"stale";
  // The info error 87 set above still applies, because the memory is read from the same general
  // category as the model name.
  EXPECT_FALSE(QueryMemory(link, &memory));
  EXPECT_EQ(memory, u"");
  EXPECT_EQ(opened.printer.outstanding, 0);
}

TEST(ManagementQueries, GeneralRecordGivesModelAndMemory) {
  struct Case {
    uint32_t bytes;
    std::u16string keyword;
  };
  // Memory is rounded down to a known size: 600 MB gives "512mb" and 3000 MB gives "2048mb", while
  // 100 MB is below them and gives an empty keyword with a successful query. The unsigned literals
  // matter, as 3000 << 20 is 3145728000, above the largest signed 32-bit value.
  const Case cases[] = {{600u << 20, u"512mb"}, {100u << 20, u""}, {3000u << 20, u"2048mb"}};
  for (const Case& c : cases) {
    Opened opened;
    opened.printer.memoryBytes = c.bytes;
    opened.printer.model = "Zorel M 40";
    ManagementAccess& link = opened.Link();
    std::u16string name, memory;
    EXPECT_EQ(QueryModelName(link, &name), 0);
    EXPECT_EQ(name, u"Zorel M 40");
    EXPECT_TRUE(QueryMemory(link, &memory));
    EXPECT_EQ(memory, c.keyword) << c.bytes;
  }
}

TEST(ManagementQueries, UnterminatedTextsAreReadUpToTheBuffer) {
  Opened opened;
  opened.printer.unterminatedNames = true;
  opened.printer.model = "Zorel";
  opened.printer.plugins = {{"Kit", 1}};
  ManagementAccess& link = opened.Link();
  std::u16string name;
  ASSERT_EQ(QueryModelName(link, &name), 0);
  // With no terminator the text takes the full buffer and not one character less; the "x" after
  // "Zorel" is the fake's filler.
  EXPECT_EQ(name.size(), size_t{CDB_DEV_TEXT_MAX});
  EXPECT_EQ(name.substr(0, 6), u"Zorelx");
  std::vector<std::u16string> plugins;
  ASSERT_TRUE(QueryPlugins(link, &plugins));
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(plugins[0].size(), size_t{CDB_DEV_TEXT_MAX});
}

TEST(ManagementQueries, OptionCodesPluginsColourSecurityPrintAndInterpreters) {
  Opened opened;
  opened.printer.optionCodes = {5, 7};
  opened.printer.genericOptionCodes = {100};
  opened.printer.plugins = {{"ScanKit", 1}, {"FaxKit", 0}, {"PrintKit", 1}};
  opened.printer.colorants = 3;
  opened.printer.securityPrintState = 1;
  // One name differs by a trailing space and the other by case, so neither trimming nor ignoring
  // case may creep into the comparison.
  opened.printer.interpreters = {"PCL XL Emulation ", "pcl xl emulation"};
  ManagementAccess& link = opened.Link();
  std::vector<uint32_t> codes;
  ASSERT_TRUE(QueryOptionCodes(link, false, &codes));
  EXPECT_EQ(codes, (std::vector<uint32_t>{5, 7}));
  // Reuses the filled vector: the result must replace 5 and 7, not follow them.
  ASSERT_TRUE(QueryOptionCodes(link, true, &codes));
  EXPECT_EQ(codes, (std::vector<uint32_t>{100}));
  std::vector<std::u16string> plugins;
  ASSERT_TRUE(QueryPlugins(link, &plugins));
  EXPECT_EQ(plugins, (std::vector<std::u16string>{u"ScanKit", u"PrintKit"}));
  std::u16string colour;
  EXPECT_EQ(QueryColour(link, &colour), 0);
  EXPECT_EQ(colour, u"monochrome");
  // Starts at the opposite of the expected answer, so a query that returns true without writing
  // its output is caught.
  bool available = true;
  EXPECT_TRUE(QuerySecurityPrint(link, &available));
  EXPECT_FALSE(available);
  bool pclXl = true;
  EXPECT_EQ(QueryPclXl(link, &pclXl), 0);
  EXPECT_FALSE(pclXl) << "the name must match byte for byte";

  // The second round uses the same open link, so the queries must ask the printer again instead of
  // keeping an earlier answer. Four colorants are needed for "color", and state 0 means that
  // security print is available.
  opened.printer.colorants = 4;
  opened.printer.securityPrintState = 0;
  opened.printer.interpreters = {"PostScript", "PCL XL Emulation"};
  EXPECT_EQ(QueryColour(link, &colour), 0);
  EXPECT_EQ(colour, u"color");
  EXPECT_TRUE(QuerySecurityPrint(link, &available));
  EXPECT_TRUE(available);
  EXPECT_EQ(QueryPclXl(link, &pclXl), 0);
  EXPECT_TRUE(pclXl);
  // The counts cover both rounds, so adding a query to this test can change them.
  EXPECT_EQ(opened.printer.CountCalls("link PMDevGetFuncInfo 1 4 3"), 2);
  EXPECT_EQ(opened.printer.CountCalls("link PMDevGetFuncInfo 1 1024 1"), 2);
  EXPECT_EQ(opened.printer.outstanding, 0);
}

TEST(ManagementQueries, MissingMembersAndArraysReadAsNothing) {
  Opened opened;
  opened.printer.optionCodes = {5, 7};
  opened.printer.nullOptionArray = true;
  opened.printer.nullPluginNames = true;
  opened.printer.plugins = {{"Kit", 1}};
  opened.printer.colorants.reset();
  ManagementAccess& link = opened.Link();
  // The old code 9 must be gone even though the count of two has no array behind it.
  std::vector<uint32_t> codes = {9};
  EXPECT_TRUE(QueryOptionCodes(link, false, &codes)) << "a count with a null array";
  EXPECT_TRUE(codes.empty());
  std::vector<std::u16string> plugins;
  ASSERT_TRUE(QueryPlugins(link, &plugins));
  EXPECT_EQ(plugins, (std::vector<std::u16string>{u""})) << "a null name reads as empty";
  std::u16string colour;
  // A failed colour query still writes "monochrome", so the text alone doesn't tell a caller
  // whether the printer answered.
  EXPECT_EQ(QueryColour(link, &colour), kDeviceFailed);
  EXPECT_EQ(colour, u"monochrome");
  // An empty block means different things by category: the model query succeeds with an empty
  // name, but the plug-in query fails.
  opened.printer.emptyCategories = {CDB_DEV_CATEGORY_GENERAL, CDB_DEV_CATEGORY_PLUGINS};
  std::u16string name;
  EXPECT_EQ(QueryModelName(link, &name), 0);
  EXPECT_EQ(name, u"");
  EXPECT_FALSE(QueryPlugins(link, &plugins));
  bool available = true;
  EXPECT_TRUE(QuerySecurityPrint(link, &available)) << "no record: not available";
  EXPECT_FALSE(available);
  // A failing call must stay distinct from a missing record, which just above counted as a
  // successful "not available".
  opened.printer.infoErrors[CDB_DEV_FUNC_SECURITY_PRINT] = 1053;
  EXPECT_FALSE(QuerySecurityPrint(link, &available));
  EXPECT_EQ(opened.printer.outstanding, 0);
}

}  // namespace
}  // namespace capsdb
