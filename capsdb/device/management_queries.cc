/*
 * Turns the information blocks of a companion library into the keywords, codes and flags that an
 * update works with. Each Query function hands a lambda to WithInfo or WithFuncInfo, which make
 * the category call, then the info call, lend the block to the lambda and free it. Where a query
 * keeps a |found| flag, a missing sub-block fails the query while an empty list is a valid answer.
 * Trays take a longer path: MediaKeyword names the media, TrayRecord fills the shared fields and
 * AppendTrays repeats them for each tray keyword. Nothing is kept between calls.
 */
#include "capsdb/device/management_queries.h"

#include "capsdb/base/platform.h"
#include "capsdb/base/reference_tables.h"

namespace capsdb {

namespace {

constexpr char kPclXl[] = "PCL XL Emulation";
constexpr char kCustomCurrentFlagName[] = "tbl_mediatype_customcurrent";

// Widens char by char without a code page, which suits ASCII keywords; model and plug-in names go
// through WideFromAnsi instead.
std::u16string WideKeyword(std::string_view keyword) {
  return std::u16string(keyword.begin(), keyword.end());
}

// The block carries no length for these arrays, so a non-null pointer must have
// CDB_DEV_MEDIA_BYTES readable bytes; null becomes an empty view.
reference::ByteView MediaBytes(const uint8_t* bytes) {
  return bytes ? reference::ByteView(bytes, CDB_DEV_MEDIA_BYTES) : reference::ByteView();
}

// Asks one information category and hands its block to |read|; the block is freed whatever
// |read| finds. A failed category call is status 2; a failed info call keeps its own status.
template <typename Read>
int WithInfo(ManagementAccess& access, uint32_t category, Read read) {
  // The call may write to |asked|, but the info call below still takes the caller's |category|;
  // only the status counts here.
  uint32_t asked = category;
  if (access.GetCategory(0, &asked) != kDeviceOk) return kDeviceFailed;
  CDB_DevInfo* info = nullptr;
  const int status = access.GetInfo(category, 0, CDB_DEV_INFO_LEVEL, 0, &info);
  if (status != kDeviceOk) return status;
  // Success without a block counts as a failure, so |read| can rely on a valid reference.
  if (!info) return kDeviceFailed;
  // The block is freed straight after this, so |read| must copy what it needs and keep no pointer
  // into it.
  read(*info);
  access.FreeInfo(info, CDB_DEV_INFO_LEVEL);
  return kDeviceOk;
}

// The same sequence for function categories. The level comes from the caller because it differs by
// category, and the block must be freed with the level it was asked with.
template <typename Read>
int WithFuncInfo(ManagementAccess& access, uint32_t category, uint32_t level, Read read) {
  uint32_t asked = category;
  if (access.GetFuncCategory(0, &asked) != kDeviceOk) return kDeviceFailed;
  CDB_DevFuncInfo* info = nullptr;
  const int status = access.GetFuncInfo(category, 0, level, 0, &info);
  if (status != kDeviceOk) return status;
  if (!info) return kDeviceFailed;
  read(*info);
  access.FreeFuncInfo(info, level);
  return kDeviceOk;
}

// Works for both tray entry types because the fields read here have the same names in each. |tray|
// stays empty for AppendTrays to fill.
template <typename Entry>
InputTrayRecord TrayRecord(const Entry& entry, const std::string& media) {
  InputTrayRecord record;
  record.paperSize = WideKeyword(
      reference::PaperNameBySize(entry.paperFlags, entry.paperHeightMm, entry.paperWidthMm));
  record.mediaType = WideKeyword(media);
  return record;
}

// One display name can stand for several tray keywords: two keywords give two records with the
// same paper and media, and a name without keywords adds none.
template <typename Entry>
void AppendTrays(const Entry& entry, const std::string& media,
                 std::vector<InputTrayRecord>* trays) {
  const InputTrayRecord base = TrayRecord(entry, media);
  for (std::string_view keyword :
       reference::TrayNamesByDisplayName(BoundedText(entry.displayName))) {
    InputTrayRecord record = base;
    record.tray = WideKeyword(keyword);
    trays->push_back(std::move(record));
  }
}

}  // namespace

std::u16string WideFromAnsi(const std::string& text) {
  std::u16string wide;
  // Clearing after a failed conversion keeps partial text from reaching the caller.
  if (!platform::ToUtf16(text, platform::kThreadAnsiCodePage, &wide)) wide.clear();
  return wide;
}

std::string MediaKeyword(uint32_t flag, const uint8_t* current, const uint8_t* customCurrent,
                         bool hasCustomCurrent) {
  if (!hasCustomCurrent) {
    // Without the array the flag's own row name is what the tray reports.
    for (const reference::MediaFlagRow& row : reference::MediaFlagTable()) {
      if (row.flag != flag) continue;
      // Only the custom-current row is answered here. For another flag, or one not in the table,
      // the loop ends and the general lookup below decides.
      if (std::string_view(row.name) == kCustomCurrentFlagName) return kCustomCurrentFlagName;
      break;
    }
  }
  return std::string(
      reference::MediaNameByFlag(flag, MediaBytes(current), MediaBytes(customCurrent)));
}

int QueryModelName(ManagementAccess& access, std::u16string* name) {
  name->clear();
  return WithInfo(access, CDB_DEV_CATEGORY_GENERAL, [&](const CDB_DevInfo& info) {
    // Without a general block the name stays empty although the status is 0, so a caller has to
    // check both.
    if (info.general) *name = WideFromAnsi(BoundedText(info.general->modelName));
  });
}

bool QueryMemory(ManagementAccess& access, std::u16string* keyword) {
  keyword->clear();
  bool found = false;
  const int status = WithInfo(access, CDB_DEV_CATEGORY_GENERAL, [&](const CDB_DevInfo& info) {
    if (!info.general) return;
    *keyword = WideKeyword(reference::MemoryName(info.general->memoryBytes));
    // Set apart from the keyword, so that success depends on the block being there and not on what
    // MemoryName answers.
    found = true;
  });
  return status == kDeviceOk && found;
}

bool QueryInputTrays(ManagementAccess& access, std::vector<InputTrayRecord>* trays) {
  // Decides which struct the untyped entry pointers are cast to below, so it must match the
  // library that filled the block.
  const bool custom = access.TraysHaveCustomCurrent();
  bool found = false;
  const int status = WithInfo(access, CDB_DEV_CATEGORY_TRAYS, [&](const CDB_DevInfo& info) {
    if (!info.trays) return;
    // Set before the array is checked: a tray list with no entries is a successful answer with no
    // trays. Records are appended, and |trays| is not cleared first.
    found = true;
    if (!info.trays->entries) return;
    for (uint32_t i = 0; i < info.trays->count; ++i) {
      const void* pointer = info.trays->entries[i];
      if (!pointer) continue;
      if (custom) {
        const auto& entry = *static_cast<const CDB_DevTrayEntry*>(pointer);
        AppendTrays(
            entry,
            MediaKeyword(entry.mediaFlag, entry.mediaCurrent, entry.mediaCustomCurrent, true),
            trays);
      } else {
        const auto& entry = *static_cast<const CDB_DevClientTrayEntry*>(pointer);
        AppendTrays(entry, MediaKeyword(entry.mediaFlag, entry.mediaCurrent, nullptr, false),
                    trays);
      }
    }
  });
  return status == kDeviceOk && found;
}

bool QueryOptionCodes(ManagementAccess& access, bool generic, std::vector<uint32_t>* codes) {
  codes->clear();
  const uint32_t category = generic ? CDB_DEV_CATEGORY_GENERIC_OPTIONS : CDB_DEV_CATEGORY_OPTIONS;
  bool found = false;
  const int status = WithInfo(access, category, [&](const CDB_DevInfo& info) {
    const CDB_DevCodeList* list = generic ? info.genericOptionCodes : info.optionCodes;
    if (!list) return;
    found = true;
    if (!list->codes) return;
    for (uint32_t i = 0; i < list->count; ++i) {
      // The array holds pointers, and null ones are skipped, so there may be fewer codes than
      // |count|.
      if (list->codes[i]) codes->push_back(*list->codes[i]);
    }
  });
  if (status == kDeviceOk && found) return true;
  codes->clear();
  return false;
}

// The mode is set before asking, so it reads "monochrome" on failure too; the status tells that
// apart from a real answer.
int QueryColour(ManagementAccess& access, std::u16string* mode) {
  *mode = u"monochrome";
  bool found = false;
  const int status = WithInfo(access, CDB_DEV_CATEGORY_COLORANTS, [&](const CDB_DevInfo& info) {
    if (!info.colorantCount) return;
    found = true;
    // The count is itself behind a pointer, checked above. 3 colorants stay "monochrome", 4 give
    // "color".
    if (*info.colorantCount > 3) *mode = u"color";
  });
  if (status != kDeviceOk) return status;
  return found ? kDeviceOk : kDeviceFailed;
}

bool QueryPlugins(ManagementAccess& access, std::vector<std::u16string>* names) {
  names->clear();
  bool found = false;
  const int status = WithInfo(access, CDB_DEV_CATEGORY_PLUGINS, [&](const CDB_DevInfo& info) {
    const CDB_DevPluginList* list = info.plugins;
    if (!list) return;
    found = true;
    if (!list->entries) return;
    for (uint32_t i = 0; i < list->count; ++i) {
      const CDB_DevPluginEntry* entry = list->entries[i];
      // Only entries in state 1 are listed; the others are passed over without failing the query.
      if (entry && entry->state == 1) names->push_back(WideFromAnsi(BoundedText(entry->name)));
    }
  });
  if (status == kDeviceOk && found) return true;
  names->clear();
  return false;
}

// A block without security print data still makes the query succeed, with |available| false. State
// 1 also means not available; any other state means available.
bool QuerySecurityPrint(ManagementAccess& access, bool* available) {
  *available = false;
  const int status =
      WithFuncInfo(access, CDB_DEV_FUNC_SECURITY_PRINT, CDB_DEV_FUNC_SECURITY_PRINT_LEVEL,
                   [&](const CDB_DevFuncInfo& info) {
                     *available = info.securityPrint != nullptr && info.securityPrint->state != 1;
                   });
  return status == kDeviceOk;
}

int QueryPclXl(ManagementAccess& access, bool* supported) {
  *supported = false;
  return WithFuncInfo(access, CDB_DEV_FUNC_INTERPRETERS, CDB_DEV_FUNC_INTERPRETERS_LEVEL,
                      [&](const CDB_DevFuncInfo& info) {
                        const CDB_DevInterpreterList* list = info.interpreters;
                        // A missing list leaves |supported| false with status 0, the same answer
                        // as a list without the emulation.
                        if (!list || !list->entries) return;
                        for (uint32_t i = 0; i < list->count; ++i) {
                          const CDB_DevInterpreterEntry* entry = list->entries[i];
                          // The whole text must match, including case; a longer name that merely
                          // contains it does not count.
                          if (entry && BoundedText(entry->name) == kPclXl) *supported = true;
                        }
                      });
}

}  // namespace capsdb
