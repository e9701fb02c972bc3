/*
 * Splits table text into rows of cells and joins rows back into text. ParseTableRows relies on
 * SplitTableRows for the scan and adds the width check. Nothing is escaped, so text from
 * JoinTableRows splits into the same rows only while every row has a cell and no cell holds ":" or
 * ";".
 */
#include "capsdb/base/table_text.h"

namespace capsdb {

std::vector<TableRow> SplitTableRows(const std::u16string& text) {
  std::vector<TableRow> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u';', start);
    const bool terminated = end != std::u16string::npos;
    if (!terminated) end = text.size();
    TableRow row;
    size_t cell = start;
    // In "a:b;c:d" the second row keeps "c" and drops "d".
    for (size_t colon = text.find(u':', cell); colon != std::u16string::npos && colon < end;
         colon = text.find(u':', cell)) {
      row.push_back(text.substr(cell, colon - cell));
      cell = colon + 1;
    }
    // The last cell counts only when ";" completes it.
    if (terminated) row.push_back(text.substr(cell, end - cell));
    rows.push_back(std::move(row));
    start = terminated ? end + 1 : text.size();
  }
  return rows;
}

bool ParseTableRows(const std::u16string& text, size_t columns, std::vector<TableRow>* rows) {
  // Parsing into a local leaves *rows untouched on failure. Empty text gives no rows and passes
  // for any column count.
  std::vector<TableRow> parsed = SplitTableRows(text);
  for (const TableRow& row : parsed) {
    if (row.size() != columns) return false;
  }
  *rows = std::move(parsed);
  return true;
}

std::u16string JoinTableRows(const std::vector<TableRow>& rows) {
  std::u16string text;
  for (const TableRow& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text.push_back(u':');
      text += row[i];
    }
    text.push_back(u';');
  }
  return text;
}

}  // namespace capsdb
