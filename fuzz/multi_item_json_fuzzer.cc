// The JSON texts of the multi-item set and reset functions, as the caller's UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capsdb/multi_item_json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  const std::u16string json =
      fuzz::Utf16(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [name, value] : ParseSetPairs(json)) {
    // What the caller reads back must be what was parsed: no zero unit inside.
    if (name.find(u'\0') != std::u16string::npos || value.find(u'\0') != std::u16string::npos) {
      __builtin_trap();
    }
  }
  ParseResetNames(json);
  HasMultiItemRoot(json, true);
  HasMultiItemRoot(json, false);
  return 0;
}
