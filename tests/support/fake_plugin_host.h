// FakePluginHost: a plug-in host for tests. Its plug-ins and their items are plain structs the
// test fills in (and may change between calls); every listItems and describeItem answer is
// built fresh, each node and record in an allocation of its own so that the sanitizers catch a
// read past a record or after it was given back. The host counts what it hands out and what
// comes back. PluginObject wraps a test model and the host's plug-in items into an object.
#ifndef CAPSDB_TESTS_SUPPORT_FAKE_PLUGIN_HOST_H_
#define CAPSDB_TESTS_SUPPORT_FAKE_PLUGIN_HOST_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/caps_database.h"
#include "capsdb/capsdb.h"
#include "capsdb/host/plugin_record.h"
#include "capsdb/items/item_types.h"
#include "support/item_fixtures.h"

namespace capsdb::testing {

class FakePluginHost : public PluginHost {
 public:
  struct Option {
    Option(std::u16string name, std::u16string displayName = {}, bool disabled = false,
           std::vector<std::u16string> values = {}, std::vector<ConstraintReason> reasons = {})
        : name(std::move(name)),
          displayName(std::move(displayName)),
          disabled(disabled),
          values(std::move(values)),
          reasons(std::move(reasons)) {}

    std::u16string name;
    std::u16string displayName;
    bool disabled = false;
    std::vector<std::u16string> values;
    std::vector<ConstraintReason> reasons;
    bool nullName = false;  // hand the option over with a null name
  };

  struct Item {
    // The definition node.
    std::u16string name;
    std::u16string type = u"pickone";
    std::u16string defaultValue;
    bool hidden = false;
    int32_t priority = -1;
    bool resettable = true;
    bool nullName = false;  // hand the node over with a null name
    bool nullType = false;  // ... or a null type

    // The description the plug-in answers, and its behaviour.
    std::u16string value;                         // the value the plug-in keeps
    std::optional<std::u16string> describedType;  // answer this type instead of `type`
    bool constrained = false;
    bool describedHidden = false;
    std::vector<Option> options;                 // "pickone"
    std::optional<StringLimitInfo> stringLimit;  // "string"
    std::optional<RangeLimits> range;            // "range"
    std::vector<ConstraintReason> reasons;
    bool describeNull = false;  // describeItem answers null
    bool acceptSet = true;      // setValue takes (and keeps) the value
    bool evaluates = false;     // evaluateItem writes 1
  };

  struct Plugin {
    std::u16string name;
    std::vector<Item> items;
    bool listNull = false;         // listItems answers null
    bool loopDefinitions = false;  // the last definition node links back to the first
    size_t generatedItems = 0;     // range items "g0", "g1", ... appended to the definitions
  };

  explicit FakePluginHost(std::vector<Plugin> plugins);
  // Frees whatever was never given back.
  ~FakePluginHost();
  FakePluginHost(const FakePluginHost&) = delete;
  FakePluginHost& operator=(const FakePluginHost&) = delete;

  Item& item(const std::u16string& plugin, const std::u16string& name);

  // Every call as "<operation> <plug-in>[ <item>[=<value>]]", except releaseRecord.
  const std::vector<std::string>& calls() const { return calls_; }
  // How many calls start with the text.
  size_t CallCount(const std::string& prefix) const;
  void ClearCalls() { calls_.clear(); }
  // Whether releasePluginList got back exactly the chain listPlugins handed out last.
  bool releasedTheListedChain() const { return releasedListed_; }

  // Records handed out (null answers counted apart) and given back.
  size_t recordsHandedOut() const { return handedOut_; }
  size_t nullsHandedOut() const { return nullsHandedOut_; }
  size_t recordsGivenBack() const { return givenBack_; }
  size_t nullsGivenBack() const { return nullsGivenBack_; }
  // Pointers given back that were never handed out or had come back already.
  size_t strayReleases() const { return strayReleases_; }
  size_t outstanding() const { return outstanding_.size(); }
  // Every answer came back exactly once, nulls included, and nothing else came back.
  bool AllGivenBackOnce() const;

 private:
  struct Bundle;

  static FakePluginHost& Of(PluginHost* host);
  static CDB_PluginNameNode* ListPlugins(PluginHost* host);
  static void ReleasePluginList(PluginHost* host, CDB_PluginNameNode* list);
  static void Attach(PluginHost* host, const CDB_WCHAR* plugin);
  static void Detach(PluginHost* host, const CDB_WCHAR* plugin);
  static CDB_PluginItemDefinition* ListItems(PluginHost* host, const CDB_WCHAR* plugin);
  static void Connect(PluginHost* host, const CDB_WCHAR* plugin, PluginCallbacks* callbacks);
  static int32_t SetValue(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                          const CDB_WCHAR* value);
  static CDB_PluginItemRecord* DescribeItem(PluginHost* host, const CDB_WCHAR* plugin,
                                            const CDB_WCHAR* item);
  static void EvaluateItem(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                           int32_t* evaluated);
  static void ReleaseRecord(PluginHost* host, const CDB_WCHAR* plugin, void* record);

  Plugin* FindPlugin(const CDB_WCHAR* name);
  Item* FindItem(const CDB_WCHAR* plugin, const CDB_WCHAR* item);
  void* HandOut(std::unique_ptr<Bundle> bundle, void* record);

  PluginHostOperations table_{};
  std::vector<Plugin> plugins_;
  std::vector<CDB_PluginNameNode> names_;
  bool releasedListed_ = false;
  std::vector<std::string> calls_;
  std::map<void*, std::unique_ptr<Bundle>> outstanding_;
  size_t handedOut_ = 0;
  size_t nullsHandedOut_ = 0;
  size_t givenBack_ = 0;
  size_t nullsGivenBack_ = 0;
  size_t strayReleases_ = 0;
};

// An object over a test model with the host's plug-in items added as a load adds them: after
// the model's own items, plug-in by plug-in; `customise` then runs on the table (as the
// customisation does) before the object first evaluates it. The object is destroyed before the
// plug-in records, as the capabilities object does it.
class PluginObject {
 public:
  PluginObject(FakePluginHost& host, ModelBuilder& model,
               const std::function<void(ItemTable*)>& customise = {});
  ~PluginObject();
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  CDB_HANDLE handle() const { return Handle(database_.get()); }
  CapsDatabase& database() const { return *database_; }
  CapsItem* find(const std::u16string& name) const { return database_->items()->find(name); }

 private:
  std::vector<std::unique_ptr<PluginRecord>> plugins_;
  std::unique_ptr<CapsDatabase> database_;
};

// The value the exported function answers for the item, "(null)" for none.
std::u16string CurrentValueOf(CDB_HANDLE handle, const std::u16string& name);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_FAKE_PLUGIN_HOST_H_
