// SnmpSession and SnmpInfoSource over the fake link: the request patterns, the community check
// at creation and how every answer is read.
#include "capsdb/device/snmp_session.h"

#include <gtest/gtest.h>

#include "support/fake_companion.h"

namespace capsdb {
namespace {

using testing::FakePrinter;
using testing::FakePrinterScope;

// These object identifiers are the keys of the fake printer's answer maps. A test makes a request
// fail by leaving the key out.
constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
constexpr char kInterpreters[] = ".1.3.6.1.2.1.43.15.1.1.5.1";
constexpr char kColorants[] = ".1.3.6.1.2.1.43.10.2.1.6.1.1";
constexpr char kUnit[] = ".1.3.6.1.2.1.43.13.4.1.3.1.1";
constexpr char kFeed[] = ".1.3.6.1.2.1.43.13.4.1.5.1.1";
constexpr char kCrossFeed[] = ".1.3.6.1.2.1.43.13.4.1.6.1.1";

// A printer that answers sysName to the community "tondel".
FakePrinter SnmpPrinter() {
  // Returned by value, so each test or table row can change its own printer without affecting the
  // next.
  FakePrinter printer;
  printer.mibTexts[kSysName] = "Zorel S 1";
  return printer;
}

TEST(SnmpSession, CreationChecksTheCommunityWithSysName) {
  FakePrinter printer = SnmpPrinter();
  FakePrinterScope scope(&printer);
  // Starting from -1, a value no test expects, shows that a later 0 was really written by the
  // call.
  int status = -1;
  // A null session can come with status 0, so a caller has to test the pointer and not the status
  // alone.
  EXPECT_EQ(SnmpSession::Create("queue1", "wrong", &status), nullptr);
  EXPECT_EQ(status, 0) << "a refused community is not a device failure";
  EXPECT_EQ(printer.loadedMibs, 0) << "the MIB module is unloaded again";
  EXPECT_EQ(printer.CountCalls("link MIBSetupCommunication .1.3.6.1.2.1.1.5.0 wrong 192.0.2.10"),
            1);

  auto session = SnmpSession::Create("queue1", "tondel", &status);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printer.loadedMibs, 1);
  // The session owns the loaded MIB module: destroying it brings the count from 1 back to 0.
  session.reset();
  EXPECT_EQ(printer.loadedMibs, 0);
}

TEST(SnmpSession, CreationFailuresCarryTheirStatus) {
  struct Case {
    bool linkPresent;
    uint32_t addressError;
    bool mibLoads;
    int status;
  };
  // Each row breaks one step and leaves the others working. A missing link and a module that does
  // not load both give 2, while address errors 5 and 50 both give 3, so the original error number
  // is not passed on.
  const Case cases[] = {
      {false, 0, true, 2}, {true, 5, true, 3}, {true, 50, true, 3}, {true, 0, false, 2}};
  for (const Case& c : cases) {
    FakePrinter printer = SnmpPrinter();
    printer.linkPresent = c.linkPresent;
    printer.addressError = c.addressError;
    printer.mibLoads = c.mibLoads;
    // The scope holds a pointer to the local printer. Declared after it, the scope is destroyed
    // first and never outlives what it points to.
    FakePrinterScope scope(&printer);
    int status = -1;
    EXPECT_EQ(SnmpSession::Create("queue1", "tondel", &status), nullptr);
    EXPECT_EQ(status, c.status) << c.linkPresent << " " << c.addressError << " " << c.mibLoads;
    // Open has to hand on the status of the session it could not create, so the same table serves
    // both.
    int infoStatus = -1;
    EXPECT_EQ(SnmpInfoSource::Open("queue1", "tondel", &infoStatus), nullptr);
    EXPECT_EQ(infoStatus, c.status);
  }
}

TEST(SnmpSession, EveryRequestIsBracketedBySetUpAndEnd) {
  FakePrinter printer = SnmpPrinter();
  // Two rows make the count request answer 2, and that number reappears as the last argument of
  // the MIBRequestValueEX call checked below.
  printer.mibColumns[kInterpreters] = {"PostScript", "PCL XL Emulation"};
  printer.mibIntegers[kColorants] = 4;
  FakePrinterScope scope(&printer);
  int status = -1;
  auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->SupportsPclXl(&status));
  EXPECT_EQ(source->ColourMode(&status), u"color");
  // A request to an object the printer does not know still ends its communication.
  printer.acceptedCommunity = "other";
  EXPECT_EQ(source->ModelName(&status), u"");
  EXPECT_EQ(status, kDeviceFailed);

  std::vector<std::string> lines;
  for (const std::string& line : printer.calls) {
    // The filter leaves out link calls that are not part of the MIB exchange, such as finding the
    // address.
    if (line.find("MIB") != std::string::npos || line.find("GetValueNum") != std::string::npos) {
      // "link " is five characters long, so the function name starts at 5 and runs to the next
      // space: in "link GetValueNum 10 5" that space is at 16, giving 11 characters. Without a
      // further space the count is huge and substr takes the rest of the line.
      lines.push_back(line.substr(5, line.find(' ', 5) - 5));
    }
  }
  // The order matters as much as the names: the module is loaded once, and each request has its
  // own set-up and end instead of sharing one.
  const std::vector<std::string> expected = {
      "MIBLoadModule",         "MIBSetupCommunication", "MIBRequestValue",
      "MIBEndCommunication",                                                    // sysName test
      "MIBSetupCommunication", "GetValueNum",           "MIBEndCommunication",  // column count
      "MIBSetupCommunication", "MIBRequestValueEX",     "MIBEndCommunication",  // column
      "MIBSetupCommunication", "MIBRequestdwValue",     "MIBEndCommunication",  // colorants
      "MIBSetupCommunication", "MIBEndCommunication"};                          // refused
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(printer.mibSessionsOpen, 0);
  EXPECT_EQ(printer.CountCalls("link GetValueNum 10 5"), 1);
  EXPECT_EQ(printer.CountCalls("link MIBRequestValue 160 256"), 1);
  EXPECT_EQ(printer.CountCalls("link MIBRequestValueEX 256 2"), 1);
}

TEST(SnmpInfoSource, PclXlMustMatchByteForByte) {
  struct Case {
    std::vector<std::string> column;
    bool supported;
    int status;
  };
  // A printer that answers without the exact name gives false with status 0, while a failed query
  // gives false with status 2. Only the status separates "no" from "could not find out". The near
  // misses differ in case, by a trailing space and by being a mere prefix.
  const Case cases[] = {
      {{"PostScript", "PCL XL Emulation"}, true, 0},
      {{"pcl xl emulation"}, false, 0},
      {{"PCL XL Emulation "}, false, 0},
      {{"PCL XL"}, false, 0},
      {{}, false, 2},  // a column of no rows
  };
  for (const Case& c : cases) {
    FakePrinter printer = SnmpPrinter();
    // The empty row leaves the column out of the map altogether instead of storing one with no
    // entries.
    if (!c.column.empty()) printer.mibColumns[kInterpreters] = c.column;
    FakePrinterScope scope(&printer);
    int status = -1;
    auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->SupportsPclXl(&status), c.supported) << c.column.size();
    EXPECT_EQ(status, c.status);
  }
}

TEST(SnmpInfoSource, UnterminatedAnswersAreReadUpToTheBuffer) {
  FakePrinter printer = SnmpPrinter();
  printer.mibUnterminated = true;
  printer.mibColumns[kInterpreters] = {"PCL XL Emulation"};
  FakePrinterScope scope(&printer);
  int status = -1;
  auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
  ASSERT_NE(source, nullptr);
  // 256 is the buffer size passed with the request. With no terminator in the answer, reading must
  // stop there and return the whole buffer.
  EXPECT_EQ(source->ModelName(&status).size(), 256u);
  // The row is read past the end of the name, so it no longer equals it exactly. The request
  // itself succeeded, hence status 0.
  EXPECT_FALSE(source->SupportsPclXl(&status));
  EXPECT_EQ(status, 0);
}

TEST(SnmpInfoSource, ColourNeedsFourColorants) {
  // The test is for exactly four, not at least four: 5 gives monochrome just as 3 does. A missing
  // answer also falls back to monochrome, but with status 2.
  const std::pair<std::optional<uint32_t>, std::u16string> cases[] = {
      {4, u"color"}, {3, u"monochrome"}, {5, u"monochrome"}, {std::nullopt, u"monochrome"}};
  for (const auto& [colorants, mode] : cases) {
    FakePrinter printer = SnmpPrinter();
    if (colorants) printer.mibIntegers[kColorants] = *colorants;
    FakePrinterScope scope(&printer);
    int status = -1;
    auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->ColourMode(&status), mode);
    EXPECT_EQ(status, colorants ? 0 : 2);
  }
}

TEST(SnmpInfoSource, PaperClassComparesUnsignedSizesAgainstA3) {
  struct Case {
    std::optional<uint32_t> unit, feed, crossFeed;
    std::u16string paperClass;
    int status;
  };
  // A3 is 297 by 420 mm, or 297000 by 420000 in micrometres. Reaching that size counts as "nota4",
  // and 296999 on the short side is already "a4", whichever way round the sheet is fed. A missing
  // answer gives "a4" with status 2 even when the known sizes are large, unlike an unexpected
  // unit, where the comparison still decides.
  const Case cases[] = {
      {4, 297000, 420000, u"nota4", 0},           {4, 296999, 420000, u"a4", 0},
      {4, 420000, 297000, u"nota4", 0},           {4, 420000, 296999, u"a4", 0},
      {4, 0x80000000u, 0x90000000u, u"nota4", 0},  // huge, not negative
      {3, 420000, 297000, u"nota4", 2},            // another unit: compared, but flagged
      {4, 420000, std::nullopt, u"a4", 2},        {std::nullopt, 420000, 420000, u"a4", 2},
  };
  for (const Case& c : cases) {
    FakePrinter printer = SnmpPrinter();
    if (c.unit) printer.mibIntegers[kUnit] = *c.unit;
    if (c.feed) printer.mibIntegers[kFeed] = *c.feed;
    if (c.crossFeed) printer.mibIntegers[kCrossFeed] = *c.crossFeed;
    FakePrinterScope scope(&printer);
    int status = -1;
    auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
    ASSERT_NE(source, nullptr);
    // The feed may be absent in a row, so value_or keeps the failure message from reading an empty
    // optional.
    EXPECT_EQ(source->PaperClass(&status), c.paperClass) << c.feed.value_or(0);
    EXPECT_EQ(status, c.status) << c.feed.value_or(0);
  }
}

TEST(SnmpInfoSource, MakersDeviceIsTheEnterpriseObjectIdentifier) {
  struct Case {
    std::string objectId;
    bool probeAnswers;
    bool makers;
    int status;
  };
  // Two answers are needed. The second row differs only in the last number of the identifier and
  // is a plain no with status 0. The third has the right identifier but a silent probe object,
  // which gives false with status 2.
  const Case cases[] = {
      {".iso.org.dod.internet.private.enterprises.32473.1.1", true, true, 0},
      {".iso.org.dod.internet.private.enterprises.32473.1.2", true, false, 0},
      {".iso.org.dod.internet.private.enterprises.32473.1.1", false, false, 2},
  };
  for (const Case& c : cases) {
    FakePrinter printer = SnmpPrinter();
    printer.mibTexts[".1.3.6.1.2.1.1.2.0"] = c.objectId;
    if (c.probeAnswers) printer.mibTexts[".1.3.6.1.4.1.32473.3.2.1.1.1.7.0"] = "1";
    FakePrinterScope scope(&printer);
    int status = -1;
    auto source = SnmpInfoSource::Open("queue1", "tondel", &status);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->IsMakersDevice(&status), c.makers) << c.objectId;
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
}  // namespace capsdb
