// JsonPluginHost: the tool's own plug-in host. It answers the library from a JSON file naming
// plug-ins and their items (type, default, priority, hidden and resettable flags, constrained
// state, options with disabled marks and reasons, string and range limits). Values the library
// hands to setValue are kept in the tool's file store when there is one, so they persist between
// runs like every other value. The host owns every record it hands out until the library gives
// it back; it must outlive the object it was lent to. The store is a link, not owned.
#ifndef CAPSDB_TOOLS_CAPSDB_PLUGIN_HOST_H_
#define CAPSDB_TOOLS_CAPSDB_PLUGIN_HOST_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/capsdb.h"
#include "file_store.h"

namespace capsdb::tool {

class JsonPluginHost : public PluginHost {
 public:
  struct Condition {
    std::u16string name;
    std::u16string op;
    std::u16string value;
  };
  struct Reason {
    bool active = true;
    std::vector<Condition> conditions;
  };
  struct Option {
    std::u16string name;
    std::u16string display_name;
    bool disabled = false;
    std::vector<std::u16string> values;
    std::vector<Reason> reasons;
  };
  struct StringLimit {
    int32_t min = 0;
    int32_t max = 0;
    std::u16string chartype;
    bool required = false;
  };
  struct Range {
    int32_t min = 0;
    int32_t max = 0;
    int32_t step = 1;
    int32_t magnification = 1;
  };
  struct Item {
    std::u16string name;
    std::u16string type;
    std::u16string default_value;
    int32_t priority = -1;
    bool hidden = false;
    bool resettable = true;
    bool constrained = false;
    std::vector<Reason> reasons;
    std::vector<Option> options;
    std::optional<StringLimit> string_limit;
    std::optional<Range> range;
  };
  struct Plugin {
    std::u16string name;
    std::vector<Item> items;
  };

  // Parses the JSON text; null, with a message naming the faulty place, when it is not a
  // plug-in file. store may be null: values then last for the run only.
  static std::unique_ptr<JsonPluginHost> Parse(const std::string& json, FileStore* store,
                                               std::string* error);
  ~JsonPluginHost();
  JsonPluginHost(const JsonPluginHost&) = delete;
  JsonPluginHost& operator=(const JsonPluginHost&) = delete;

  const std::vector<Plugin>& plugins() const { return plugins_; }
  // The name under which an item's value is kept in the store.
  static std::u16string StoreName(const std::u16string& plugin, const std::u16string& item);
  // The plug-in's current value of the item: the kept value, else the item's default.
  std::u16string ValueOf(const Plugin& plugin, const Item& item) const;

 private:
  struct Bundle;

  JsonPluginHost(std::vector<Plugin> plugins, FileStore* store);

  static JsonPluginHost& Of(PluginHost* host);
  static CDB_PluginNameNode* ListPlugins(PluginHost* host);
  static void ReleasePluginList(PluginHost* host, CDB_PluginNameNode* list);
  static CDB_PluginItemDefinition* ListItems(PluginHost* host, const CDB_WCHAR* plugin);
  static int32_t SetValue(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                          const CDB_WCHAR* value);
  static CDB_PluginItemRecord* DescribeItem(PluginHost* host, const CDB_WCHAR* plugin,
                                            const CDB_WCHAR* item);
  static void EvaluateItem(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                           int32_t* evaluated);
  static void ReleaseRecord(PluginHost* host, const CDB_WCHAR* plugin, void* record);

  const Plugin* FindPlugin(const CDB_WCHAR* name) const;
  const Item* FindItem(const Plugin& plugin, const CDB_WCHAR* name) const;

  PluginHostOperations table_{};
  std::vector<Plugin> plugins_;
  FileStore* store_;
  std::map<std::u16string, std::u16string> unstored_;  // values of a run without a store
  std::vector<CDB_PluginNameNode> names_;
  std::map<const void*, std::unique_ptr<Bundle>> handed_out_;
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_PLUGIN_HOST_H_
