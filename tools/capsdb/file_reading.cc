/*
 * Reads a regular file into memory byte for byte, turning failures to open or read it into an
 * empty optional.
 */
#include "file_reading.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace capsdb::tool {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code error;
  // With the error code, a failed status query gives false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace capsdb::tool
