// String-value validation with code-page conversion: a limit and a thread code page chosen by
// the first bytes, then the chartype and the value as UTF-16 texts separated by a zero unit pair.
// Also converts the value to and from every explicit code page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capsdb/base/platform.h"
#include "capsdb/items/string_validation.h"
#include "fuzz_support.h"

namespace {

const char* const kCodesets[] = {"", "UTF-8", "CP1252", "CP932", "EUC-KR", "CP950", "EUC-CN"};
const int kCodePages[] = {3, 932, 1252, 1250, 1253, 1251, 1254, 1257, 51936, 950, 51949};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  if (size < 4) return 0;
  platform::SetThreadAnsiCodesetForTesting(kCodesets[data[0] % std::size(kCodesets)]);
  StringLimitInfo limit;
  limit.minLength = static_cast<int8_t>(data[1]);
  limit.maxLength = static_cast<int8_t>(data[2]);
  limit.required = (data[3] & 1) != 0;
  const bool strict = (data[3] & 2) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  limit.chartype = fuzz::Utf16(fuzz::TakeUntil(&rest, std::string_view("\0\0", 2)));
  std::u16string value = fuzz::Utf16(rest);

  LengthCheck(value, limit, strict);
  CharacterCheck(value, limit.chartype);
  ValueCheck(value, limit, strict);
  std::u16string shortened = value;
  // A negative max fits nothing, so even an empty value counts as shortened then.
  if (Shorten(&shortened, limit) && limit.maxLength >= 0 && shortened.size() >= value.size()) {
    __builtin_trap();
  }
  for (int code_page : kCodePages) {
    std::string bytes;
    std::u16string back;
    if (platform::FromUtf16(value, code_page, &bytes)) platform::ToUtf16(bytes, code_page, &back);
    platform::ToUtf16(std::string(rest), code_page, &back);
  }
  platform::SetThreadAnsiCodesetForTesting("");
  return 0;
}
