/*
 * Checks text against a limit's length and character class, and cuts text that is too long.
 * ValueCheck combines the two tests; Shorten only deals with length, so callers check characters
 * themselves. A chartype is a class name, optionally followed by ";" and a comma-separated list of
 * extra characters in hexadecimal, for example "numeric;0x2D". Lengths are measured in ANSI bytes,
 * not in UTF-16 units, so a text can be longer than its character count suggests.
 */
#include "capsdb/items/string_validation.h"

#include <cstdint>
#include <vector>

#include "capsdb/base/platform.h"

namespace capsdb {

namespace {

bool IsAsciiAlpha(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Covers the ASCII controls and DEL only; characters from 0x80 up are not treated as controls.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

enum class CharClass {
  kAlphabet,
  kNumeric,
  kAlphanumeric,
  kPrintableAscii,
  kValidPjl,
  kNoCheck,
  kAny
};

// Matching is exact and case-sensitive. An unrecognised name becomes kAny, which lets characters
// through just as kNoCheck does; the two stay apart so that IsKnownCharacterClass can tell them
// from each other.
CharClass ClassOf(const std::u16string& name) {
  if (name == u"alphabet") return CharClass::kAlphabet;
  if (name == u"numeric") return CharClass::kNumeric;
  if (name == u"alphanumeric") return CharClass::kAlphanumeric;
  if (name == u"printableascii") return CharClass::kPrintableAscii;
  if (name == u"validpjl") return CharClass::kValidPjl;
  if (name == u"nocheck") return CharClass::kNoCheck;
  return CharClass::kAny;
}

bool Passes(CharClass cls, char16_t c) {
  switch (cls) {
    case CharClass::kAlphabet:
      return c < 0x80 && IsAsciiAlpha(c);
    case CharClass::kNumeric:
      return c < 0x80 && IsAsciiDigit(c);
    case CharClass::kAlphanumeric:
      return c < 0x80 && (IsAsciiAlpha(c) || IsAsciiDigit(c));
    case CharClass::kPrintableAscii:
      return c >= 0x20 && c <= 0x7E;
    case CharClass::kValidPjl:
      // Tab is the one control character let through, and the double quote is the one other
      // character refused. Non-ASCII characters pass.
      return (c == u'\t' || !IsControl(c)) && c != u'"';
    case CharClass::kNoCheck:
    case CharClass::kAny:
      return true;
  }
  return true;
}

// Pieces separated by ";"; empty pieces between separators count, a trailing one does not,
// and an empty chartype has no pieces at all.
std::vector<std::u16string> SplitChartype(const std::u16string& chartype) {
  // "numeric;" gives one piece, "numeric;0x2D;" two and "numeric;;0x2D" three, the last of which
  // CharacterCheck rejects for its count.
  std::vector<std::u16string> pieces;
  if (chartype.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = chartype.find(u';', start);
    if (end == std::u16string::npos) {
      pieces.push_back(chartype.substr(start));
      break;
    }
    pieces.push_back(chartype.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// Extra characters as the signed 8-bit numbers they are compared as.
std::vector<int> ParseExtras(const std::u16string& list) {
  std::vector<int> extras;
  size_t start = 0;
  // With <= the element after a final comma is visited too; it is empty and adds nothing. The loop
  // ends because end is then the list's size and start moves past it.
  while (start <= list.size()) {
    size_t end = list.find(u',', start);
    if (end == std::u16string::npos) end = list.size();
    const std::u16string element = list.substr(start, end - start);
    // Elements without a 0x prefix are skipped silently, and so is one with a space before the
    // prefix, since nothing is trimmed.
    if (element.size() >= 2 && element[0] == u'0' && (element[1] == u'x' || element[1] == u'X')) {
      uint32_t value = 0;
      for (size_t i = 2; i < element.size(); ++i) {
        const char16_t c = element[i];
        int digit;
        if (c >= u'0' && c <= u'9')
          digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
          digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
          digit = c - u'A' + 10;
        else
          break;
        // Unsigned arithmetic may wrap on long input without harm, as only the low byte is used:
        // "0x2D" and "0x12D" both give 45, the hyphen.
        value = value * 16 + static_cast<uint32_t>(digit);
      }
      extras.push_back(static_cast<int8_t>(value & 0xFF));
    }
    start = end + 1;
  }
  return extras;
}

}  // namespace

// An empty value passes at once unless it is required and the test is strict; then it must meet
// the minimum like any other text. A value whose byte length cannot be determined is refused.
bool LengthCheck(const std::u16string& value, const StringLimitInfo& limit, bool strict) {
  if (value.empty() && (!limit.required || !strict)) return true;
  size_t length;
  if (!platform::AnsiByteLength(value, &length)) return false;
  // Widening to a signed type keeps a negative limit negative; compared as size_t it would turn
  // into a huge number.
  return static_cast<int64_t>(length) >= limit.minLength &&
         static_cast<int64_t>(length) <= limit.maxLength;
}

bool IsKnownCharacterClass(const std::u16string& name) { return ClassOf(name) != CharClass::kAny; }

bool CharacterCheck(const std::u16string& value, const std::u16string& chartype) {
  const std::vector<std::u16string> pieces = SplitChartype(chartype);
  // Comes before the test for an empty value, so a chartype with no pieces or more than two
  // refuses even empty text.
  if (pieces.size() != 1 && pieces.size() != 2) return false;
  if (value.empty()) return true;
  const CharClass cls = ClassOf(pieces[0]);
  // Returns before the extras are parsed, since they could add nothing to a class that admits
  // everything.
  if (cls == CharClass::kNoCheck) return true;
  const std::vector<int> extras = pieces.size() == 2 ? ParseExtras(pieces[1]) : std::vector<int>();
  // The extras are consulted only for characters the class refuses. With "numeric;0x2D" the value
  // "12-34" passes: the digits by class, the hyphen because its code 45 is in the list. A single
  // unmatched character fails the value.
  for (char16_t c : value) {
    if (Passes(cls, c)) continue;
    bool extra = false;
    for (int e : extras) extra = extra || static_cast<int>(c) == e;
    if (!extra) return false;
  }
  return true;
}

bool ValueCheck(const std::u16string& value, const StringLimitInfo& limit, bool strict) {
  return LengthCheck(value, limit, strict) && CharacterCheck(value, limit.chartype);
}

// True only when something was cut. Text that already fits, is below the minimum or cannot be
// measured gives false and is left unchanged, so a caller must not read false as "too long".
bool Shorten(std::u16string* value, const StringLimitInfo& limit) {
  size_t length;
  if (!platform::AnsiByteLength(*value, &length)) return false;
  if (static_cast<int64_t>(length) < limit.minLength ||
      static_cast<int64_t>(length) <= limit.maxLength) {
    return false;
  }
  std::u16string shortened = *value;
  // Measured again after each removal because one character can take more than one byte. With a
  // maximum of 8, twelve one-byte characters lose four; with two-byte characters and a maximum of
  // 7, the cut stops at 6 bytes.
  while (!shortened.empty()) {
    shortened.pop_back();
    if (!platform::AnsiByteLength(shortened, &length)) return false;
    if (static_cast<int64_t>(length) <= limit.maxLength) break;
  }
  *value = std::move(shortened);
  return true;
}

}  // namespace capsdb
