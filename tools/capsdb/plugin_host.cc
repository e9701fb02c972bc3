/*
 * Turns a JSON file of plug-ins into answers to the library's calls on a table of functions. Parse
 * reads the whole text through FileReader and builds a host only if no fault was noted, so the
 * plug-in data never changes afterwards. Each ListItems or DescribeItem call copies what it needs
 * into a fresh Bundle, links the records inside it and files it in handed_out_ under the returned
 * pointer, until ReleaseRecord drops it. Values take a separate path: SetValue writes to the
 * store, or to unstored_ without one, and ValueOf reads the same place before falling back to the
 * default.
 */
#include "plugin_host.h"

#include <json/json.h>

#include <deque>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "text.h"

namespace capsdb::tool {

namespace {

// Reads the plug-in file, remembering the first fault with the place it was found.
class FileReader {
 public:
  // The caller's string doubles as the state of the reader: empty means no fault so far. It is
  // cleared here so that old text in it is not taken for a fault.
  explicit FileReader(std::string* error) : error_(error) { error_->clear(); }

  bool ok() const { return error_->empty(); }
  // Later faults are dropped, because they may only follow from the first one.
  void Fail(const std::string& where, const std::string& message) {
    if (ok()) *error_ = where + ": " + message;
  }

  // An object whose members are all among `known`.
  bool Object(const Json::Value& value, const std::string& where,
              std::initializer_list<const char*> known) {
    // The readers below look members up with object[key], which JsonCpp allows on an object or
    // null only, so callers must leave the value alone when this returns false.
    if (!value.isObject()) {
      Fail(where, "must be an object");
      return false;
    }
    for (const std::string& member : value.getMemberNames()) {
      bool listed = false;
      for (const char* name : known) listed = listed || member == name;
      if (!listed) Fail(where, "unknown member \"" + member + "\"");
    }
    // This is the state of the whole reader, not of this object alone: a fault noted earlier
    // elsewhere also gives false, and so ends the caller's loop.
    return ok();
  }
  // The member as an array; absent reads as empty.
  Json::Value Array(const Json::Value& object, const char* key, const std::string& where) {
    const Json::Value& value = object[key];
    if (value.isNull()) return Json::Value(Json::arrayValue);
    if (!value.isArray()) Fail(where + "." + key, "must be an array");
    return value.isArray() ? value : Json::Value(Json::arrayValue);
  }
  // An absent member and an explicit null are treated alike: a fault if required, else empty text.
  // A required member may still be the empty string, since only its presence and type are checked.
  std::u16string Text(const Json::Value& object, const char* key, const std::string& where,
                      bool required) {
    const Json::Value& value = object[key];
    if (value.isNull()) {
      if (required) Fail(where, "needs \"" + std::string(key) + "\"");
      return {};
    }
    if (!value.isString()) {
      Fail(where + "." + key, "must be a string");
      return {};
    }
    return Utf8ToUtf16(value.asString());
  }
  int32_t Number(const Json::Value& object, const char* key, const std::string& where,
                 int32_t fallback) {
    const Json::Value& value = object[key];
    if (value.isNull()) return fallback;
    // JsonCpp's isInt also tests the range and accepts a whole-valued real, so 3.0 reads as 3,
    // while 2.5 and 3000000000 are faults.
    if (!value.isInt()) {
      Fail(where + "." + key, "must be a 32-bit integer");
      return fallback;
    }
    return value.asInt();
  }
  bool Flag(const Json::Value& object, const char* key, const std::string& where, bool fallback) {
    const Json::Value& value = object[key];
    if (value.isNull()) return fallback;
    if (!value.isBool()) {
      Fail(where + "." + key, "must be true or false");
      return fallback;
    }
    return value.asBool();
  }

  // Serves items and options alike; `where` is the owner's path, so a fault reads like
  // "plugins[0].items[2].reasons[1].conditions[0]: ...".
  std::vector<JsonPluginHost::Reason> Reasons(const Json::Value& object, const std::string& where) {
    std::vector<JsonPluginHost::Reason> reasons;
    const Json::Value list = Array(object, "reasons", where);
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      const std::string at = where + ".reasons[" + std::to_string(i) + "]";
      // Leaving the loop returns a partial list, which does no harm: the fault is already noted
      // and Parse then discards everything.
      if (!Object(list[i], at, {"active", "conditions"})) break;
      JsonPluginHost::Reason reason;
      // A reason listed without "active" counts as active.
      reason.active = Flag(list[i], "active", at, true);
      const Json::Value conditions = Array(list[i], "conditions", at);
      for (Json::ArrayIndex j = 0; j < conditions.size(); ++j) {
        const std::string c = at + ".conditions[" + std::to_string(j) + "]";
        if (!Object(conditions[j], c, {"name", "operator", "value"})) break;
        reason.conditions.push_back({Text(conditions[j], "name", c, true),
                                     Text(conditions[j], "operator", c, true),
                                     Text(conditions[j], "value", c, false)});
      }
      reasons.push_back(std::move(reason));
    }
    return reasons;
  }

  // The fallbacks given here match the member initialisers of JsonPluginHost::Item; change both
  // together. On a fault the item comes back incomplete and Parse throws it away.
  JsonPluginHost::Item Item(const Json::Value& value, const std::string& where) {
    JsonPluginHost::Item item;
    if (!Object(value, where,
                {"name", "type", "default", "priority", "hidden", "resettable", "constrained",
                 "reasons", "options", "string", "range"})) {
      return item;
    }
    item.name = Text(value, "name", where, true);
    item.type = Text(value, "type", where, true);
    item.default_value = Text(value, "default", where, false);
    item.priority = Number(value, "priority", where, -1);
    item.hidden = Flag(value, "hidden", where, false);
    item.resettable = Flag(value, "resettable", where, true);
    item.constrained = Flag(value, "constrained", where, false);
    item.reasons = Reasons(value, where);
    // Options are read whatever the type is; DescribeItem later uses them for "pickone" only. The
    // same goes for the limits below, which count only when the type matches.
    const Json::Value options = Array(value, "options", where);
    for (Json::ArrayIndex i = 0; i < options.size(); ++i) {
      const std::string at = where + ".options[" + std::to_string(i) + "]";
      if (!Object(options[i], at, {"name", "display", "disabled", "values", "reasons"})) break;
      JsonPluginHost::Option option;
      option.name = Text(options[i], "name", at, true);
      option.display_name = Text(options[i], "display", at, false);
      option.disabled = Flag(options[i], "disabled", at, false);
      const Json::Value values = Array(options[i], "values", at);
      for (Json::ArrayIndex j = 0; j < values.size(); ++j) {
        if (!values[j].isString()) Fail(at + ".values", "must hold strings");
        if (values[j].isString()) option.values.push_back(Utf8ToUtf16(values[j].asString()));
      }
      option.reasons = Reasons(options[i], at);
      item.options.push_back(std::move(option));
    }
    const Json::Value& limit = value["string"];
    // The null test comes first so that an absent "string" leaves string_limit unset instead of
    // failing as a non-object.
    if (!limit.isNull() &&
        Object(limit, where + ".string", {"min", "max", "chartype", "required"})) {
      const std::string at = where + ".string";
      item.string_limit = JsonPluginHost::StringLimit{
          Number(limit, "min", at, 0), Number(limit, "max", at, 0),
          Text(limit, "chartype", at, false), Flag(limit, "required", at, false)};
      // Covers both an absent "chartype" and an empty one, so a string limit from a valid file has
      // a chartype that is not empty.
      if (item.string_limit->chartype.empty()) item.string_limit->chartype = u"nocheck";
    }
    const Json::Value& range = value["range"];
    if (!range.isNull() &&
        Object(range, where + ".range", {"min", "max", "step", "magnification"})) {
      const std::string at = where + ".range";
      // Only "min" and "max" fall back to 0; step and magnification fall back to 1. A range of
      // {"min": 1, "max": 99} becomes 1, 99, 1, 1.
      item.range = JsonPluginHost::Range{Number(range, "min", at, 0), Number(range, "max", at, 0),
                                         Number(range, "step", at, 1),
                                         Number(range, "magnification", at, 1)};
    }
    return item;
  }

 private:
  std::string* error_;
};

}  // namespace

// Everything one answer is made of; deques keep every node where it was put.
struct JsonPluginHost::Bundle {
  // The records point at each other and at the characters of these strings. Appending to a deque
  // leaves existing elements in place; a growing vector would move them, and with them the
  // characters of short strings.
  std::deque<std::u16string> texts;
  std::deque<CDB_PluginItemDefinition> definitions;
  std::deque<CDB_PluginOptionRecord> options;
  std::deque<CDB_DataValueRecord> values;
  std::deque<CDB_ReasonRecord> reasons;
  std::deque<CDB_ConditionRecord> conditions;
  CDB_PluginItemRecord item{};
  CDB_StringLimitRecord limit{};
  CDB_RangeRecord range{};

  // Copies the text and returns a pointer to the copy, valid as long as the Bundle lives. Records
  // therefore never point into the host's own plug-in data.
  CDB_WCHAR* Text(const std::u16string& text) {
    texts.push_back(text);
    return texts.back().data();
  }
  // Builds a linked list in the order of the file. `next` holds the address of the pointer to
  // fill: first head, then the next field of the record just added. For reasons A and B, head gets
  // A and A.next gets B. An empty list gives null.
  CDB_ReasonRecord* Reasons(const std::vector<Reason>& list) {
    CDB_ReasonRecord* head = nullptr;
    CDB_ReasonRecord** next = &head;
    for (const Reason& reason : list) {
      // The last record's next is not written here, so the end of the list relies on
      // emplace_back() value-initialising the record to null links.
      CDB_ReasonRecord& record = reasons.emplace_back();
      record.tag = CDB_TAG_CSRL;
      record.active = reason.active ? 1 : 0;
      // The conditions are chained the same way, starting from this record's own field; a reason
      // without conditions keeps it null.
      CDB_ConditionRecord** link = &record.conditions;
      for (const Condition& condition : reason.conditions) {
        CDB_ConditionRecord& out = conditions.emplace_back();
        out.tag = CDB_TAG_CNDL;
        out.name = Text(condition.name);
        out.op = Text(condition.op);
        out.value = Text(condition.value);
        *link = &out;
        link = &out.next;
      }
      *next = &record;
      next = &record.next;
    }
    return head;
  }
};

std::unique_ptr<JsonPluginHost> JsonPluginHost::Parse(const std::string& json, FileStore* store,
                                                      std::string* error) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string parse_errors;
  std::istringstream in(json);
  // The parser's message can end in line breaks, which are stripped below so that the caller can
  // print the error as one piece of text.
  if (!Json::parseFromStream(builder, in, &root, &parse_errors)) {
    *error = "not JSON: " + parse_errors;
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return nullptr;
  }
  // Clears *error, so after a successful parse the string is empty.
  FileReader reader(error);
  std::vector<Plugin> plugins;
  // Reading through a const reference matters: operator[] on a non-const Json::Value would add a
  // missing "plugins" member to the root.
  const Json::Value& top = root;
  if (reader.Object(top, "the file", {"plugins"})) {
    // Unlike the other arrays this one is required. Array below would quietly read an absent
    // member as empty, so the check has to be made here.
    if (!top["plugins"].isArray()) reader.Fail("the file", "needs a \"plugins\" array");
    const Json::Value list = reader.Array(top, "plugins", "the file");
    for (Json::ArrayIndex i = 0; reader.ok() && i < list.size(); ++i) {
      const std::string where = "plugins[" + std::to_string(i) + "]";
      if (!reader.Object(list[i], where, {"name", "items"})) break;
      Plugin plugin;
      plugin.name = reader.Text(list[i], "name", where, true);
      const Json::Value items = reader.Array(list[i], "items", where);
      for (Json::ArrayIndex j = 0; reader.ok() && j < items.size(); ++j) {
        plugin.items.push_back(reader.Item(items[j], where + ".items[" + std::to_string(j) + "]"));
      }
      plugins.push_back(std::move(plugin));
    }
  }
  // One fault anywhere rejects the whole file; no host is made from the parts that were read well.
  if (!reader.ok()) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<JsonPluginHost>(new JsonPluginHost(std::move(plugins), store));
}

// The inherited `operations` pointer is set to this object's own table_. That is one reason
// copying is deleted: a copy would still point at the table of the host it came from.
JsonPluginHost::JsonPluginHost(std::vector<Plugin> plugins, FileStore* store)
    : plugins_(std::move(plugins)), store_(store) {
  table_.listPlugins = &ListPlugins;
  table_.releasePluginList = &ReleasePluginList;
  table_.listItems = &ListItems;
  table_.setValue = &SetValue;
  table_.describeItem = &DescribeItem;
  table_.evaluateItem = &EvaluateItem;
  table_.releaseRecord = &ReleaseRecord;
  operations = &table_;
}

// Defined here, where Bundle is a complete type, because destroying handed_out_ deletes Bundles.
// Records not yet given back are freed at this point too.
JsonPluginHost::~JsonPluginHost() = default;

// The cast is unchecked. It holds because these functions are reached through the table of a
// JsonPluginHost, and the host passed must be that same object.
JsonPluginHost& JsonPluginHost::Of(PluginHost* host) { return *static_cast<JsonPluginHost*>(host); }

// Item "code" of plug-in "acct" is kept as "plugin:acct:code". SetValue and ValueOf both build the
// name here; changing the form would orphan values already saved.
std::u16string JsonPluginHost::StoreName(const std::u16string& plugin, const std::u16string& item) {
  return u"plugin:" + plugin + u":" + item;
}

// With a store, unstored_ is not consulted. A kept empty string still counts as a kept value and
// hides the default.
std::u16string JsonPluginHost::ValueOf(const Plugin& plugin, const Item& item) const {
  const std::u16string name = StoreName(plugin.name, item.name);
  if (store_) {
    if (const std::optional<std::string> kept = store_->Read(name)) return Utf8ToUtf16(*kept);
  } else if (const auto kept = unstored_.find(name); kept != unstored_.end()) {
    return kept->second;
  }
  return item.default_value;
}

// The first match wins if the file repeats a name. The pointer stays valid for the life of the
// host, since plugins_ is not changed after construction.
const JsonPluginHost::Plugin* JsonPluginHost::FindPlugin(const CDB_WCHAR* name) const {
  if (!name) return nullptr;
  for (const Plugin& plugin : plugins_) {
    if (plugin.name == name) return &plugin;
  }
  return nullptr;
}

const JsonPluginHost::Item* JsonPluginHost::FindItem(const Plugin& plugin,
                                                     const CDB_WCHAR* name) const {
  if (!name) return nullptr;
  for (const Item& item : plugin.items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// names_ gets its full size before any links are made, so the addresses taken in the loop hold.
// With two plug-ins, node 0 points to node 1 and node 1 to null. A repeated call refills the same
// nodes with the same contents.
CDB_PluginNameNode* JsonPluginHost::ListPlugins(PluginHost* host) {
  JsonPluginHost& self = Of(host);
  self.names_.assign(self.plugins_.size(), CDB_PluginNameNode{});
  for (size_t i = 0; i < self.plugins_.size(); ++i) {
    self.names_[i].name = self.plugins_[i].name.c_str();
    self.names_[i].next = i + 1 < self.names_.size() ? &self.names_[i + 1] : nullptr;
  }
  return self.names_.empty() ? nullptr : self.names_.data();
}

// Nothing to free: the nodes belong to names_ and their texts to plugins_.
void JsonPluginHost::ReleasePluginList(PluginHost*, CDB_PluginNameNode*) {}

// An unknown plug-in and one without items both give null, and then nothing is filed for release.
CDB_PluginItemDefinition* JsonPluginHost::ListItems(PluginHost* host, const CDB_WCHAR* plugin) {
  JsonPluginHost& self = Of(host);
  const Plugin* found = self.FindPlugin(plugin);
  if (!found || found->items.empty()) return nullptr;
  auto bundle = std::make_unique<Bundle>();
  CDB_PluginItemDefinition* head = nullptr;
  CDB_PluginItemDefinition** next = &head;
  for (const Item& item : found->items) {
    CDB_PluginItemDefinition& node = bundle->definitions.emplace_back();
    node.name = bundle->Text(item.name);
    // This is the default from the file, not the kept value; DescribeItem reports the current one.
    node.defaultValue = bundle->Text(item.default_value);
    node.hidden = item.hidden ? 1 : 0;
    node.priority = item.priority;
    node.typeName = bundle->Text(item.type);
    node.resettable = item.resettable ? 1 : 0;
    *next = &node;
    next = &node.next;
  }
  // Moving the unique_ptr does not move the Bundle, so head and all links stay good. The first
  // node's address is the key that ReleaseRecord looks for.
  self.handed_out_.emplace(head, std::move(bundle));
  return head;
}

// Returns 1 when the value was kept and 0 otherwise. FindItem refuses a null item name, and must
// run before StoreName, which builds a string from that pointer.
int32_t JsonPluginHost::SetValue(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                                 const CDB_WCHAR* value) {
  JsonPluginHost& self = Of(host);
  const Plugin* found = self.FindPlugin(plugin);
  if (!found || !value || !self.FindItem(*found, item)) return 0;
  const std::u16string name = StoreName(found->name, item);
  if (!self.store_) {
    self.unstored_[name] = value;
    return 1;
  }
  // The store holds UTF-8 without a terminator; ValueOf converts it back.
  const std::string bytes = Utf16ToUtf8(value);
  return self.store_->Write(name, bytes.data(), bytes.size()) ? 1 : 0;
}

// Each call makes a new Bundle, so two descriptions of one item are independent and a later
// SetValue does not alter a record already handed out.
CDB_PluginItemRecord* JsonPluginHost::DescribeItem(PluginHost* host, const CDB_WCHAR* plugin,
                                                   const CDB_WCHAR* item) {
  JsonPluginHost& self = Of(host);
  const Plugin* owner = self.FindPlugin(plugin);
  const Item* found = owner ? self.FindItem(*owner, item) : nullptr;
  if (!found) return nullptr;
  auto bundle = std::make_unique<Bundle>();
  CDB_PluginItemRecord& record = bundle->item;
  record.name = bundle->Text(found->name);
  record.currentValue = bundle->Text(self.ValueOf(*owner, *found));
  record.constrained = found->constrained ? 1 : 0;
  record.hidden = found->hidden ? 1 : 0;
  record.typeName = bundle->Text(found->type);
  record.reasons = bundle->Reasons(found->reasons);
  if (found->type == u"pickone") {
    // Null marks the first option, which goes into typeData. That field also takes limit and range
    // records, so it is not an option pointer whose address `next` could hold.
    CDB_PluginOptionRecord** next = nullptr;
    for (const Option& option : found->options) {
      CDB_PluginOptionRecord& out = bundle->options.emplace_back();
      out.name = bundle->Text(option.name);
      out.displayName = bundle->Text(option.display_name);
      out.disabled = option.disabled ? 1 : 0;
      CDB_DataValueRecord** value = &out.values;
      for (const std::u16string& text : option.values) {
        CDB_DataValueRecord& v = bundle->values.emplace_back();
        v.tag = CDB_TAG_DTVL;
        v.value = bundle->Text(text);
        *value = &v;
        value = &v.next;
      }
      out.reasons = bundle->Reasons(option.reasons);
      if (next) {
        *next = &out;
      } else {
        record.typeData = &out;
      }
      next = &out.next;
    }
    // Set for "pickone" only; for other types it keeps the zero from the Bundle's initialiser.
    // With no options, typeData stays null as well.
    record.optionCount = static_cast<int32_t>(found->options.size());
  } else if (found->type == u"string" && found->string_limit) {
    bundle->limit.tag = CDB_TAG_STRN;
    bundle->limit.minLength = found->string_limit->min;
    bundle->limit.maxLength = found->string_limit->max;
    bundle->limit.chartype = bundle->Text(found->string_limit->chartype);
    bundle->limit.required = found->string_limit->required ? 1 : 0;
    record.typeData = &bundle->limit;
  } else if (found->type == u"range" && found->range) {
    // Filled by position, so the order must follow the record's fields: tag, min, max, step,
    // magnification.
    bundle->range = CDB_RangeRecord{CDB_TAG_RANG, found->range->min, found->range->max,
                                    found->range->step, found->range->magnification};
    record.typeData = &bundle->range;
  }
  CDB_PluginItemRecord* handed = &record;
  self.handed_out_.emplace(handed, std::move(bundle));
  return handed;
}

void JsonPluginHost::EvaluateItem(PluginHost*, const CDB_WCHAR*, const CDB_WCHAR*,
                                  int32_t* evaluated) {
  // The file describes fixed states; the library's own evaluation is all there is.
  if (evaluated) *evaluated = 0;
}

// Takes back lists from ListItems as well as records from DescribeItem. Only the exact pointer
// handed out is a key: it frees the whole Bundle with all its texts and nested records, while a
// later node of a list, or an unknown pointer, frees nothing.
void JsonPluginHost::ReleaseRecord(PluginHost* host, const CDB_WCHAR*, void* record) {
  if (record) Of(host).handed_out_.erase(record);
}

}  // namespace capsdb::tool
