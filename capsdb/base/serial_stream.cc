#include "capsdb/base/serial_stream.h"

namespace capsdb {

namespace {
constexpr size_t kInitialCapacity = 100000;
}  // namespace

SerialStream::SerialStream() { bytes_.reserve(kInitialCapacity); }

void SerialStream::WriteU32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

void SerialStream::WriteText(const std::u16string& text) {
  WriteU32(static_cast<uint32_t>(2 * (text.size() + 1)));
  for (char16_t unit : text) {
    bytes_.push_back(static_cast<char>(unit & 0xFF));
    bytes_.push_back(static_cast<char>(unit >> 8));
  }
  bytes_.push_back('\0');
  bytes_.push_back('\0');
}

bool SerialStream::ReadByte(uint8_t* value) {
  if (bytes_.size() - position_ < 1) return false;
  *value = static_cast<uint8_t>(bytes_[position_++]);
  return true;
}

bool SerialStream::ReadU32(uint32_t* value) {
  if (bytes_.size() - position_ < 4) return false;
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    result |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[position_ + i])) << (8 * i);
  }
  position_ += 4;
  *value = result;
  return true;
}

bool SerialStream::ReadI32(int32_t* value) {
  uint32_t raw;
  if (!ReadU32(&raw)) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

bool SerialStream::ReadText(std::u16string* text) {
  if (bytes_.size() - position_ < 4) return false;
  size_t start = position_;
  uint32_t count;
  ReadU32(&count);
  if (bytes_.size() - position_ < count) {
    position_ = start;
    return false;
  }
  std::u16string result;
  for (size_t i = 0; i + 1 < count; i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes_[position_ + i]) |
                                          (static_cast<uint8_t>(bytes_[position_ + i + 1]) << 8));
    if (unit == 0) break;
    result.push_back(unit);
  }
  position_ += count;
  *text = std::move(result);
  return true;
}

}  // namespace capsdb
