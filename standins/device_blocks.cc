/*
 * Turns a scenario's device data into the linked C structures that callers of the management
 * functions read. A builder takes its top-level block from the arena, then hangs lists, entries,
 * texts and byte arrays off it, all from the same arena, so that destroying the arena releases the
 * whole tree at once. FillList writes the common shape of a count and an array of pointers, and
 * the builders pass it a lambda that makes one entry. Allocations start zeroed, so a member the
 * scenario has no data for stays null without further code.
 */
#include "device_blocks.h"

#include <cstring>

namespace capsdb::standin {

// Growing chunks_ moves the owning pointers, not the buffers, so addresses handed out earlier stay
// valid. Freeing a chunk runs no destructor of an object placed in it, so only plain data belongs
// here.
void* BlockArena::Allocate(size_t size) {
  // new[] of std::byte is aligned for every block type; value-initialised to zero.
  chunks_.push_back(std::make_unique<std::byte[]>(size == 0 ? 1 : size));
  return chunks_.back().get();
}

const char* BlockArena::Text(const BlockText& text) {
  switch (text.kind) {
    case BlockText::Kind::kNull:
      return nullptr;
    case BlockText::Kind::kUnterminated: {
      auto* buffer = static_cast<char*>(Allocate(CDB_DEV_TEXT_MAX));
      // Repeats the scenario's bytes over the whole buffer: "AB" becomes "ABAB..." up to the last
      // byte, with no closing zero added.
      for (size_t i = 0; i < CDB_DEV_TEXT_MAX; ++i) buffer[i] = text.bytes[i % text.bytes.size()];
      return buffer;
    }
    case BlockText::Kind::kText:
      break;
  }
  // The extra byte is the terminator. Allocate has zeroed it and the copy stops before it, so
  // "Tray" takes five bytes, the last one zero.
  auto* buffer = static_cast<char*>(Allocate(text.bytes.size() + 1));
  std::memcpy(buffer, text.bytes.data(), text.bytes.size());
  return buffer;
}

// Absent bytes give null, while a present but empty array gives a real address, so a reader can
// tell the two apart. No length travels with the pointer.
const uint8_t* BlockArena::Bytes(const std::optional<MediaBytes>& bytes) {
  if (!bytes) return nullptr;
  auto* buffer = static_cast<uint8_t*>(Allocate(bytes->size()));
  std::memcpy(buffer, bytes->data(), bytes->size());
  return buffer;
}

namespace {

// Fills count and the array of entry pointers of a list block from a scenario list.
template <typename Entry, typename T, typename Build>
void FillList(const BlockList<T>& list, uint32_t* count, Entry* const** entries, BlockArena* arena,
              Build build) {
  // The count is then the scenario's own number and need not match anything: a count of 3 with a
  // null array reaches the caller just so.
  if (list.nullArray) {
    *count = list.count;
    *entries = nullptr;
    return;
  }
  *count = static_cast<uint32_t>(list.entries.size());
  Entry** array = arena->Pointers<Entry>(list.entries.size());
  for (size_t i = 0; i < list.entries.size(); ++i) {
    // A missing entry keeps the null its slot started with and still counts: for A, none, B the
    // count is 3 and slot 1 is null.
    if (list.entries[i]) array[i] = build(*list.entries[i]);
  }
  *entries = array;
}

const CDB_DevCodeList* CodeList(const BlockList<uint32_t>& codes, BlockArena* arena) {
  auto* block = arena->New<CDB_DevCodeList>();
  FillList<const uint32_t>(codes, &block->count, &block->codes, arena,
                           [arena](uint32_t code) -> const uint32_t* {
                             // The list holds pointers to codes, not the codes, so each number
                             // needs storage that outlives this call.
                             uint32_t* value = arena->New<uint32_t>();
                             *value = code;
                             return value;
                           });
  return block;
}

// Answers an untyped pointer because the two entry layouts differ: the client's has no
// custom-current array. The reader must pick the layout from the library it called, as nothing in
// the entry tells which one it is.
void* TrayEntry(const Tray& tray, Flavour flavour, BlockArena* arena) {
  if (flavour == Flavour::kClient) {
    auto* entry = arena->New<CDB_DevClientTrayEntry>();
    entry->displayName = arena->Text(tray.name);
    entry->paperHeightMm = tray.heightMm;
    entry->paperWidthMm = tray.widthMm;
    entry->mediaFlag = tray.mediaFlag;
    entry->mediaCurrent = arena->Bytes(tray.current);
    entry->paperFlags = tray.paperFlags;
    return entry;
  }
  auto* entry = arena->New<CDB_DevTrayEntry>();
  entry->displayName = arena->Text(tray.name);
  entry->paperHeightMm = tray.heightMm;
  entry->paperWidthMm = tray.widthMm;
  entry->mediaFlag = tray.mediaFlag;
  entry->mediaCurrent = arena->Bytes(tray.current);
  entry->mediaCustomCurrent = arena->Bytes(tray.customCurrent);
  entry->paperFlags = tray.paperFlags;
  return entry;
}

}  // namespace

// Never answers null: an unknown category, or one without data, gives a block with its members
// null.
CDB_DevInfo* BuildInfo(const DeviceData& device, uint32_t category, Flavour flavour,
                       BlockArena* arena) {
  auto* info = arena->New<CDB_DevInfo>();
  switch (category) {
    case CDB_DEV_CATEGORY_GENERAL:
      if (device.hasGeneral) {
        auto* general = arena->New<CDB_DevGeneral>();
        // The general record exists even without a model. Its name is null both when the model is
        // absent and when the scenario sets a null text.
        general->modelName = device.model ? arena->Text(*device.model) : nullptr;
        general->memoryBytes = device.memoryBytes;
        info->general = general;
      }
      break;
    case CDB_DEV_CATEGORY_TRAYS:
      if (device.trays) {
        auto* trays = arena->New<CDB_DevTrayList>();
        FillList<void>(
            *device.trays, &trays->count, &trays->entries, arena,
            [flavour, arena](const Tray& tray) { return TrayEntry(tray, flavour, arena); });
        info->trays = trays;
      }
      break;
    case CDB_DEV_CATEGORY_OPTIONS:
      if (device.optionCodes) info->optionCodes = CodeList(*device.optionCodes, arena);
      break;
    case CDB_DEV_CATEGORY_GENERIC_OPTIONS:
      if (device.genericOptionCodes) {
        info->genericOptionCodes = CodeList(*device.genericOptionCodes, arena);
      }
      break;
    case CDB_DEV_CATEGORY_COLORANTS:
      if (device.colorants) {
        // Passed by pointer so that a count of 0 differs from no answer, which is a null member.
        uint32_t* count = arena->New<uint32_t>();
        *count = *device.colorants;
        info->colorantCount = count;
      }
      break;
    case CDB_DEV_CATEGORY_PLUGINS:
      if (device.plugins) {
        auto* plugins = arena->New<CDB_DevPluginList>();
        FillList<const CDB_DevPluginEntry>(
            *device.plugins, &plugins->count, &plugins->entries, arena,
            [arena](const Plugin& plugin) -> const CDB_DevPluginEntry* {
              auto* entry = arena->New<CDB_DevPluginEntry>();
              entry->name = arena->Text(plugin.name);
              entry->state = plugin.state;
              return entry;
            });
        info->plugins = plugins;
      }
      break;
    default:
      break;
  }
  return info;
}

// Takes no flavour, because both libraries hand out the same layout here. As in BuildInfo, a
// category without data leaves the block's members null.
CDB_DevFuncInfo* BuildFuncInfo(const DeviceData& device, uint32_t category, BlockArena* arena) {
  auto* info = arena->New<CDB_DevFuncInfo>();
  if (category == CDB_DEV_FUNC_INTERPRETERS && device.interpreters) {
    auto* list = arena->New<CDB_DevInterpreterList>();
    FillList<const CDB_DevInterpreterEntry>(
        *device.interpreters, &list->count, &list->entries, arena,
        [arena](const BlockText& name) -> const CDB_DevInterpreterEntry* {
          auto* entry = arena->New<CDB_DevInterpreterEntry>();
          entry->name = arena->Text(name);
          return entry;
        });
    info->interpreters = list;
  }
  if (category == CDB_DEV_FUNC_SECURITY_PRINT && device.securityPrintState) {
    auto* record = arena->New<CDB_DevSecurityPrint>();
    record->state = *device.securityPrintState;
    info->securityPrint = record;
  }
  return info;
}

CDB_DevMediaTypeList* BuildMediaTypeList(const DeviceData& device, BlockArena* arena) {
  auto* list = arena->New<CDB_DevMediaTypeList>();
  // Without media types the caller still gets a block, with count 0 and null entries.
  if (!device.mediaTypes) return list;
  FillList<const CDB_DevMediaTypeEntry>(
      *device.mediaTypes, &list->count, &list->entries, arena,
      [arena](const MediaType& type) -> const CDB_DevMediaTypeEntry* {
        auto* entry = arena->New<CDB_DevMediaTypeEntry>();
        entry->displayName = arena->Text(type.name);
        entry->charset = type.charset;
        entry->baseReference = type.baseReference;
        entry->mediaFlag = type.mediaFlag;
        entry->mediaCurrent = arena->Bytes(type.current);
        entry->mediaCustomCurrent = arena->Bytes(type.customCurrent);
        return entry;
      });
  return list;
}

}  // namespace capsdb::standin
