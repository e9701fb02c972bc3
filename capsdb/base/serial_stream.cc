#include "capsdb/base/serial_stream.h"

#include <cstring>

namespace capsdb {

namespace {
constexpr size_t kInitialCapacity = 100000;
}  // namespace

SerialStream::SerialStream() { bytes_.reserve(kInitialCapacity); }
SerialStream::SerialStream(std::string bytes) : bytes_(std::move(bytes)) {}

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

bool SerialStream::ReadI32(int32_t* value) {
  uint32_t raw;
  if (!ReadU32(&raw)) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

bool SerialStream::TextView::Equals(std::u16string_view text) const {
  if (text.size() != units) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return units == 0 || std::memcmp(data, text.data(), 2 * units) == 0;
#else
  for (size_t k = 0; k < units; ++k) {
    if (text[k] != static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8))) return false;
  }
  return true;
#endif
}

void SerialStream::TextView::CopyTo(std::u16string* text) const {
  if (units == 0) {  // many texts are, and clearing costs less than resizing
    text->clear();
    return;
  }
  text->resize(units);
  char16_t* out = text->data();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The image's units are little-endian, as this machine's are. Most texts are a few units
  // long, which copies of a fixed size move sooner than a call does; the last copy may overlap
  // the one before it.
  if (units >= 4) {
    for (size_t k = 0; k + 4 <= units; k += 4) std::memcpy(out + k, data + 2 * k, 8);
    std::memcpy(out + units - 4, data + 2 * (units - 4), 8);
    return;
  }
#endif
  for (size_t k = 0; k < units; ++k) {
    out[k] = static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
  }
}

bool SerialStream::NextText(TextView* text, uint32_t* countOut) {
  if (size() - position_ < 4) return false;
  const uint32_t count = LoadU32(position_);
  if (size() - position_ - 4 < count) return false;
  position_ += 4;
  // Find the first zero unit: the cache reader spends much of its time here.
  const auto* data = reinterpret_cast<const uint8_t*>(this->data() + position_);
  size_t i = 0;
  bool found = false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Four units at a time: a unit is zero when its 16-bit lane of the word is. The lowest
  // flagged lane is exact, and on this machine the lowest lane is the first unit.
  constexpr uint64_t kLow = 0x0001000100010001u;
  constexpr uint64_t kHigh = 0x8000800080008000u;
  const auto firstZero = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, data + at, 8);
    const uint64_t zero = (word - kLow) & ~word & kHigh;
    if (zero == 0) return false;
    i = at + static_cast<size_t>(__builtin_ctzll(zero) / 16) * 2;
    return true;
  };
  while (i + 8 <= count && !(found = firstZero(i))) i += 8;
  // The rest in one word that ends with the last whole unit and may overlap what was searched:
  // its lanes before i hold no zero unit.
  if (!found && i < count && count >= 8) {
    found = firstZero((count - 8) & ~static_cast<size_t>(1));
    if (!found) i = count & ~static_cast<size_t>(1);
  }
#endif
  if (!found) {
    while (i + 1 < count && (data[i] | data[i + 1]) != 0) i += 2;
  }
  text->data = data;
  text->units = i / 2;
  if (countOut) *countOut = count;
  position_ += count;
  return true;
}

bool SerialStream::ReadText(std::u16string* text) {
  TextView view;
  if (!NextText(&view, nullptr)) return false;
  view.CopyTo(text);
  return true;
}

bool SerialStream::ReadText(std::u16string* text, std::string* trailer) {
  TextView view;
  uint32_t count = 0;
  if (!NextText(&view, &count)) return false;
  view.CopyTo(text);
  if (trailer) {
    // What lies between the first zero unit and the closing one.
    const size_t from = 2 * view.units + 2;
    const size_t to = count >= 2 ? count - 2 : 0;
    const size_t start = position_ - count;
    if (from < to) {
      trailer->assign(data() + start + from, to - from);
    } else {
      trailer->clear();
    }
  }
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
