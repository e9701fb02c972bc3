#include "capsdb/base/serial_stream.h"

#include <cstring>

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

bool SerialStream::ReadText(std::u16string* text) { return ReadText(text, nullptr); }

bool SerialStream::ReadText(std::u16string* text, std::string* trailer) {
  if (bytes_.size() - position_ < 4) return false;
  size_t start = position_;
  uint32_t count;
  ReadU32(&count);
  if (bytes_.size() - position_ < count) {
    position_ = start;
    return false;
  }
  // Find the first zero unit, then convert in one pass into the target's own buffer: the cache
  // reader spends most of its time here.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data() + position_);
  size_t i = 0;
  while (i + 1 < count && (data[i] | data[i + 1]) != 0) i += 2;
  text->resize(i / 2);
  char16_t* out = text->data();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The image's units are little-endian, as this machine's are.
  if (i != 0) std::memcpy(out, data, i);
#else
  for (size_t k = 0; k < i; k += 2) *out++ = static_cast<char16_t>(data[k] | (data[k + 1] << 8));
#endif
  if (trailer) {
    // What lies between the first zero unit and the closing one.
    const size_t from = i + 2;
    const size_t to = count >= 2 ? count - 2 : 0;
    if (from < to) {
      trailer->assign(bytes_, position_ + from, to - from);
    } else {
      trailer->clear();
    }
  }
  position_ += count;
  return true;
}

bool SerialStream::ReadCount(uint32_t* count, size_t minimumBytes) {
  const size_t start = position_;
  uint32_t value;
  if (!ReadU32(&value)) return false;
  if (minimumBytes != 0 && value > remaining() / minimumBytes) {
    position_ = start;
    return false;
  }
  *count = value;
  return true;
}

void SerialStream::WriteTextWithTrailer(const std::u16string& text, const std::string& trailer) {
  const size_t padding = trailer.size() % 2;
  WriteU32(static_cast<uint32_t>(2 * (text.size() + 1) + trailer.size() + padding + 2));
  for (char16_t unit : text) {
    bytes_.push_back(static_cast<char>(unit & 0xFF));
    bytes_.push_back(static_cast<char>(unit >> 8));
  }
  bytes_.append(2, '\0');
  bytes_.append(trailer);
  bytes_.append(padding + 2, '\0');
}

}  // namespace capsdb
