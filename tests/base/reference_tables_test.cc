/*
 * Pins the contents and the lookup rules of the reference tables. Row counts and row order come
 * first, then lookups by size, code, bit position, flag, tray code, memory amount and character
 * set. The flag lookup rests on the position lookup, since two of its flags pass the search on to
 * the current or custom media bytes. Several tests run a local array of cases through one loop, so
 * a new case is one more row. A name lookup that finds nothing gives an empty string or an empty
 * list.
 */
#include "capsdb/base/reference_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace capsdb::reference {
namespace {

using Names = std::vector<std::string_view>;

TEST(ReferenceTables, RowCounts) {
  // The count is odd because one row has no turned partner: 43 pairs and the single "chou3jenv"
  // row make 87.
  EXPECT_EQ(PaperSizeTable().size, 87u);
  EXPECT_EQ(PaperCodeTable().size, 75u);
  EXPECT_EQ(MediaCodeTable().size, 65u);
  EXPECT_EQ(MediaFlagTable().size, 26u);
  EXPECT_EQ(MediaCurrent2Table().size, 39u);  // 38 bits and the end row.
  EXPECT_EQ(MediaCustomCurrentTable().size, 9u);
  EXPECT_EQ(TrayCodeTable().size, 16u);
  EXPECT_EQ(TrayNameTable().size, 27u);
  EXPECT_EQ(MemoryTable().size, 13u);
  EXPECT_EQ(CodePageTable().size, 11u);
  EXPECT_EQ(CharsetTable().size, 11u);
}

TEST(ReferenceTables, PaperSizesComeInBothOrientations) {
  // Each row is followed by the same size turned, except "chou3jenv", which is upright only;
  // "youchou3jenv" and "you4jenv" start with their wide rows.
  const TableView<PaperSizeRow> table = PaperSizeTable();
  size_t i = 0;
  while (i < table.size) {
    const PaperSizeRow& row = table[i];
    if (std::strcmp(row.name, "chou3jenv") == 0) {
      EXPECT_EQ(row.first, 1200u);
      EXPECT_EQ(row.second, 2350u);
      EXPECT_STREQ(table[i + 1].name, "youchou3jenv");
      ++i;
      continue;
    }
    // A row without a partner at the end of the table stops the test here, before table[i + 1]
    // would read past the last row.
    ASSERT_LT(i + 1, table.size) << row.name;
    const PaperSizeRow& turned = table[i + 1];
    EXPECT_STREQ(turned.name, row.name);
    EXPECT_EQ(turned.first, row.second) << row.name;
    EXPECT_EQ(turned.second, row.first) << row.name;
    if (std::strcmp(row.name, "youchou3jenv") == 0 || std::strcmp(row.name, "you4jenv") == 0) {
      EXPECT_EQ(row.first, 2350u) << row.name;
    }
    i += 2;
  }
}

TEST(ReferenceTables, PaperNameBySize) {
  struct Case {
    uint32_t flags;
    // The sizes are in millimetres and the table's in tenths, with a compared to second and b to
    // first: 235 and 120 find the 1200 by 2350 row "chou3jenv". Each side may be 1 mm off. The
    // smallest int32_t is written as a subtraction because 2147483648 does not fit an int.
    int32_t a;
    int32_t b;
    const char* name;
  } const kCases[] = {
      {0, 297, 210, "a4"},
      {0, 210, 297, "a4"},
      {0, 279, 216, "letter"},
      {0, 296, 211, "a4"},
      {0, 298, 209, "a4"},
      {0, 299, 210, ""},  // 2 mm off is no longer the same size.
      {0, 235, 120, "chou3jenv"},
      {0, 120, 235, "youchou3jenv"},
      {0, 105, 235, "you4jenv"},
      {0, 457, 305, "12x18"},
      {0x100, 297, 210, "custompapersize"},
      {0x101, -1, -1, "custompapersize"},
      {0, -1, -1, ""},
      {0, 50, 50, ""},
      {0, 0, 0, ""},
      // Negative sizes wrap to huge unsigned values and match nothing.
      {0, -1, 210, ""},
      {0, 297, -1, ""},
      {0, -2147483647 - 1, 210, ""},
      {0, 2147483647, 210, ""},
  };
  // The flag bit 0x100 gives "custompapersize" whatever the size, even for 297 by 210. Without
  // that bit, -1 and -1 match nothing.
  for (const Case& c : kCases) {
    EXPECT_EQ(PaperNameBySize(c.flags, c.a, c.b), c.name)
        << "flags " << c.flags << " a " << c.a << " b " << c.b;
  }
}

TEST(ReferenceTables, NamesByCode) {
  struct Case {
    // Both lookups have the same signature, so a function pointer lets one loop serve them.
    // Several codes may share a name, as 69 and 76 do, and gaps such as 47 give an empty name.
    std::string_view (*lookup)(int32_t);
    int32_t code;
    const char* name;
  } const kCases[] = {
      {PaperNameByCode, 76, "12x18"},
      {PaperNameByCode, 69, "12x18"},
      {PaperNameByCode, 8, "a4"},
      {PaperNameByCode, 2, "custompapersize"},
      {PaperNameByCode, 133, "youchou3jenv"},
      {PaperNameByCode, 137, "10x14"},
      {PaperNameByCode, 0, ""},
      {PaperNameByCode, 1, ""},
      {PaperNameByCode, -8, ""},
      {MediaNameByCode, 1, "plain"},
      {MediaNameByCode, 8, "tabstock"},
      {MediaNameByCode, 16, "tabstock"},
      {MediaNameByCode, 17, "thick2"},
      {MediaNameByCode, 59, "plainandrecycled"},
      {MediaNameByCode, 100, "+custom1"},
      {MediaNameByCode, 107, "+custom8"},
      {MediaNameByCode, 47, ""},
      {MediaNameByCode, 108, ""},
      {MediaNameByCode, 0, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.lookup(c.code), c.name) << c.code;
  }
}

TEST(ReferenceTables, NameInPositionBytes) {
  struct Case {
    // The index of a byte is its position and the whole byte must equal a row's value: {0x00,
    // 0x00, 0x04} is looked up as position 2, value 4.
    std::vector<uint8_t> bytes;
    const char* name;
  } const kCases[] = {
      {{0x00, 0x00, 0x04}, "middlethick"},
      {{0x01}, "white"},
      {{0x10}, "puple"},
      {{0x00, 0x01}, "red"},
      {{0x00, 0x00, 0x00, 0x40}, "glossy"},
      {{0x00, 0x00, 0x00, 0x00, 0x40}, "plainandrecycled"},
      // A byte with two bits set is no row; the search goes on with the next position.
      {{0x03, 0x00, 0x80}, "plain1"},
      {{0x00, 0x00, 0x00, 0x20}, ""},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, ""},
      {{0x00, 0x00}, ""},
      {{}, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NameInPositionBytes(c.bytes, MediaCurrent2Table()), c.name);
  }
  EXPECT_EQ(NameInPositionBytes(ByteView(), MediaCurrent2Table()), "");
  const uint8_t custom[] = {0x80};
  EXPECT_EQ(NameInPositionBytes(custom, MediaCustomCurrentTable()), "+custom8");
  // The same byte at the same position names something else in another table, so the caller has to
  // pair bytes and table correctly.
  EXPECT_EQ(NameInPositionBytes(custom, MediaCurrent2Table()), "pink");
}

TEST(ReferenceTables, NameInPositionBytesLooksAtMostAt256Positions) {
  std::vector<uint8_t> bytes(300, 0);
  // Position 256 would become 0 if it were cut to eight bits, and would then match the row
  // "never". The empty result shows that the search stops before it.
  bytes[256] = 0x01;
  const PositionRow kFar[] = {{255, 2, "last"}, {0, 1, "never"}};
  const TableView<PositionRow> far{kFar, 2};
  EXPECT_EQ(NameInPositionBytes(bytes, far), "");
  bytes[255] = 0x02;
  EXPECT_EQ(NameInPositionBytes(bytes, far), "last");
}

TEST(ReferenceTables, MediaNameByFlag) {
  // Flag 8388608 (bit 23) reads the name from the current bytes and 16777216 (bit 24) from the
  // custom bytes. The single-bit flags below them need no bytes, and 3 has two bits set, so it
  // names nothing.
  const std::vector<uint8_t> current = {0x00, 0x01};
  const std::vector<uint8_t> custom = {0x00};
  const std::vector<uint8_t> custom3 = {0x04};
  struct Case {
    uint32_t flag;
    std::vector<uint8_t> current;
    std::vector<uint8_t> custom;
    const char* name;
  } const kCases[] = {
      {1, {}, {}, "plain"},
      {4, {}, {}, "special"},
      {4194304, {}, {}, "postcardduplexbackside"},
      {8388608, current, custom3, "red"},
      {8388608, {}, custom3, ""},
      {16777216, current, custom3, "+custom3"},
      {16777216, current, custom, ""},
      {3, current, custom3, ""},
      {0, {}, {}, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MediaNameByFlag(c.flag, c.current, c.custom), c.name) << c.flag;
  }
}

TEST(ReferenceTables, TrayNames) {
  // A code can belong to several names, which come back in a fixed order. The extra parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(TrayNamesByCode(13), (Names{"tray3", "tray3lct"}));
  EXPECT_EQ(TrayNamesByCode(11), (Names{"tray3lct", "largecapacitytray"}));
  EXPECT_EQ(TrayNamesByCode(3), (Names{"tray1"}));
  EXPECT_EQ(TrayNamesByCode(2), (Names{"bypasstray"}));
  EXPECT_EQ(TrayNamesByCode(103), (Names{"interposeruppertray"}));
  EXPECT_EQ(TrayNamesByCode(10), Names{});

  EXPECT_EQ(TrayNamesByDisplayName("Tray 3 (LCT)"), (Names{"tray3", "tray3lct"}));
  EXPECT_EQ(TrayNamesByDisplayName("Tray 1 (LCT)"), (Names{"tray1"}));
  EXPECT_EQ(TrayNamesByDisplayName("(Multi) Bypass Tray"), (Names{"bypasstray"}));
  EXPECT_EQ(TrayNamesByDisplayName("Wide LCT"), (Names{"largecapacitytray"}));
  EXPECT_EQ(TrayNamesByDisplayName("Interposer Lower Tray"), (Names{"interposerlowertray"}));
  // Only exact display names count.
  EXPECT_EQ(TrayNamesByDisplayName("tray 1"), Names{});
  EXPECT_EQ(TrayNamesByDisplayName("Tray 1 "), Names{});
  EXPECT_EQ(TrayNamesByDisplayName(""), Names{});
}

TEST(ReferenceTables, MemoryName) {
  // The type is 64 bits wide because 8192 MiB is 8589934592 bytes, more than 32 bits hold.
  constexpr uint64_t kMiB = 1048576;
  struct Case {
    uint64_t bytes;
    const char* name;
  } const kCases[] = {
      {0, ""},
      {100 * kMiB, ""},
      {128 * kMiB - 1, ""},
      {128 * kMiB, "128mb"},
      {195 * kMiB, "192mb"},
      {196 * kMiB, "196mb"},
      {600 * kMiB, "512mb"},
      {1536 * kMiB, "1536mb"},
      {3000 * kMiB, "2048mb"},
      {8192 * kMiB, "2048mb"},
  };
  // The result is the largest listed size that is not above the amount: 195 MiB gives "192mb", and
  // 600 MiB gives "512mb". Anything under 128 MiB has no name.
  for (const Case& c : kCases) {
    EXPECT_EQ(MemoryName(c.bytes), c.name) << c.bytes;
  }
}

TEST(ReferenceTables, CodePagesAndCharsets) {
  struct Case {
    int32_t mib_enum;
    int32_t language;
    int32_t code_page;
  } const kCases[] = {
      {2, 0, 3},       {2024, 1, 932},  {2252, 2, 1252}, {2250, 3, 1250},  {2253, 4, 1253},
      {2251, 5, 1251}, {2254, 6, 1254}, {2257, 7, 1257}, {2025, 8, 51936}, {2026, 9, 950},
      {38, 13, 51949}, {106, 0, 3},  // UTF-8 is not among the printer's character sets.
  };
  for (const Case& c : kCases) {
    // The two lookups are chained through the language number: 2024 gives language 1, which gives
    // code page 932. An unlisted set such as 106 falls back to language 0 and so to code page 3.
    EXPECT_EQ(LanguageForCharset(c.mib_enum), c.language) << c.mib_enum;
    EXPECT_EQ(CodePageForLanguage(c.language), c.code_page) << c.language;
  }
  EXPECT_EQ(CodePageForLanguage(10), 3);
  EXPECT_EQ(CodePageForLanguage(-1), 3);
}

}  // namespace
}  // namespace capsdb::reference
