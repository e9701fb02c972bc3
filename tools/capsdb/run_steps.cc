/*
 * Carries out the steps of a run that deal with stored data: the customisation document and the
 * saved settings. A document given by the user is first offered to the store in memory, then
 * checked against the model and written once a session exists. Saved settings are applied to the
 * session, and sets accepted later are added to them. Functions that can fail return a message,
 * and an empty optional means success.
 */
#include "run_steps.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "explain.h"
#include "file_reading.h"
#include "rcf_check.h"
#include "store_commands.h"
#include "text.h"

namespace capsdb::tool {

namespace {

// Reads the newest entry of the problem list, so it must be called straight after the operation
// that failed.
std::string LastProblem(const FileStore& store) {
  return store.problems().empty() ? std::string("the store refused it") : store.problems().back();
}

}  // namespace

std::optional<std::string> OfferCustomisation(const std::string& path, FileStore& store,
                                              std::string* bytes) {
  std::optional<std::string> read = ReadWholeFile(path);
  if (!read) return "cannot read " + path;
  if (std::optional<std::string> problem = CheckRcfDocument(path, *read)) {
    return *problem + "; the stored customisation document is kept";
  }
  *bytes = std::move(*read);
  store.StandIn(kCustomisationName, *bytes);
  return std::nullopt;
}

std::optional<std::string> KeepCustomisation(const std::string& path, const std::string& bytes,
                                             const Session& session, FileStore& store,
                                             std::ostream& err) {
  ModelNames names;
  // The callbacks capture the session by reference, which is sound because names does not outlive
  // this call.
  names.has_item = [&](const std::string& name) { return session.Knows(name); };
  names.options_of = [&](const std::string& name) -> std::optional<std::vector<std::string>> {
    const std::optional<StaticInfoView> info = session.StaticInfo(name);
    // Returning nothing for other types tells the name check to accept any value for them.
    if (!info || info->type != "pickone") return std::nullopt;
    std::vector<std::string> options;
    for (const OptionInfoView& option : info->options) options.push_back(option.name);
    return options;
  };
  // Unknown names only produce warnings; the document is still written below.
  for (const std::string& warning : UnknownRcfNames(bytes, names)) {
    err << "capsdb: warning: " << path << ": " << warning << "\n";
  }
  if (!store.Write(kCustomisationName, bytes.data(), bytes.size())) {
    return "cannot store the customisation document: " + LastProblem(store);
  }
  return std::nullopt;
}

std::optional<Customisation> CustomisationInForce(const std::optional<std::string>& given,
                                                  FileStore* store) {
  if (given) return Customisation{*given, true};
  if (!store) return std::nullopt;
  const std::optional<std::string> stored = store->Read(kCustomisationName);
  // An empty stored document counts as having none.
  if (!stored || stored->empty()) return std::nullopt;
  return Customisation{store->PathFor(kCustomisationName), false};
}

void ApplySavedSettings(const SavedSettings& settings, Session& session, Report* report,
                        std::ostream& err) {
  for (const SavedSetting& setting : settings.settings()) {
    // Recorded before it is tried, so the report also lists settings that are then skipped or
    // refused.
    report->saved_settings.push_back(setting);
    if (!session.Knows(setting.name)) {
      err << "capsdb: warning: saved setting " << Shown(setting.name) << "=" << Shown(setting.value)
          << " not applied: the model has no such item\n";
      continue;
    }
    // Mode 0 is the one EditText calls "validated". A refusal is only a warning, and the remaining
    // settings are still applied.
    if (!session.Set(setting.name, setting.value, 0)) {
      err << "capsdb: warning: saved setting " << Shown(setting.name) << "=" << Shown(setting.value)
          << " refused: " << ExplainRefusal(session.Item(setting.name), setting.value, 0) << "\n";
    }
  }
}

std::optional<std::string> SaveAcceptedSets(SavedSettings settings, FileStore& store,
                                            Report* report) {
  bool changed = false;
  for (const EditOutcome& outcome : report->edits) {
    // The comparison with true also skips an empty optional, so only sets known to be accepted are
    // saved.
    if (outcome.edit.kind != Edit::Kind::kSet || outcome.accepted != true) continue;
    settings.Put(outcome.edit.name, outcome.edit.value);
    changed = true;
  }
  // Without an accepted set nothing is written. The settings were passed by value, so a failed
  // save leaves the caller's copy and the report's list as they were.
  if (changed && !settings.Save(store)) return "cannot save the settings: " + LastProblem(store);
  report->saved_settings = settings.settings();
  return std::nullopt;
}

}  // namespace capsdb::tool
