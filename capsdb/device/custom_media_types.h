// Custom media types: the media types a printer's users defined ("+custom1" to "+custom8"),
// their stored form in the caller's data store, and how they are applied to an item table
// (display names and base options of the "+custom" options, the "custommediatype_info" text).
#ifndef CAPSDB_DEVICE_CUSTOM_MEDIA_TYPES_H_
#define CAPSDB_DEVICE_CUSTOM_MEDIA_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace capsdb {

class DataStore;
class ItemTable;

struct CustomMediaType {
  std::u16string slotName;     // "+custom1" .. "+custom8"
  std::u16string displayName;  // as the printer's users named it
  std::u16string baseName;     // the media keyword it is based on, e.g. "plain"
  int32_t language = 0;        // language index of the display name's character set
};

// The data-store value that keeps the last list read from the printer.
inline constexpr char kCustomMediaTypeValue[] = "CDB_CUSTOM_MEDIA_TYPE";

// Four lines per record, each ended by U+000A: base name, slot name, display name, language.
std::u16string StoredFormOf(const std::vector<CustomMediaType>& list);
// The records read before the text ends or stops parsing; records without a base name are
// dropped.
std::vector<CustomMediaType> ParseStoredForm(const std::u16string& text);

// A display name in the code page of its language. Bytes that do not convert become U+FFFD; a
// code page the system does not know turns every non-ASCII byte into '?'.
std::u16string DisplayNameFrom(const std::string& bytes, int32_t language);

// Writes the stored form under kCustomMediaTypeValue.
bool StoreCustomMediaTypes(const DataStore& store, const std::vector<CustomMediaType>& list);
// Reads the stored list and applies it; false (nothing changes) when there is no stored value.
bool LoadStoredCustomMediaTypes(const DataStore& store, ItemTable* items);
// Sets "custommediatype_info" and every media-type item's "+custom" options.
void ApplyCustomMediaTypes(ItemTable* items, const std::vector<CustomMediaType>& list);

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_CUSTOM_MEDIA_TYPES_H_
