// The PluginCallbacks record the object hands a plug-in while connecting it: a way to read
// the object's stored values and to free what that read returned.
#ifndef CAPSDB_PLUGIN_CALLBACKS_H_
#define CAPSDB_PLUGIN_CALLBACKS_H_

#include <string>

#include "capsdb/capsdb.h"

namespace capsdb {

// What a plug-in may read back: the current value of one of the object's items.
class StoredValueSource {
 public:
  virtual bool getStoredValue(const std::u16string& name, std::u16string* value) = 0;

 protected:
  ~StoredValueSource() = default;
};

PluginCallbacks MakePluginCallbacks(StoredValueSource* source);

}  // namespace capsdb

#endif  // CAPSDB_PLUGIN_CALLBACKS_H_
