// SerialStream: the growable byte image of the description cache. Writing appends; reading
// consumes from a position and fails, leaving its target untouched, when too few bytes remain.
#ifndef CAPSDB_BASE_SERIAL_STREAM_H_
#define CAPSDB_BASE_SERIAL_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace capsdb {

class SerialStream {
 public:
  SerialStream();
  explicit SerialStream(std::string bytes) : bytes_(std::move(bytes)) {}

  void WriteByte(bool value) { bytes_.push_back(value ? '\1' : '\0'); }
  void WriteRawByte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // Little-endian; signed numbers are written as their two's complement.
  void WriteU32(uint32_t value);
  // Byte count 2 * (units + 1), the UTF-16LE units, then a zero unit.
  void WriteText(const std::u16string& text);

  bool ReadByte(uint8_t* value);
  bool ReadU32(uint32_t* value);
  bool ReadI32(int32_t* value);
  // Takes the units up to the first zero within the counted bytes.
  bool ReadText(std::u16string* text);

  const std::string& bytes() const { return bytes_; }
  size_t position() const { return position_; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_SERIAL_STREAM_H_
