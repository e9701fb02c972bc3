/*
 * Tests how HostStrings fetches three names from host callbacks, copies them and hands the host's
 * memory back. FakeHost answers with fresh heap copies and logs both the questions asked and the
 * pointers given out. Its Release logs each returned pointer and frees it, so comparing the two
 * pointer lists shows whether each string went back once and in order. The fixture owns the list
 * of returned pointers and connects it to FakeHost for the length of one test.
 */
#include "capsdb/host/host_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace capsdb {
namespace {

// Hands out heap copies of its answers and records what comes back through releaseString.
struct FakeHost {
  const char16_t* driver = nullptr;
  const char16_t* printer = nullptr;
  const char16_t* community = nullptr;
  std::vector<std::string> asked;
  // Kept for comparing addresses; once Release has run, the text behind an entry must not be read.
  std::vector<CDB_WCHAR*> handedOut;

  // Release receives no context, so it can reach the list of the running test only through a
  // static pointer.
  static std::vector<CDB_WCHAR*>* released;

  static CDB_WCHAR* Copy(const char16_t* text) {
    if (!text) return nullptr;
    // Counts the units before the terminator; the copy below takes one more to include it.
    const size_t length = std::char_traits<char16_t>::length(text);
    auto* copy = new CDB_WCHAR[length + 1];
    std::memcpy(copy, text, (length + 1) * sizeof(CDB_WCHAR));
    return copy;
  }
  CDB_WCHAR* Answer(const char* what, const char16_t* text) {
    asked.push_back(what);
    CDB_WCHAR* copy = Copy(text);
    // A null answer is logged as asked but not as handed out, so no release is expected for it.
    if (copy) handedOut.push_back(copy);
    return copy;
  }
  static CDB_WCHAR* Driver(void* context) {
    return static_cast<FakeHost*>(context)->Answer("driver",
                                                   static_cast<FakeHost*>(context)->driver);
  }
  static CDB_WCHAR* Printer(void* context) {
    auto* self = static_cast<FakeHost*>(context);
    return self->Answer("printer", self->printer);
  }
  static CDB_WCHAR* Community(void* context) {
    auto* self = static_cast<FakeHost*>(context);
    return self->Answer("community", self->community);
  }
  // Frees the string, so that a library that read it afterwards would be caught.
  static void Release(CDB_WCHAR* text) {
    released->push_back(text);
    delete[] text;
  }

  HostStringCallbacks Callbacks() { return {this, &Driver, &Printer, &Community, &Release}; }
};
std::vector<CDB_WCHAR*>* FakeHost::released = nullptr;

class HostStringsTest : public ::testing::Test {
 protected:
  // Must be set before a string goes back, because Release uses the pointer without testing it.
  void SetUp() override { FakeHost::released = &released_; }
  void TearDown() override { FakeHost::released = nullptr; }
  std::vector<CDB_WCHAR*> released_;
};

TEST_F(HostStringsTest, EachGetterIsAskedAfreshAndItsAnswerCopiedThenReleased) {
  FakeHost fake;
  fake.driver = u"Driver X";
  fake.printer = u"queue1";
  fake.community = u"public";
  const HostStringCallbacks callbacks = fake.Callbacks();
  HostStrings strings(&callbacks);

  EXPECT_EQ(strings.driverName(), u"Driver X");
  EXPECT_EQ(strings.printerName(), u"queue1");
  EXPECT_EQ(strings.communityName(), u"public");
  // Changing the answer between two calls shows that the name is not cached: the second call gives
  // "queue2" and adds a fourth entry to asked.
  fake.printer = u"queue2";
  EXPECT_EQ(strings.printerName(), u"queue2");

  EXPECT_EQ(fake.asked, (std::vector<std::string>{"driver", "printer", "community", "printer"}));
  EXPECT_EQ(released_, fake.handedOut);
}

// The getters exist and are called, but each answers null because no text was set.
TEST_F(HostStringsTest, NullAnswerGivesEmptyWithoutRelease) {
  FakeHost fake;
  const HostStringCallbacks callbacks = fake.Callbacks();
  HostStrings strings(&callbacks);
  EXPECT_EQ(strings.driverName(), u"");
  EXPECT_EQ(strings.printerName(), u"");
  EXPECT_EQ(strings.communityName(), u"");
  EXPECT_EQ(fake.asked.size(), 3u);
  EXPECT_TRUE(released_.empty());
}

TEST_F(HostStringsTest, AbsentGetterGivesEmptyWithoutRelease) {
  FakeHost fake;
  fake.driver = u"d";
  fake.printer = u"p";
  fake.community = u"c";
  HostStringCallbacks callbacks = fake.Callbacks();
  callbacks.getDriverName = nullptr;
  callbacks.getPrinterName = nullptr;
  callbacks.getCommunityName = nullptr;
  const HostStrings strings(&callbacks);
  const HostStrings none(nullptr);
  // A default object has to behave like one made from a null table.
  const HostStrings zeroed;
  for (const HostStrings* s : {&strings, &none, &zeroed}) {
    EXPECT_EQ(s->driverName(), u"");
    EXPECT_EQ(s->printerName(), u"");
    EXPECT_EQ(s->communityName(), u"");
  }
  EXPECT_TRUE(fake.asked.empty());
  EXPECT_TRUE(released_.empty());
}

TEST_F(HostStringsTest, AnswerIsKeptWhenTheHostHasNoRelease) {
  FakeHost fake;
  fake.driver = u"d";
  HostStringCallbacks callbacks = fake.Callbacks();
  callbacks.releaseString = nullptr;
  HostStrings strings(&callbacks);
  EXPECT_EQ(strings.driverName(), u"d");
  ASSERT_EQ(fake.handedOut.size(), 1u);
  // With no release function the string stays with its maker, so the test frees it itself.
  delete[] fake.handedOut[0];
}

}  // namespace
}  // namespace capsdb
