// CUPS and capsdb on the same printer description: the PPD of the corpus with the most
// constraints, found at run time (CAPSDB_PPD names a file, CAPSDB_PPD_CORPUS a folder; default
// the cache folder scripts/ppd-sample-check.sh lays the corpus out in). Reading: CUPS's
// ppdOpenFile against capsdb object creation from the imported model's XML and from the
// description cache. Resolving: CUPS's ppdConflicts after one ppdMarkOption against one capsdb
// resolution pass after one set. Without a corpus every benchmark here is skipped.
#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench_store.h"
#include "capsdb/base/platform.h"
#include "capsdb/capsdb.h"
#include "ppd_import.h"
#include "psz_archive.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;

size_t ConstraintLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  size_t count = 0;
  while (std::getline(in, line)) {
    count += line.rfind("*UIConstraints", 0) == 0 || line.rfind("*cupsUIConstraints", 0) == 0;
  }
  return count;
}

std::string FindLargestPpd() {
  if (const char* file = std::getenv("CAPSDB_PPD"); file && *file) return file;
  std::string corpus;
  if (const char* folder = std::getenv("CAPSDB_PPD_CORPUS"); folder && *folder) {
    corpus = folder;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
    corpus = std::string(cache) + "/capsdb/ppd-corpus";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    corpus = std::string(home) + "/.cache/capsdb/ppd-corpus";
  }
  std::error_code code;
  if (corpus.empty() || !fs::is_directory(corpus, code)) return {};
  std::string best;
  size_t most = 0;
  for (auto it = fs::recursive_directory_iterator(corpus, code);
       !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (!it->is_regular_file(code) || it->path().extension() != ".ppd") continue;
    const size_t count = ConstraintLines(it->path());
    if (count > most || (count == most && it->path().string() < best)) {
      most = count;
      best = it->path().string();
    }
  }
  return best;
}

std::u16string Wide(const std::string& text) {
  // Model ids and keywords of the import are ASCII apart from rare ModelName bytes.
  return std::u16string(text.begin(), text.end());
}

// The largest PPD, imported into an archive that the library is pointed at; made once.
class LargestPpd {
 public:
  static LargestPpd& Get() {
    static LargestPpd instance;
    return instance;
  }

  // Empty when the benchmark can run, else why not.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }
  const ppd::ImportedModel& model() const { return *model_; }
  // The imported option with the most constraints, and two of its choices.
  const ppd::ImportedOption& busiest() const { return model_->options[busiest_]; }

  // The library's path override is thread-local and already gone when this static object is
  // destroyed, so each benchmark points the library at the archive for its own run only.
  std::string LibraryPath() const { return directory_ + "/libvomelqcd.so"; }

  ~LargestPpd() {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }

 private:
  LargestPpd() {
    path_ = FindLargestPpd();
    if (path_.empty()) {
      problem_ = "no PPD corpus: set CAPSDB_PPD or CAPSDB_PPD_CORPUS";
      return;
    }
    std::string error;
    model_ = ppd::ImportPpdFile(path_, &error);
    if (!model_) {
      problem_ = path_ + ": " + error;
      return;
    }
    size_t most = 0;
    for (size_t i = 0; i < model_->options.size(); ++i) {
      size_t count = 0;
      for (const auto& choice : model_->options[i].choices) count += choice.constraints.size();
      if (model_->options[i].choices.size() >= 2 && count >= most) {
        most = count;
        busiest_ = i;
      }
    }
    if (model_->options.empty() || model_->options[busiest_].choices.size() < 2) {
      problem_ = path_ + ": no option with two choices";
      return;
    }
    char directory[] = "/tmp/capsdb_ppd_bench_XXXXXX";
    if (mkdtemp(directory) == nullptr) {
      problem_ = "cannot make a folder";
      return;
    }
    directory_ = directory;
    std::vector<std::string> taken;
    const std::string entry = ppd::EntryNameFor(model_->model_id, &taken);
    if (!tool::WritePszArchive(
            directory_ + "/libvomelqcd.psz",
            {{"InnerData.psd", ppd::EmptyInnerDocument()}, {entry, ppd::ModelDocument(*model_)}},
            {entry}, &error)) {
      problem_ = error;
      return;
    }
    // The path is left out: corpus paths carry makers' names, and these lines get pasted.
    std::printf("largest PPD of the corpus: %d constraint sets, %zu items, %d choices\n",
                model_->constraint_sets, model_->options.size(), model_->ChoiceCount());
  }

  std::string path_;
  std::string problem_;
  std::optional<ppd::ImportedModel> model_;
  size_t busiest_ = 0;
  std::string directory_;
};

// Points the library at the imported archive while it lives.
class LibraryPointedAtArchive {
 public:
  LibraryPointedAtArchive() {
    platform::SetThreadModulePathForTesting(LargestPpd::Get().LibraryPath());
  }
  ~LibraryPointedAtArchive() { platform::SetThreadModulePathForTesting(""); }
};

bool Ready(benchmark::State& state) {
  const LargestPpd& ppd = LargestPpd::Get();
  if (ppd.problem().empty()) return true;
  state.SkipWithError(ppd.problem().c_str());
  return false;
}

void BM_PpdCupsOpen(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string& path = LargestPpd::Get().path();
  for (auto _ : state) {
    ppd_file_t* file = ppdOpenFile(path.c_str());
    if (!file) return state.SkipWithError("CUPS cannot read the PPD");
    ppdClose(file);
  }
}

void CreateAndRelease(benchmark::State& state, const DataStoreCallbacks& callbacks) {
  LibraryPointedAtArchive pointed;
  const std::u16string model = Wide(LargestPpd::Get().model().model_id);
  for (auto _ : state) {
    CDB_HANDLE handle =
        CDB_CreateObject(model.c_str(), &callbacks, nullptr, u"bench", 0, 0, nullptr);
    if (handle == nullptr) return state.SkipWithError("the object was not created");
    CDB_ReleaseObject(handle);
  }
}

void BM_PpdCapsdbCreateFromXml(benchmark::State& state) {
  if (!Ready(state)) return;
  BenchStore store;
  store.keepWrites = false;
  CreateAndRelease(state, store.Callbacks());
}

// Without any store: no image is built.
void BM_PpdCapsdbCreateFromXmlNoStore(benchmark::State& state) {
  if (!Ready(state)) return;
  CreateAndRelease(state, DataStoreCallbacks{});
}

void BM_PpdCapsdbCreateFromCache(benchmark::State& state) {
  if (!Ready(state)) return;
  BenchStore store;
  const DataStoreCallbacks callbacks = store.Callbacks();
  const std::u16string model = Wide(LargestPpd::Get().model().model_id);
  LibraryPointedAtArchive pointed;
  CDB_ReleaseObject(CDB_CreateObject(model.c_str(), &callbacks, nullptr, u"bench", 0, 0, nullptr));
  if (store.blob.empty()) return state.SkipWithError("no image was written");
  store.keepWrites = false;
  state.counters["blob_bytes"] = static_cast<double>(store.blob.size());
  CreateAndRelease(state, callbacks);
}

// One mark of the busiest option, alternating between two of its choices, then the check of
// every constraint.
void BM_PpdCupsConflictsAfterMark(benchmark::State& state) {
  if (!Ready(state)) return;
  const LargestPpd& ppd = LargestPpd::Get();
  ppd_file_t* file = ppdOpenFile(ppd.path().c_str());
  if (!file) return state.SkipWithError("CUPS cannot read the PPD");
  ppdMarkDefaults(file);
  const ppd::ImportedOption& option = ppd.busiest();
  size_t turn = 0;
  for (auto _ : state) {
    const std::string& choice = option.choices[turn++ % 2].keyword;
    ppdMarkOption(file, option.keyword.c_str(), choice.c_str());
    benchmark::DoNotOptimize(ppdConflicts(file));
  }
  ppdClose(file);
}

// One forced set of the same option and choices, then a read, which makes the library
// evaluate every constraint of the model once.
void BM_PpdCapsdbResolveAfterSet(benchmark::State& state) {
  if (!Ready(state)) return;
  const LargestPpd& ppd = LargestPpd::Get();
  LibraryPointedAtArchive pointed;
  CDB_HANDLE handle = CDB_CreateObject(Wide(ppd.model().model_id).c_str(), nullptr, nullptr,
                                       u"bench", 0, 0, nullptr);
  if (!handle) return state.SkipWithError("the object was not created");
  const ppd::ImportedOption& option = ppd.busiest();
  const std::u16string name = Wide(option.name);
  const std::u16string choices[2] = {Wide(option.choices[0].name), Wide(option.choices[1].name)};
  size_t turn = 0;
  for (auto _ : state) {
    CDB_SetItemCurrentValue(handle, name.c_str(), choices[turn++ % 2].c_str(), 1);
    CDB_WCHAR* value = CDB_GetItemCurrentValue(handle, name.c_str());
    benchmark::DoNotOptimize(value);
    CDB_ReleaseStream(value);
  }
  CDB_ReleaseObject(handle);
}

// The heap each side keeps for the open description: CUPS's ppd_file_t after ppdOpenFile, and
// the library's object after creation from XML without a store (mallinfo2, after a first
// creation, so that once-per-process state is not counted). Timed only to have iterations.
void BM_PpdHeapKept(benchmark::State& state) {
  if (!Ready(state)) return;
  const LargestPpd& ppd = LargestPpd::Get();
  const std::u16string model = Wide(ppd.model().model_id);
  LibraryPointedAtArchive pointed;
  CDB_ReleaseObject(CDB_CreateObject(model.c_str(), nullptr, nullptr, u"bench", 0, 0, nullptr));
  // The heap in use after open() beyond what was in use before it; close() then frees it.
  const auto heapKept = [](auto open, auto close) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto opened = open();
    const double kept = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    if (!opened) return -1.0;
    close(opened);
    return kept;
  };
  double cups = 0, capsdb = 0;
  for (auto _ : state) {
    cups = heapKept([&] { return ppdOpenFile(ppd.path().c_str()); }, ppdClose);
    if (cups < 0) return state.SkipWithError("CUPS cannot read the PPD");
    capsdb = heapKept(
        [&] { return CDB_CreateObject(model.c_str(), nullptr, nullptr, u"bench", 0, 0, nullptr); },
        CDB_ReleaseObject);
    if (capsdb < 0) return state.SkipWithError("the object was not created");
  }
  state.counters["cups_heap"] = cups;
  state.counters["capsdb_heap"] = capsdb;
  state.counters["capsdb_per_cups"] = cups > 0 ? capsdb / cups : 0;
}

BENCHMARK(BM_PpdCupsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdCapsdbCreateFromXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdCapsdbCreateFromXmlNoStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdCapsdbCreateFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdCupsConflictsAfterMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpdCapsdbResolveAfterSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpdHeapKept)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace capsdb
