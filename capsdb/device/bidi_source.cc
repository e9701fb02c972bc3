/*
 * Reads what a printer reports over the bidirectional port of one DeviceLink and turns it into the
 * keywords and records the rest of the library uses. Open loads the link, opens the port and
 * probes it. The group reads then follow one pattern: query a group for a result handle, then read
 * ids from that handle. Numeric codes go through the reference tables and printer text through an
 * ANSI conversion. Reads that return several lists pair them by index.
 */
#include <algorithm>

#include "capsdb/base/reference_tables.h"
#include "capsdb/device/device_sources.h"
#include "capsdb/device/management_queries.h"

namespace capsdb {

namespace {

// Copies char by char, so it suits only ASCII keywords from the reference tables; text from the
// printer goes through WideFromAnsi or DisplayNameFrom instead.
std::u16string Wide(std::string_view keyword) {
  return std::u16string(keyword.begin(), keyword.end());
}

}  // namespace

std::unique_ptr<BidiSource> BidiSource::Open(const std::string& printerName,
                                             const std::string& community, int* status) {
  auto link = std::make_unique<DeviceLink>();
  if (!link->Load()) {
    *status = kDeviceFailed;
    return nullptr;
  }
  // OpenPort uses the flag to tell fuller ready states from the basic one; both are accepted here,
  // so it is not read.
  bool flag = false;
  *status = link->OpenPort(printerName, community, &flag);
  // On kDeviceTimeout the port may still be open; destroying the link on return closes it.
  if (*status != kDeviceOk) return nullptr;
  uint32_t result = 0;
  // An opened port may still not answer, so one query proves it does. A failure here is reported
  // as kDeviceTimeout whatever status QueryPort gave.
  if (link->QueryPort(&result, CDB_BIDI_GROUP_DEVICE) != kDeviceOk) {
    *status = kDeviceTimeout;
    return nullptr;
  }
  return std::unique_ptr<BidiSource>(new BidiSource(std::move(link)));
}

// ClosePort clears the open mark, so the link's own destructor does not close the port a second
// time.
BidiSource::~BidiSource() { link_->ClosePort(); }

// False with kDeviceOk means the printer answered without the mark; false with another status
// means it could not be asked.
bool BidiSource::Supported(int* status) {
  uint32_t result = 0;
  std::vector<uint32_t> values;
  *status = link_->QueryPort(&result, CDB_BIDI_GROUP_DEVICE);
  if (*status == kDeviceOk) *status = link_->ReadDwords(result, CDB_BIDI_ID_SUPPORTED, &values);
  if (*status != kDeviceOk) return false;
  return std::find(values.begin(), values.end(), CDB_BIDI_SUPPORTED_MARK) != values.end();
}

bool BidiSource::LocalOptionCodes(std::vector<uint32_t>* codes) {
  codes->clear();
  uint32_t result = 0;
  if (link_->QueryPort(&result, CDB_BIDI_GROUP_OPTIONS) != kDeviceOk ||
      link_->ReadDwords(result, CDB_BIDI_ID_OPTION_CODES, codes) != kDeviceOk) {
    // The query or the read may have failed, and ReadDwords appends, so the list is emptied to
    // keep a false result free of codes.
    codes->clear();
    return false;
  }
  return true;
}

bool BidiSource::PrinterAddress(const std::string& printerName, std::u16string* address) {
  std::string narrow;
  if (link_->ResolveAddress(printerName, &narrow) != kDeviceOk) return false;
  *address = WideFromAnsi(narrow);
  return true;
}

std::u16string BidiSource::ModelName(int* status) {
  std::string name;
  *status = link_->ReadPortText(&name);
  return *status == kDeviceOk ? WideFromAnsi(name) : std::u16string();
}

std::u16string BidiSource::Memory(int* status) {
  uint32_t result = 0;
  std::vector<uint32_t> values;
  *status = link_->QueryPort(&result, CDB_BIDI_GROUP_MEMORY);
  if (*status == kDeviceOk) *status = link_->ReadDwords(result, CDB_BIDI_ID_MEMORY_KIB, &values);
  // A read can succeed with no values, and front() below needs one.
  if (*status == kDeviceOk && values.empty()) *status = kDeviceFailed;
  if (*status != kDeviceOk) return std::u16string();
  // The product is formed in 64 bits: 4194304 * 1024 is 4294967296, one more than 32 bits can
  // hold.
  return Wide(reference::MemoryName(uint64_t{values.front()} * 1024));
}

// Returns 0 only when the group query fails; after that the result is 1 even if no tray was read.
// Records are appended to what the caller's list already holds.
int BidiSource::InputTrays(std::vector<InputTrayRecord>* trays) {
  uint32_t result = 0;
  if (link_->QueryPort(&result, CDB_BIDI_GROUP_TRAYS) != kDeviceOk) return 0;
  // A failed read leaves its list short; the trays are built from what was read.
  std::vector<uint32_t> trayCodes, paperCodes, mediaCodes;
  if (link_->ReadDwords(result, CDB_BIDI_ID_TRAY_CODES, &trayCodes) == kDeviceOk &&
      link_->ReadDwords(result, CDB_BIDI_ID_PAPER_CODES, &paperCodes) == kDeviceOk) {
    link_->ReadDwords(result, CDB_BIDI_ID_MEDIA_CODES, &mediaCodes);
  }
  // Tray codes decide how many entries there are. With three tray codes and two paper codes, the
  // third tray gets an empty paper name.
  for (size_t i = 0; i < trayCodes.size(); ++i) {
    const std::u16string paper =
        i < paperCodes.size()
            ? Wide(reference::PaperNameByCode(static_cast<int32_t>(paperCodes[i])))
            : std::u16string();
    const std::u16string media =
        i < mediaCodes.size()
            ? Wide(reference::MediaNameByCode(static_cast<int32_t>(mediaCodes[i])))
            : std::u16string();
    // One code can stand for several tray names; each gets its own record with the same paper and
    // media.
    for (std::string_view tray : reference::TrayNamesByCode(static_cast<int32_t>(trayCodes[i]))) {
      trays->push_back(InputTrayRecord{Wide(tray), paper, media});
    }
  }
  return 1;
}

// On failure the caller's flag is left unwritten; an empty answer counts as not available.
bool BidiSource::SecurityPrint(bool* available) {
  uint32_t result = 0;
  std::vector<uint8_t> bytes;
  if (link_->QueryPort(&result, CDB_BIDI_GROUP_SECURITY_PRINT) != kDeviceOk ||
      link_->ReadBytes(result, CDB_BIDI_ID_SECURITY_PRINT, &bytes) != kDeviceOk) {
    return false;
  }
  *available = !bytes.empty() && bytes.front() != 0;
  return true;
}

bool BidiSource::Plugins(std::vector<std::u16string>* names) {
  names->clear();
  uint32_t result = 0;
  std::vector<std::string> texts;
  std::vector<uint8_t> states;
  if (link_->QueryPort(&result, CDB_BIDI_GROUP_PLUGINS) != kDeviceOk ||
      link_->ReadTexts(result, CDB_BIDI_ID_PLUGIN_NAMES, &texts) != kDeviceOk ||
      link_->ReadBytes(result, CDB_BIDI_ID_PLUGIN_STATES, &states) != kDeviceOk) {
    return false;
  }
  // Name i belongs to state i, so entries without a partner are ignored: five names and four
  // states give four candidates.
  const size_t count = std::min(texts.size(), states.size());
  for (size_t i = 0; i < count; ++i) {
    if (states[i] == 1) names->push_back(WideFromAnsi(texts[i]));
  }
  return true;
}

// All four lists are read before anything is appended, so a return of 0 leaves the caller's list
// unchanged.
int BidiSource::CustomMediaTypes(std::vector<CustomMediaType>* list) {
  uint32_t result = 0;
  std::vector<std::string> names;
  std::vector<uint32_t> baseCodes, slotCodes, charsets;
  if (link_->QueryPort(&result, CDB_BIDI_GROUP_CUSTOM_MEDIA) != kDeviceOk ||
      link_->ReadTexts(result, CDB_BIDI_ID_CUSTOM_MEDIA_NAMES, &names) != kDeviceOk ||
      link_->ReadDwords(result, CDB_BIDI_ID_CUSTOM_MEDIA_BASE_CODES, &baseCodes) != kDeviceOk ||
      link_->ReadDwords(result, CDB_BIDI_ID_CUSTOM_MEDIA_SLOT_CODES, &slotCodes) != kDeviceOk ||
      link_->ReadDwords(result, CDB_BIDI_ID_CUSTOM_MEDIA_CHARSETS, &charsets) != kDeviceOk) {
    return 0;
  }
  const size_t count =
      std::min({names.size(), baseCodes.size(), slotCodes.size(), charsets.size()});
  for (size_t i = 0; i < count; ++i) {
    CustomMediaType record;
    record.slotName = Wide(reference::MediaNameByCode(static_cast<int32_t>(slotCodes[i])));
    record.baseName = Wide(reference::MediaNameByCode(static_cast<int32_t>(baseCodes[i])));
    // The language must be set before the name is decoded, because it selects the code page.
    record.language = reference::LanguageForCharset(static_cast<int32_t>(charsets[i]));
    record.displayName = DisplayNameFrom(names[i], record.language);
    list->push_back(std::move(record));
  }
  return 1;
}

}  // namespace capsdb
