/*
 * Tries each width source only while the width is still 0, and measures text by counting
 * characters.
 */
#include "terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace capsdb::tool {

namespace {

// Narrower than this, no layout is readable anyway.
constexpr size_t kNarrowest = 40;

}  // namespace

size_t OutputWidth() {
  size_t width = 0;
  winsize size = {};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) width = size.ws_col;
  if (width == 0) {
    const char* columns = std::getenv("COLUMNS");
    char* end = nullptr;
    const long parsed = columns ? std::strtol(columns, &end, 10) : 0;
    // Rejects an empty value, trailing text such as "80x", and numbers outside 1 to 9999.
    if (columns && *columns && *end == '\0' && parsed > 0 && parsed < 10000) {
      width = static_cast<size_t>(parsed);
    }
  }
  if (width == 0) width = kDefaultWidth;
  return std::max(width, kNarrowest);
}

size_t DisplayWidth(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count
    // once.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace capsdb::tool
