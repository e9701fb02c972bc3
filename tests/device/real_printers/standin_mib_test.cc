// The stand-in device link library's MIB functions against Debian's snmpd on loopback, called
// as capsdb calls them: set-up, one request, end. What a real agent's answers look like in the
// 256-byte buffers, the symbolic sysObjectID, column walks, the SNMPv1 fallback and the bounded
// wait for an agent that does not answer. Runs inside run_in_namespace.sh only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "capsdb/companion.h"
#include "support/loopback_peers.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

using testing::MibRow;
using testing::SnmpAgent;

// Long enough for a busy machine to run the agent's pass script; short where nothing answers.
constexpr int kAnswerTimeoutMs = 3000;
constexpr int kTimeoutMs = 300;

struct MibFunctions {
#define CAPSDB_MEMBER(name) CDB_##name##Fn name = nullptr;
  CDB_DEVICE_LINK_FUNCTIONS(CAPSDB_MEMBER)
#undef CAPSDB_MEMBER
};

class StandInMibOverSnmp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::InPrinterNamespace())
        << "run these tests through tests/device/real_printers/run_in_namespace.sh";
    module_ = dlopen((testing::BinaryPath("") + "/lib/" CDB_DEVICE_LINK_LIBRARY).c_str(),
                     RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
#define CAPSDB_RESOLVE(name) f_.name = reinterpret_cast<CDB_##name##Fn>(dlsym(module_, #name));
    CDB_DEVICE_LINK_FUNCTIONS(CAPSDB_RESOLVE)
#undef CAPSDB_RESOLVE
    TimeOut(kAnswerTimeoutMs);
  }
  // Taken when the printer is named (Open).
  static void TimeOut(int ms) {
    setenv("CAPSDB_PRINTER_TIMEOUT_MS", std::to_string(ms).c_str(), 1);
  }
  void TearDown() override {
    if (mib_ != 0) f_.MIBUnloadModule(mib_);
    if (module_) dlclose(module_);
    unsetenv("CAPSDB_PRINTER_TIMEOUT_MS");
  }

  // Names the agent as capsdb's host would and loads the MIB module for it.
  void Open(uint16_t port) {
    const std::string name = "snmp://127.0.0.1:" + std::to_string(port);
    char address[CDB_DEV_ADDRESS_BUFFER] = {};
    ASSERT_EQ(f_.PMGetWinPrnAddr(name.c_str(), 0, sizeof address - 1, address, 0), 0u);
    address_ = address;
    ASSERT_EQ(address_, "127.0.0.1");
    ASSERT_NE(f_.MIBLoadModule(&mib_), 0);
  }

  bool Text(const std::string& oid, const std::string& community, std::string* text,
            size_t* length = nullptr) {
    char buffer[CDB_DEV_TEXT_MAX] = {};
    bool ok =
        f_.MIBSetupCommunication(mib_, address_.c_str(), community.c_str(), oid.c_str(), 0, 0) == 1;
    if (ok) ok = f_.MIBRequestValue(mib_, CDB_DEV_MIB_GET_REQUEST, buffer, sizeof buffer, 0) == 1;
    f_.MIBEndCommunication(mib_);
    const size_t used = strnlen(buffer, sizeof buffer);
    if (length) *length = used;
    *text = std::string(buffer, used);
    return ok;
  }

  MibFunctions f_;
  void* module_ = nullptr;
  uint32_t mib_ = 0;
  std::string address_;
};

TEST_F(StandInMibOverSnmp, AnswersTextsNumbersSymbolicIdsAndColumns) {
  const std::string long_name(300, 'x');
  std::vector<MibRow> rows = testing::PrinterMibRows(
      {"Zorel Page Language", "PCL XL Emulation", long_name}, 4, 420000, 297000);
  SnmpAgent agent("Zorel Scenario S100", rows);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  ASSERT_NO_FATAL_FAILURE(Open(agent.port()));

  std::string text;
  EXPECT_TRUE(Text(".1.3.6.1.2.1.1.5.0", "tondel", &text));
  EXPECT_EQ(text, "Zorel Scenario S100");
  EXPECT_TRUE(Text(".1.3.6.1.2.1.1.2.0", "tondel", &text));
  EXPECT_EQ(text, ".iso.org.dod.internet.private.enterprises.32473.1.1");
  // A value longer than the buffer is cut and still terminated inside it.
  size_t length = 0;
  EXPECT_TRUE(Text(".1.3.6.1.2.1.43.15.1.1.5.1.3", "tondel", &text, &length));
  EXPECT_EQ(length, CDB_DEV_TEXT_MAX - 1u);
  // An object the agent does not have: the set-up is answered, the request fails.
  EXPECT_FALSE(Text(".1.3.6.1.2.1.43.99.0", "tondel", &text));

  uint32_t colorants = 0;
  ASSERT_EQ(f_.MIBSetupCommunication(mib_, address_.c_str(), "tondel",
                                     ".1.3.6.1.2.1.43.10.2.1.6.1.1", 0, 0),
            1);
  EXPECT_EQ(f_.MIBRequestdwValue(mib_, CDB_DEV_MIB_GET_REQUEST, &colorants, 0), 1);
  f_.MIBEndCommunication(mib_);
  EXPECT_EQ(colorants, 4u);

  const char column[] = ".1.3.6.1.2.1.43.15.1.1.5.1";
  ASSERT_EQ(f_.MIBSetupCommunication(mib_, address_.c_str(), "tondel", column, 0, 0), 1);
  const int32_t count = f_.GetValueNum(mib_, 10, 5);
  f_.MIBEndCommunication(mib_);
  ASSERT_EQ(count, 3);
  std::vector<std::vector<char>> storage(3, std::vector<char>(CDB_DEV_TEXT_MAX, 0));
  std::vector<char*> buffers = {storage[0].data(), storage[1].data(), storage[2].data()};
  char** array = buffers.data();
  ASSERT_EQ(f_.MIBSetupCommunication(mib_, address_.c_str(), "tondel", column, 0, 0), 1);
  EXPECT_EQ(f_.MIBRequestValueEX(mib_, &array, CDB_DEV_TEXT_MAX, 3), 1);
  f_.MIBEndCommunication(mib_);
  EXPECT_STREQ(storage[0].data(), "Zorel Page Language");
  EXPECT_STREQ(storage[1].data(), "PCL XL Emulation");
  EXPECT_EQ(strnlen(storage[2].data(), CDB_DEV_TEXT_MAX), CDB_DEV_TEXT_MAX - 1u);
}

TEST_F(StandInMibOverSnmp, FallsBackToVersionOneWhenVersionTwoIsNotAnswered) {
  SnmpAgent agent("Zorel Scenario S100", testing::PrinterMibRows({"PCL XL Emulation"}, 1, 1, 1));
  agent.AnswerOnlyVersionOne();
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  TimeOut(1000);
  ASSERT_NO_FATAL_FAILURE(Open(agent.port()));
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Text(".1.3.6.1.2.1.1.5.0", "tondel", &text));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(text, "Zorel Scenario S100");
  // The SNMPv2c request went unanswered for the whole time-out before SNMPv1 was tried.
  EXPECT_GE(elapsed.count(), 1000 - 20) << elapsed.count() << " ms";
  const char column[] = ".1.3.6.1.2.1.43.15.1.1.5.1";
  ASSERT_EQ(f_.MIBSetupCommunication(mib_, address_.c_str(), "tondel", column, 0, 0), 1);
  EXPECT_EQ(f_.GetValueNum(mib_, 10, 5), 1);
  f_.MIBEndCommunication(mib_);
  // The agent's version is remembered: later requests go straight to SNMPv1.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(Text(".1.3.6.1.2.1.1.5.0", "tondel", &text));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  again)
                .count(),
            1000 - 20);
}

TEST_F(StandInMibOverSnmp, ASilentAgentOrAWrongCommunityRefusesTheSetUpWithinTheTimeOut) {
  SnmpAgent agent("Zorel Scenario S100", testing::PrinterMibRows({}, 1, 1, 1));
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  TimeOut(kTimeoutMs);
  ASSERT_NO_FATAL_FAILURE(Open(agent.port()));
  std::string text;
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped agent" : "wrong community");
    if (stopped) agent.Stop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Text(".1.3.6.1.2.1.1.5.0", stopped ? "tondel" : "wrong", &text));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // One wait in SNMPv2c and one in SNMPv1, no retries.
    EXPECT_LT(elapsed.count(), 4 * kTimeoutMs) << elapsed.count() << " ms";
  }
}

}  // namespace
}  // namespace capsdb
