// Fakes for the customisation tests: an in-memory store of named blobs behind
// DataStoreCallbacks and host strings behind HostStringCallbacks that count how often the
// driver name is asked for. Each fake owns its values; the callback structures point at it, so
// it must outlive the DataStore or HostStrings made from them.
#ifndef CAPSDB_TESTS_CUSTOM_RCF_TEST_SUPPORT_H_
#define CAPSDB_TESTS_CUSTOM_RCF_TEST_SUPPORT_H_

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "capsdb/capsdb.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"

namespace capsdb::testing {

class FakeStore {
 public:
  void Put(const std::u16string& name, std::string bytes) { values_[name] = std::move(bytes); }

  DataStore Store() {
    DataStoreCallbacks callbacks{};
    callbacks.context = this;
    callbacks.getData = &FakeStore::GetData;
    return DataStore(&callbacks);
  }

 private:
  static int32_t GetData(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                         uint32_t* required) {
    auto* self = static_cast<FakeStore*>(context);
    auto it = self->values_.find(name);
    if (it == self->values_.end()) return 0;
    const std::string& bytes = it->second;
    *required = static_cast<uint32_t>(bytes.size());
    if (buffer) std::memcpy(buffer, bytes.data(), std::min<size_t>(size, bytes.size()));
    return 1;
  }

  std::map<std::u16string, std::string> values_;
};

class FakeHost {
 public:
  explicit FakeHost(std::u16string driverName) : driverName_(std::move(driverName)) {}

  HostStrings Strings() {
    HostStringCallbacks callbacks{};
    callbacks.context = this;
    callbacks.getDriverName = &FakeHost::DriverName;
    callbacks.releaseString = &FakeHost::Release;
    return HostStrings(&callbacks);
  }
  int driverNameCalls() const { return driverNameCalls_; }

 private:
  static CDB_WCHAR* DriverName(void* context) {
    auto* self = static_cast<FakeHost*>(context);
    ++self->driverNameCalls_;
    auto* copy = new CDB_WCHAR[self->driverName_.size() + 1];
    std::memcpy(copy, self->driverName_.c_str(),
                (self->driverName_.size() + 1) * sizeof(CDB_WCHAR));
    return copy;
  }
  static void Release(CDB_WCHAR* text) { delete[] text; }

  std::u16string driverName_;
  int driverNameCalls_ = 0;
};

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_CUSTOM_RCF_TEST_SUPPORT_H_
