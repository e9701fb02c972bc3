// PluginRecord: one plug-in the caller's PluginHost offers, and the only code that calls the
// host's operations for it. Creating the record attaches the plug-in and destroying it detaches
// it; the host itself belongs to the caller. Records a plug-in hands over stay the plug-in's:
// they are read only inside the calls below and always given back once with releaseRecord.
#ifndef CAPSDB_HOST_PLUGIN_RECORD_H_
#define CAPSDB_HOST_PLUGIN_RECORD_H_

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "capsdb/capsdb.h"

namespace capsdb {

class PluginRecord {
 public:
  PluginRecord(std::u16string name, PluginHost* host);
  ~PluginRecord();
  PluginRecord(const PluginRecord&) = delete;
  PluginRecord& operator=(const PluginRecord&) = delete;

  // One record per plug-in the host lists, in list order (each attached); the list goes back
  // to the host. A null host, or one without listPlugins, offers none.
  static std::vector<std::unique_ptr<PluginRecord>> TakeAll(PluginHost* host);

  const std::u16string& name() const { return name_; }
  PluginHost* host() const { return host_; }
  // The host's operation table, or null when the host offers none.
  const PluginHostOperations* operations() const { return host_ ? host_->operations : nullptr; }

  // Hands the plug-in the callbacks record for the duration of the call.
  void connect(PluginCallbacks* callbacks) const;
  // Passes the plug-in's item definition chain (null when it has none) to read, then gives it
  // back with releaseRecord exactly once, null included, also when read throws.
  void listItems(const std::function<void(const CDB_PluginItemDefinition*)>& read) const;
  // The same for the plug-in's description of one item.
  void describeItem(const std::u16string& item,
                    const std::function<void(const CDB_PluginItemRecord*)>& read) const;
  // True only when the plug-in answered 1 (it took the value).
  bool setValue(const std::u16string& item, const std::u16string& value) const;
  // True only when the plug-in wrote 1: it evaluated the item itself.
  bool evaluateItem(const std::u16string& item) const;

 private:
  // Gives a record back; a host without releaseRecord keeps its records.
  void release(void* record) const;

  std::u16string name_;
  PluginHost* host_;
};

// A plug-in's text; null reads as empty.
inline std::u16string PluginText(const CDB_WCHAR* text) {
  return text ? std::u16string(text) : std::u16string();
}

// Visits a chain a plug-in handed over, in order, each node at most once: a chain that loops
// back on itself ends where it first repeats instead of running forever.
template <typename Node, typename Visit>
void ForEachNode(const Node* head, Visit visit) {
  std::unordered_set<const Node*> seen;
  for (const Node* node = head; node && seen.insert(node).second; node = node->next) {
    visit(*node);
  }
}

}  // namespace capsdb

#endif  // CAPSDB_HOST_PLUGIN_RECORD_H_
