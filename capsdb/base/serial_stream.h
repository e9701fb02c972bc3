// SerialStream: the growable byte image of the description cache. Writing appends; reading
// consumes from a position and fails, leaving its target untouched, when too few bytes remain.
#ifndef CAPSDB_BASE_SERIAL_STREAM_H_
#define CAPSDB_BASE_SERIAL_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace capsdb {

class SerialStream {
 public:
  // A text as the image holds it: the units before its first zero, little-endian, not copied.
  // It stays valid while the stream lives and is not written to.
  struct TextView {
    const unsigned char* data = nullptr;
    size_t units = 0;

    bool empty() const { return units == 0; }
    bool Equals(std::u16string_view text) const;
    void CopyTo(std::u16string* text) const;
  };

  SerialStream();
  // Out of line: inlined, GCC's uninitialised-read analysis loses track of what a moved short
  // string holds and warns at the reads that follow.
  explicit SerialStream(std::string bytes);
  // Reads bytes the stream takes over as they are, such as an inflated image, which then need
  // not be zeroed and copied into a string first.
  SerialStream(std::unique_ptr<char[]> bytes, size_t size)
      : owned_(std::move(bytes)), ownedSize_(size) {}

  void WriteByte(bool value) { bytes_.push_back(value ? '\1' : '\0'); }
  void WriteRawByte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // Little-endian; signed numbers are written as their two's complement.
  void WriteU32(uint32_t value);
  // Byte count 2 * (units + 1), the UTF-16LE units, then a zero unit.
  void WriteText(const std::u16string& text);

  // The small readers are inline: the cache reader calls them for every field of every record.
  bool ReadByte(uint8_t* value) {
    if (size() == position_) return false;
    *value = static_cast<uint8_t>(data()[position_++]);
    return true;
  }
  bool ReadU32(uint32_t* value) {
    if (size() - position_ < 4) return false;
    *value = LoadU32(position_);
    position_ += 4;
    return true;
  }
  bool ReadI32(int32_t* value);
  // Takes the units up to the first zero within the counted bytes.
  bool ReadText(std::u16string* text);
  // The same, also handing back the counted bytes after that first zero unit (empty when the
  // text has none beyond its terminator). Such trailing bytes let a record carry data that a
  // plain text read passes over.
  bool ReadText(std::u16string* text, std::string* trailer);
  // The same without making a string, for texts that are only compared or often empty.
  bool ReadTextView(TextView* text) { return NextText(text, nullptr); }
  // A count of elements that each take at least minimumBytes; fails, consuming nothing, when
  // that many could not fit into the bytes that remain. This bounds every allocation and loop
  // a count drives by the size of the image.
  bool ReadCount(uint32_t* count, size_t minimumBytes) {
    if (size() - position_ < 4) return false;
    const uint32_t value = LoadU32(position_);
    if (minimumBytes != 0 && value > (size() - position_ - 4) / minimumBytes) return false;
    position_ += 4;
    *count = value;
    return true;
  }
  // A text followed by raw bytes inside the same byte count: the text, a zero unit, the bytes,
  // a zero byte when needed to keep the count even, then the closing zero unit.
  void WriteTextWithTrailer(const std::u16string& text, const std::string& trailer);

  size_t remaining() const { return size() - position_; }

  // What was written, or the string the stream reads.
  const std::string& bytes() const { return bytes_; }
  size_t position() const { return position_; }

 private:
  // Parses the text at the position and moves past its counted bytes; *count (when asked) is the
  // byte count the text was written with.
  bool NextText(TextView* text, uint32_t* count);
  // The little-endian u32 at the offset; the caller has checked that four bytes are there.
  uint32_t LoadU32(size_t offset) const {
    // The compiler merges the four loads into one on little-endian machines.
    const auto* data = reinterpret_cast<const unsigned char*>(this->data() + offset);
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  }

  // The bytes reads consume.
  const char* data() const { return owned_ ? owned_.get() : bytes_.data(); }
  size_t size() const { return owned_ ? ownedSize_ : bytes_.size(); }

  std::string bytes_;
  std::unique_ptr<char[]> owned_;
  size_t ownedSize_ = 0;
  size_t position_ = 0;
};

}  // namespace capsdb

#endif  // CAPSDB_BASE_SERIAL_STREAM_H_
