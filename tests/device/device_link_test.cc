// DeviceLink and DeviceManagementClient against the fake companion tables: loading, the status
// classes of every call, the port and its reads.
#include "capsdb/device/device_link.h"

#include <gtest/gtest.h>

#include "capsdb/base/platform.h"
#include "capsdb/device/device_management_client.h"
#include "support/fake_companion.h"

namespace capsdb {
namespace {

using testing::FakePrinter;
using testing::FakePrinterScope;

// The scope is given a pointer to printer, so changes made to printer later in the test reach the
// next Load without a new scope. Locals are destroyed in reverse order, so the links go first,
// while the fake is still in place.
TEST(DeviceLinkLoad, ResolvesEveryFunctionOrNone) {
  FakePrinter printer;
  FakePrinterScope scope(&printer);
  DeviceLink link;
  EXPECT_TRUE(link.Load());
  EXPECT_TRUE(link.loaded());

  printer.missingFunctions = {"MIBRequestdwValueEX"};
  DeviceLink partial;
  EXPECT_FALSE(partial.Load());
  EXPECT_FALSE(partial.loaded());
  // A link whose Load failed may still be called: OpenDevice answers kDeviceFailed instead of
  // using a function that was not resolved.
  EXPECT_EQ(partial.OpenDevice("queue1", "tondel"), kDeviceFailed);

  // The list is cleared first, so that the failure below can come from the absent library alone
  // and not from the missing function.
  printer.missingFunctions.clear();
  printer.linkPresent = false;
  DeviceLink missing;
  EXPECT_FALSE(missing.Load());
}

TEST(DeviceLinkLoad, LooksBesideTheModuleAndNotAtAllWithoutAModulePath) {
  FakePrinter printer;
  FakePrinterScope scope(&printer);
  DeviceLink link;
  EXPECT_TRUE(link.LoadBeside("/opt/drv/libvomelqcd.so"));
  DeviceLink none;
  EXPECT_FALSE(none.LoadBeside(""));
  // The one recorded load belongs to the first link. With an empty path LoadBeside gives up before
  // it reaches the loader, so the count does not become 2.
  EXPECT_EQ(printer.CountCalls("link load"), 1);
}

TEST(DeviceLinkLoad, WithoutTheCompanionFilesNothingLoads) {
  // The real loader: no libvomelqcb.so lies beside the test program.
  DeviceLink link;
  EXPECT_FALSE(link.Load());
  std::string address;
  // No Load has succeeded here, so each call below must answer with a status and not crash.
  EXPECT_EQ(link.ResolveAddress("queue1", &address), kDeviceFailed);
  EXPECT_EQ(link.OpenMib("queue1"), kDeviceFailed);
  bool flag = false;
  EXPECT_EQ(link.OpenPort("queue1", "tondel", &flag), kDeviceFailed);
}

TEST(ManagementStatus, TimeOutsAndCancellationAreStatusOne) {
  struct Case {
    uint32_t error;
    bool info;
    int status;
  };
  // The info flag moves 12 and 1237 from status 2 to status 1, while 1053 and 1223 are 1 without
  // it. Error 5 stays 2 even with the flag.
  const Case cases[] = {{0, false, 0},   {1053, false, 1}, {1223, false, 1},
                        {12, false, 2},  {1237, false, 2}, {12, true, 1},
                        {1237, true, 1}, {5, true, 2},     {50, false, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ManagementStatus(c.error, c.info), c.status) << c.error << " " << c.info;
  }
}

TEST(DeviceLinkOpenDevice, ReportsAddressOpenAndConnectFailures) {
  struct Case {
    uint32_t addressError;
    uint32_t openError;
    uint32_t connectError;
    int status;
  };
  // Each row sets at most one error, so a status points to a single step. Resolving the address
  // has a status of its own: 50 gives 3 there, while 5 gives 2. A connect error of 12 gives 2, as
  // ManagementStatus does without the info flag.
  const Case cases[] = {{0, 0, 0, 0},    {50, 0, 0, 3},   {5, 0, 0, 2},  {0, 31, 0, 2},
                        {0, 0, 1053, 1}, {0, 0, 1223, 1}, {0, 0, 12, 2}, {0, 0, 6, 2}};
  for (const Case& c : cases) {
    FakePrinter printer;
    printer.addressError = c.addressError;
    printer.linkOpenError = c.openError;
    printer.linkConnectError = c.connectError;
    FakePrinterScope scope(&printer);
    {
      // The inner block ends the link before openDevices is read. In the row that succeeds the
      // device would otherwise still be open at that check.
      DeviceLink link;
      ASSERT_TRUE(link.Load());
      EXPECT_EQ(link.OpenDevice("queue1", "public2"), c.status)
          << c.addressError << " " << c.openError << " " << c.connectError;
    }
    EXPECT_EQ(printer.openDevices, 0) << "the device is closed with the link";
  }
}

TEST(DeviceLinkOpenDevice, PassesTheAddressAndCommunity) {
  FakePrinter printer;
  printer.address = "198.51.100.4";
  FakePrinterScope scope(&printer);
  DeviceLink link;
  ASSERT_TRUE(link.Load());
  ASSERT_EQ(link.OpenDevice("queue1", "secret"), 0);
  // The queue name has been turned into the printer's address by this point, and the community is
  // handed on unchanged.
  EXPECT_EQ(printer.CountCalls("link PMDevOpenEx 198.51.100.4 1 secret"), 1);
  DeviceManagementClient client;
  ASSERT_TRUE(client.Load());
  ASSERT_EQ(client.OpenDevice("queue1"), 0);
  // The client resolves the same queue to the same address, but its open call is recorded without
  // a community.
  EXPECT_EQ(printer.CountCalls("client PMDevOpen 198.51.100.4"), 1);
}

TEST(DeviceLinkOpenDevice, ALongAddressStaysInsideTheBuffer) {
  FakePrinter printer;
  printer.address = std::string(2000, '7');
  FakePrinterScope scope(&printer);
  DeviceLink link;
  ASSERT_TRUE(link.Load());
  std::string address;
  // Cutting the address short is not an error: the status is still 0. The length expected below is
  // the whole constant, not one less, so no character is given up for a terminating zero.
  ASSERT_EQ(link.ResolveAddress("queue1", &address), 0);
  EXPECT_EQ(address.size(), size_t{CDB_DEV_ADDRESS_BUFFER});
}

TEST(DeviceClientLoad, NeedsAllTenFunctions) {
  FakePrinter printer;
  FakePrinterScope scope(&printer);
  DeviceManagementClient client;
  EXPECT_TRUE(client.Load());
  printer.missingFunctions = {"PMDevGetFuncCategory"};
  DeviceManagementClient partial;
  EXPECT_FALSE(partial.Load());
  // The assignment replaces the earlier list, so PMDevGetFuncCategory can be found again and just
  // this one name is missing.
  printer.missingFunctions = {"PMDevOpenEx"};  // the client never had it
  DeviceManagementClient withoutEx;
  EXPECT_TRUE(withoutEx.Load());
}

TEST(DeviceLinkPort, OpenStatesGiveFlagOrTimeOut) {
  struct Case {
    int32_t openResult;
    uint32_t state;
    int status;
    bool flag;
  };
  // Only an open result of 1 counts as open: with 0 or 7 even state 5 gives status 2. After a good
  // open, states 5 and 2 set the flag, state 3 succeeds with the flag false, and state 4 is status
  // 1.
  const Case cases[] = {{1, 5, 0, true},  {1, 2, 0, true},  {1, 3, 0, false},
                        {1, 4, 1, false}, {0, 5, 2, false}, {7, 5, 2, false}};
  for (const Case& c : cases) {
    FakePrinter printer;
    printer.portOpenResult = c.openResult;
    printer.portState = c.state;
    FakePrinterScope scope(&printer);
    {
      DeviceLink link;
      ASSERT_TRUE(link.Load());
      bool flag = false;
      EXPECT_EQ(link.OpenPort("queue1", "tondel", &flag), c.status) << c.openResult << c.state;
      EXPECT_EQ(flag, c.flag) << c.openResult << " " << c.state;
    }
    // This holds for the row with state 4 too, where the port opened but OpenPort reported status
    // 1.
    EXPECT_EQ(printer.openPorts, 0);
  }
}

TEST(DeviceLinkPort, ATableWithoutTheReadEntryIsNotUsed) {
  FakePrinter printer;
  printer.portOpenResult = 1;
  printer.portTableIncomplete = true;
  FakePrinterScope scope(&printer);
  DeviceLink link;
  ASSERT_TRUE(link.Load());
  bool flag = false;
  EXPECT_EQ(link.OpenPort("queue1", "tondel", &flag), kDeviceFailed);
  // The link is still alive at this check, so the zero cannot be the work of its destructor:
  // OpenPort itself must leave no port open when it rejects the table.
  EXPECT_EQ(printer.openPorts, 0);
}

// Member order matters: link is destroyed first, then scope, then printer, so the port is closed
// while the fake is still installed. Tests set up printer before they call Open.
struct OpenPortFixture {
  FakePrinter printer;
  std::unique_ptr<FakePrinterScope> scope;
  DeviceLink link;

  OpenPortFixture() {
    printer.portOpenResult = 1;
    scope = std::make_unique<FakePrinterScope>(&printer);
  }
  bool Open() {
    bool flag = false;
    // The port is tried only once the functions are loaded. The flag is dropped, so a port that
    // opens with the flag false also counts as open.
    return link.Load() && link.OpenPort("queue1", "tondel", &flag) == 0;
  }
};

TEST(DeviceLinkPort, QueryAndTextErrorsThatMeanTimeOut) {
  struct Case {
    uint32_t error;
    int query;
    int text;
  };
  // The two calls class errors differently: 10, 101 and 102 are status 1 for a query but 2 for the
  // text read. 14 and 55 to 57 are 1 for both, and 5 is 2 for both.
  const Case cases[] = {{10, 1, 2}, {14, 1, 1},  {55, 1, 1},  {56, 1, 1},
                        {57, 1, 1}, {101, 1, 2}, {102, 1, 2}, {5, 2, 2}};
  for (const Case& c : cases) {
    OpenPortFixture fixture;
    fixture.printer.groupErrors[8] = c.error;
    fixture.printer.portTextError = c.error;
    ASSERT_TRUE(fixture.Open());
    uint32_t result = 0;
    EXPECT_EQ(fixture.link.QueryPort(&result, 8), c.query) << c.error;
    std::string text;
    EXPECT_EQ(fixture.link.ReadPortText(&text), c.text) << c.error;
  }
}

TEST(DeviceLinkPort, ReadsBytesDwordsAndText) {
  OpenPortFixture fixture;
  fixture.printer.SetDwords(1, {3, 4, 13});
  fixture.printer.SetBytes(2, {'a', 'b', 0, 'c'});
  fixture.printer.SetBytes(3, {1, 0, 0, 0, 2, 0});  // a trailing partial word is dropped
  ASSERT_TRUE(fixture.Open());
  std::vector<uint32_t> dwords = {99};
  EXPECT_EQ(fixture.link.ReadDwords(8, 1, &dwords), 0);
  EXPECT_EQ(dwords, (std::vector<uint32_t>{99, 3, 4, 13})) << "appended to what was there";
  std::string text;
  EXPECT_EQ(fixture.link.ReadText(8, 2, &text), 0);
  EXPECT_EQ(text, "ab");
  std::vector<uint32_t> partial;
  EXPECT_EQ(fixture.link.ReadDwords(8, 3, &partial), 0);
  // Words are read low byte first: 1, 0, 0, 0 is 1, and the two bytes left over make no word.
  EXPECT_EQ(partial, (std::vector<uint32_t>{1}));
  // ReadBytes replaces what the vector held, so the 7 must vanish, whereas ReadDwords above kept
  // its 99.
  std::vector<uint8_t> none = {7};
  EXPECT_EQ(fixture.link.ReadBytes(8, 42, &none), 0);
  EXPECT_TRUE(none.empty()) << "a value of no bytes reads as empty";
  // Value 1 was read without error above, and failing it only now shows that the error is met at
  // the read and not when the port is opened.
  fixture.printer.failingValues = {1};
  EXPECT_EQ(fixture.link.ReadDwords(8, 1, &partial), 2);
}

TEST(DeviceLinkPort, TextListsEndAtADoubleZeroOrTheLastByte) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<std::string> texts;
  };
  // In the first row "a" ends at its zero and "bc" at the next one; the zero right after that ends
  // the list, so 'd' is not reached. A zero at the very start is an empty text and not the end, as
  // the third and last rows show.
  const Case cases[] = {
      {{'a', 0, 'b', 'c', 0, 0, 'd', 0}, {"a", "bc"}},
      {{'a', 0, 'b'}, {"a"}},  // an unterminated last text is not taken
      {{0, 'a', 0, 0}, {"", "a"}},
      {{'a', 'b'}, {}},
      {{0}, {""}},
  };
  for (const Case& c : cases) {
    OpenPortFixture fixture;
    fixture.printer.SetBytes(304, c.bytes);
    ASSERT_TRUE(fixture.Open());
    std::vector<std::string> texts;
    // The status is 0 for each row, even for the bytes without a zero, so a caller cannot tell a
    // cut-off list from a short one by the status.
    EXPECT_EQ(fixture.link.ReadTexts(0x20000000, 304, &texts), 0);
    EXPECT_EQ(texts, c.texts) << c.bytes.size();
  }
}

TEST(DeviceLinkPort, ModelTextConvertsToTheAnsiCodePage) {
  OpenPortFixture fixture;
  fixture.printer.portModel = u"Zorel C\u00e9 300";
  // In CP1252 the letter U+00E9 is the single byte E9, which the last check expects. In UTF-8 it
  // would be two bytes, so the result depends on the codeset set here.
  platform::SetThreadAnsiCodesetForTesting("CP1252");
  ASSERT_TRUE(fixture.Open());
  std::string text;
  EXPECT_EQ(fixture.link.ReadPortText(&text), 0);
  // The codeset is not part of the fixture and would outlast it, so it is put back before the test
  // ends.
  platform::SetThreadAnsiCodesetForTesting("");
  EXPECT_EQ(text, "Zorel C\xe9 300");
}

}  // namespace
}  // namespace capsdb
