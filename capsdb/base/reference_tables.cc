/*
 * Answers each lookup by walking small constant arrays from the front, without keeping state, so
 * the functions can be called in any order. Row order is part of the result: where two rows fit,
 * lookups by code, flag or size stop at the earlier one, while the tray lookups return both in
 * table order. A media flag may lead on to a second table that is matched by byte position and
 * value. A character set reaches its code page in two steps, by way of a language index.
 */
#include "capsdb/base/reference_tables.h"

#include "capsdb/base/platform.h"

namespace capsdb::reference {

namespace {

// Each size appears as (width, height) and then turned, so that a printer reporting either
// orientation is recognised. "chou3jenv" has only its upright row; its turned rows belong to
// "youchou3jenv".
const PaperSizeRow kPaperSizes[] = {
    {"12x18", 3048, 4572},
    {"12x18", 4572, 3048},
    {"11x17", 2794, 4318},
    {"11x17", 4318, 2794},
    {"legal", 2159, 3556},
    {"legal", 3556, 2159},
    {"letter", 2159, 2794},
    {"letter", 2794, 2159},
    {"executive", 1841, 2667},
    {"executive", 2667, 1841},
    {"5.5x8.5", 1397, 2159},
    {"5.5x8.5", 2159, 1397},
    {"a3", 2970, 4200},
    {"a3", 4200, 2970},
    {"a4", 2100, 2970},
    {"a4", 2970, 2100},
    {"a5", 1485, 2100},
    {"a5", 2100, 1485},
    {"a6", 1050, 1485},
    {"a6", 1485, 1050},
    {"b4jis", 2570, 3640},
    {"b4jis", 3640, 2570},
    {"b5jis", 1820, 2570},
    {"b5jis", 2570, 1820},
    {"b6", 1285, 1820},
    {"b6", 1820, 1285},
    {"8x13", 2032, 3302},
    {"8x13", 3302, 2032},
    {"8.25x13", 2096, 3302},
    {"8.25x13", 3302, 2096},
    {"8.5x13", 2159, 3302},
    {"8.5x13", 3302, 2159},
    {"com10env", 1048, 2413},
    {"com10env", 2413, 1048},
    {"monarchenv", 984, 1905},
    {"monarchenv", 1905, 984},
    {"dlenv", 1100, 2200},
    {"dlenv", 2200, 1100},
    {"c6env", 1140, 1620},
    {"c6env", 1620, 1140},
    {"c5env", 1620, 2290},
    {"c5env", 2290, 1620},
    {"chou3jenv", 1200, 2350},
    {"youchou3jenv", 2350, 1200},
    {"youchou3jenv", 1200, 2350},
    {"chou4jenv", 900, 2050},
    {"chou4jenv", 2050, 900},
    {"you4jenv", 2350, 1050},
    {"you4jenv", 1050, 2350},
    {"kaku2jenv", 2400, 3320},
    {"kaku2jenv", 3320, 2400},
    {"8k", 2670, 3900},
    {"8k", 3900, 2670},
    {"16k", 1950, 2670},
    {"16k", 2670, 1950},
    {"postcard", 1000, 1480},
    {"postcard", 1480, 1000},
    {"doublepostcard", 1480, 2000},
    {"doublepostcard", 2000, 1480},
    {"governmentlg", 2096, 3556},
    {"governmentlg", 3556, 2096},
    {"engquatro", 2032, 2540},
    {"engquatro", 2540, 2032},
    {"sra3", 3200, 4500},
    {"sra3", 4500, 3200},
    {"sra4", 2250, 3200},
    {"sra4", 3200, 2250},
    {"11x14", 2794, 3556},
    {"11x14", 3556, 2794},
    {"13x19.2", 3302, 4876},
    {"13x19.2", 4876, 3302},
    {"13x19", 3302, 4826},
    {"13x19", 4826, 3302},
    {"12.6x19.2", 3200, 4876},
    {"12.6x19.2", 4876, 3200},
    {"12.6x18.5", 3200, 4699},
    {"12.6x18.5", 4699, 3200},
    {"13x18", 3302, 4572},
    {"13x18", 4572, 3302},
    {"226x310mm", 2260, 3100},
    {"226x310mm", 3100, 2260},
    {"310x432mm", 3100, 4320},
    {"310x432mm", 4320, 3100},
    {"11x15", 2794, 3810},
    {"11x15", 3810, 2794},
    {"10x14", 2540, 3556},
    {"10x14", 3556, 2540},
};

// No code occurs twice, so row order does not affect this lookup, though a keyword may have two
// codes: 8 and 9 are both "a4". The names are the keywords of kPaperSizes, and a rename must be
// made in both tables or the two lookups will disagree about the same paper. Only
// "custompapersize" has no row there, since it has no fixed dimensions; PaperNameBySize answers it
// from a flag instead.
const CodeRow kPaperCodes[] = {
    {76, "12x18"},
    {69, "12x18"},
    {57, "11x17"},
    {58, "11x17"},
    {20, "legal"},
    {21, "legal"},
    {22, "letter"},
    {23, "letter"},
    {24, "executive"},
    {25, "executive"},
    {26, "5.5x8.5"},
    {27, "5.5x8.5"},
    {4, "a3"},
    {5, "a3"},
    {8, "a4"},
    {9, "a4"},
    {12, "a5"},
    {13, "a5"},
    {16, "a6"},
    {17, "a6"},
    {6, "b4jis"},
    {7, "b4jis"},
    {10, "b5jis"},
    {11, "b5jis"},
    {14, "b6"},
    {15, "b6"},
    {59, "8x13"},
    {60, "8x13"},
    {28, "8.25x13"},
    {61, "8.5x13"},
    {62, "8.5x13"},
    {79, "com10env"},
    {53, "com10env"},
    {80, "monarchenv"},
    {52, "monarchenv"},
    {83, "dlenv"},
    {32, "dlenv"},
    {82, "c6env"},
    {33, "c6env"},
    {81, "c5env"},
    {31, "c5env"},
    {100, "chou3jenv"},
    {101, "chou4jenv"},
    {102, "you4jenv"},
    {117, "youchou3jenv"},
    {133, "youchou3jenv"},
    {115, "kaku2jenv"},
    {63, "8k"},
    {64, "8k"},
    {65, "16k"},
    {66, "16k"},
    {78, "postcard"},
    {34, "postcard"},
    {71, "doublepostcard"},
    {70, "doublepostcard"},
    {2, "custompapersize"},
    {85, "governmentlg"},
    {84, "governmentlg"},
    {129, "engquatro"},
    {130, "sra3"},
    {132, "sra4"},
    {131, "sra4"},
    {120, "11x14"},
    {124, "13x19.2"},
    {125, "13x19"},
    {122, "12.6x19.2"},
    {121, "12.6x18.5"},
    {123, "13x18"},
    {127, "226x310mm"},
    {126, "226x310mm"},
    {128, "310x432mm"},
    {134, "11x15"},
    {135, "11x15"},
    {136, "10x14"},
    {137, "10x14"},
};

// This numbering is separate from the bits of kMediaFlags: "labels" is code 13 here but flag 128
// there, so a value must go to the lookup for its own kind. Each code occurs once; gaps such as 47
// and 51 yield an empty name.
const CodeRow kMediaCodes[] = {
    {1, "plain"},
    {2, "recycled"},
    {5, "special"},
    {9, "color"},
    {10, "letterhead"},
    {11, "preprinted"},
    {12, "prepunchedtab"},
    {13, "labels"},
    {14, "bond"},
    {15, "cardstock"},
    {16, "tabstock"},
    {8, "tabstock"},
    {3, "transparency"},
    {6, "thick"},
    {18, "plainduplexbackside"},
    {19, "thickduplexbackside"},
    {20, "thin"},
    {21, "glossy"},
    {4, "translucent"},
    {35, "backcopied"},
    {22, "color1"},
    {23, "color2"},
    {24, "postcard"},
    {25, "postcardduplexbackside"},
    {26, "yellow"},
    {27, "green"},
    {28, "blue"},
    {29, "purple"},
    {30, "ivory"},
    {31, "orange"},
    {32, "pink"},
    {33, "red"},
    {34, "gray"},
    {17, "thick2"},
    {7, "film"},
    {36, "envelope"},
    {37, "inkjetpostcard"},
    {38, "hgplain"},
    {39, "thick3"},
    {40, "special2"},
    {41, "special3"},
    {42, "middlethick"},
    {48, "special4"},
    {43, "coated"},
    {44, "thick2duplexbackside"},
    {45, "thick3duplexbackside"},
    {46, "plain2"},
    {49, "special5"},
    {50, "special6"},
    {52, "glossycoated"},
    {53, "thickglossycoated"},
    {54, "matcoated"},
    {55, "thickmatcoated"},
    {56, "waterproof"},
    {57, "thick4"},
    {58, "thick4duplexbackside"},
    {59, "plainandrecycled"},
    {100, "+custom1"},
    {101, "+custom2"},
    {102, "+custom3"},
    {103, "+custom4"},
    {104, "+custom5"},
    {105, "+custom6"},
    {106, "+custom7"},
    {107, "+custom8"},
};

// Marks a row of kMediaFlags rather than naming a media type. MediaNameByFlag recognises the row
// by this text, so both must use the same constant; a row spelled differently would be returned as
// if it were an ordinary keyword.
constexpr char kCurrent2Flag[] = "tbl_mediatype_current2";
constexpr char kCustomCurrentFlag[] = "tbl_mediatype_customcurrent";

// One bit per media type; the two table flags say that the type is given by a bit array.
const MediaFlagRow kMediaFlags[] = {
    {1, "plain"},
    {2, "recycled"},
    {4, "special"},
    {8, "color"},
    {16, "letterhead"},
    {32, "preprinted"},
    {64, "prepunchedtab"},
    {128, "labels"},
    {256, "bond"},
    {512, "cardstock"},
    {1024, "tabstock"},
    {2048, "transparency"},
    {4096, "thick"},
    {8192, "plainduplexbackside"},
    {16384, "thickduplexbackside"},
    {32768, "thin"},
    {65536, "glossy"},
    {131072, "translucent"},
    {262144, "backcopied"},
    {524288, "color1"},
    {1048576, "color2"},
    {2097152, "postcard"},
    {4194304, "postcardduplexbackside"},
    {8388608, kCurrent2Flag},
    {16777216, kCustomCurrentFlag},
    {0, ""},
};

// "puple" is the keyword the descriptions use.
const PositionRow kMediaCurrent2[] = {
    {0, 1, "white"},
    {0, 2, "yellow"},
    {0, 4, "green"},
    {0, 8, "blue"},
    {0, 16, "puple"},
    {0, 32, "ivory"},
    {0, 64, "orange"},
    {0, 128, "pink"},
    {1, 1, "red"},
    {1, 2, "gray"},
    {1, 4, "thick2"},
    {1, 8, "film"},
    {1, 16, "envelope"},
    {1, 32, "inkjetpostcard"},
    {1, 64, "hgplain"},
    {1, 128, "thick3"},
    {2, 1, "special2"},
    {2, 2, "special3"},
    {2, 4, "middlethick"},
    {2, 8, "special4"},
    {2, 16, "coated"},
    {2, 32, "thick2duplexbackside"},
    {2, 64, "thick3duplexbackside"},
    {2, 128, "plain1"},
    {3, 1, "plain2"},
    {3, 2, "coated2"},
    {3, 4, "coated3"},
    {3, 8, "special5"},
    {3, 16, "special6"},
    {3, 64, "glossy"},
    {3, 128, "glossycoated"},
    {4, 1, "thickglossycoated"},
    {4, 2, "matcoated"},
    {4, 4, "thickmatcoated"},
    {4, 8, "waterproof"},
    {4, 16, "thick4"},
    {4, 32, "thick4duplexbackside"},
    {4, 64, "plainandrecycled"},
    {0, 0, ""},
};

// Bit n of byte 0 stands for "+custom" followed by n + 1: 32 is bit 5, hence "+custom6". The same
// eight keywords have codes 100 to 107 in kMediaCodes.
const PositionRow kMediaCustomCurrent[] = {
    {0, 1, "+custom1"},  {0, 2, "+custom2"},   {0, 4, "+custom3"},
    {0, 8, "+custom4"},  {0, 16, "+custom5"},  {0, 32, "+custom6"},
    {0, 64, "+custom7"}, {0, 128, "+custom8"}, {0, 0, ""},
};

// Codes 11 and 13 each have two rows because one code can stand for two keywords: 13 gives "tray3"
// and then "tray3lct". This is why TrayNamesByCode returns a list.
const CodeRow kTrayCodes[] = {
    {3, "tray1"},
    {4, "tray2"},
    {5, "tray3"},
    {13, "tray3"},
    {13, "tray3lct"},
    {6, "tray4"},
    {7, "tray5"},
    {8, "tray6"},
    {9, "tray7"},
    {1, "bypasstray"},
    {2, "bypasstray"},
    {11, "tray3lct"},
    {11, "largecapacitytray"},
    {101, "interposer"},
    {103, "interposeruppertray"},
    {102, "interposerlowertray"},
};

// Texts are matched whole, including case, spaces and hyphens, so each wording needs its own row.
// "Tray 3 (LCT)" is listed twice on purpose of the lookup, which returns both "tray3" and
// "tray3lct" for it.
const TrayNameRow kTrayNames[] = {
    {"Tray 1", "tray1"},
    {"Tray 1 (LCT)", "tray1"},
    {"Tray 1 -Small Paper", "tray1"},
    {"Tray 2", "tray2"},
    {"Tray 2 -Small Paper", "tray2"},
    {"Tray 3", "tray3"},
    {"Tray 3 (small)", "tray3"},
    {"Tray 3 -Small Paper", "tray3"},
    {"Tray 3 (LCT)", "tray3"},
    {"Tray 3 (LCT)", "tray3lct"},
    {"Tray 4", "tray4"},
    {"Tray 4 (small)", "tray4"},
    {"Tray 4 -Small Paper", "tray4"},
    {"Tray 5", "tray5"},
    {"Tray 5 (small)", "tray5"},
    {"Tray 5 -Small Paper", "tray5"},
    {"Tray 6", "tray6"},
    {"Tray 6 -Small Paper", "tray6"},
    {"Tray 7", "tray7"},
    {"Tray 7 -Small Paper", "tray7"},
    {"(Multi) Bypass Tray", "bypasstray"},
    {"Bypass Tray", "bypasstray"},
    {"LCT", "largecapacitytray"},
    {"Wide LCT", "largecapacitytray"},
    {"Interposer Tray", "interposer"},
    {"Interposer Upper Tray", "interposeruppertray"},
    {"Interposer Lower Tray", "interposerlowertray"},
};

// Ascending thresholds; below 128 MiB no memory option applies.
const MemoryRow kMemory[] = {
    {3, ""},          {128, "128mb"},   {192, "192mb"},   {196, "196mb"}, {256, "256mb"},
    {320, "320mb"},   {384, "384mb"},   {512, "512mb"},   {640, "640mb"}, {768, "768mb"},
    {1024, "1024mb"}, {1536, "1536mb"}, {2048, "2048mb"},
};

// Indexes 10 to 12 have no row and take the fallback of CodePageForLanguage, which is the same
// value that index 0 has here.
const CodePageRow kCodePages[] = {
    {0, platform::kThreadAnsiCodePage},
    {1, 932},
    {2, 1252},
    {3, 1250},
    {4, 1253},
    {5, 1251},
    {6, 1254},
    {7, 1257},
    {8, 51936},
    {9, 950},
    {13, 51949},
};

// Each language given here has a row in kCodePages, so the two lookups can be chained: 2024 gives
// language 1, which gives code page 932. A new language index needs a row there too, or it ends at
// the thread's ANSI code page.
const CharsetRow kCharsets[] = {
    {2, 0},    {2024, 1}, {2252, 2}, {2250, 3}, {2253, 4}, {2251, 5},
    {2254, 6}, {2257, 7}, {2025, 8}, {2026, 9}, {38, 13},
};

// The row count is deduced from the array type, so a view keeps the right size when rows are added
// or removed.
template <typename Row, size_t N>
TableView<Row> ViewOf(const Row (&rows)[N]) {
  return TableView<Row>{rows, N};
}

// Linear search shared by the paper and media code lookups; if a code were listed twice, only its
// first row would be found.
std::string_view FirstNameWithCode(TableView<CodeRow> table, int32_t code) {
  for (const CodeRow& row : table) {
    if (row.code == code) return row.name;
  }
  // A default view is empty and its data() is null, so callers should test empty() rather than the
  // pointer.
  return std::string_view();
}

// |x - y| without overflow; a value that wrapped stays far from every dimension.
uint32_t Distance(uint32_t x, uint32_t y) { return x > y ? x - y : y - x; }

}  // namespace

// The accessors hand out a pointer and a count, not a copy. The rows have static storage, so a
// view needs no release and can be kept.
TableView<PaperSizeRow> PaperSizeTable() { return ViewOf(kPaperSizes); }
TableView<CodeRow> PaperCodeTable() { return ViewOf(kPaperCodes); }
TableView<CodeRow> MediaCodeTable() { return ViewOf(kMediaCodes); }
TableView<MediaFlagRow> MediaFlagTable() { return ViewOf(kMediaFlags); }
TableView<PositionRow> MediaCurrent2Table() { return ViewOf(kMediaCurrent2); }
TableView<PositionRow> MediaCustomCurrentTable() { return ViewOf(kMediaCustomCurrent); }
TableView<CodeRow> TrayCodeTable() { return ViewOf(kTrayCodes); }
TableView<TrayNameRow> TrayNameTable() { return ViewOf(kTrayNames); }
TableView<MemoryRow> MemoryTable() { return ViewOf(kMemory); }
TableView<CodePageRow> CodePageTable() { return ViewOf(kCodePages); }
TableView<CharsetRow> CharsetTable() { return ViewOf(kCharsets); }

// Tries the custom flag first, then the table. For a = 297 and b = 210 the values sought are
// second = 2970 and first = 2100, which fit the upright "a4" row.
std::string_view PaperNameBySize(uint32_t flags, int32_t a, int32_t b) {
  // The flag wins over the dimensions, so a custom size that happens to equal A4 is still reported
  // as custom.
  if ((flags & kCustomPaperSizeFlag) != 0) return "custompapersize";
  // Only the pair is special. A single -1 goes on to the search, where it becomes 4294967286 and
  // is far from every row.
  if (a == -1 && b == -1) return std::string_view();
  // Unsigned on purpose: tenfold a huge or negative size wraps instead of overflowing.
  const uint32_t second = 10u * static_cast<uint32_t>(a);
  // The arguments are crossed: b is compared with a row's first dimension and a with its second.
  // Swapping them would select the turned rows, which matters for 1200 by 2350, where the two
  // orientations have different names.
  const uint32_t first = 10u * static_cast<uint32_t>(b);
  for (const PaperSizeRow& row : kPaperSizes) {
    // The limit is strict and in tenths of a millimetre: against 2970, a size of 298 mm differs by
    // 10 and fits, while 299 mm differs by 20 and does not. Both dimensions must fit the same row.
    // With a = 235 and b = 120, "chou3jenv" is returned because it stands before the
    // "youchou3jenv" row of equal dimensions.
    if (Distance(row.second, second) < 20 && Distance(row.first, first) < 20) return row.name;
  }
  return std::string_view();
}

std::string_view PaperNameByCode(int32_t code) { return FirstNameWithCode(PaperCodeTable(), code); }

std::string_view MediaNameByCode(int32_t code) { return FirstNameWithCode(MediaCodeTable(), code); }

// Finds the row for the flag, then either returns its name or hands one of the byte arrays to
// NameInPositionBytes. Flag 8388608 with |current| holding {0, 1} gives "red"; for an ordinary
// flag neither array is read.
std::string_view MediaNameByFlag(uint32_t flag, ByteView current, ByteView custom_current) {
  for (const MediaFlagRow& row : kMediaFlags) {
    // The whole value must equal one row's flag. A combination such as 3 (1 and 2 together)
    // matches nothing, and 0 reaches the last row, whose name is empty.
    if (row.flag != flag) continue;
    // Building a view compares the characters, not the addresses. The result of the array lookup
    // is final, even when it is empty.
    if (std::string_view(row.name) == kCurrent2Flag)
      return NameInPositionBytes(current, MediaCurrent2Table());
    if (std::string_view(row.name) == kCustomCurrentFlag) {
      return NameInPositionBytes(custom_current, MediaCustomCurrentTable());
    }
    return row.name;
  }
  return std::string_view();
}

// Byte order decides before table order: the table is searched afresh for each non-zero byte, and
// the first hit ends the search. An empty view skips the loop, so its null pointer is never read.
std::string_view NameInPositionBytes(ByteView bytes, TableView<PositionRow> table) {
  // A row stores its position in 8 bits, so no row could describe a byte past index 255.
  const size_t positions = bytes.size < 256 ? bytes.size : 256;
  for (size_t position = 0; position < positions; ++position) {
    const uint8_t value = bytes.data[position];
    if (value == 0) continue;
    for (const PositionRow& row : table) {
      // The byte is compared as a whole, not bit by bit. With kMediaCurrent2 and bytes {3, 4}, the
      // 3 has no row and is passed over, and the 4 at position 1 gives "thick2".
      if (row.position == position && row.value == value) return row.name;
    }
  }
  return std::string_view();
}

// Collects matches instead of stopping at the first, so code 11 yields "tray3lct" and then
// "largecapacitytray"; an unlisted code yields an empty vector.
std::vector<std::string_view> TrayNamesByCode(int32_t code) {
  std::vector<std::string_view> names;
  for (const CodeRow& row : kTrayCodes) {
    if (row.code == code) names.push_back(row.name);
  }
  return names;
}

std::vector<std::string_view> TrayNamesByDisplayName(std::string_view display_name) {
  std::vector<std::string_view> names;
  for (const TrayNameRow& row : kTrayNames) {
    // The comparison is by content and length, so a display name with trailing spaces finds
    // nothing.
    if (display_name == row.display_name) names.push_back(row.keyword);
  }
  return names;
}

// Keeps the name of the latest threshold passed. For 300 MiB the walk passes 256 and stops at 320,
// giving "256mb"; 8 GiB passes every row and gives "2048mb".
std::string_view MemoryName(uint64_t bytes) {
  // The division rounds down, so one byte short of 128 MiB counts as 127 and gets no keyword.
  const uint64_t mib = bytes / 1048576;
  std::string_view name;
  for (const MemoryRow& row : kMemory) {
    // Stopping here relies on the rows being in ascending order; a smaller threshold placed after
    // a larger one could be missed.
    if (mib < row.threshold_mib) break;
    name = row.name;
  }
  return name;
}

int32_t CodePageForLanguage(int32_t language) {
  for (const CodePageRow& row : kCodePages) {
    if (row.language == language) return row.code_page;
  }
  return platform::kThreadAnsiCodePage;
}

int32_t LanguageForCharset(int32_t mib_enum) {
  for (const CharsetRow& row : kCharsets) {
    if (row.mib_enum == mib_enum) return row.language;
  }
  // Language 0 leads CodePageForLanguage to the thread's ANSI code page, so an unlisted character
  // set still ends in a usable lookup.
  return 0;
}

}  // namespace capsdb::reference
