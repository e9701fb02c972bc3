/*
 * Forwards each plug-in operation to the host's table, passing the host and the plug-in's name. A
 * missing operation turns into a default: nothing happens, the reader gets null, or the answer is
 * false. TakeAll builds the records, whose lifetime brackets attach and detach, so the host must
 * outlive them. Lists and records handed out are read under a guard that gives them back on every
 * exit.
 */
#include "capsdb/host/plugin_record.h"

namespace capsdb {

namespace {

// Calls release when it goes out of scope, however the reading ends. Holding the callable
// itself (no std::function) means making the guard cannot fail before it is in place.
template <typename Release>
class GiveBack {
 public:
  explicit GiveBack(Release release) : release_(release) {}
  ~GiveBack() { release_(); }
  // A copied guard would run release a second time for the same record.
  GiveBack(const GiveBack&) = delete;
  GiveBack& operator=(const GiveBack&) = delete;

 private:
  Release release_;
};

}  // namespace

PluginRecord::PluginRecord(std::u16string name, PluginHost* host)
    : name_(std::move(name)), host_(host) {
  if (operations() && operations()->attach) operations()->attach(host_, name_.c_str());
}

PluginRecord::~PluginRecord() {
  // The members are destroyed only after this body, so the name is still valid for detach.
  if (operations() && operations()->detach) operations()->detach(host_, name_.c_str());
}

std::vector<std::unique_ptr<PluginRecord>> PluginRecord::TakeAll(PluginHost* host) {
  std::vector<std::unique_ptr<PluginRecord>> plugins;
  if (!host || !host->operations || !host->operations->listPlugins) return plugins;
  CDB_PluginNameNode* list = host->operations->listPlugins(host);
  // Set up before the loop, since making a record can throw; the names are copied, so the records
  // can outlive the list.
  GiveBack giveBack([&] {
    if (host->operations->releasePluginList) host->operations->releasePluginList(host, list);
  });
  ForEachNode(static_cast<const CDB_PluginNameNode*>(list), [&](const CDB_PluginNameNode& node) {
    plugins.push_back(std::make_unique<PluginRecord>(PluginText(node.name), host));
  });
  return plugins;
}

void PluginRecord::connect(PluginCallbacks* callbacks) const {
  if (operations() && operations()->connect) {
    operations()->connect(host_, name_.c_str(), callbacks);
  }
}

void PluginRecord::release(void* record) const {
  if (operations() && operations()->releaseRecord) {
    operations()->releaseRecord(host_, name_.c_str(), record);
  }
}

void PluginRecord::listItems(
    const std::function<void(const CDB_PluginItemDefinition*)>& read) const {
  if (!operations() || !operations()->listItems) {
    // The reader runs even without the operation, so it needs only one path for a plug-in that has
    // no items.
    read(nullptr);
    return;
  }
  CDB_PluginItemDefinition* chain = operations()->listItems(host_, name_.c_str());
  GiveBack giveBack([&] { release(chain); });
  read(chain);
}

void PluginRecord::describeItem(
    const std::u16string& item,
    const std::function<void(const CDB_PluginItemRecord*)>& read) const {
  if (!operations() || !operations()->describeItem) {
    read(nullptr);
    return;
  }
  CDB_PluginItemRecord* record = operations()->describeItem(host_, name_.c_str(), item.c_str());
  GiveBack giveBack([&] { release(record); });
  read(record);
}

bool PluginRecord::setValue(const std::u16string& item, const std::u16string& value) const {
  if (!operations() || !operations()->setValue) return false;
  return operations()->setValue(host_, name_.c_str(), item.c_str(), value.c_str()) == 1;
}

bool PluginRecord::evaluateItem(const std::u16string& item) const {
  if (!operations() || !operations()->evaluateItem) return false;
  // Starting at 0 makes a plug-in that writes nothing count as not having evaluated the item.
  int32_t evaluated = 0;
  operations()->evaluateItem(host_, name_.c_str(), item.c_str(), &evaluated);
  return evaluated == 1;
}

}  // namespace capsdb
