// DataStore: the caller's store of named binary values (description cache, customisation
// document, custom media types), copied by value from its DataStoreCallbacks. Every operation
// reports failure when the callback it needs is absent or does not answer exactly 1.
#ifndef CAPSDB_HOST_DATA_STORE_H_
#define CAPSDB_HOST_DATA_STORE_H_

#include <cstdint>
#include <string>

#include "capsdb/capsdb.h"

namespace capsdb {

class DataStore {
 public:
  DataStore();
  // Null gives a store without callbacks: nothing is found and nothing is stored.
  explicit DataStore(const DataStoreCallbacks* callbacks);

  // Asks for the size, then reads that many bytes. Throws std::bad_alloc when memory for a
  // plausible size runs out; an absurd size makes the value unreadable.
  bool readBlob(const char* name, std::string* bytes) const;
  // One read into the buffer; the size the store reported, or 0.
  uint32_t readInto(const char* name, void* buffer, uint32_t size) const;
  bool readWord(const char* name, uint32_t* value) const;
  // Reads into a 1024-byte buffer; the text ends at its first zero code unit.
  bool readText(const char* name, std::u16string* text) const;
  bool writeBlob(const char* name, const void* data, uint32_t size) const;
  // Whether a write can reach the caller at all: false without a set callback, so that writers
  // can skip building what nobody would keep.
  bool canWrite() const { return callbacks_.setData != nullptr; }
  bool writeWord(const char* name, uint32_t value) const;
  // Writes the code units without a terminator.
  bool writeText(const char* name, const std::u16string& text) const;

 private:
  bool get(const char* name, void* buffer, uint32_t size, uint32_t* required) const;

  DataStoreCallbacks callbacks_;
};

}  // namespace capsdb

#endif  // CAPSDB_HOST_DATA_STORE_H_
