/*
 * Each command works on one model's FileStore and answers with an exit status. RunStoreCommand
 * picks the helper: two act on the customisation document directly, while the third loads the
 * saved settings, edits them in memory and writes them back. Any other command gets a failure
 * status without a message, so IsStoreCommand tells beforehand which ones belong here.
 */
#include "store_commands.h"

#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "saved_settings.h"
#include "text.h"

namespace capsdb::tool {

namespace {

constexpr int kExitFailure = 1;

void PrintJson(const Json::Value& value, std::ostream& out) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  out << Json::writeString(builder, value) << "\n";
}

int PrintCustomisation(const Options& options, FileStore& store, std::ostream& out,
                       std::ostream& err) {
  const std::optional<std::string> document = store.Read(kCustomisationName);
  if (!document) {
    err << "capsdb: no customisation document is stored for " << options.model << " (in "
        << store.directory() << ")\n";
    return kExitFailure;
  }
  if (options.json) {
    Json::Value root(Json::objectValue);
    root["path"] = store.PathFor(kCustomisationName);
    root["document"] = *document;
    PrintJson(root, out);
  } else {
    // Written as read, with no newline added, so redirected output holds the same text as the
    // document.
    out << *document;
  }
  return 0;
}

int RemoveCustomisation(const Options& options, FileStore& store, std::ostream& out) {
  const std::string path = store.PathFor(kCustomisationName);
  switch (store.Remove(kCustomisationName)) {
    case FileStore::Removal::kRemoved:
      out << "removed " << path << "\n";
      return 0;
    // Absence counts as success, so a repeated removal still gives 0.
    case FileStore::Removal::kAbsent:
      out << "no customisation document was stored for " << options.model << "\n";
      return 0;
    case FileStore::Removal::kFailed:
      break;
  }
  return kExitFailure;  // the store's problem says why
}

// Works in the order load, edit, save, report. An unknown name does not stop the others: if a is
// saved and b is not, asking for both forgets a, complains about b and returns 1.
int ForgetSettings(const Options& options, FileStore& store, std::ostream& out, std::ostream& err) {
  std::string problem;
  SavedSettings settings = SavedSettings::Load(store, &problem);
  // Stopping here keeps settings that failed to load from being overwritten by the save below.
  if (!problem.empty()) {
    err << "capsdb: " << problem << "\n";
    return kExitFailure;
  }
  int status = 0;
  std::vector<std::string> forgotten;
  if (options.all) {
    // The names are copied before Clear, while the list still holds them for the report.
    for (const SavedSetting& setting : settings.settings()) forgotten.push_back(setting.name);
    settings.Clear();
  }
  for (const std::string& name : options.names) {
    if (settings.Forget(name)) {
      forgotten.push_back(name);
    } else {
      err << "capsdb: " << Shown(name) << " has no saved value for " << options.model << "\n";
      status = kExitFailure;
    }
  }
  // With nothing forgotten the save is skipped; a failed save returns before any name is reported
  // as forgotten.
  if (!forgotten.empty() && !settings.Save(store)) return kExitFailure;
  if (options.json) {
    Json::Value root(Json::objectValue);
    // Made an array explicitly so that an empty list prints as [] and not null.
    Json::Value& names = root["forgotten"] = Json::Value(Json::arrayValue);
    for (const std::string& name : forgotten) names.append(name);
    Json::Value& left = root["savedSettings"] = Json::Value(Json::arrayValue);
    for (const SavedSetting& setting : settings.settings()) {
      Json::Value entry(Json::objectValue);
      entry["name"] = setting.name;
      entry["value"] = setting.value;
      left.append(entry);
    }
    PrintJson(root, out);
  } else {
    for (const std::string& name : forgotten) out << "forgot " << Shown(name) << "\n";
    for (const SavedSetting& setting : settings.settings()) {
      out << "saved  " << Shown(setting.name) << "=" << Shown(setting.value) << "\n";
    }
  }
  return status;
}

}  // namespace

bool IsStoreCommand(Command command) {
  return command == Command::kRcf || command == Command::kRcfRemove || command == Command::kReset;
}

int RunStoreCommand(const Options& options, FileStore& store, std::ostream& out,
                    std::ostream& err) {
  switch (options.command) {
    case Command::kRcf:
      return PrintCustomisation(options, store, out, err);
    case Command::kRcfRemove:
      return RemoveCustomisation(options, store, out);
    case Command::kReset:
      return ForgetSettings(options, store, out, err);
    default:
      return kExitFailure;
  }
}

}  // namespace capsdb::tool
