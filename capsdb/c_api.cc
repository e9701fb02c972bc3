// The exported functions: each converts its arguments, forwards one call to the object,
// builds the records of the answer and, for the queries, contains every failure as null.
#define CAPSDB_BUILDING_LIBRARY
#include <new>
#include <utility>

#include "capsdb/base/errors.h"
#include "capsdb/caps_database.h"
#include "capsdb/capsdb.h"
#include "capsdb/multi_item_json.h"
#include "capsdb/records.h"

using capsdb::CapsDatabase;

namespace {

// Undoes the cast made in CDB_CreateObject. Null stays null, so the entry points test the handle
// before they call through it.
CapsDatabase* Unwrap(CDB_HANDLE handle) { return reinterpret_cast<CapsDatabase*>(handle); }

// Runs a query; any failure gives null. Builders release their partial records themselves.
template <typename Build>
auto Contained(Build build) -> decltype(build()) {
  // The declared return type is that of build(), which must be a pointer type so that the null
  // below converts to it.
  try {
    return build();
  } catch (...) {
    return nullptr;
  }
}

// Shared by the three name lists, which differ only in the category text. Names and categories are
// read without evaluating constraints first.
CDB_NameRecord* NamesOf(CDB_HANDLE handle, const char16_t* category) {
  if (!handle) return nullptr;
  return Contained([&] {
    std::vector<std::u16string> names;
    // The null table selects the object's own items.
    Unwrap(handle)->namesByCategory(&names, nullptr, category);
    return capsdb::BuildNameList(names);
  });
}

}  // namespace

extern "C" {

CDB_HANDLE CDB_CreateObject(const CDB_WCHAR* modelName, const DataStoreCallbacks* dataStore,
                            const HostStringCallbacks* hostStrings, const CDB_WCHAR* loginName,
                            int32_t popupFlag, int32_t reserved, PluginHost* pluginHost) {
  // Only the two texts are required here; the other pointers go on to their wrappers and to
  // initialise unchecked.
  if (!modelName || !loginName) return nullptr;
  try {
    auto database = std::make_unique<CapsDatabase>();
    if (!database->initialise(modelName, capsdb::DataStore(dataStore),
                              capsdb::HostStrings(hostStrings), loginName, popupFlag != 0, reserved,
                              pluginHost)) {
      return nullptr;
    }
    // Until this release the unique_ptr owns the object, so a failed or throwing initialise
    // destroys it, plug-in records included. Afterwards the caller owns it and ends it with
    // CDB_ReleaseObject.
    return reinterpret_cast<CDB_HANDLE>(database.release());
  } catch (...) {
    // Creation reports every failure, memory included, as "no object".
    return nullptr;
  }
}

// A null handle is accepted, since deleting null does nothing.
void CDB_ReleaseObject(CDB_HANDLE handle) { delete Unwrap(handle); }

int32_t CDB_DoUpdateNow(CDB_HANDLE handle) {
  // A missing handle gives the same code as an exception during the update, so a caller cannot
  // tell the two apart.
  if (!handle) return 6;
  try {
    return Unwrap(handle)->updateNow();
  } catch (...) {
    return 6;
  }
}

CDB_NameRecord* CDB_GetFeatureNameList(CDB_HANDLE handle) { return NamesOf(handle, u"feature"); }
CDB_NameRecord* CDB_GetOptionNameList(CDB_HANDLE handle) { return NamesOf(handle, u"option"); }
CDB_NameRecord* CDB_GetAttributeNameList(CDB_HANDLE handle) {
  return NamesOf(handle, u"attribute");
}

CDB_ItemRecord* CDB_GetItem(CDB_HANDLE handle, const CDB_WCHAR* itemName) {
  if (!handle || !itemName) return nullptr;
  return Contained([&]() -> CDB_ItemRecord* {
    // The name converts to a temporary string inside the contained call, so running out of memory
    // there also ends as null.
    auto description = Unwrap(handle)->getItemDescription(itemName);
    return description ? capsdb::BuildItemRecord(*description) : nullptr;
  });
}

CDB_StaticInfoRecord* CDB_GetItemStaticInfo(CDB_HANDLE handle, const CDB_WCHAR* itemName) {
  if (!handle || !itemName) return nullptr;
  // An unknown item is not turned into null at this point: getStaticInfo returns an empty
  // StaticInfo and the builder receives that.
  return Contained(
      [&] { return capsdb::BuildStaticInfoRecord(Unwrap(handle)->getStaticInfo(itemName)); });
}

CDB_WCHAR* CDB_GetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName) {
  if (!handle || !itemName) return nullptr;
  // The return type is spelled out because the body returns both a null literal and a text
  // pointer, from which no single type could be deduced.
  return Contained([&]() -> CDB_WCHAR* {
    std::u16string value;
    if (!Unwrap(handle)->getCurrentValue(itemName, &value)) return nullptr;
    return capsdb::AllocateText(value);
  });
}

int32_t CDB_SetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName,
                                const CDB_WCHAR* value, int32_t mode) {
  // An empty value is passed on; only a null one is refused. The result 0 covers bad arguments,
  // unknown items, rejected values and exceptions alike.
  if (!handle || !itemName || !value) return 0;
  try {
    return Unwrap(handle)->setCurrentValue(itemName, value, mode) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void CDB_SetMultiItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* json) {
  if (!handle || !json) return;
  try {
    // The flag tells the set form of the document from the reset form, for which
    // CDB_ResetMultiItemCurrentValue passes false. Without the expected root nothing is changed.
    if (!capsdb::HasMultiItemRoot(json, true)) return;
    // Parsing completes before setMultiple starts, so a parse that throws leaves every item as it
    // was.
    Unwrap(handle)->setMultiple(capsdb::ParseSetPairs(json));
  } catch (...) {
    // Nothing to report through a function without a result.
  }
}

void CDB_ResetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName) {
  if (!handle || !itemName) return;
  // Whether the item existed or took its default is dropped here, as the function has no result.
  try {
    Unwrap(handle)->resetCurrentValue(itemName);
  } catch (...) {
  }
}

void CDB_ResetMultiItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* json) {
  if (!handle || !json) return;
  try {
    if (!capsdb::HasMultiItemRoot(json, false)) return;
    Unwrap(handle)->resetMultiple(capsdb::ParseResetNames(json));
  } catch (...) {
  }
}

CDB_DataItemRecord* CDB_GetDataItemList(CDB_HANDLE handle, const CDB_WCHAR* itemName) {
  if (!handle || !itemName) return nullptr;
  // As with static information, an unknown item reaches the builder, here as an empty vector.
  return Contained(
      [&] { return capsdb::BuildDataItemList(Unwrap(handle)->getDataItems(itemName)); });
}

CDB_WCHAR* CDB_GetModelName(CDB_HANDLE handle) {
  if (!handle) return nullptr;
  return Contained([&] { return capsdb::AllocateText(Unwrap(handle)->modelName()); });
}

CDB_NameRecord* CDB_GetExtendDLLFileNameList(CDB_HANDLE handle) {
  if (!handle) return nullptr;
  return capsdb::BuildNameListKeepingPartial(Unwrap(handle)->extensionLibraryNames());
}

void CDB_ReleaseList(void* list) { capsdb::ReleaseList(list); }

// Counterpart of AllocateText, for the texts returned by CDB_GetItemCurrentValue and
// CDB_GetModelName; lists go to CDB_ReleaseList instead.
void CDB_ReleaseStream(CDB_WCHAR* text) { capsdb::FreeText(text); }

}  // extern "C"
