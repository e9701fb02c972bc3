#include "capsdb/multi_item_json.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include "capsdb/base/platform.h"

namespace capsdb {

namespace {

bool Parse(const std::u16string& json, Json::Value* root) {
  const std::string utf8 = platform::Utf8FromUnits(json);
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), root, &errors)) return false;
  return !root->isNull();
}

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
    pairs.emplace_back(platform::Utf16FromUtf8(key), platform::Utf16FromUtf8(value.asString()));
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
      if (element.isString()) names.push_back(platform::Utf16FromUtf8(element.asString()));
    }
  } else if (root.isObject()) {
    for (const std::string& key : SortedKeys(root)) {
      const Json::Value& element = root[key];
      if (element.isString()) names.push_back(platform::Utf16FromUtf8(element.asString()));
    }
  }
  return names;
}

}  // namespace capsdb
