#include "capsdb/plugin_callbacks.h"

#include "capsdb/records.h"

namespace capsdb {

namespace {

CDB_WCHAR* GetStoredValue(CDB_HANDLE context, const CDB_WCHAR* itemName) {
  if (!context || !itemName) return nullptr;
  try {
    std::u16string value;
    if (!reinterpret_cast<StoredValueSource*>(context)->getStoredValue(itemName, &value)) {
      return nullptr;
    }
    return AllocateText(value);
  } catch (...) {
    // A plug-in is foreign code: nothing may unwind into it.
    return nullptr;
  }
}

}  // namespace

PluginCallbacks MakePluginCallbacks(StoredValueSource* source) {
  PluginCallbacks callbacks;
  // The object is its own (and only) StoredValueSource, so the context is also its handle.
  callbacks.context = reinterpret_cast<CDB_HANDLE>(source);
  callbacks.getValue = &GetStoredValue;
  callbacks.release = &CDB_ReleaseStream;
  return callbacks;
}

}  // namespace capsdb
