// Session: one capabilities object of a loaded library, driven through the exported functions.
// It owns the object handle and releases it when destroyed; every list and string the library
// returns is copied into views and given back to the library within the same call. The library
// must outlive the session.
#ifndef CAPSDB_TOOLS_CAPSDB_SESSION_H_
#define CAPSDB_TOOLS_CAPSDB_SESSION_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library.h"
#include "views.h"

namespace capsdb::tool {

class Session {
 public:
  struct Arguments {
    std::string model;
    const DataStoreCallbacks* store = nullptr;          // may be null
    const HostStringCallbacks* host_strings = nullptr;  // may be null
    std::string login;
    bool popup = false;
    PluginHost* plugins = nullptr;  // may be null; must outlive the session
  };

  // Null when the library creates no object (no description for the model).
  static std::unique_ptr<Session> Create(const Api& api, const Arguments& arguments);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::vector<std::string> Names(Category category) const;
  std::optional<ItemView> Item(const std::string& name) const;
  std::optional<StaticInfoView> StaticInfo(const std::string& name) const;
  std::optional<std::string> CurrentValue(const std::string& name) const;
  // Empty both for an unknown item and for an item without data items.
  std::vector<DataItemView> DataItems(const std::string& name) const;
  std::string ModelName() const;
  std::vector<std::string> ExtensionLibraries() const;

  // Whether the name is an item of the object, found without evaluating constraints (so that
  // checking does not disturb the deferred evaluation of forced sets).
  bool Knows(const std::string& name) const;
  // Every listed item's description; evaluates constraints first where values changed.
  Snapshot Capture() const;
  // One item's record, made a view only when its bytes differ from *bytes, which then take the
  // new ones. Comparing bytes costs far less than making and comparing views.
  enum class ItemRead { kMissing, kSame, kChanged };
  ItemRead ItemIfChanged(const std::string& name, std::u16string* bytes, ItemView* view) const;

  bool Set(const std::string& name, const std::string& value, int mode);
  void Reset(const std::string& name);
  void SetMany(const std::string& json);
  void ResetMany(const std::string& json);
  int UpdateNow();

 private:
  Session(const Api& api, CDB_HANDLE handle) : api_(api), handle_(handle) {}

  const Api& api_;
  CDB_HANDLE handle_;
};

// What a long-lived client keeps of an object between changes: the snapshot last read and the
// record bytes it was made from. Reading again fetches every record but makes views only of
// those that changed, which keeps a change in a model of thousands of items cheap.
class LiveSnapshot {
 public:
  // The items a change touched, as they were and as they are, each listed under its category
  // in the library's order; whole snapshots when the model or its item lists changed.
  struct Difference {
    bool whole = false;
    Snapshot before;
    Snapshot after;
  };

  // Reads every listed item.
  void Capture(const Session& session);
  // Reads every item again; the first refresh, or one that finds another model or other item
  // lists, captures afresh.
  Difference Refresh(const Session& session);
  void Clear() { *this = LiveSnapshot(); }

  bool captured() const { return captured_; }
  const Snapshot& snapshot() const { return snapshot_; }

 private:
  // Reads every item of the lists given, which the caller has just read.
  void Capture(const Session& session, std::string model,
               std::map<Category, std::vector<std::string>> names);

  bool captured_ = false;
  Snapshot snapshot_;
  std::unordered_map<std::string, std::u16string> records_;  // item name -> record bytes
};

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_SESSION_H_
