// The serialized description cache. After a model was read from XML its items are kept as a
// compressed byte image in the caller's store; a later load of the same model rebuilds them
// from that image while the model's archive entry still has the same psdhash value. The blob
// is outside input: every failure gives "no cache", and the reader then reads the XML.
// Nothing here keeps state between calls; the items made belong to the table they are added to.
#ifndef CAPSDB_PSD_DESCRIPTION_CACHE_H_
#define CAPSDB_PSD_DESCRIPTION_CACHE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "capsdb/host/data_store.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

class DescriptionArchive;

// The store's value name of the blob.
inline constexpr char kSerializedDescriptionName[] = "CDB_SERIALIZEDPSD";

// The largest image a blob may announce (and the largest this library writes). The biggest
// descriptions known take a few MiB; the bound keeps a hostile length field from making the
// library allocate gigabytes. Every count inside the image is further bounded by the bytes
// that remain, at the smallest size one counted element can take.
inline constexpr uint32_t kMaxCacheImageBytes = 64u << 20;
// zlib cannot expand a stream by more than about this factor; a blob that announces more is
// not a zlib image of that length and is refused before anything is allocated.
inline constexpr uint32_t kMaxInflateRatio = 1032;

// Tags of this library's own records. Both are single texts whose payload lies behind the
// text's first zero unit, so a reader that knows only the five item tags passes over them.
// The marker comes first and carries kCacheImageFormat; a plug-in names record follows the
// pick-one record whose options it completes.
inline constexpr char16_t kCacheMarkerTag[] = u"capsdb-image";
inline constexpr char16_t kPluginNamesTag[] = u"capsdb-plgfunc";
// Follows an item record (and its plug-in names) whose name an item found by name before it in
// the table had already taken: restored, it stays out of the name index, so that lookups find
// the same item as after the XML read although the records come in priority order.
inline constexpr char16_t kUnfindableTag[] = u"capsdb-unfindable";
// Raise it whenever the layout or what the reader makes of a description changes, so that
// images of older builds are read from XML again instead of restoring outdated items.
inline constexpr uint32_t kCacheImageFormat = 1;

// The uncompressed image: header, marker, then every item's record in iteration order.
std::string BuildCacheImage(const std::u16string& model, const std::u16string& entryName,
                            uint32_t psdhash, bool checkFailed, ItemTable& table);
// The 4-byte little-endian image length followed by the zlib stream; empty when it cannot be
// made (zlib failure or an image over kMaxCacheImageBytes).
std::string CompressCacheImage(const std::string& image);
// Builds and stores the blob; a failing write is ignored.
void WriteCache(const DataStore& store, const std::u16string& model,
                const std::u16string& entryName, uint32_t psdhash, bool checkFailed,
                ItemTable& table);

// Reads an archive entry; false when it cannot be read.
using CacheEntryReader = std::function<bool(const std::u16string& entryName, std::string* bytes)>;

// Restores the items of a blob into the table; true when the cache was used. checkFailed is
// written only then.
bool LoadCacheBlob(const std::string& blob, const std::u16string& model, ItemTable* table,
                   bool* checkFailed, const CacheEntryReader& readEntry);
// The same for the blob in the caller's store, checked against the archive's entry.
bool TryLoadCache(const DataStore& store, const std::u16string& model, ItemTable* table,
                  bool* checkFailed, DescriptionArchive& archive);

}  // namespace capsdb

#endif  // CAPSDB_PSD_DESCRIPTION_CACHE_H_
