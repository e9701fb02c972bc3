// Saved settings: values an administrator set with "capsdb set", kept in the model's data store
// under a name of the tool's own and applied as validated sets, in the order saved, right after
// every later run creates the object. SavedSettings is a plain list; the store owns the bytes.
#ifndef CAPSDB_TOOLS_CAPSDB_SAVED_SETTINGS_H_
#define CAPSDB_TOOLS_CAPSDB_SAVED_SETTINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "file_store.h"

namespace capsdb::tool {

// The store name of the list; the library's own names never start with "capsdb".
inline constexpr char16_t kSavedSettingsName[] = u"capsdb_saved_settings";

struct SavedSetting {
  std::string name;
  std::string value;
  bool operator==(const SavedSetting& other) const {
    return name == other.name && value == other.value;
  }
};

class SavedSettings {
 public:
  // The list kept in the store; empty when there is none. A value that is not such a list is
  // left alone, reported in *problem and read as empty.
  static SavedSettings Load(FileStore& store, std::string* problem);
  // Writes the list, or removes the stored value when the list is empty. False when the store
  // could not be changed (the store notes why).
  bool Save(FileStore& store) const;

  // Sets the value of a name: an earlier entry of the name goes, the new one comes last, so the
  // order of application follows the order the values were set in.
  void Put(const std::string& name, const std::string& value);
  // False when the name had no saved value.
  bool Forget(const std::string& name);
  void Clear() { settings_.clear(); }

  const std::vector<SavedSetting>& settings() const { return settings_; }
  bool empty() const { return settings_.empty(); }

  // The JSON text of the list: an array of {"name": ..., "value": ...} objects.
  std::string ToJson() const;
  static std::optional<SavedSettings> FromJson(const std::string& text);

 private:
  std::vector<SavedSetting> settings_;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_SAVED_SETTINGS_H_
