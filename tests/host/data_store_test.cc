/*
 * Tests how DataStore turns typed reads and writes into calls of two host callbacks, and how it
 * judges what they answer. FakeStore plays the host: its static callbacks get the object back from
 * the context pointer, log the call and keep the bytes in a map. A test fills that map, runs
 * operations through the DataStore that Store() makes, and then compares both the result and the
 * logged calls. SevenOperations puts one call of each operation behind a common signature, so that
 * the rules they share can be tested in loops.
 */
#include "capsdb/host/data_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace capsdb {
namespace {

// An in-memory store that records every call and can be told what to answer.
struct FakeStore {
  struct GetCall {
    std::u16string name;
    bool nullBuffer;
    uint32_t bufferSize;
  };
  std::map<std::u16string, std::string> values;
  // While this is set, Get still copies bytes and Set still stores them, so a test can vary the
  // answer alone.
  std::optional<int32_t> answer;  // replaces 1/0 when set
  std::vector<GetCall> gets;
  std::vector<std::pair<std::u16string, std::string>> sets;

  static int32_t Set(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
    auto* self = static_cast<FakeStore*>(context);
    // Built from pointer and size, so zero bytes inside the data are kept.
    self->sets.emplace_back(name, std::string(static_cast<const char*>(data), size));
    self->values[name] = self->sets.back().second;
    return self->answer.value_or(1);
  }

  // Reports the full size of the value even when the buffer is smaller, and copies no more than
  // fits. A null buffer gets the size alone.
  static int32_t Get(void* context, const CDB_WCHAR* name, void* buffer, uint32_t bufferSize,
                     uint32_t* requiredSize) {
    auto* self = static_cast<FakeStore*>(context);
    self->gets.push_back({name, buffer == nullptr, bufferSize});
    auto it = self->values.find(name);
    if (it == self->values.end()) {
      *requiredSize = 0;
      return self->answer.value_or(0);
    }
    const std::string& bytes = it->second;
    *requiredSize = static_cast<uint32_t>(bytes.size());
    if (buffer) std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), bufferSize));
    return self->answer.value_or(1);
  }

  // The callback table is a local that is gone after the return, so this relies on DataStore
  // copying it, which KeepsACopyOfTheCallbacks tests. The context is this object, which must
  // therefore outlive the store.
  DataStore Store() {
    DataStoreCallbacks callbacks{this, &Set, &Get};
    return DataStore(&callbacks);
  }
};

// Gives the bytes as they lie in memory, in the machine's own byte order and without a terminator.
std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(DataStore, ReadBlobAsksForTheSizeThenReadsThatMany) {
  FakeStore fake;
  // The length is passed because the second byte is zero, where a conversion from the bare literal
  // would stop.
  fake.values[u"CDB_SERIALIZEDPSD"] = std::string("\x01\x00\x02zz", 5);
  std::string bytes;
  ASSERT_TRUE(fake.Store().readBlob("CDB_SERIALIZEDPSD", &bytes));
  EXPECT_EQ(bytes, fake.values[u"CDB_SERIALIZEDPSD"]);
  ASSERT_EQ(fake.gets.size(), 2u);
  EXPECT_EQ(fake.gets[0].name, u"CDB_SERIALIZEDPSD");
  EXPECT_TRUE(fake.gets[0].nullBuffer);
  EXPECT_EQ(fake.gets[0].bufferSize, 0u);
  EXPECT_FALSE(fake.gets[1].nullBuffer);
  EXPECT_EQ(fake.gets[1].bufferSize, 5u);
}

// A reported size of zero leaves nothing to fetch, so there is no second call. The callback's
// answer still separates an empty value, which is found, from an absent one, and the old text is
// cleared in both cases.
TEST(DataStore, ReadBlobOfSizeZeroAnswersTheFirstCallAlone) {
  struct Case {
    const char* label;
    bool stored;
    bool found;
  } const kCases[] = {{"empty value", true, true}, {"absent value", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    FakeStore fake;
    if (c.stored) fake.values[u"UI_Customize"] = "";
    std::string bytes = "old";
    EXPECT_EQ(fake.Store().readBlob("UI_Customize", &bytes), c.found);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(fake.gets.size(), 1u);
  }
}

TEST(DataStore, WriteTextWritesTwoBytesPerUnitWithoutTerminator) {
  FakeStore fake;
  ASSERT_TRUE(fake.Store().writeText("name", u"ab\u20ac"));
  ASSERT_EQ(fake.sets.size(), 1u);
  EXPECT_EQ(fake.sets[0].first, u"name");
  // Three units, the euro sign being one of them, make six bytes; a terminator would make eight.
  EXPECT_EQ(fake.sets[0].second.size(), 6u);
  EXPECT_EQ(fake.sets[0].second, Utf16Bytes(u"ab\u20ac"));
}

TEST(DataStore, ReadTextStopsAtTheFirstZero) {
  FakeStore fake;
  // The explicit length keeps the zero inside the value, so ten bytes are stored and "cd" has to
  // be dropped by the reader.
  fake.values[u"text"] = Utf16Bytes(std::u16string(u"ab\0cd", 5));
  std::u16string text;
  ASSERT_TRUE(fake.Store().readText("text", &text));
  EXPECT_EQ(text, u"ab");
  ASSERT_EQ(fake.gets.size(), 1u);
  // Text is read in a single call with a fixed buffer of 1024 bytes, which is 512 units, instead
  // of asking for the size first.
  EXPECT_EQ(fake.gets[0].bufferSize, 1024u);
}

TEST(DataStore, ReadTextOfAFullBufferWithoutTerminatorKeepsEveryUnit) {
  FakeStore fake;
  // 512 units fill the 1024 byte buffer exactly. No zero follows them, so the reader has to stop
  // at the size and not search for a terminator.
  const std::u16string full(512, u'x');
  fake.values[u"text"] = Utf16Bytes(full);
  std::u16string text;
  ASSERT_TRUE(fake.Store().readText("text", &text));
  EXPECT_EQ(text, full);
}

TEST(DataStore, WordsTravelAsFourBytes) {
  FakeStore fake;
  ASSERT_TRUE(fake.Store().writeWord("word", 0x01020304u));
  ASSERT_EQ(fake.sets.size(), 1u);
  EXPECT_EQ(fake.sets[0].second.size(), 4u);
  uint32_t value = 0;
  ASSERT_TRUE(fake.Store().readWord("word", &value));
  EXPECT_EQ(value, 0x01020304u);
  EXPECT_EQ(fake.gets.back().bufferSize, 4u);
}

TEST(DataStore, ReadIntoAnswersTheReportedSizeOrZero) {
  FakeStore fake;
  fake.values[u"v"] = "abc";
  // Zeroed beforehand, so that the three bytes copied are followed by a zero and compare as a C
  // string.
  char buffer[8] = {};
  EXPECT_EQ(fake.Store().readInto("v", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(fake.gets.back().bufferSize, 8u);
  EXPECT_EQ(fake.Store().readInto("absent", buffer, sizeof buffer), 0u);
}

TEST(DataStore, WriteBlobPassesTheBytesUnchanged) {
  FakeStore fake;
  const std::string bytes("\0\xff\x10", 3);
  ASSERT_TRUE(fake.Store().writeBlob("CDB_CUSTOM_MEDIA_TYPE", bytes.data(), 3));
  ASSERT_EQ(fake.sets.size(), 1u);
  EXPECT_EQ(fake.sets[0].first, u"CDB_CUSTOM_MEDIA_TYPE");
  EXPECT_EQ(fake.sets[0].second, bytes);
}

// Runs each of the seven operations against a store and reports whether it succeeded.
std::vector<std::pair<const char*, std::function<bool(const DataStore&)>>> SevenOperations() {
  return {
      {"readBlob",
       [](const DataStore& s) {
         std::string b;
         return s.readBlob("v", &b);
       }},
      {"readInto",
       [](const DataStore& s) {
         char buffer[16];
         // This operation answers a size, so a size other than zero stands for success here.
         return s.readInto("v", buffer, sizeof buffer) != 0;
       }},
      {"readWord",
       [](const DataStore& s) {
         uint32_t w;
         return s.readWord("v", &w);
       }},
      {"readText",
       [](const DataStore& s) {
         std::u16string t;
         return s.readText("v", &t);
       }},
      {"writeBlob", [](const DataStore& s) { return s.writeBlob("v", "abcd", 4); }},
      {"writeWord", [](const DataStore& s) { return s.writeWord("v", 7); }},
      {"writeText", [](const DataStore& s) { return s.writeText("v", u"ab"); }},
  };
}

TEST(DataStore, OnlyAnAnswerOfExactlyOneCountsAsSuccess) {
  // A mere test for non-zero would also accept 2, -1 and 256; these values tell it apart from a
  // comparison with 1.
  for (int32_t answer : {1, 0, 2, -1, 256}) {
    for (const auto& [label, operation] : SevenOperations()) {
      SCOPED_TRACE(std::string(label) + " answering " + std::to_string(answer));
      FakeStore fake;
      // Four bytes suit each of the reads: a whole word, or two UTF-16 units. A failure can then
      // come only from the answer.
      fake.values[u"v"] = "abcd";
      fake.answer = answer;
      EXPECT_EQ(operation(fake.Store()), answer == 1);
    }
  }
}

TEST(DataStore, AbsentCallbacksMeanNothingIsFoundOrStored) {
  FakeStore fake;
  fake.values[u"v"] = "abcd";
  const DataStoreCallbacks noCallbacks{&fake, nullptr, nullptr};
  // Three ways to have no callbacks: a default store, a null table, and a table with a context but
  // null functions.
  const DataStore stores[] = {DataStore(), DataStore(nullptr), DataStore(&noCallbacks)};
  for (const DataStore& store : stores) {
    EXPECT_FALSE(store.canWrite());
    for (const auto& [label, operation] : SevenOperations()) {
      SCOPED_TRACE(label);
      EXPECT_FALSE(operation(store));
    }
  }
}

TEST(DataStore, KeepsACopyOfTheCallbacks) {
  FakeStore fake;
  DataStoreCallbacks callbacks{&fake, &FakeStore::Set, &FakeStore::Get};
  DataStore store(&callbacks);
  // Clears the caller's table after construction. A store that had kept the pointer would now find
  // no functions and fail both checks.
  callbacks = DataStoreCallbacks{nullptr, nullptr, nullptr};
  EXPECT_TRUE(store.canWrite());
  EXPECT_TRUE(store.writeWord("v", 1));
}

}  // namespace
}  // namespace capsdb
