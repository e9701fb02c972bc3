// The PluginCallbacks record the object hands a plug-in while connecting it: a way to read
// the object's stored values and to free what that read returned.
#ifndef CAPSDB_PLUGIN_CALLBACKS_H_
#define CAPSDB_PLUGIN_CALLBACKS_H_

#include "capsdb/capsdb.h"

namespace capsdb {

class CapsDatabase;

PluginCallbacks MakePluginCallbacks(CapsDatabase* database);

}  // namespace capsdb

#endif  // CAPSDB_PLUGIN_CALLBACKS_H_
