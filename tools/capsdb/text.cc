/*
 * Converts between UTF-8 and UTF-16 by way of single code points, and quotes text for display.
 * Each converter decodes one character, replaces it if it is malformed, and hands it to the append
 * helper of the other encoding. The helpers do no checking themselves, so the converters must pass
 * them only valid code points.
 */
#include "text.h"

#include <cstdio>

namespace capsdb::tool {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top
// ten bits give 0xD83D and low ten bits 0xDE00.
void AppendUtf16(char32_t code_point, std::u16string* out) {
  if (code_point >= 0x10000) {
    code_point -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(code_point));
  }
}

// The lead byte carries the length and top bits, each later byte six more: 0x20AC becomes E2 82
// AC.
void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool IsSurrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int trail_count = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;  // overlong forms are rejected
    if (lead < 0x80) {
      code_point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      trail_count = 1, code_point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      trail_count = 2, code_point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      trail_count = 3, code_point = lead & 0x07, smallest = 0x10000;
    } else {
      // A stray continuation byte, or a lead of F8 and above, costs one replacement and one byte.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t next = i + 1;
    bool valid = true;
    for (int k = 0; k < trail_count; ++k, ++next) {
      if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    // The smallest value per length catches overlong forms: C0 80 decodes to 0, below 0x80, and is
    // replaced.
    if (!valid || code_point < smallest || code_point > 0x10FFFF || IsSurrogate(code_point)) {
      code_point = kReplacement;
    }
    AppendUtf16(code_point, &out);
    // After a broken sequence, next stands on the byte that did not fit, which is then read as a
    // new lead: E2 41 gives U+FFFD and then "A".
    i = next;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = text[i];
    // A high surrogate counts only with a low one right after it; the pair is consumed together,
    // and any other surrogate falls to the replacement below.
    if (code_point >= 0xD800 && code_point <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(code_point)) {
      code_point = kReplacement;
    }
    AppendUtf8(code_point, &out);
  }
  return out;
}

std::string FromWide(const char16_t* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

std::string Shown(std::string_view text) {
  // Empty text starts as not plain, so it shows as "" and stays visible as a token.
  bool plain = !text.empty();
  for (char c : text) {
    // The unsigned value keeps UTF-8 bytes from 0x80 up out of the control range where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\') plain = false;
  }
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for a backslash, x, two hex digits and the terminator, as in \x1B.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace capsdb::tool
