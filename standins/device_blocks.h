// Building the blocks that PMDevGetInfo, PMDevGetFuncInfo and PMDevGetMediaTypeList hand out,
// from a scenario's device data, in the layout of capsdb/companion.h. Each block and everything
// it points to lives in one BlockArena, which the stand-in keeps until the matching free
// function gives the block back. Texts and byte arrays get exactly the bytes the scenario says
// (an unterminated text is a buffer of CDB_DEV_TEXT_MAX bytes), so that a sanitizer catches
// a reader that goes beyond them.
#ifndef CAPSDB_STANDINS_DEVICE_BLOCKS_H_
#define CAPSDB_STANDINS_DEVICE_BLOCKS_H_

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "capsdb/companion.h"
#include "scenario.h"

namespace capsdb::standin {

class BlockArena {
 public:
  // A zero-filled object of T that lives as long as the arena.
  template <typename T>
  T* New() {
    return new (Allocate(sizeof(T))) T{};
  }
  // A zero-filled array of count pointers.
  template <typename T>
  T** Pointers(size_t count) {
    return static_cast<T**>(Allocate(count * sizeof(T*)));
  }
  // Null for a null text; otherwise the text's bytes and a zero, or a full unterminated buffer.
  const char* Text(const BlockText& text);
  const uint8_t* Bytes(const std::optional<MediaBytes>& bytes);

 private:
  void* Allocate(size_t size);

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
};

// Which library hands the blocks out: the trays differ between the two.
enum class Flavour { kLink, kClient };

// The block for one information category, with only that category's member filled (a
// category the data does not have leaves it null).
CDB_DevInfo* BuildInfo(const DeviceData& device, uint32_t category, Flavour flavour,
                       BlockArena* arena);
CDB_DevFuncInfo* BuildFuncInfo(const DeviceData& device, uint32_t category, BlockArena* arena);
CDB_DevMediaTypeList* BuildMediaTypeList(const DeviceData& device, BlockArena* arena);

}  // namespace capsdb::standin

#endif  // CAPSDB_STANDINS_DEVICE_BLOCKS_H_
