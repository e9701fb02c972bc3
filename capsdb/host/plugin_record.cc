#include "capsdb/host/plugin_record.h"

namespace capsdb {

PluginRecord::PluginRecord(std::u16string name, PluginHost* host)
    : name_(std::move(name)), host_(host) {
  if (operations() && operations()->attach) operations()->attach(host_, name_.c_str());
}

PluginRecord::~PluginRecord() {
  if (operations() && operations()->detach) operations()->detach(host_, name_.c_str());
}

}  // namespace capsdb
