// Object creation as a driver does it (CDB_CreateObject, then CDB_ReleaseObject), once from a
// warm description cache and once from XML, on generated models of 100, 1000 and 3000 items
// with ten options each. The XML case uses a store that keeps nothing, so every creation reads
// the archive's XML (and still builds and offers the image); the cached case uses a store that
// already holds the model's image. BM_CreateFromXmlNoStore is a creation without any store,
// which builds no image at all.
// The CreateOnly variants time CDB_CreateObject alone, the release after it untimed.
// BM_CacheRestore isolates the reader: inflate plus rebuilding the items, without the object.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench_store.h"
#include "capsdb/base/platform.h"
#include "capsdb/capsdb.h"
#include "capsdb/items/item_table.h"
#include "capsdb/psd/description_cache.h"
#include "capsdb/xml/description_archive.h"
#include "support/model_generator.h"
#include "support/zip_writer.h"

namespace capsdb {
namespace {

// A scratch folder with "libvomelqcd.psz" holding the generated model, and the library pointed
// at it for the lifetime of the object.
class GeneratedArchive {
 public:
  explicit GeneratedArchive(int items) {
    description_ = testing::GenerateDescription({items, 10, 7, true});
    char directory[] = "/tmp/capsdb_cache_bench_XXXXXX";
    if (mkdtemp(directory) == nullptr) return;
    directory_ = directory;
    ok_ = testing::WriteZip(
        directory_ + "/libvomelqcd.psz",
        {{"model.psd", description_.modelDocument}, {"InnerData.psd", description_.innerDocument}});
    platform::SetThreadModulePathForTesting(directory_ + "/libvomelqcd.so");
  }
  ~GeneratedArchive() {
    platform::SetThreadModulePathForTesting("");
    if (directory_.empty()) return;
    std::remove((directory_ + "/libvomelqcd.psz").c_str());
    rmdir(directory_.c_str());
  }

  bool ok() const { return ok_; }
  std::u16string model() const {
    return std::u16string(description_.modelName.begin(), description_.modelName.end());
  }
  std::string path() const { return directory_ + "/libvomelqcd.psz"; }

 private:
  testing::GeneratedDescription description_;
  std::string directory_;
  bool ok_ = false;
};

// Times CDB_CreateObject and, unless releaseUntimed, the CDB_ReleaseObject after it. Release
// costs the same whichever way the object was made, so leaving it out shows creation alone.
void CreateAndRelease(benchmark::State& state, const std::u16string& model,
                      const DataStoreCallbacks& callbacks, bool releaseUntimed = false) {
  for (auto _ : state) {
    CDB_HANDLE handle =
        CDB_CreateObject(model.c_str(), &callbacks, nullptr, u"bench", 0, 0, nullptr);
    if (handle == nullptr) {
      state.SkipWithError("the object was not created");
      return;
    }
    if (releaseUntimed) state.PauseTiming();
    CDB_ReleaseObject(handle);
    if (releaseUntimed) state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(state.range(0));
}

void CreateFromXml(benchmark::State& state, bool releaseUntimed) {
  GeneratedArchive archive(static_cast<int>(state.range(0)));
  if (!archive.ok()) return state.SkipWithError("cannot write the archive");
  BenchStore store;
  store.keepWrites = false;
  CreateAndRelease(state, archive.model(), store.Callbacks(), releaseUntimed);
}

void BM_CreateFromXml(benchmark::State& state) { CreateFromXml(state, false); }
void BM_CreateOnlyFromXml(benchmark::State& state) { CreateFromXml(state, true); }

void BM_CreateFromXmlNoStore(benchmark::State& state) {
  GeneratedArchive archive(static_cast<int>(state.range(0)));
  if (!archive.ok()) return state.SkipWithError("cannot write the archive");
  CreateAndRelease(state, archive.model(), DataStoreCallbacks{});
}

void CreateFromCache(benchmark::State& state, bool releaseUntimed) {
  GeneratedArchive archive(static_cast<int>(state.range(0)));
  if (!archive.ok()) return state.SkipWithError("cannot write the archive");
  BenchStore store;
  const DataStoreCallbacks callbacks = store.Callbacks();
  // Warm the cache with one creation from XML.
  CDB_ReleaseObject(
      CDB_CreateObject(archive.model().c_str(), &callbacks, nullptr, u"bench", 0, 0, nullptr));
  if (store.blob.empty()) return state.SkipWithError("no image was written");
  store.keepWrites = false;  // a creation that read XML again would now fail to refresh it
  state.counters["blob_bytes"] = static_cast<double>(store.blob.size());
  CreateAndRelease(state, archive.model(), callbacks, releaseUntimed);
}

void BM_CreateFromCache(benchmark::State& state) { CreateFromCache(state, false); }
void BM_CreateOnlyFromCache(benchmark::State& state) { CreateFromCache(state, true); }

// The cache reader alone: the blob from the store, the entry's psdhash, inflate and the items.
void BM_CacheRestore(benchmark::State& state) {
  GeneratedArchive archive(static_cast<int>(state.range(0)));
  if (!archive.ok()) return state.SkipWithError("cannot write the archive");
  BenchStore store;
  const DataStoreCallbacks callbacks = store.Callbacks();
  CDB_ReleaseObject(
      CDB_CreateObject(archive.model().c_str(), &callbacks, nullptr, u"bench", 0, 0, nullptr));
  auto opened = DescriptionArchive::Open(archive.path());
  if (!opened) return state.SkipWithError("cannot open the archive");
  for (auto _ : state) {
    ItemTable table;
    bool checkFailed = false;
    if (!TryLoadCache(DataStore(&callbacks), archive.model(), &table, &checkFailed, *opened)) {
      return state.SkipWithError("the cache was not used");
    }
    benchmark::DoNotOptimize(table.size());
  }
}

BENCHMARK(BM_CreateFromXml)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFromXmlNoStore)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFromCache)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateOnlyFromXml)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateOnlyFromCache)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRestore)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace capsdb
