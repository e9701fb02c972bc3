// Threads as a spooler uses the library: eight threads each create, use and release objects of
// their own through the exported functions, while two more threads load a second copy of the
// library (the same file under another name, so the loader maps it again), create and release an
// object through it, and unload it. Built with ThreadSanitizer (-DCAPSDB_SANITIZE_THREAD=ON)
// this shows any data race between objects, between the copies, or against the unloading.
// The program links the built library and copies it, with the sample archive, into a scratch
// folder that it removes at the end.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "capsdb/capsdb.h"
#include "support/memory_store.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's exit scan cannot cope with libraries unmapped earlier, so under AddressSanitizer
// the copy is opened and closed but stays mapped; the thread sanitizer build unloads it for real.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

constexpr int kWorkers = 8;
constexpr int kSessionsPerWorker = 4;
constexpr int kLoaders = 2;
constexpr int kLoadsPerLoader = 6;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::u16string TakeText(CDB_WCHAR* text) {
  std::u16string copy = text ? text : u"(null)";
  CDB_ReleaseStream(text);
  return copy;
}

struct Model {
  const char16_t* name;
  const char* rcf;
  const char16_t* lockedItem;  // fixed by the customisation document
  const char16_t* lockedValue;
};
const Model kModels[] = {
    {u"Zorel Tellumo C3560", "/samples/rcf/tellumo_office_policy.rcf", u"colorbw", u"monochrome"},
    {u"Zorel Quillet M420", "/samples/rcf/quillet_eco.rcf", u"tonersaving", u"on"},
};

// One session through the linked copy; counts what did not behave.
void Session(const Model& model, const std::string& rcf, int copies, std::atomic<int>* faults) {
  testing::MemoryStore store({{u"UI_Customize", rcf}});
  CDB_HANDLE handle =
      CDB_CreateObject(model.name, store.callbacks(), nullptr, u"tester", 0, 0, nullptr);
  if (!handle) {
    ++*faults;
    return;
  }
  const std::u16string value = std::u16string(1, static_cast<char16_t>(u'1' + copies));
  const std::u16string json = u"{\"copies\":\"" + value + u"\",\"duplex\":\"on\"}";
  CDB_SetMultiItemCurrentValue(handle, json.c_str());
  if (TakeText(CDB_GetItemCurrentValue(handle, u"copies")) != value) ++*faults;
  if (TakeText(CDB_GetItemCurrentValue(handle, model.lockedItem)) != model.lockedValue) ++*faults;
  CDB_NameRecord* features = CDB_GetFeatureNameList(handle);
  if (!features) ++*faults;
  for (CDB_NameRecord* feature = features; feature; feature = feature->next) {
    CDB_ReleaseList(CDB_GetItem(handle, feature->name));
  }
  CDB_ReleaseList(features);
  CDB_ResetItemCurrentValue(handle, u"copies");
  if (TakeText(CDB_GetItemCurrentValue(handle, u"copies")) != u"1") ++*faults;
  if (TakeText(CDB_GetModelName(handle)) != model.name) ++*faults;
  CDB_ReleaseObject(handle);
}

// The second copy under a name of its own, with the archive it looks for beside it.
class SecondCopy {
 public:
  SecondCopy() {
    char pattern[] = "/tmp/capsdb-threads-XXXXXX";
    if (const char* made = mkdtemp(pattern)) folder_ = made;
  }
  ~SecondCopy() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  SecondCopy(const SecondCopy&) = delete;
  SecondCopy& operator=(const SecondCopy&) = delete;

  bool Make() {
    std::error_code error;
    const fs::path library = fs::canonical(testing::BinaryPath("/lib/libvomelqcd.so"), error);
    if (error || folder_.empty()) return false;
    fs::copy_file(library, library_path(), error);
    if (error) return false;
    fs::copy_file(testing::BinaryPath("/lib/libvomelqcd.psz"), folder_ + "/libothercd.psz", error);
    return !error;
  }
  std::string library_path() const { return folder_ + "/libothercd.so"; }

 private:
  std::string folder_;
};

using CreateFunction = decltype(&CDB_CreateObject);
using ReleaseFunction = decltype(&CDB_ReleaseObject);
using NamesFunction = decltype(&CDB_GetFeatureNameList);
using ReleaseListFunction = decltype(&CDB_ReleaseList);

// Loads the copy, makes and drops an object through it, and unloads it.
void LoadAndUnload(const std::string& path, const std::string& rcf, std::atomic<int>* faults) {
  void* library = dlopen(path.c_str(), kOpenFlags);
  if (!library) {
    ++*faults;
    return;
  }
  auto create = reinterpret_cast<CreateFunction>(dlsym(library, "CDB_CreateObject"));
  auto release = reinterpret_cast<ReleaseFunction>(dlsym(library, "CDB_ReleaseObject"));
  auto names = reinterpret_cast<NamesFunction>(dlsym(library, "CDB_GetFeatureNameList"));
  auto release_list = reinterpret_cast<ReleaseListFunction>(dlsym(library, "CDB_ReleaseList"));
  if (create && release && names && release_list) {
    testing::MemoryStore store({{u"UI_Customize", rcf}});
    CDB_HANDLE handle =
        create(u"Zorel Quillet M425", store.callbacks(), nullptr, u"tester", 0, 0, nullptr);
    CDB_NameRecord* features = handle ? names(handle) : nullptr;
    if (!features) ++*faults;
    release_list(features);
    release(handle);
  } else {
    ++*faults;
  }
  if (dlclose(library) != 0) ++*faults;
}

TEST(Threads, PrivateObjectsOnEightThreadsWhileASecondCopyIsLoadedAndUnloaded) {
  std::vector<std::string> rcfs;
  for (const Model& model : kModels) {
    rcfs.push_back(ReadFile(testing::SourcePath(model.rcf)));
    ASSERT_FALSE(rcfs.back().empty()) << model.rcf;
  }
  SecondCopy copy;
  ASSERT_TRUE(copy.Make());

  std::atomic<int> worker_faults{0};
  std::atomic<int> loader_faults{0};
  std::vector<std::thread> threads;
  for (int worker = 0; worker < kWorkers; ++worker) {
    threads.emplace_back([&, worker] {
      for (int session = 0; session < kSessionsPerWorker; ++session) {
        const size_t model = static_cast<size_t>(worker + session) % std::size(kModels);
        Session(kModels[model], rcfs[model], (worker + session) % 8 + 1, &worker_faults);
      }
    });
  }
  for (int loader = 0; loader < kLoaders; ++loader) {
    threads.emplace_back([&] {
      for (int load = 0; load < kLoadsPerLoader; ++load) {
        LoadAndUnload(copy.library_path(), rcfs[1], &loader_faults);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(worker_faults, 0);
  EXPECT_EQ(loader_faults, 0);
}

}  // namespace
}  // namespace capsdb
