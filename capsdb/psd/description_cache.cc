#include "capsdb/psd/description_cache.h"

#include <libdeflate.h>
#include <zlib.h>

#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "capsdb/base/same_text.h"
#include "capsdb/base/serial_stream.h"
#include "capsdb/items/attribute_item.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "capsdb/items/table_item.h"
#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

namespace {

// Plug-in names of the item's options, in option order; empty when no option has any.
std::string PluginNamesPayload(const PickOneItem& item) {
  bool any = false;
  for (const PickOneOption* option : item.Options()) any = any || !option->pluginIds().empty();
  if (!any) return {};
  SerialStream payload;
  payload.WriteText(item.Name());
  payload.WriteU32(static_cast<uint32_t>(item.Options().size()));
  for (const PickOneOption* option : item.Options()) {
    payload.WriteU32(static_cast<uint32_t>(option->pluginIds().size()));
    for (const std::u16string& id : option->pluginIds()) payload.WriteText(id);
  }
  return payload.bytes();
}

// Gives the options of the item the names the payload holds; false when the payload does not
// describe exactly this item's options.
bool ApplyPluginNames(const std::string& bytes, PickOneItem* item) {
  SerialStream payload(bytes);
  std::u16string name;
  uint32_t count = 0;
  if (!payload.ReadText(&name) || name != item->Name() || !payload.ReadCount(&count, 4)) {
    return false;
  }
  const std::vector<PickOneOption*> options = item->Options();
  if (count != options.size()) return false;
  std::vector<PickOneOption::PluginIds> names(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t ids = 0;
    if (!payload.ReadCount(&ids, 6)) return false;
    for (uint32_t k = 0; k < ids; ++k) {
      std::u16string id;
      if (!payload.ReadText(&id)) return false;
      names[i].push_back(std::move(id));
    }
  }
  for (uint32_t i = 0; i < count; ++i) options[i]->pluginIds() = std::move(names[i]);
  return true;
}

// The marker's payload: this build's image format.
std::string MarkerPayload() {
  SerialStream payload;
  payload.WriteU32(kCacheImageFormat);
  return payload.bytes();
}

// The little-endian u32 the bytes start with; the caller has checked that four are there.
uint32_t LeadingU32(const std::string& bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  }
  return value;
}

// The payload starts with the format.
bool IsOwnFormat(const std::string& bytes) {
  return bytes.size() >= 4 && LeadingU32(bytes) == kCacheImageFormat;
}

// The image of a blob, or null. The length field must be plausible for the blob's size and
// within kMaxCacheImageBytes, and zlib must produce exactly that many bytes.
std::unique_ptr<char[]> Inflate(const std::string& blob, size_t* size) {
  if (blob.size() <= 4) return nullptr;
  const uint32_t length = LeadingU32(blob);
  const uint64_t compressed = blob.size() - 4;
  if (length == 0 || length > kMaxCacheImageBytes || length > compressed * kMaxInflateRatio + 64) {
    return nullptr;
  }
  // The image is written by zlib's compress; reading it needs no streaming, and a one-call
  // inflation into exactly the recorded length accepts what uncompress into that length did.
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decompressor) throw std::bad_alloc();
  // Not zeroed: a successful inflation writes every byte.
  std::unique_ptr<char[]> image(new char[length]);
  if (libdeflate_zlib_decompress(decompressor.get(), blob.data() + 4,
                                 static_cast<size_t>(compressed), image.get(), length,
                                 nullptr) != LIBDEFLATE_SUCCESS) {
    return nullptr;
  }
  *size = length;
  return image;
}

// The item kinds of the record tags; kNone for any other tag.
enum class ItemTag { kNone, kPickOne, kString, kRange, kTable, kStorage };

ItemTag ItemTagOf(const std::u16string& tag) {
  using namespace std::string_view_literals;
  if (SameText(tag, u"pickone"sv)) return ItemTag::kPickOne;
  if (SameText(tag, u"string"sv)) return ItemTag::kString;
  if (SameText(tag, u"range"sv)) return ItemTag::kRange;
  if (SameText(tag, u"table"sv)) return ItemTag::kTable;
  if (SameText(tag, u"storage"sv)) return ItemTag::kStorage;
  return ItemTag::kNone;
}

// One item record after its tag; null when it cannot be made. A pick-one item whose default
// names none of its options is read and dropped, as the XML reading drops it.
std::unique_ptr<CapsItem> ReadItemRecord(ItemTag tag, SerialStream& image, ItemValues* model,
                                         bool* made) {
  *made = true;
  std::unique_ptr<CapsItem> item;
  switch (tag) {
    case ItemTag::kPickOne: {
      std::unique_ptr<PickOneItem> pickOne = PickOneItem::ReadRecord(image, model);
      if (pickOne && !pickOne->currentOption()) return nullptr;
      item = std::move(pickOne);
      break;
    }
    case ItemTag::kString:
      item = StringItem::ReadRecord(image, model);
      break;
    case ItemTag::kRange:
      item = RangeItem::ReadRecord(image, model);
      break;
    case ItemTag::kTable:
      item = TableItem::ReadRecord(image, model);
      break;
    case ItemTag::kStorage:
    case ItemTag::kNone:
      item = AttributeItem::ReadRecord(image, model);
      break;
  }
  *made = item != nullptr;
  return item;
}

}  // namespace

std::string BuildCacheImage(const std::u16string& model, const std::u16string& entryName,
                            uint32_t psdhash, bool checkFailed, ItemTable& table) {
  SerialStream image;
  image.WriteText(model);
  image.WriteText(entryName);
  image.WriteU32(psdhash);
  image.WriteByte(checkFailed);
  image.WriteTextWithTrailer(kCacheMarkerTag, MarkerPayload());
  for (const auto& item : table.items()) {
    item->Serialize(image);
    if (const auto* pickOne = dynamic_cast<const PickOneItem*>(item->Underlying())) {
      const std::string names = PluginNamesPayload(*pickOne);
      if (!names.empty()) image.WriteTextWithTrailer(kPluginNamesTag, names);
    }
    if (table.find(item->Name()) != item.get()) image.WriteText(kUnfindableTag);
  }
  return image.bytes();
}

std::string CompressCacheImage(const std::string& image) {
  if (image.empty() || image.size() > kMaxCacheImageBytes) return {};
  const uLong length = static_cast<uLong>(image.size());
  std::string blob(4 + compressBound(length), '\0');
  for (int i = 0; i < 4; ++i) blob[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  uLongf compressed = compressBound(length);
  if (compress(reinterpret_cast<Bytef*>(blob.data() + 4), &compressed,
               reinterpret_cast<const Bytef*>(image.data()), length) != Z_OK) {
    return {};
  }
  blob.resize(4 + compressed);
  return blob;
}

void WriteCache(const DataStore& store, const std::u16string& model,
                const std::u16string& entryName, uint32_t psdhash, bool checkFailed,
                ItemTable& table) {
  // Without a store to keep it the image would be built and compressed for nothing.
  if (!store.canWrite()) return;
  try {
    const std::string blob =
        CompressCacheImage(BuildCacheImage(model, entryName, psdhash, checkFailed, table));
    if (blob.empty()) return;
    // A store that refuses the value only costs the next load an XML read.
    store.writeBlob(kSerializedDescriptionName, blob.data(), static_cast<uint32_t>(blob.size()));
  } catch (const std::exception&) {
    // Not keeping the cache never fails the load.
  }
}

bool LoadCacheBlob(const std::string& blob, const std::u16string& model, ItemTable* table,
                   bool* checkFailed, const CacheEntryReader& readEntry) {
  if (!table) return false;
  // A load that fails gives back the lists it placed in the table's arena. Declared before the
  // items, so that they are gone first.
  struct RewindUnlessKept {
    ListArena* arena;
    ListArena::Mark mark;
    bool keep = false;
    ~RewindUnlessKept() {
      if (!keep) arena->Rewind(mark);
    }
  } lists{table->Lists(), table->Lists()->Position()};
  std::vector<std::unique_ptr<CapsItem>> made;
  std::vector<bool> unfindable;
  uint8_t storedFlag = 0;
  try {
    size_t size = 0;
    std::unique_ptr<char[]> bytes = Inflate(blob, &size);
    if (!bytes) return false;
    SerialStream image(std::move(bytes), size);
    std::u16string text;
    if (!image.ReadText(&text) || text != model) return false;
    if (!image.ReadText(&text)) return false;
    std::string entry;
    if (!readEntry(text, &entry)) return false;
    uint32_t psdhash = 0;
    if (!image.ReadU32(&psdhash) || psdhash != PsdHash(entry)) return false;
    if (!image.ReadByte(&storedFlag)) return false;

    std::u16string tag;
    std::string trailer;
    bool first = true;
    // The pick-one record just read (its item is null when it was dropped), which a plug-in
    // names record may complete.
    bool afterPickOne = false;
    PickOneItem* lastPickOne = nullptr;
    // Whether the last item record made an item (the last of `made`).
    bool lastMade = false;
    while (image.ReadText(&tag, &trailer)) {
      const bool wasFirst = first;
      const bool wasAfterPickOne = afterPickOne;
      first = false;
      afterPickOne = false;
      if (tag == kCacheMarkerTag) {
        // Written by this library: only an image of this build's format is trusted, and a
        // marker anywhere but first means the image is not what it claims to be.
        if (!wasFirst || !IsOwnFormat(trailer)) return false;
        continue;
      }
      if (tag == kPluginNamesTag) {
        if (!wasAfterPickOne) break;
        if (lastPickOne && !ApplyPluginNames(trailer, lastPickOne)) break;
        continue;
      }
      if (tag == kUnfindableTag) {
        if (lastMade) unfindable.back() = true;
        lastMade = false;
        continue;
      }
      lastMade = false;
      const ItemTag kind = ItemTagOf(tag);
      if (kind == ItemTag::kNone) continue;
      bool ok = false;
      std::unique_ptr<CapsItem> item = ReadItemRecord(kind, image, table, &ok);
      if (!ok) break;
      afterPickOne = kind == ItemTag::kPickOne;
      lastPickOne = afterPickOne ? static_cast<PickOneItem*>(item.get()) : nullptr;
      if (item) {
        made.push_back(std::move(item));
        unfindable.push_back(false);
        lastMade = true;
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory, unlike a broken record, says nothing about the blob: no partial model from it.
    throw;
  } catch (const std::exception&) {
    // An item that cannot be made ends the reading; what was made so far is used.
  }
  if (made.empty()) return false;
  lists.keep = true;  // the table takes the items from here on
  // Reset and add in record order, so that every reset sees the items before it, as it would
  // had each item been added as soon as it was read.
  table->reserve(made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    try {
      made[i]->ResetToDefault();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // The item keeps the value it was stored with.
    }
    if (i < unfindable.size() && unfindable[i]) {
      table->addUnfindable(std::move(made[i]));
    } else {
      table->add(std::move(made[i]));
    }
  }
  *checkFailed = storedFlag != 0;
  return true;
}

bool TryLoadCache(const DataStore& store, const std::u16string& model, ItemTable* table,
                  bool* checkFailed, DescriptionArchive& archive) {
  std::string blob;
  if (!store.readBlob(kSerializedDescriptionName, &blob)) return false;
  return LoadCacheBlob(blob, model, table, checkFailed,
                       [&archive](const std::u16string& name, std::string* bytes) {
                         return archive.ReadEntry(name, bytes);
                       });
}

}  // namespace capsdb
