// Text helpers of the capsdb tool: UTF-8 <-> UTF-16 for the library boundary, and the quoting
// used by the readable output. The tool converts on its own so that it needs nothing from the
// library's internal headers.
#ifndef CAPSDB_TOOLS_CAPSDB_TEXT_H_
#define CAPSDB_TOOLS_CAPSDB_TEXT_H_

#include <string>
#include <string_view>

namespace capsdb::tool {

// Invalid UTF-8 sequences and lone surrogates become U+FFFD, so the result is always valid.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// A zero-terminated UTF-16 string from the library; null gives "".
std::string FromWide(const char16_t* text);

// The text as one token for the readable output: unchanged when it is non-empty and has no
// white space, quote or control character; otherwise in double quotes with \" \\ \n \t \xNN.
std::string Shown(std::string_view text);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_TEXT_H_
