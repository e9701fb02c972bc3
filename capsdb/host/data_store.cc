/*
 * Passes reads and writes of named values to the callbacks copied at construction. Reads go
 * through get and writes through writeBlob; both widen the name, hand over the stored context and
 * count only an answer of exactly 1 as success. No value is kept between calls, so each read asks
 * the store again.
 */
#include "capsdb/host/data_store.h"

#include <cstring>
#include <new>

#include "capsdb/base/limits.h"

namespace capsdb {

namespace {

std::u16string WideName(const char* name) {
  std::u16string wide;
  // The cast stops bytes from 0x80 up being sign-extended where char is signed: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (const char* p = name; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

}  // namespace

// Zeroed callbacks read as absent, so the null checks below hold even when the other constructor
// copies nothing.
DataStore::DataStore() { std::memset(&callbacks_, 0, sizeof callbacks_); }

DataStore::DataStore(const DataStoreCallbacks* callbacks) : DataStore() {
  if (callbacks) callbacks_ = *callbacks;
}

bool DataStore::get(const char* name, void* buffer, uint32_t size, uint32_t* required) const {
  if (!callbacks_.getData) return false;
  const std::u16string wide = WideName(name);
  return callbacks_.getData(callbacks_.context, wide.c_str(), buffer, size, required) == 1;
}

bool DataStore::readBlob(const char* name, std::string* bytes) const {
  bytes->clear();
  uint32_t required = 0;
  const bool found = get(name, nullptr, 0, &required);
  // The probe's answer counts only when no size was reported: a store may refuse the null buffer
  // yet still give the size, and the read then goes on.
  if (required == 0) return found;
  try {
    bytes->resize(required);
  } catch (const std::bad_alloc&) {
    // A size no real value reaches is the store's fault: the value is unreadable. Short of
    // memory for a plausible one, the caller must fail rather than go on without the value.
    if (required <= limits::kMaxEntryBytes) throw;
    bytes->clear();
    return false;
  }
  uint32_t second = 0;
  if (!get(name, bytes->data(), required, &second)) {
    bytes->clear();
    return false;
  }
  // A store that reports fewer bytes the second time keeps only those.
  if (second != 0 && second < required) bytes->resize(second);
  return true;
}

uint32_t DataStore::readInto(const char* name, void* buffer, uint32_t size) const {
  uint32_t required = 0;
  // This is the size the store reported, so it can exceed the buffer's; a found value of size 0
  // looks the same as a missing one.
  return get(name, buffer, size, &required) ? required : 0;
}

bool DataStore::readWord(const char* name, uint32_t* value) const {
  uint32_t word = 0;
  uint32_t required = 0;
  if (!get(name, &word, sizeof word, &required)) return false;
  *value = word;
  return true;
}

bool DataStore::readText(const char* name, std::u16string* text) const {
  // Starting zeroed lets a short answer without a terminator still end; an answer with no zero in
  // it gives all 512 units.
  char16_t buffer[512] = {};
  uint32_t required = 0;
  if (!get(name, buffer, sizeof buffer, &required)) return false;
  size_t length = 0;
  while (length < 512 && buffer[length] != 0) ++length;
  text->assign(buffer, length);
  return true;
}

bool DataStore::writeBlob(const char* name, const void* data, uint32_t size) const {
  if (!callbacks_.setData) return false;
  const std::u16string wide = WideName(name);
  return callbacks_.setData(callbacks_.context, wide.c_str(), data, size) == 1;
}

bool DataStore::writeWord(const char* name, uint32_t value) const {
  return writeBlob(name, &value, sizeof value);
}

bool DataStore::writeText(const char* name, const std::u16string& text) const {
  // The store counts bytes, not code units: a text of three units goes out as 6 bytes.
  return writeBlob(name, text.data(), static_cast<uint32_t>(2 * text.size()));
}

}  // namespace capsdb
