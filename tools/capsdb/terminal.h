// The width the readable output is laid out for: the terminal's when standard output is one,
// else $COLUMNS, else 80 columns. Stateless.
#ifndef CAPSDB_TOOLS_CAPSDB_TERMINAL_H_
#define CAPSDB_TOOLS_CAPSDB_TERMINAL_H_

#include <cstddef>
#include <string>

namespace capsdb::tool {

inline constexpr size_t kDefaultWidth = 80;

size_t OutputWidth();

// Columns a UTF-8 text takes: one per character.
size_t DisplayWidth(const std::string& text);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_TERMINAL_H_
