#include "capsdb/plugin_callbacks.h"

#include "capsdb/caps_database.h"
#include "capsdb/records.h"

namespace capsdb {

namespace {

CDB_WCHAR* GetStoredValue(CDB_HANDLE context, const CDB_WCHAR* itemName) {
  if (!context || !itemName) return nullptr;
  try {
    std::u16string value;
    if (!reinterpret_cast<CapsDatabase*>(context)->getStoredValue(itemName, &value)) {
      return nullptr;
    }
    return AllocateText(value);
  } catch (...) {
    // A plug-in is foreign code: nothing may unwind into it.
    return nullptr;
  }
}

}  // namespace

PluginCallbacks MakePluginCallbacks(CapsDatabase* database) {
  PluginCallbacks callbacks;
  callbacks.context = reinterpret_cast<CDB_HANDLE>(database);
  callbacks.getValue = &GetStoredValue;
  callbacks.release = &CDB_ReleaseStream;
  return callbacks;
}

}  // namespace capsdb
