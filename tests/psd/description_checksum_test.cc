/*
 * These tests pin down the checksum of a description entry from the byte sum up to the final
 * verdict. The lower steps are tested alone: summing the bytes, deriving the checksum entry's name
 * and parsing its hexadecimal value. The later tests build archives and pass ComputeCheckFailed
 * the hash of the model text, so the expected key always follows from the document in use. Archive
 * cases use a fresh scratch directory, so they share no state.
 */
#include "capsdb/psd/description_checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::MakeArchive;
using testing::ModelXml;
using testing::ScratchDirectory;

// The format is a parameter so that tests can vary case, prefix and padding of the same number.
// The longest result used here, "0x" plus eight digits, needs 11 bytes with its terminator.
std::string Hex(uint32_t value, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

std::string Checksum(const std::string& key) {
  return "<psdhash version=\"1.0\"><key value=\"" + key + "\"/></psdhash>";
}

TEST(DescriptionChecksum, PsdHashSumsTheBytesAsUnsigned) {
  struct Case {
    std::string bytes;
    uint32_t sum;
  };
  // With signed chars "\xff\x01" would sum to 0 rather than 255 + 1 = 256. The explicit length 3
  // keeps the embedded null, which a plain literal would end at.
  const Case cases[] = {
      {"", 0}, {"A", 65}, {"\xff\x01", 256}, {"\x80\x80", 256}, {std::string("a\0b", 3), 97 + 98}};
  for (const Case& c : cases) EXPECT_EQ(PsdHash(c.bytes), c.sum) << c.bytes;
}

TEST(DescriptionChecksum, PsdHashWrapsAroundAt32Bits) {
  // 255 * 16843010 = 2^32 + 254.
  EXPECT_EQ(PsdHash(std::string(16843010, '\xff')), 254u);
}

TEST(DescriptionChecksum, ChecksumEntryNameReplacesTheLastExtension) {
  struct Case {
    const char16_t* entry;
    const char16_t* checksum;
  };
  // The cut is made at the last dot of the whole name, even one in a directory part: "dir.d/model"
  // becomes "dir.chk". Without a dot, ".chk" is appended.
  const Case cases[] = {{u"a.b.psd", u"a.b.chk"}, {u"model.psd", u"model.chk"},
                        {u"model", u"model.chk"}, {u".psd", u".chk"},
                        {u"a.", u"a.chk"},        {u"dir.d/model", u"dir.chk"}};
  for (const Case& c : cases) EXPECT_EQ(ChecksumEntryName(c.entry), c.checksum);
}

TEST(DescriptionChecksum, ParseHexReadsLikeWcstoulInBase16) {
  struct Case {
    const char16_t* text;
    uint32_t value;
  };
  // "100000000" is 2^32 and saturates instead of wrapping to 0. "12g4" stops at the g and keeps
  // 0x12, while text with no leading digits gives 0. "-1" is negated as unsigned.
  const Case cases[] = {
      {u"1A2B", 6699},
      {u"0x1A2B", 6699},
      {u"0X1a2b", 6699},
      {u"  ff", 255},
      {u"+10", 16},
      {u"ffffffff", 0xFFFFFFFFu},
      {u"100000000", 0xFFFFFFFFu},
      {u"12g4", 0x12},
      {u"", 0},
      {u"zz", 0},
      {u"0x", 0},
      {u"-1", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHex(c.text), c.value) << testing::Quote(c.text);
  }
}

TEST(DescriptionChecksum, CheckFailsUnlessTheChecksumDocumentHoldsTheHash) {
  const std::string model = ModelXml("M", R"(<item name="a" type="range"><range/></item>)");
  const uint32_t hash = PsdHash(model);
  struct Case {
    const char* label;
    const char* checksumName;  // null: no checksum entry
    std::string checksum;
    // True is the expected result for a missing or unusable checksum as well as for a wrong one.
    bool failed;
  };
  // The decimal row fails because its digits are read as hexadecimal, and "zz" because it parses
  // to 0, which is not the hash. The last row shows that a later matching key does not make up for
  // a wrong first one.
  const Case cases[] = {
      {"upper-case hex", "m.chk", Checksum(Hex(hash, "%X")), false},
      {"lower-case hex with 0x", "m.chk", Checksum(Hex(hash, "0x%x")), false},
      {"hex with leading spaces", "m.chk", Checksum(Hex(hash, " %08X")), false},
      {"wrong value", "m.chk", Checksum(Hex(hash + 1, "%X")), true},
      {"decimal value", "m.chk", Checksum(std::to_string(hash)), true},
      {"unparsable value", "m.chk", Checksum("zz"), true},
      {"no checksum entry", nullptr, "", true},
      {"checksum entry named after the whole entry", "m.psd.chk", Checksum(Hex(hash, "%X")), true},
      {"empty checksum entry", "m.chk", "", true},
      {"not XML", "m.chk", "not xml", true},
      {"other version", "m.chk",
       "<psdhash version=\"1.1\"><key value=\"" + Hex(hash, "%X") + "\"/></psdhash>", true},
      {"no key", "m.chk", "<psdhash version=\"1.0\"/>", true},
      {"key without value", "m.chk", "<psdhash version=\"1.0\"><key/></psdhash>", true},
      {"first key wrong, second right", "m.chk",
       "<psdhash version=\"1.0\"><key value=\"0\"/><key value=\"" + Hex(hash, "%X") +
           "\"/></psdhash>",
       true},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    std::vector<testing::ZipEntry> entries = {{"m.psd", model}};
    if (c.checksumName) entries.push_back({c.checksumName, c.checksum});
    auto archive = MakeArchive(directory, entries);
    ASSERT_NE(archive, nullptr) << c.label;
    EXPECT_EQ(ComputeCheckFailed(u"m.psd", *archive, hash), c.failed) << c.label;
  }
}

TEST(DescriptionChecksum, ChecksumOfADottedEntryName) {
  const std::string model = ModelXml("M", "");
  const std::string checksum = Checksum(Hex(PsdHash(model), "%X"));
  // Only the last extension is replaced, so "a.b.psd" is checked by "a.b.chk"; "a.chk" holds the
  // right hash but is not consulted.
  for (const char* name : {"a.b.chk", "a.chk"}) {
    ScratchDirectory directory;
    auto archive = MakeArchive(directory, {{"a.b.psd", model}, {name, checksum}});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(ComputeCheckFailed(u"a.b.psd", *archive, PsdHash(model)),
              std::string(name) != "a.b.chk")
        << name;
  }
}

}  // namespace
}  // namespace capsdb
