// Table text: a table item's value, rows of cells, each cell ended by ":" and the last cell of
// a row by ";" (for example "a:b:c;d:e:f;").
#ifndef CAPSDB_BASE_TABLE_TEXT_H_
#define CAPSDB_BASE_TABLE_TEXT_H_

#include <string>
#include <vector>

namespace capsdb {

using TableRow = std::vector<std::u16string>;

// Splits a text into rows. A row keeps only its completed cells, so characters after the last
// ";" form a row with one cell too few (and nothing at all after the last ";" forms no row).
std::vector<TableRow> SplitTableRows(const std::u16string& text);
// Rows of exactly `columns` cells each; false when any row has another count.
bool ParseTableRows(const std::u16string& text, size_t columns, std::vector<TableRow>* rows);
// The normal form: cells joined by ":", each row ended by ";".
std::u16string JoinTableRows(const std::vector<TableRow>& rows);

}  // namespace capsdb

#endif  // CAPSDB_BASE_TABLE_TEXT_H_
