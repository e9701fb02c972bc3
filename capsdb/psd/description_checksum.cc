/*
 * Sums the bytes of a description entry and compares that sum with the hexadecimal value kept in a
 * sibling .chk entry. ComputeCheckFailed receives the sum from its caller, finds the sibling
 * through ChecksumEntryName and reads its value with ParseHex. No state is kept between calls.
 */
#include "capsdb/psd/description_checksum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capsdb/xml/checksum_document.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

uint32_t PsdHash(std::string_view bytes) {
  // Every cached load sums the whole model entry, so the bulk goes 16 bytes at a time.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  uint64_t wide = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // Differences against zero are the bytes themselves, so each step adds at most 8 * 255 = 2040
    // to either 64-bit lane.
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(chunk, zero));
  }
  uint64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), lanes);
  wide = halves[0] + halves[1];
#endif
  // Takes what the 16-byte steps left, such as the last 4 of 20 bytes, or the whole input without
  // SSE2.
  for (; i < size; ++i) wide += data[i];
  // Modulo 2^32, as a byte-by-byte sum with 32-bit wrap-around gives.
  return static_cast<uint32_t>(wide);
}

std::u16string ChecksumEntryName(const std::u16string& entryName) {
  const size_t dot = entryName.rfind(u'.');
  return (dot == std::u16string::npos ? entryName : entryName.substr(0, dot)) + u".chk";
}

uint32_t ParseHex(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Pinning the value here keeps the next multiplication by 16 within 64 bits, however many
    // digits follow.
    if (value > 0xFFFFFFFFu) overflow = true, value = 0xFFFFFFFFu;
  }
  // Overflow wins over a minus sign, while "-1" wraps to 0xFFFFFFFF. Text without digits gives 0.
  if (overflow) return 0xFFFFFFFFu;
  const uint32_t result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

bool ComputeCheckFailed(const std::u16string& entryName, DescriptionArchive& archive,
                        uint32_t psdhash) {
  std::string bytes;
  // True means failed: a missing, empty or unparsable checksum entry counts the same as a wrong
  // sum.
  if (!archive.ReadEntry(ChecksumEntryName(entryName), &bytes) || bytes.empty()) return true;
  std::unique_ptr<ChecksumDocument> document = ChecksumDocument::FromMemory(bytes);
  if (!document) return true;
  const OptionalText value = document->Attribute(u"value");
  if (!value.IsPresent()) return true;
  return ParseHex(value.Value()) != psdhash;
}

}  // namespace capsdb
