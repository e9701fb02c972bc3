// Constant tables that turn a printer's numeric codes and texts into description keywords:
// paper sizes, media types, trays, memory sizes, and the code pages of its character sets.
//
// The tables are static data shared by every object; the names returned are views of string
// literals and stay valid for the life of the process.
#ifndef CAPSDB_BASE_REFERENCE_TABLES_H_
#define CAPSDB_BASE_REFERENCE_TABLES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace capsdb::reference {

// A read-only view of one table's rows.
template <typename Row>
struct TableView {
  const Row* rows;
  size_t size;
  const Row* begin() const { return rows; }
  const Row* end() const { return rows + size; }
  const Row& operator[](size_t index) const { return rows[index]; }
};

// A read-only view of bytes that the printer reported.
struct ByteView {
  ByteView() = default;
  ByteView(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
  ByteView(const std::vector<uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}
  template <size_t N>
  ByteView(const uint8_t (&bytes)[N]) : data(bytes), size(N) {}

  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Dimensions in tenths of a millimetre.
struct PaperSizeRow {
  const char* name;
  uint32_t first;
  uint32_t second;
};
struct CodeRow {
  int32_t code;
  const char* name;
};
struct MediaFlagRow {
  uint32_t flag;
  const char* name;
};
// A media type that a set bit in byte |position| of a bit array stands for.
struct PositionRow {
  uint8_t position;
  uint8_t value;
  const char* name;
};
struct TrayNameRow {
  const char* display_name;
  const char* keyword;
};
struct MemoryRow {
  uint32_t threshold_mib;
  const char* name;
};
struct CodePageRow {
  int32_t language;
  int32_t code_page;
};
struct CharsetRow {
  int32_t mib_enum;
  int32_t language;
};

TableView<PaperSizeRow> PaperSizeTable();
TableView<CodeRow> PaperCodeTable();
TableView<CodeRow> MediaCodeTable();
TableView<MediaFlagRow> MediaFlagTable();
// The bit arrays behind the flags "tbl_mediatype_current2" and "tbl_mediatype_customcurrent".
// Each ends with a row of empty name that no non-zero byte matches.
TableView<PositionRow> MediaCurrent2Table();
TableView<PositionRow> MediaCustomCurrentTable();
TableView<CodeRow> TrayCodeTable();
TableView<TrayNameRow> TrayNameTable();
TableView<MemoryRow> MemoryTable();
TableView<CodePageRow> CodePageTable();
TableView<CharsetRow> CharsetTable();

// The flag bit that marks a user-defined paper size.
inline constexpr uint32_t kCustomPaperSizeFlag = 0x100;

// The paper keyword for a size of a by b whole millimetres: "custompapersize" when |flags|
// has kCustomPaperSizeFlag; otherwise the first row whose second dimension is within 2 mm of a
// and whose first is within 2 mm of b; "" when none matches or both are -1. The sizes are
// taken as unsigned 32-bit values, so a negative one is huge and matches nothing.
std::string_view PaperNameBySize(uint32_t flags, int32_t a, int32_t b);
std::string_view PaperNameByCode(int32_t code);
std::string_view MediaNameByCode(int32_t code);

// The media keyword for a management media-type flag; the two table flags are resolved through
// the matching bit array. "" when nothing matches.
std::string_view MediaNameByFlag(uint32_t flag, ByteView current, ByteView custom_current);

// The first name in |table| that a non-zero byte of |bytes| (positions 0 to 255, in order)
// matches exactly; "" when none does.
std::string_view NameInPositionBytes(ByteView bytes, TableView<PositionRow> table);

// Every tray keyword for a code or a display name, in table order; possibly none.
std::vector<std::string_view> TrayNamesByCode(int32_t code);
std::vector<std::string_view> TrayNamesByDisplayName(std::string_view display_name);

// The memory keyword for a size in bytes: the name of the last threshold (in whole MiB) the
// size reaches. 64-bit so that printers with 4 GiB or more are not cut short.
std::string_view MemoryName(uint64_t bytes);

// The code page for a printer language index; 3 (the thread's ANSI code page) when unlisted.
int32_t CodePageForLanguage(int32_t language);
// The language index for an IANA character-set MIB enum; 0 when unlisted.
int32_t LanguageForCharset(int32_t mib_enum);

}  // namespace capsdb::reference

#endif  // CAPSDB_BASE_REFERENCE_TABLES_H_
