// The JSON texts of the multi-item set and reset functions: an object mapping item names to
// string values, and a list (array or object) of item names to reset.
#ifndef CAPSDB_MULTI_ITEM_JSON_H_
#define CAPSDB_MULTI_ITEM_JSON_H_

#include <string>
#include <utility>
#include <vector>

namespace capsdb {

// (name, value) for every string member of a JSON object, in ascending byte order of the
// UTF-8 names; anything else (not JSON, not an object) gives nothing.
std::vector<std::pair<std::u16string, std::u16string>> ParseSetPairs(const std::u16string& json);
// Every string element of an array (in order) or object (in key order).
std::vector<std::u16string> ParseResetNames(const std::u16string& json);
// Whether the text is JSON with a non-null root (and, with objectOnly, an object root); any
// other text must leave the object untouched.
bool HasMultiItemRoot(const std::u16string& json, bool objectOnly);

}  // namespace capsdb

#endif  // CAPSDB_MULTI_ITEM_JSON_H_
