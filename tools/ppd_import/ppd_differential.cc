// ppd_differential: checks capsdb's constraint engine against CUPS's own reading of PPD
// constraints. For each PPD it imports the description, lets CUPS resolve the PPD's defaults and
// walk to a number of random conflict-free states (seeded), and asks for every imported choice
// whether CUPS reports a conflict (cupsGetConflicts). In a child process it loads the imported
// model through the library's exported functions, as a driver would, sets the same state and
// reads which choices the library disables. The two sets must be equal; every difference is
// printed with the PPD, the state and the choice. A difference that CUPS explains by an option
// or choice the import could not carry is counted apart, never as agreement.
#include <cups/ppd.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capsdb/capsdb.h"
#include "library.h"
#include "ppd_import.h"
#include "psz_archive.h"
#include "text.h"

namespace capsdb::ppd {
namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: ppd_differential [OPTIONS] FILE.ppd[.gz]...\n"
    "       ppd_differential [OPTIONS] --corpus DIR [--sample N]\n"
    "\n"
    "Compares the choices capsdb disables with the choices CUPS reports conflicting, for the\n"
    "PPD's resolved defaults and for random conflict-free states.\n"
    "\n"
    "options:\n"
    "  --library PATH  the capabilities library (default: ../lib/libvomelqcd.so beside this\n"
    "                  program's folder)\n"
    "  --corpus DIR    take the PPDs under DIR (*.ppd, *.ppd.gz)\n"
    "  --sample N      only N of them: the largest tenth by size, the rest picked by the seed\n"
    "  --seed S        seed of the sample and of the random states (default 1)\n"
    "  --states N      random states per PPD besides the defaults (default 4)\n"
    "  -j N            PPDs checked at once (default 1)\n"
    "  --verbose       also print one line per PPD that agreed\n";

// Exit statuses of a child, one per PPD.
constexpr int kAgreed = 0;
constexpr int kDisagreed = 10;
constexpr int kImportFailed = 11;
constexpr int kLoadFailed = 12;
constexpr int kCupsCannotRead = 13;  // not the import's fault: counted apart

struct Options {
  std::string library;
  std::string corpus;
  size_t sample = 0;
  std::uint32_t seed = 1;
  int states = 4;
  int jobs = 1;
  bool verbose = false;
  std::vector<std::string> inputs;
};

// CUPS's answer for one choice in one state.
struct Expectation {
  bool conflict = false;
  bool explained = false;  // the conflict involves an option or choice that was not imported
};

// A state: the chosen choice keyword per imported option, and CUPS's answers.
struct State {
  std::string label;
  std::map<std::string, std::string> chosen;                           // option keyword -> choice
  std::map<std::string, std::map<std::string, Expectation>> expected;  // option -> choice
  bool as_loaded = false;  // compare the object as created, without setting anything
  std::string unusable;    // why CUPS's state cannot be given to capsdb
};

std::uint32_t Fnv(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

bool IsPpdName(const std::string& name) {
  auto ends = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
  };
  return ends(".ppd") || ends(".ppd.gz") || ends(".PPD");
}

// How many constraint lines a PPD holds: only a measure of size for choosing the sample (a
// compressed file counts by its byte size instead).
std::uintmax_t ConstraintLines(const std::string& path, std::uintmax_t bytes) {
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) return bytes / 1000;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::uintmax_t count = 0;
  while (std::getline(in, line)) {
    count += line.rfind("*UIConstraints", 0) == 0 || line.rfind("*NonUIConstraints", 0) == 0 ||
             line.rfind("*cupsUIConstraints", 0) == 0;
  }
  return count;
}

// The corpus sample: the tenth with the most constraints, then the rest drawn by the seed;
// sorted by path so runs print alike.
std::vector<std::string> ChooseSample(const std::string& corpus, size_t sample,
                                      std::uint32_t seed) {
  std::vector<std::pair<std::uintmax_t, std::string>> files;
  std::error_code code;
  for (auto it = fs::recursive_directory_iterator(corpus, code);
       !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (it->is_regular_file(code) && IsPpdName(it->path().filename().string())) {
      const std::string path = it->path().string();
      files.emplace_back(ConstraintLines(path, it->file_size(code)), path);
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> chosen;
  if (sample == 0 || sample >= files.size()) {
    for (const auto& file : files) chosen.push_back(file.second);
  } else {
    const size_t largest = std::max<size_t>(1, sample / 10);
    for (size_t i = 0; i < largest; ++i) chosen.push_back(files[i].second);
    std::vector<std::string> rest;
    for (size_t i = largest; i < files.size(); ++i) rest.push_back(files[i].second);
    std::sort(rest.begin(), rest.end());
    std::mt19937 random(seed);
    // A plain Fisher-Yates on the raw generator, so the sample is the same with every
    // standard library.
    for (size_t i = rest.size(); i > 1; --i) std::swap(rest[i - 1], rest[random() % i]);
    chosen.insert(chosen.end(), rest.begin(), rest.begin() + (sample - largest));
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Works out states and CUPS's answers for one opened, imported PPD.
class CupsSide {
 public:
  CupsSide(ppd_file_t* ppd, const ImportedModel& model) : ppd_(ppd), model_(model) {}

  // The marked choice of each imported option and CUPS's answer for every imported choice;
  // false when the state cannot be given to capsdb.
  bool Capture(State* state) {
    if (!Marked(state)) return false;
    for (const ImportedOption& option : model_.options) {
      for (const ImportedChoice& choice : option.choices) {
        state->expected[option.keyword][choice.keyword] = Ask(option.keyword, choice.keyword);
      }
    }
    return true;
  }

  // Moves to a random conflict-free state: a walk of single changes, each one that CUPS
  // reports free of conflicts. A change after which CUPS holds no choice for some option (it
  // unmarks InputSlot while ManualFeed is True) is undone: capsdb always holds a value.
  void Walk(std::mt19937* random) {
    if (model_.options.empty()) return;
    const size_t steps = std::max<size_t>(10, 2 * model_.options.size());
    for (size_t step = 0; step < steps; ++step) {
      const ImportedOption& option = model_.options[(*random)() % model_.options.size()];
      const ImportedChoice& choice = option.choices[(*random)() % option.choices.size()];
      cups_option_t* conflicts = nullptr;
      const int count =
          cupsGetConflicts(ppd_, option.keyword.c_str(), choice.keyword.c_str(), &conflicts);
      cupsFreeOptions(count, conflicts);
      if (count != 0) continue;
      State before;
      if (!Marked(&before)) return;
      ppdMarkOption(ppd_, option.keyword.c_str(), choice.keyword.c_str());
      State after;
      if (Marked(&after)) continue;
      ++undone_;
      for (const auto& [keyword, marked] : before.chosen) {
        ppdMarkOption(ppd_, keyword.c_str(), marked.c_str());
      }
    }
  }

  int undone() const { return undone_; }

 private:
  // The marked choice of each imported option; false when one is unmarked or not imported.
  bool Marked(State* state) {
    for (const ImportedOption& option : model_.options) {
      ppd_choice_t* marked = ppdFindMarkedChoice(ppd_, option.keyword.c_str());
      if (!marked && option.keyword == "PageSize") marked = ppdFindMarkedChoice(ppd_, "PageRegion");
      if (!marked || !option.FindChoice(marked->choice)) {
        state->unusable = option.keyword + "=" + (marked ? marked->choice : "(nothing marked)");
        return false;
      }
      state->chosen[option.keyword] = marked->choice;
    }
    return true;
  }

 private:
  Expectation Ask(const std::string& option, const std::string& choice) {
    cups_option_t* conflicts = nullptr;
    const int count = cupsGetConflicts(ppd_, option.c_str(), choice.c_str(), &conflicts);
    Expectation expectation;
    expectation.conflict = count > 0;
    for (int i = 0; i < count; ++i) {
      std::string name = conflicts[i].name;
      if (strcasecmp(name.c_str(), "PageRegion") == 0 && model_.FindOption("PageSize")) {
        name = "PageSize";  // the import folds PageRegion into PageSize
      }
      const ImportedOption* imported = nullptr;
      for (const ImportedOption& candidate : model_.options) {
        if (strcasecmp(candidate.keyword.c_str(), name.c_str()) == 0) imported = &candidate;
      }
      bool choice_imported = false;
      for (const ImportedChoice& candidate :
           imported ? imported->choices : std::vector<ImportedChoice>()) {
        choice_imported =
            choice_imported || strcasecmp(candidate.keyword.c_str(), conflicts[i].value) == 0;
      }
      if (!imported || !choice_imported) expectation.explained = true;
    }
    cupsFreeOptions(count, conflicts);
    return expectation;
  }

  ppd_file_t* ppd_;
  const ImportedModel& model_;
  int undone_ = 0;
};

std::string StateText(const State& state, const ImportedModel& model) {
  std::string text;
  for (const ImportedOption& option : model.options) {
    if (!text.empty()) text += ' ';
    text += option.keyword + "=" + state.chosen.at(option.keyword);
  }
  return text;
}

// The capsdb side, in the child: loads the model and compares every state. Prints the
// differences and answers the exit status.
int CompareInLibrary(const std::string& path, const std::string& library_path,
                     const std::string& archive, const ImportedModel& model,
                     const std::vector<State>& states) {
  std::string error;
  const std::unique_ptr<tool::ArchiveFolder> folder =
      tool::ArchiveFolder::Create(library_path, archive, &error);
  const std::unique_ptr<tool::Library> library =
      folder ? tool::Library::Load(folder->LibraryPath(), &error) : nullptr;
  if (!library) {
    std::cout << "LOAD-FAILED " << path << ": " << error << "\n";
    return kLoadFailed;
  }
  const tool::Api& api = library->api();
  const std::u16string model_id = tool::Utf8ToUtf16(model.model_id);
  CDB_HANDLE handle = api.CreateObject(model_id.c_str(), nullptr, nullptr, u"user", 0, 0, nullptr);
  if (!handle) {
    std::cout << "LOAD-FAILED " << path << ": the library did not create model \"" << model.model_id
              << "\"\n";
    return kLoadFailed;
  }
  int compared = 0;
  int explained = 0;
  int differences = 0;
  for (const State& state : states) {
    if (!state.as_loaded) {
      std::string json = "{";
      for (const ImportedOption& option : model.options) {
        if (json.size() > 1) json += ",";
        json += JsonString(option.name) + ":" +
                JsonString(option.FindChoice(state.chosen.at(option.keyword))->name);
      }
      json += "}";
      api.SetMultiItemCurrentValue(handle, tool::Utf8ToUtf16(json).c_str());
    }
    for (const ImportedOption& option : model.options) {
      const std::string wanted = option.FindChoice(state.chosen.at(option.keyword))->name;
      CDB_ItemRecord* item = api.GetItem(handle, tool::Utf8ToUtf16(option.name).c_str());
      if (!item) {
        std::cout << "DIFFERENCE " << path << " [" << state.label << "] item " << option.name
                  << " is missing from the library's model\n";
        ++differences;
        continue;
      }
      const std::string current = tool::FromWide(item->currentValue);
      if (current != wanted) {
        std::cout << "DIFFERENCE " << path << " [" << state.label << "] " << option.keyword
                  << " holds " << current << " instead of " << wanted
                  << "; state: " << StateText(state, model) << "\n";
        ++differences;
      }
      std::map<std::string, bool> disabled;
      for (auto* pick = static_cast<CDB_PickRecord*>(item->typeData); pick; pick = pick->next) {
        disabled[tool::FromWide(pick->name)] = pick->disabled != 0;
      }
      for (const ImportedChoice& choice : option.choices) {
        const Expectation& expected = state.expected.at(option.keyword).at(choice.keyword);
        const bool capsdb = disabled.count(choice.name) != 0 && disabled[choice.name];
        if (capsdb == expected.conflict) {
          ++compared;
        } else if (expected.explained) {
          ++explained;
        } else {
          ++differences;
          std::cout << "DIFFERENCE " << path << " [" << state.label << "] " << option.keyword << "="
                    << choice.keyword << ": CUPS " << (expected.conflict ? "conflicts" : "allows")
                    << ", capsdb " << (capsdb ? "disables" : "allows")
                    << "; state: " << StateText(state, model) << "\n";
        }
      }
      api.ReleaseList(item);
    }
  }
  api.ReleaseObject(handle);
  std::cout << "COUNTS " << compared << " " << explained << " " << differences << "\n";
  return differences == 0 ? kAgreed : kDisagreed;
}

// The whole check of one PPD, run in its own process.
int CheckPpd(const std::string& path, const Options& options, const std::string& work) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (!ppd) {
    // A file CUPS rejects has nothing to compare with; it is listed and counted apart.
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    std::cout << "UNREADABLE " << path << ": CUPS cannot read it (line " << line << ": "
              << ppdErrorString(status) << ")\n";
    return kCupsCannotRead;
  }
  std::string error;
  std::optional<ImportedModel> model = ImportPpd(ppd, &error);
  if (!model) {
    std::cout << "IMPORT-FAILED " << path << ": " << error << "\n";
    ppdClose(ppd);
    return kImportFailed;
  }
  const std::string archive = work + "/model.psz";
  std::vector<std::string> taken;
  const std::string entry = EntryNameFor(model->model_id, &taken);
  if (!tool::WritePszArchive(
          archive, {{"InnerData.psd", EmptyInnerDocument()}, {entry, ModelDocument(*model)}},
          {entry}, &error)) {
    std::cout << "IMPORT-FAILED " << path << ": " << error << "\n";
    ppdClose(ppd);
    return kImportFailed;
  }

  CupsSide cups(ppd, *model);
  std::vector<State> states;
  ppdMarkDefaults(ppd);
  if (ppdConflicts(ppd) == 0) {
    State loaded;
    loaded.label = "defaults as loaded";
    loaded.as_loaded = true;
    if (cups.Capture(&loaded)) states.push_back(std::move(loaded));
  } else {
    int count = 0;
    cups_option_t* changes = nullptr;
    if (cupsResolveConflicts(ppd, nullptr, nullptr, &count, &changes)) {
      cupsMarkOptions(ppd, count, changes);
    }
    cupsFreeOptions(count, changes);
  }
  int unusable = 0;
  std::string why;
  if (ppdConflicts(ppd) == 0) {
    State defaults;
    defaults.label = "resolved defaults";
    if (cups.Capture(&defaults)) {
      states.push_back(std::move(defaults));
    } else {
      ++unusable;
      why = defaults.unusable;
    }
    std::mt19937 random(options.seed ^ Fnv(fs::path(path).filename().string()));
    for (int i = 0; i < options.states; ++i) {
      cups.Walk(&random);
      State walked;
      walked.label = "random state " + std::to_string(i + 1);
      if (ppdConflicts(ppd) == 0 && cups.Capture(&walked)) {
        states.push_back(std::move(walked));
      } else {
        ++unusable;
        why = walked.unusable;
      }
    }
  } else {
    std::cout << "NOTE " << path << ": CUPS cannot resolve the PPD's default conflicts\n";
  }
  if (unusable) {
    std::cout << "NOTE " << path << ": " << unusable
              << " state(s) held a choice that was not imported, e.g. " << why << "\n";
  }
  if (cups.undone()) {
    std::cout << "NOTE " << path << ": " << cups.undone()
              << " random step(s) undone: CUPS left an option without a choice\n";
  }
  ppdClose(ppd);
  std::cout.flush();
  return CompareInLibrary(path, options.library, archive, *model, states);
}

struct Totals {
  int ppds = 0;
  int unreadable = 0;
  int imported = 0;
  int loaded = 0;
  int agreed = 0;
  int disagreed = 0;
  int crashed = 0;
  long compared = 0;
  long explained = 0;
  long differences = 0;
};

// Prints a finished child's output and adds it to the totals.
void Collect(const std::string& output_path, int status, Totals* totals, bool verbose,
             const std::string& ppd) {
  std::ifstream in(output_path);
  std::string line;
  std::string text;
  while (std::getline(in, line)) {
    if (line.rfind("COUNTS ", 0) == 0) {
      std::istringstream counts(line.substr(7));
      long compared = 0, explained = 0, differences = 0;
      counts >> compared >> explained >> differences;
      totals->compared += compared;
      totals->explained += explained;
      totals->differences += differences;
      if (verbose) {
        text += "CHECKED " + ppd + ": " + std::to_string(compared) + " agreed, " +
                std::to_string(explained) + " explained\n";
      }
      continue;
    }
    text += line + "\n";
  }
  std::cout << text;
  fs::remove(output_path);
  ++totals->ppds;
  if (!WIFEXITED(status)) {
    ++totals->crashed;
    ++totals->imported;
    std::cout << "CRASHED " << ppd << ": signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
              << "\n";
    return;
  }
  const int code = WEXITSTATUS(status);
  if (code == kCupsCannotRead) {
    ++totals->unreadable;
    return;
  }
  if (code == kImportFailed) return;
  ++totals->imported;
  if (code == kLoadFailed) return;
  if (code == kAgreed || code == kDisagreed) ++totals->loaded;
  if (code == kAgreed) ++totals->agreed;
  if (code == kDisagreed) ++totals->disagreed;
  if (code != kAgreed && code != kDisagreed) {
    ++totals->crashed;
    std::cout << "CRASHED " << ppd << ": exit status " << code << "\n";
  }
}

int Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 == argc) {
        std::cerr << "ppd_differential: " << arg << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--library") {
      options->library = value();
    } else if (arg == "--corpus") {
      options->corpus = value();
    } else if (arg == "--sample") {
      options->sample = std::strtoul(value().c_str(), nullptr, 10);
    } else if (arg == "--seed") {
      options->seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (arg == "--states") {
      options->states = std::atoi(value().c_str());
    } else if (arg == "-j") {
      options->jobs = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "ppd_differential: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      options->inputs.push_back(arg);
    }
  }
  if (options->corpus.empty() == options->inputs.empty()) {
    std::cerr << "ppd_differential: name PPD files or --corpus DIR\n" << kUsage;
    return 2;
  }
  return 0;
}

int Main(int argc, char** argv) {
  Options options;
  if (const int status = Parse(argc, argv, &options)) return status;
  if (options.library.empty()) options.library = tool::DefaultLibraryPath();
  if (!options.corpus.empty()) {
    options.inputs = ChooseSample(options.corpus, options.sample, options.seed);
    if (options.inputs.empty()) {
      std::cerr << "ppd_differential: no PPDs under " << options.corpus << "\n";
      return 1;
    }
  }
  const char* tmpdir = std::getenv("TMPDIR");
  std::string work = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/ppd-differential-XXXXXX";
  if (!mkdtemp(work.data())) {
    std::cerr << "ppd_differential: cannot create a folder from " << work << "\n";
    return 1;
  }

  Totals totals;
  std::map<pid_t, std::pair<std::string, std::string>> running;  // pid -> ppd, output file
  size_t next = 0;
  while (next < options.inputs.size() || !running.empty()) {
    while (next < options.inputs.size() && static_cast<int>(running.size()) < options.jobs) {
      const std::string ppd = options.inputs[next];
      const std::string folder = work + "/" + std::to_string(next);
      const std::string output = folder + ".out";
      ++next;
      fs::create_directory(folder);
      std::cout.flush();
      const pid_t pid = fork();
      if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(1);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        const int status = CheckPpd(ppd, options, folder);
        std::cout.flush();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        std::exit(status);
      }
      if (pid < 0) {
        std::cerr << "ppd_differential: fork failed\n";
        return 1;
      }
      running.emplace(pid, std::make_pair(ppd, output));
    }
    int status = 0;
    const pid_t done = wait(&status);
    if (done < 0) break;
    const auto found = running.find(done);
    if (found == running.end()) continue;
    Collect(found->second.second, status, &totals, options.verbose, found->second.first);
    // Long runs show where they are, so that an interrupted one still tells something.
    if (options.inputs.size() >= 500 && totals.ppds % 100 == 0) {
      std::cout << "PROGRESS " << totals.ppds << "/" << options.inputs.size() << ": unreadable "
                << totals.unreadable << ", imported " << totals.imported << ", loaded "
                << totals.loaded << ", agreed " << totals.agreed << ", disagreed "
                << totals.disagreed << ", crashed " << totals.crashed << ", choices agreed "
                << totals.compared << ", explained " << totals.explained << std::endl;
    }
    running.erase(found);
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);

  std::cout << "\nPPDs checked   " << totals.ppds << "\n"
            << "CUPS unreadable " << totals.unreadable << " (left out)\n"
            << "imported       " << totals.imported << "\n"
            << "loaded         " << totals.loaded << "\n"
            << "agreed         " << totals.agreed << "\n"
            << "disagreed      " << totals.disagreed << "\n"
            << "crashed        " << totals.crashed << "\n"
            << "choices agreed " << totals.compared << "\n"
            << "explained      " << totals.explained
            << " (CUPS names an option or choice that was not imported)\n"
            << "differences    " << totals.differences << "\n";
  const bool clean = totals.imported + totals.unreadable == totals.ppds &&
                     totals.loaded == totals.imported && totals.disagreed == 0 &&
                     totals.crashed == 0;
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace capsdb::ppd

int main(int argc, char** argv) { return capsdb::ppd::Main(argc, argv); }
