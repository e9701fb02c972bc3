// PluginRecord: one plug-in the caller's PluginHost offers. Creating the record attaches the
// plug-in and destroying it detaches it; the host itself belongs to the caller.
#ifndef CAPSDB_HOST_PLUGIN_RECORD_H_
#define CAPSDB_HOST_PLUGIN_RECORD_H_

#include <string>

#include "capsdb/capsdb.h"

namespace capsdb {

class PluginRecord {
 public:
  PluginRecord(std::u16string name, PluginHost* host);
  ~PluginRecord();
  PluginRecord(const PluginRecord&) = delete;
  PluginRecord& operator=(const PluginRecord&) = delete;

  const std::u16string& name() const { return name_; }
  PluginHost* host() const { return host_; }
  // The host's operation table, or null when the host offers none.
  const PluginHostOperations* operations() const { return host_ ? host_->operations : nullptr; }

 private:
  std::u16string name_;
  PluginHost* host_;
};

}  // namespace capsdb

#endif  // CAPSDB_HOST_PLUGIN_RECORD_H_
