#include "capsdb/multi_item_json.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include "capsdb/base/limits.h"
#include "capsdb/base/platform.h"

namespace capsdb {

namespace {

// Text after the root, or a root that is not an array or object, makes the whole text invalid,
// so that text which is not JSON changes nothing.
bool Parse(const std::u16string& json, Json::Value* root) {
  const std::string utf8 = platform::Utf8FromUnits(json);
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  // Text after the root makes the whole text not JSON. A scalar root stays JSON: a reset of one
  // names no item but still evaluates once.
  builder["failIfExtra"] = true;
  builder["stackLimit"] = limits::kMaxJsonDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), root, &errors)) return false;
  } catch (const Json::Exception&) {
    return false;  // nesting beyond the stack limit throws
  }
  return !root->isNull();
}

// A C caller reads a text only up to its first zero unit, so a name or value holding one would
// be stored as something other than what the caller reads back.
bool HoldsZero(const std::string& text) { return text.find('\0') != std::string::npos; }

std::vector<std::string> SortedKeys(const Json::Value& object) {
  std::vector<std::string> keys = object.getMemberNames();
  // std::string orders by unsigned byte, which is the order the names are visited in.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> ParseSetPairs(const std::u16string& json) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  Json::Value root;
  if (!Parse(json, &root) || !root.isObject()) return pairs;
  for (const std::string& key : SortedKeys(root)) {
    const Json::Value& value = root[key];
    if (!value.isString()) continue;
    const std::string text = value.asString();
    if (HoldsZero(key) || HoldsZero(text)) continue;
    pairs.emplace_back(platform::Utf16FromUtf8(key), platform::Utf16FromUtf8(text));
  }
  return pairs;
}

bool HasMultiItemRoot(const std::u16string& json, bool objectOnly) {
  Json::Value root;
  return Parse(json, &root) && (!objectOnly || root.isObject());
}

std::vector<std::u16string> ParseResetNames(const std::u16string& json) {
  std::vector<std::u16string> names;
  Json::Value root;
  if (!Parse(json, &root)) return names;
  if (root.isArray()) {
    for (const Json::Value& element : root) {
      if (element.isString() && !HoldsZero(element.asString())) {
        names.push_back(platform::Utf16FromUtf8(element.asString()));
      }
    }
  } else if (root.isObject()) {
    for (const std::string& key : SortedKeys(root)) {
      const Json::Value& element = root[key];
      if (element.isString() && !HoldsZero(element.asString())) {
        names.push_back(platform::Utf16FromUtf8(element.asString()));
      }
    }
  }
  return names;
}

}  // namespace capsdb
