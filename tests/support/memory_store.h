// MemoryStore: the caller's data store as a driver keeps it, named blobs in memory, handed to the
// library as DataStoreCallbacks. It counts the writes per name. `Guard` is made around each
// callback, for tests that must tell the host's own work from the library's. The callbacks point
// at the store, so it must outlive every object created with them.
#ifndef CAPSDB_TESTS_SUPPORT_MEMORY_STORE_H_
#define CAPSDB_TESTS_SUPPORT_MEMORY_STORE_H_

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "capsdb/capsdb.h"

namespace capsdb::testing {

struct NoGuard {};

template <typename Guard = NoGuard>
class BasicMemoryStore {
 public:
  using Values = std::map<std::u16string, std::string>;

  explicit BasicMemoryStore(Values values = {}) : values_(std::move(values)) {
    callbacks_.context = this;
    callbacks_.setData = &BasicMemoryStore::Set;
    callbacks_.getData = &BasicMemoryStore::Get;
  }
  BasicMemoryStore(const BasicMemoryStore&) = delete;
  BasicMemoryStore& operator=(const BasicMemoryStore&) = delete;

  const DataStoreCallbacks* callbacks() const { return &callbacks_; }
  void Put(const std::u16string& name, std::string bytes) { values_[name] = std::move(bytes); }
  // The stored bytes, empty when nothing is stored under |name|.
  std::string Value(const std::u16string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::string() : found->second;
  }
  const Values& values() const { return values_; }
  // How often the library wrote |name|.
  int Writes(const std::u16string& name) const {
    const auto found = writes_.find(name);
    return found == writes_.end() ? 0 : found->second;
  }

 private:
  static int32_t Set(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
    [[maybe_unused]] Guard guard;
    auto* self = static_cast<BasicMemoryStore*>(context);
    self->values_[name] = std::string(static_cast<const char*>(data), size);
    ++self->writes_[name];
    return 1;
  }
  static int32_t Get(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                     uint32_t* required) {
    [[maybe_unused]] Guard guard;
    auto* self = static_cast<BasicMemoryStore*>(context);
    const auto found = self->values_.find(name);
    if (found == self->values_.end()) return 0;
    *required = static_cast<uint32_t>(found->second.size());
    if (buffer == nullptr) return 1;
    if (size < found->second.size()) return 0;
    std::memcpy(buffer, found->second.data(), found->second.size());
    return 1;
  }

  DataStoreCallbacks callbacks_{};
  Values values_;
  std::map<std::u16string, int> writes_;
};

using MemoryStore = BasicMemoryStore<>;

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_MEMORY_STORE_H_
