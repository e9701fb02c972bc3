// Cost of loading a model description, against the cost of merely parsing its bytes.
// Sizes are items per model; every item has ten options and most carry constraints. Each
// benchmark reports the time per item besides the time per load.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/items/item_table.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/psd_reader.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/description_archive.h"
#include "capsdb/xml/xml_document.h"
#include "support/model_generator.h"
#include "support/xpath_source.h"
#include "support/zip_writer.h"

namespace capsdb {
namespace {

constexpr int kOptionsPerItem = 10;

const testing::GeneratedDescription& Description(int items) {
  static std::map<int, testing::GeneratedDescription> generated;
  auto it = generated.find(items);
  if (it == generated.end()) {
    it = generated.emplace(items, testing::GenerateDescription({items, kOptionsPerItem, 7, true}))
             .first;
  }
  return it->second;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void ReportPerItem(benchmark::State& state) {
  const double items = static_cast<double>(state.range(0));
  state.counters["per_item"] = benchmark::Counter(
      items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(Description(state.range(0)).modelDocument.size());
}

template <typename Source>
size_t ReadWith(const XmlDocument& model, const XmlDocument& inner, const std::u16string& name) {
  ItemTable table;
  Source source(model, &inner, name);
  XmlDescriptionReader<Source>(source, &table).Read();
  return table.size();
}

// libxml2's own parse of the model and inner documents into its tree, and freeing it: the
// floor the loads are measured against. The options are the ones XmlDocument parses with.
void BM_BareParse(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlInitParser();
  for (auto _ : state) {
    xmlDoc* model =
        xmlReadMemory(description.modelDocument.data(),
                      static_cast<int>(description.modelDocument.size()), "", nullptr, kOptions);
    xmlDoc* inner =
        xmlReadMemory(description.innerDocument.data(),
                      static_cast<int>(description.innerDocument.size()), "", nullptr, kOptions);
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(inner);
    xmlFreeDoc(model);
    xmlFreeDoc(inner);
  }
  ReportPerItem(state);
}

// XmlDocument's load of the same documents (libxml2's parser into the compact tree), and
// freeing it.
void BM_DocumentParse(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  for (auto _ : state) {
    auto model = XmlDocument::FromMemory(description.modelDocument);
    auto inner = XmlDocument::FromMemory(description.innerDocument);
    benchmark::DoNotOptimize(model.get());
    benchmark::DoNotOptimize(inner.get());
  }
  ReportPerItem(state);
}

// Parse plus the production reading into a new table.
template <typename Source>
void BM_Load(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  const std::u16string name = Wide(description.modelName);
  for (auto _ : state) {
    auto model = XmlDocument::FromMemory(description.modelDocument);
    auto inner = XmlDocument::FromMemory(description.innerDocument);
    benchmark::DoNotOptimize(ReadWith<Source>(*model, *inner, name));
  }
  ReportPerItem(state);
}

// The reading alone, on documents parsed once.
template <typename Source>
void BM_ReadParsed(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  const std::u16string name = Wide(description.modelName);
  auto model = XmlDocument::FromMemory(description.modelDocument);
  auto inner = XmlDocument::FromMemory(description.innerDocument);
  for (auto _ : state) benchmark::DoNotOptimize(ReadWith<Source>(*model, *inner, name));
  ReportPerItem(state);
}

// What a driver pays without a cache: open the archive, find the model, inflate, check the
// checksum, parse and read, add the synthesized items.
void BM_ArchiveLoad(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  char directory[] = "/tmp/capsdb_bench_XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("cannot create a temporary directory");
    return;
  }
  const std::string path = std::string(directory) + "/descriptions.psz";
  if (!testing::WriteZip(path, {{"model.psd", description.modelDocument},
                                {"InnerData.psd", description.innerDocument}})) {
    state.SkipWithError("cannot write the archive");
  } else {
    const std::u16string name = Wide(description.modelName);
    PsdReader reader(DataStore(), HostStrings(), 0);
    for (auto _ : state) {
      std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(path);
      ItemTable table;
      bool checkFailed = false;
      benchmark::DoNotOptimize(
          reader.ReadDescriptionFrom(*archive, name, &table, &checkFailed, {}));
    }
    ReportPerItem(state);
  }
  std::remove(path.c_str());
  rmdir(directory);
}

// Memory of one archive load: the heap the loaded table keeps (mallinfo2, so libxml2's and the
// library's allocations both count), also once a first pass has run, and how far the process's
// peak RSS rose during the first load and pass. The peak only means something when this benchmark
// runs alone in its process
// (--benchmark_filter=BM_LoadMemory/1000$); both are also given per byte of model XML.
void BM_LoadMemory(benchmark::State& state) {
  const testing::GeneratedDescription& description = Description(state.range(0));
  char directory[] = "/tmp/capsdb_bench_XXXXXX";
  if (mkdtemp(directory) == nullptr) return state.SkipWithError("cannot create a folder");
  const std::string path = std::string(directory) + "/descriptions.psz";
  const double xmlBytes =
      static_cast<double>(description.modelDocument.size() + description.innerDocument.size());
  if (testing::WriteZip(path, {{"model.psd", description.modelDocument},
                               {"InnerData.psd", description.innerDocument}})) {
    const std::u16string name = Wide(description.modelName);
    PsdReader reader(DataStore(), HostStrings(), 0);
    std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(path);
    double kept = 0;
    double keptAfterPass = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    // The framework calls a benchmark more than once (a trial run first), and only the
    // process's first load can raise its peak: keep what that one measured for the report.
    static std::map<int64_t, double> firstPeakGrowth;
    const bool first = firstPeakGrowth.count(state.range(0)) == 0;
    double peakGrowth = first ? 0 : firstPeakGrowth[state.range(0)];
    bool measured = !first;
    for (auto _ : state) {
      malloc_trim(0);
      const size_t heapBefore = mallinfo2().uordblks;
      auto table = std::make_unique<ItemTable>();
      bool checkFailed = false;
      benchmark::DoNotOptimize(
          reader.ReadDescriptionFrom(*archive, name, table.get(), &checkFailed, {}));
      kept = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
      // What the first pass adds: each pick-one item's list of the options it evaluates, and the
      // links conditions make once they are first evaluated.
      table->reevaluate();
      keptAfterPass = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
      if (!measured) {
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        peakGrowth = static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024.0;
        firstPeakGrowth[state.range(0)] = peakGrowth;
        measured = true;
      }
    }
    state.counters["xml_bytes"] = xmlBytes;
    state.counters["heap_kept"] = kept;
    state.counters["heap_per_xml_byte"] = kept / xmlBytes;
    state.counters["heap_after_pass_per_xml_byte"] = keptAfterPass / xmlBytes;
    state.counters["peak_rss_growth"] = peakGrowth;
    state.counters["peak_per_xml_byte"] = peakGrowth / xmlBytes;
  } else {
    state.SkipWithError("cannot write the archive");
  }
  std::remove(path.c_str());
  rmdir(directory);
}

BENCHMARK(BM_BareParse)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParse)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Load, IndexedSource)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadParsed, IndexedSource)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoad)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemory)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
// One whole-document query per nested lookup grows with the square of the size: about 20 s
// per load at 1000 items, so that size runs once; 3000 items would take minutes.
BENCHMARK_TEMPLATE(BM_Load, testing::XPathSource)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Load, testing::XPathSource)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace capsdb

BENCHMARK_MAIN();
