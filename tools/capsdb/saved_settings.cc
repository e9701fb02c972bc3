/*
 * Turns the list of saved settings into JSON text and back, and moves that text in and out of the
 * store. Load goes through FromJson and Save through ToJson, while Put and Forget change only the
 * list in memory, so a change lasts only after Save.
 */
#include "saved_settings.h"

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace capsdb::tool {

// A missing value leaves *problem untouched; only unreadable text fills it.
SavedSettings SavedSettings::Load(FileStore& store, std::string* problem) {
  const std::optional<std::string> bytes = store.Read(kSavedSettingsName);
  if (!bytes) return {};
  std::optional<SavedSettings> settings = FromJson(*bytes);
  if (!settings) {
    *problem = "ignoring the saved settings in " + store.PathFor(kSavedSettingsName) +
               ": not a list of names and values";
    return {};
  }
  return std::move(*settings);
}

bool SavedSettings::Save(FileStore& store) const {
  // Only kFailed counts against the save, so removing a value that was never stored succeeds.
  if (settings_.empty()) return store.Remove(kSavedSettingsName) != FileStore::Removal::kFailed;
  const std::string text = ToJson();
  return store.Write(kSavedSettingsName, text.data(), text.size());
}

void SavedSettings::Put(const std::string& name, const std::string& value) {
  // With A=1, B=2 saved, Put(A, 3) leaves B=2, A=3.
  Forget(name);
  settings_.push_back({name, value});
}

bool SavedSettings::Forget(const std::string& name) {
  const auto end =
      std::remove_if(settings_.begin(), settings_.end(),
                     [&](const SavedSetting& setting) { return setting.name == name; });
  // Compared before erase, which invalidates end.
  const bool found = end != settings_.end();
  settings_.erase(end, settings_.end());
  return found;
}

std::string SavedSettings::ToJson() const {
  Json::Value array(Json::arrayValue);
  for (const SavedSetting& setting : settings_) {
    Json::Value entry(Json::objectValue);
    entry["name"] = setting.name;
    entry["value"] = setting.value;
    array.append(entry);
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  return Json::writeString(builder, array) + "\n";
}

// One bad entry rejects the whole list, so a part of it is never applied. Duplicate names are kept
// as read.
std::optional<SavedSettings> SavedSettings::FromJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isArray()) {
    return std::nullopt;
  }
  SavedSettings settings;
  for (const Json::Value& entry : root) {
    if (!entry.isObject() || !entry["name"].isString() || !entry["value"].isString() ||
        entry["name"].asString().empty()) {
      return std::nullopt;
    }
    settings.settings_.push_back({entry["name"].asString(), entry["value"].asString()});
  }
  return settings;
}

}  // namespace capsdb::tool
