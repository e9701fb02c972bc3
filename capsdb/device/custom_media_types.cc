/*
 * Converts user-defined media types to and from a line-based stored text, decodes their display
 * names and applies them to an item table. Loading reads the text from the data store, parses it
 * into records and passes them to the same apply step that callers can use directly. The writer
 * and the parser must agree on the order of the four lines in a record.
 */
#include "capsdb/device/custom_media_types.h"

#include <limits>

#include "capsdb/base/platform.h"
#include "capsdb/base/reference_tables.h"
#include "capsdb/host/data_store.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

namespace {

constexpr char16_t kLineFeed = u'\n';

std::u16string Decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Reads the stored text the way a wide character stream would: lines up to a line feed, and a
// decimal number after optional white space.
class StoredReader {
 public:
  explicit StoredReader(const std::u16string& text) : text_(text) {}

  // The last line needs no line feed, and an empty line still returns true with empty text; false
  // means the text was already used up.
  bool Line(std::u16string* line) {
    if (position_ >= text_.size()) return false;
    const size_t end = text_.find(kLineFeed, position_);
    if (end == std::u16string::npos) {
      *line = text_.substr(position_);
      position_ = text_.size();
    } else {
      *line = text_.substr(position_, end - position_);
      position_ = end + 1;
    }
    return true;
  }

  // Accepts an optional sign and the int32_t range. On false the position may have moved, so the
  // caller must stop reading rather than try again.
  bool Number(int32_t* value) {
    while (position_ < text_.size() && IsSpace(text_[position_])) ++position_;
    bool negative = false;
    if (position_ < text_.size() && (text_[position_] == u'-' || text_[position_] == u'+')) {
      negative = text_[position_] == u'-';
      ++position_;
    }
    int64_t number = 0;
    size_t digits = 0;
    while (position_ < text_.size() && text_[position_] >= u'0' && text_[position_] <= u'9') {
      number = number * 10 + (text_[position_] - u'0');
      // Checked at each digit, so the int64_t cannot overflow however long the run is. The extra
      // one lets 2147483648 through, as it is the magnitude of the smallest int32_t.
      if (number > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
      ++position_;
      ++digits;
    }
    if (digits == 0) return false;
    if (negative) number = -number;
    // Rejects 2147483648 without a minus sign, which the check in the loop let pass.
    if (number > std::numeric_limits<int32_t>::max()) return false;
    *value = static_cast<int32_t>(number);
    return true;
  }

  void Skip() {
    if (position_ < text_.size()) ++position_;
  }
  bool AtEnd() const { return position_ >= text_.size(); }

 private:
  // The range from tab to carriage return includes the line feed, so Number also passes over line
  // ends before the digits.
  static bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

  // Held by reference: the text must outlive the reader.
  const std::u16string& text_;
  size_t position_ = 0;
};

}  // namespace

std::u16string StoredFormOf(const std::vector<CustomMediaType>& list) {
  std::u16string text;
  for (const CustomMediaType& record : list) {
    text += record.baseName + kLineFeed;
    text += record.slotName + kLineFeed;
    text += record.displayName + kLineFeed;
    text += Decimal(record.language) + kLineFeed;
  }
  return text;
}

std::vector<CustomMediaType> ParseStoredForm(const std::u16string& text) {
  std::vector<CustomMediaType> list;
  StoredReader reader(text);
  while (!reader.AtEnd()) {
    CustomMediaType record;
    if (!reader.Line(&record.baseName) || !reader.Line(&record.slotName) ||
        !reader.Line(&record.displayName) || !reader.Number(&record.language)) {
      break;
    }
    // Number stops at the line feed after the digits. Without this step the next record's base
    // name would be read as an empty line and every later field would shift by one.
    reader.Skip();
    // A record without a base name has still been read in full, so the next one starts at the
    // right line.
    if (!record.baseName.empty()) list.push_back(std::move(record));
  }
  return list;
}

std::u16string DisplayNameFrom(const std::string& bytes, int32_t language) {
  std::u16string name;
  if (platform::ToUtf16(bytes, reference::CodePageForLanguage(language), &name)) return name;
  // Drops anything a failed conversion may have left before the fallback is built: byte 0x41
  // becomes 'A', byte 0xE9 becomes '?'.
  name.clear();
  for (char byte : bytes) {
    const auto unit = static_cast<unsigned char>(byte);
    name.push_back(unit < 0x80 ? static_cast<char16_t>(unit) : u'?');
  }
  return name;
}

bool StoreCustomMediaTypes(const DataStore& store, const std::vector<CustomMediaType>& list) {
  return store.writeText(kCustomMediaTypeValue, StoredFormOf(list));
}

bool LoadStoredCustomMediaTypes(const DataStore& store, ItemTable* items) {
  std::u16string text;
  if (!store.readText(kCustomMediaTypeValue, &text)) return false;
  ApplyCustomMediaTypes(items, ParseStoredForm(text));
  return true;
}

void ApplyCustomMediaTypes(ItemTable* items, const std::vector<CustomMediaType>& list) {
  // An empty list changes nothing, so names applied earlier stay in place.
  if (!items || list.empty()) return;
  if (CapsItem* info = items->find(u"custommediatype_info")) {
    std::u16string text;
    for (const CustomMediaType& record : list) {
      // Each record is its name, its language and a blank line; two more line feeds end the whole
      // text.
      text += record.displayName + kLineFeed + Decimal(record.language) + kLineFeed + kLineFeed;
    }
    text += u"\n\n";
    info->SetCurrentValue(text, 0);
  }
  for (const auto& item : items->items()) {
    // Matches the text anywhere in the name. The info item set above does not match, as it has no
    // underscore before "mediatype".
    if (item->Name().find(u"_mediatype") == std::u16string::npos) continue;
    for (const CustomMediaType& record : list) {
      item->SetCustomMediaType(record.slotName, record.baseName, record.displayName);
    }
  }
}

}  // namespace capsdb
