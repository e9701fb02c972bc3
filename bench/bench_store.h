// BenchStore: a data store for benchmarks that keeps the one blob the description cache writes,
// so that a benchmark can time creation from a warm cache. Writes can be dropped to time creation
// from XML with the same store.
#ifndef CAPSDB_BENCH_BENCH_STORE_H_
#define CAPSDB_BENCH_BENCH_STORE_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "capsdb/capsdb.h"

namespace capsdb {

struct BenchStore {
  std::string blob;
  bool keepWrites = true;

  DataStoreCallbacks Callbacks() {
    DataStoreCallbacks callbacks{};
    callbacks.context = this;
    callbacks.setData = &Set;
    callbacks.getData = &Get;
    return callbacks;
  }
  static int32_t Set(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
    auto* self = static_cast<BenchStore*>(context);
    if (!self->keepWrites || std::u16string(name) != u"CDB_SERIALIZEDPSD") return 0;
    self->blob.assign(static_cast<const char*>(data), size);
    return 1;
  }
  static int32_t Get(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                     uint32_t* required) {
    auto* self = static_cast<BenchStore*>(context);
    if (std::u16string(name) != u"CDB_SERIALIZEDPSD" || self->blob.empty()) return 0;
    *required = static_cast<uint32_t>(self->blob.size());
    if (buffer == nullptr) return 1;
    if (size < self->blob.size()) return 0;
    std::memcpy(buffer, self->blob.data(), self->blob.size());
    return 1;
  }
};

}  // namespace capsdb

#endif  // CAPSDB_BENCH_BENCH_STORE_H_
