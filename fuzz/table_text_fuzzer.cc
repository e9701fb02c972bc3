// Table text, the value form of table items: splitting, parsing for a column count given by the
// first byte, and the normal form, which must parse back to the same rows.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "capsdb/base/table_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  if (size == 0) return 0;
  const size_t columns = data[0] % 8;
  const std::u16string text =
      fuzz::Utf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  SplitTableRows(text);
  std::vector<TableRow> rows;
  // With no columns a row is a lone ";", which reads back as one empty cell: no round trip.
  if (ParseTableRows(text, columns, &rows) && columns > 0) {
    std::vector<TableRow> again;
    if (!ParseTableRows(JoinTableRows(rows), columns, &again) || again != rows) __builtin_trap();
  }
  return 0;
}
