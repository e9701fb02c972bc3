// capsdb: uses the capabilities library the way a printer driver does, from the command line.
// See kUsage in options.cc for the commands; main wires the options to the library, the data
// store and the host strings, runs one command and prints its report.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "argument_check.h"
#include "compact_listing.h"
#include "explain.h"
#include "file_reading.h"
#include "file_store.h"
#include "host_strings.h"
#include "library.h"
#include "lint.h"
#include "model_list.h"
#include "options.h"
#include "plugin_host.h"
#include "ppd_import.h"
#include "report.h"
#include "run_steps.h"
#include "saved_settings.h"
#include "session.h"
#include "store_commands.h"
#include "terminal.h"
#include "text.h"

namespace capsdb::tool {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message) {
  std::cerr << "capsdb: " << message << "\n";
  return kExitFailure;
}

void Warn(const std::string& message) { std::cerr << "capsdb: warning: " << message << "\n"; }

// $XDG_STATE_HOME/capsdb/MODEL, else ~/.local/state/capsdb/MODEL: each model keeps its own
// cache and customisation, as each printer of a driver has its own store. Empty without a home.
std::string DefaultStoreDirectory(const std::string& model) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') {
    base = state;  // relative values are to be ignored
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') return {};
    base = std::string(home) + "/.local/state";
  }
  return base + "/capsdb/" + FileStore::FileNameFor(Utf8ToUtf16(model));
}

std::string CurrentUserName() {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name) {
    return found->pw_name;
  }
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* name = std::getenv(variable)) return name;
  }
  return {};
}

int ListModelsCommand(const Options& options, const std::string& archive) {
  const std::optional<std::vector<std::string>> models = ListModels(archive);
  if (!models) return Fail("cannot open the archive " + archive);
  if (options.json) {
    PrintModelsJson(*models, std::cout);
  } else {
    PrintModelsText(*models, std::cout);
  }
  return 0;
}

// Applies the edits in order. Nothing is read in between once a forced set has been applied, so
// that forced sets keep their deferred evaluation; before that, a refused set is explained at
// once, from the state that refused it.
void ApplyEdits(const std::vector<Edit>& edits, Session& session, Report* report) {
  bool deferred = false;
  for (const Edit& edit : edits) {
    EditOutcome outcome{edit, std::nullopt, {}};
    switch (edit.kind) {
      case Edit::Kind::kSet:
        outcome.accepted = session.Set(edit.name, edit.value, edit.mode);
        if (outcome.accepted == false && !deferred) {
          outcome.reason = ExplainRefusal(session.Item(edit.name), edit.value, edit.mode);
        }
        deferred = deferred || edit.mode != 0;
        break;
      case Edit::Kind::kReset:
        session.Reset(edit.name);
        break;
      case Edit::Kind::kSetMany:
        session.SetMany(edit.value);
        deferred = true;
        break;
      case Edit::Kind::kResetMany:
        session.ResetMany(edit.value);
        break;
    }
    report->edits.push_back(std::move(outcome));
  }
}

// Runs the command on a created object; fills the report, or answers a failure message.
std::optional<std::string> Execute(const Options& options, Session& session, Report* report) {
  const std::string missing = "no item \"" + options.item + "\" in model " + options.model;
  const bool names_item = options.command == Command::kItem || options.command == Command::kData;
  if (names_item && !session.Knows(options.item)) return missing;
  for (const Edit& edit : options.edits) {
    const bool single = edit.kind == Edit::Kind::kSet || edit.kind == Edit::Kind::kReset;
    if (single && !session.Knows(edit.name)) {
      return "no item \"" + edit.name + "\" in model " + options.model;
    }
    for (const std::string& name : single ? std::vector<std::string>() : MultiEditNames(edit)) {
      if (!session.Knows(name)) return "no item \"" + name + "\" in model " + options.model;
    }
  }

  report->compared = !options.edits.empty() || options.command == Command::kUpdate;
  std::optional<Snapshot> before;
  if (report->compared) before = session.Capture();
  ApplyEdits(options.edits, session, report);
  if (options.command == Command::kUpdate) report->update_result = session.UpdateNow();
  const bool listed = options.command == Command::kShow || options.command == Command::kList;
  if (report->compared || listed) {
    Snapshot after = session.Capture();
    if (before) report->changes = CompareSnapshots(*before, after);
    if (listed) report->snapshot = std::move(after);
  }
  // Refusals after a forced set are explained only now, from the state after the edits.
  for (EditOutcome& outcome : report->edits) {
    if (outcome.accepted == false && outcome.reason.empty()) {
      outcome.reason =
          ExplainRefusal(session.Item(outcome.edit.name), outcome.edit.value, outcome.edit.mode);
    }
  }

  report->model = session.ModelName();
  if (options.command == Command::kShow) {
    report->extension_libraries = session.ExtensionLibraries();
  }
  report->item_name = options.item;
  if (options.command == Command::kItem) {
    report->item = session.Item(options.item);
    if (!report->item) return missing;
    report->static_info = session.StaticInfo(options.item);
  }
  if (options.command == Command::kData) {
    const std::optional<std::string> value = session.CurrentValue(options.item);
    if (!value) return missing;
    report->item_value = *value;
    report->data_items = session.DataItems(options.item);
  }
  return std::nullopt;
}

// A run whose output did not reach its destination (a full disk, a closed pipe) failed, whatever
// it printed.
int FinishOutput(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "capsdb: cannot write the output"
            << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
  return kExitFailure;
}

// Every problem the store met, once, after the run's own messages.
void ReportStoreProblems(const FileStore* store) {
  if (!store) return;
  for (const std::string& problem : store->problems()) Warn(problem);
}

int Run(const Options& options, std::unique_ptr<FileStore>& store) {
  if (options.command == Command::kLint) {
    return LintCommand(options.inputs, options.json, std::cout, std::cerr);
  }
  std::string library = options.library.value_or(DefaultLibraryPath());
  if (library.empty()) return Fail("cannot find the library; name it with --library PATH");
  const std::string archive = options.archive.value_or(ArchivePathFor(library));
  // Checked where the archive is first needed, so a missing library is named first.
  const std::optional<std::string> archive_problem = ArchiveProblem(archive);
  if (options.command == Command::kModels) {
    return archive_problem ? Fail(*archive_problem) : ListModelsCommand(options, archive);
  }

  std::string error;
  // Declared first so that they outlive the library and the object that use them.
  std::unique_ptr<ArchiveFolder> folder;
  DataStoreCallbacks store_callbacks{};
  std::string rcf;
  if (!options.no_store) {
    const std::string directory = options.store.value_or(DefaultStoreDirectory(options.model));
    if (directory.empty()) return Fail("no home folder for the data store; use --store DIR");
    store = std::make_unique<FileStore>(directory);
    if (!store->Prepare(&error)) return Fail(error);
    if (IsStoreCommand(options.command)) {
      return RunStoreCommand(options, *store, std::cout, std::cerr);
    }
    if (options.rcf) {
      if (const std::optional<std::string> problem =
              OfferCustomisation(*options.rcf, *store, &rcf)) {
        return Fail(*problem);
      }
    }
    store_callbacks = store->Callbacks();
  }
  if (options.archive) {
    if (archive_problem) return Fail(*archive_problem);
    folder = ArchiveFolder::Create(library, *options.archive, &error);
    if (!folder) return Fail(error);
    library = folder->LibraryPath();
  }
  std::unique_ptr<JsonPluginHost> plugin_host;
  if (options.plugins) {
    const std::optional<std::string> json = ReadWholeFile(*options.plugins);
    if (!json) return Fail("cannot read " + *options.plugins);
    plugin_host = JsonPluginHost::Parse(*json, store.get(), &error);
    if (!plugin_host) return Fail(*options.plugins + ": " + error);
  }
  HostStringSource host_strings(options.driver, options.printer, options.community);
  HostStringCallbacks host_callbacks = host_strings.Callbacks();

  const std::unique_ptr<Library> loaded = Library::Load(library, &error);
  if (!loaded) return Fail(error);
  if (archive_problem) return Fail(*archive_problem);

  Session::Arguments arguments;
  arguments.model = options.model;
  arguments.store = store ? &store_callbacks : nullptr;
  arguments.host_strings = &host_callbacks;
  arguments.login = options.login.value_or(CurrentUserName());
  arguments.popup = options.popup;
  arguments.plugins = plugin_host.get();
  // The library says nothing about how it loaded: an image the store held before that is
  // still there unchanged was used, because reading XML always writes a new one.
  const std::optional<std::string> image_before =
      store ? store->Read(u"CDB_SERIALIZEDPSD") : std::nullopt;
  const std::unique_ptr<Session> session = Session::Create(loaded->api(), arguments);
  if (!session) return Fail(NoModelMessage(options.model, archive));

  Report report;
  report.command = options.command;
  report.requested_model = options.model;
  report.archive = archive;
  report.store = store ? store->directory() : std::string();
  report.width = OutputWidth();
  if (options.rcf) {
    if (const auto failure = KeepCustomisation(*options.rcf, rcf, *session, *store, std::cerr)) {
      return Fail(*failure);
    }
  }
  report.customisation = CustomisationInForce(options.rcf, store.get());
  SavedSettings saved;
  if (store) {
    std::string problem;
    saved = SavedSettings::Load(*store, &problem);
    if (!problem.empty()) Warn(problem);
    ApplySavedSettings(saved, *session, &report, std::cerr);
  }
  report.from_cache = image_before && store->Read(u"CDB_SERIALIZEDPSD") == image_before;
  if (const std::optional<std::string> failure = Execute(options, *session, &report)) {
    return Fail(*failure);
  }
  if (options.command == Command::kSet) {
    if (const auto failure = SaveAcceptedSets(saved, *store, &report)) return Fail(*failure);
  }
  if (options.command == Command::kList && !options.json) {
    PrintCompactListing(*report.snapshot, report.width, std::cout);
    for (const EditOutcome& outcome : report.edits) {
      if (outcome.accepted == false) {
        Warn("refused " + outcome.edit.name + "=" + outcome.edit.value + ": " + outcome.reason);
      }
    }
  } else if (options.json) {
    PrintJson(report, std::cout);
  } else {
    PrintText(report, std::cout);
  }
  if (report.update_result && *report.update_result != 0 && *report.update_result != 1 &&
      *report.update_result != 2) {
    return kExitFailure;
  }
  for (const EditOutcome& outcome : report.edits) {
    if (outcome.accepted == false) return kExitFailure;
  }
  return 0;
}

}  // namespace
}  // namespace capsdb::tool

int main(int argc, char** argv) {
  using namespace capsdb::tool;
  // The importer handles its own arguments.
  if (argc > 1 && std::string(argv[1]) == "import-ppd") {
    return FinishOutput(capsdb::ppd::RunImportPpd({argv + 2, argv + argc}));
  }
  Options options;
  std::string error;
  switch (ParseOptions(argc, argv, &options, &error)) {
    case ParseOutcome::kHelp:
      std::cout << kUsage;
      return FinishOutput(0);
    case ParseOutcome::kUsageError:
      std::cerr << "capsdb: " << error << "\nTry 'capsdb --help' for more information.\n";
      return kExitUsage;
    case ParseOutcome::kRun:
      break;
  }
  if (const std::optional<std::string> problem = CheckArguments(options)) {
    std::cerr << "capsdb: " << *problem << "\nTry 'capsdb --help' for more information.\n";
    return kExitUsage;
  }
  int status = kExitFailure;
  std::unique_ptr<FileStore> store;
  try {
    status = Run(options, store);
  } catch (const std::exception& failure) {
    std::cerr << "capsdb: " << failure.what() << "\n";
  }
  ReportStoreProblems(store.get());
  return FinishOutput(status);
}
