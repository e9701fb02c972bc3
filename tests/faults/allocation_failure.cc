// Fails one allocation at a time during a whole session with a sample model: creating the object
// with its customisation document (from the description, and from the cache the first load
// keeps), setting and resetting values by JSON and reading everything back through the exported
// functions. Every failed allocation must end in no object or in an
// object that still works, never in a crash, an abort or (under the sanitizers) a leak.
//
// This program replaces the global operator new and hands libxml2 its allocators, so it runs
// alone and not inside the unit-test binary. The first pass counts the allocations of one session;
// then allocation N fails for N = 1, 1 + stride, ... up to that count. The stride is 1 unless the
// count exceeds the run budget (CAPSDB_ALLOCATION_RUNS, default below) or CAPSDB_ALLOCATION_STRIDE
// names one; the program prints which it used. CAPSDB_FAIL_AT=N runs that one N only.
#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "capsdb/capsdb.h"
#include "support/memory_store.h"
#include "support/test_paths.h"

namespace {

// ---- The failing allocator ----

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> fail_at{0};  // 0: none fails
std::atomic<long> failed{0};   // how many requests were refused in this session

// A place for a debugger's breakpoint: the refused request is on the stack.
__attribute__((noinline)) void Refusing() { asm volatile(""); }

// The host's own code (the store's callbacks) allocates without being counted: the library's
// allocations are the ones under test.
thread_local bool in_host = false;
class HostCall {
 public:
  HostCall() { in_host = true; }
  ~HostCall() { in_host = false; }
};

// Whether this request is the one to refuse; counts only while a session runs.
bool RefuseThisOne() {
  if (!counting.load(std::memory_order_relaxed) || in_host) return false;
  const long n = allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != fail_at.load(std::memory_order_relaxed)) return false;
  failed.fetch_add(1, std::memory_order_relaxed);
  Refusing();
  return true;
}

void* Allocate(size_t size) {
  if (RefuseThisOne()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(size_t size, std::align_val_t align) {
  if (RefuseThisOne()) return nullptr;
  const size_t alignment = static_cast<size_t>(align);
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

// Out of line, so that the compiler does not pair an inlined free() with operator new and warn.
__attribute__((noinline)) void Release(void* block) { std::free(block); }

void* XmlMalloc(size_t size) { return RefuseThisOne() ? nullptr : std::malloc(size); }
void* XmlRealloc(void* block, size_t size) {
  return RefuseThisOne() ? nullptr : std::realloc(block, size);
}
char* XmlStrdup(const char* text) { return RefuseThisOne() ? nullptr : strdup(text); }
void XmlFree(void* block) { std::free(block); }

// Says which N was being run when the process dies, so that the case can be run alone.
void SayWhichRun() {
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "\nallocation failure run: CAPSDB_FAIL_AT=%ld\n",
                    fail_at.load(std::memory_order_relaxed));
  if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
}

void OnFatalSignal(int signal_number) {
  SayWhichRun();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

// The sanitizers call this, when it exists, before they end the process with a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

void* operator new(size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t align) {
  if (void* block = AllocateAligned(size, align)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Release(block); }

namespace capsdb {
namespace {

constexpr long kDefaultRuns = 4000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

long EnvironmentNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The caller's store; its callbacks are the host's own work.
using MemoryStore = testing::BasicMemoryStore<HostCall>;

// The driver name that selects the office settings of the customisation document.
class DriverName {
 public:
  DriverName() {
    callbacks_.getDriverName = &DriverName::Get;
    callbacks_.releaseString = &DriverName::Release;
  }
  const HostStringCallbacks* callbacks() const { return &callbacks_; }

 private:
  static CDB_WCHAR* Get(void*) {
    HostCall host;
    static const char16_t kName[] = u"Zorel Tellumo C3560 Office";
    auto* copy = static_cast<CDB_WCHAR*>(std::malloc(sizeof kName));
    if (copy) std::memcpy(copy, kName, sizeof kName);
    return copy;
  }
  static void Release(CDB_WCHAR* text) { std::free(text); }

  HostStringCallbacks callbacks_{};
};

std::u16string TakeText(CDB_WCHAR* text) {
  std::u16string copy = text ? text : u"(null)";
  CDB_ReleaseStream(text);
  return copy;
}

// Every exported query and change once, releasing what each returns; the results themselves may
// be null wherever an allocation failed.
void UseObject(CDB_HANDLE handle) {
  CDB_SetMultiItemCurrentValue(handle,
                               u"{\"copies\":\"4\",\"duplex\":\"on\",\"colorbw\":\"color\","
                               u"\"jobtype\":\"holdprint\",\"staple\":\"topleft\"}");
  CDB_ResetMultiItemCurrentValue(handle, u"[\"duplex\",\"staple\"]");
  CDB_ResetMultiItemCurrentValue(handle, u"{\"a\":\"copies\"}");
  CDB_ReleaseList(CDB_GetFeatureNameList(handle));
  CDB_ReleaseList(CDB_GetOptionNameList(handle));
  CDB_ReleaseList(CDB_GetAttributeNameList(handle));
  for (const char16_t* name : {u"jobtype", u"copies", u"staple", u"userid", u"zoomratio"}) {
    CDB_ReleaseList(CDB_GetItem(handle, name));
    CDB_ReleaseList(CDB_GetItemStaticInfo(handle, name));
    CDB_ReleaseStream(CDB_GetItemCurrentValue(handle, name));
  }
  CDB_ReleaseList(CDB_GetDataItemList(handle, u"papersettings_inputtray"));
  CDB_SetItemCurrentValue(handle, u"copies", u"7", 0);
  CDB_SetItemCurrentValue(handle, u"jobtype", u"storedprint", 1);
  CDB_ResetItemCurrentValue(handle, u"jobtype");
  CDB_ReleaseStream(CDB_GetModelName(handle));
  CDB_ReleaseList(CDB_GetExtendDLLFileNameList(handle));
}

std::vector<std::u16string> Names(CDB_NameRecord* list) {
  std::vector<std::u16string> names;
  for (CDB_NameRecord* record = list; record; record = record->next) names.push_back(record->name);
  CDB_ReleaseList(list);
  return names;
}

// What a complete load shows: every item name and the value the customisation document fixes.
struct Shape {
  std::vector<std::u16string> features, options, attributes;
  std::u16string locked;

  static Shape Of(CDB_HANDLE handle) {
    return {Names(CDB_GetFeatureNameList(handle)), Names(CDB_GetOptionNameList(handle)),
            Names(CDB_GetAttributeNameList(handle)),
            TakeText(CDB_GetItemCurrentValue(handle, u"colorbw"))};
  }
  bool operator==(const Shape& other) const {
    return features == other.features && options == other.options &&
           attributes == other.attributes && locked == other.locked;
  }
};

// A working object, once memory is plentiful again, is the whole model with its customisation
// (never one that lost items or the administrator's locks on the way) and takes new values.
void ExpectWorking(CDB_HANDLE handle, const Shape& complete, long n) {
  SCOPED_TRACE("CAPSDB_FAIL_AT=" + std::to_string(n));
  EXPECT_EQ(TakeText(CDB_GetModelName(handle)), u"Zorel Tellumo C3560");
  EXPECT_TRUE(Shape::Of(handle) == complete) << "the object lost part of its model";
  EXPECT_EQ(CDB_SetItemCurrentValue(handle, u"copies", u"12", 0), 1);
  EXPECT_EQ(TakeText(CDB_GetItemCurrentValue(handle, u"copies")), u"12");
}

class AllocationFailure : public ::testing::Test {
 protected:
  using Values = std::map<std::u16string, std::string>;

  AllocationFailure()
      : initial_{{u"UI_Customize",
                  ReadFile(testing::SourcePath("/samples/rcf/tellumo_office_policy.rcf"))}} {
    platform::SetThreadModulePathForTesting(testing::BinaryPath("/lib/libvomelqcd.so"));
  }
  ~AllocationFailure() override { platform::SetThreadModulePathForTesting(""); }

  // One session on a store holding `initial`, with allocation `n` refused (0: none). The object,
  // if any, is handed to `after` once memory is plentiful again, and then released; *kept gets
  // what the store holds at the end.
  template <typename After>
  void Session(const Values& initial, long n, After after, Values* kept = nullptr) {
    MemoryStore store(initial);
    DriverName driver;
    allocations = 0;
    failed = 0;
    fail_at = n;
    counting = true;
    CDB_HANDLE handle = CDB_CreateObject(u"Zorel Tellumo C3560", store.callbacks(),
                                         driver.callbacks(), u"tester", 0, 0, nullptr);
    if (handle) UseObject(handle);
    counting = false;
    if (handle) after(handle);
    CDB_ReleaseObject(handle);
    fail_at = 0;
    if (kept) *kept = store.values();
  }

  // Counts the allocations of one session on `initial`, then refuses them one session at a time.
  void RefuseEach(const Values& initial) {
    long count = 0;
    Shape complete;
    Session(initial, 0, [&](CDB_HANDLE handle) {
      count = allocations;
      complete = Shape::Of(handle);
    });
    ASSERT_GT(count, 0) << "the sample model did not load";
    ASSERT_FALSE(complete.features.empty());
    ASSERT_EQ(complete.locked, u"monochrome") << "the customisation document was not applied";

    const long only = EnvironmentNumber("CAPSDB_FAIL_AT", 0);
    const long runs = EnvironmentNumber("CAPSDB_ALLOCATION_RUNS", kDefaultRuns);
    long stride = EnvironmentNumber("CAPSDB_ALLOCATION_STRIDE", 0);
    if (stride <= 0) stride = runs > 0 && count > runs ? (count + runs - 1) / runs : 1;
    const long first =
        only > 0 ? only : std::max(1L, EnvironmentNumber("CAPSDB_ALLOCATION_FIRST", 1));
    const long last = only > 0 ? only : count;
    std::printf("one session makes %ld allocations; refusing allocation %ld to %ld, stride %ld\n",
                count, first, last, stride);
    std::fflush(stdout);

    long objects = 0, nulls = 0;
    for (long n = first; n <= last; n += stride) {
      bool made = false;
      Session(initial, n, [&](CDB_HANDLE handle) {
        made = true;
        ExpectWorking(handle, complete, n);
      });
      // libxml2 seeds its hash tables at random, so a session's count varies by a few.
      if (n < count - count / 100) {
        EXPECT_EQ(failed, 1) << "allocation " << n << " was not reached in a repeated session";
      }
      (made ? objects : nulls)++;
      if (HasFailure()) break;
    }
    std::printf("%ld sessions gave a working object, %ld gave none\n", objects, nulls);
  }

  Values initial_;
};

TEST_F(AllocationFailure, ReadingTheDescriptionGivesNoObjectOrAWorkingOne) {
  ASSERT_FALSE(initial_.begin()->second.empty());
  RefuseEach(initial_);
}

TEST_F(AllocationFailure, ReadingTheDescriptionCacheGivesNoObjectOrAWorkingOne) {
  Values cached;
  Session(
      initial_, 0, [](CDB_HANDLE) {}, &cached);
  ASSERT_EQ(cached.count(u"CDB_SERIALIZEDPSD"), 1u) << "the first load kept no cache";
  RefuseEach(cached);
}

}  // namespace
}  // namespace capsdb

int main(int argc, char** argv) {
  // libxml2 takes its allocators before its first use; from here on they count as well.
  if (xmlMemSetup(XmlFree, XmlMalloc, XmlRealloc, XmlStrdup) != 0) return 2;
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SayWhichRun);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    ::signal(signal_number, OnFatalSignal);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
