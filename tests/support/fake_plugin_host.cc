/*
 * Implements a plug-in host in memory, as a function table whose entries answer from a list of
 * configured plug-ins and items. Nearly every call is logged first, then looked up by name, and
 * the answer is built as a linked structure inside a Bundle. HandOut files that Bundle under the
 * address the caller receives, and ReleaseRecord looks the address up again to free it, so the
 * counters show whether each answer came back exactly once. The list of plug-in names follows a
 * separate path: it lives in the host itself and is checked by pointer. PluginObject drives such a
 * host through the real plug-in code to build a database for a test.
 */
#include "support/fake_plugin_host.h"

#include <algorithm>
#include <stdexcept>

#include "capsdb/items/plugin_items.h"

namespace capsdb::testing {

namespace {

// Widens each char to one UTF-16 unit without decoding, so it is right for ASCII only; the digits
// of a generated item name qualify.
std::u16string Ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Everything one answer consists of; each node, record and text is its own allocation.
struct FakePluginHost::Bundle {
  std::vector<std::shared_ptr<void>> owned;

  template <typename T>
  T* New() {
    std::shared_ptr<T> node(new T());  // zero-filled: fields the test leaves are 0
    // The shared_ptr<void> keeps the deleter of the original type, so nodes of different types can
    // share one list and still be destroyed correctly.
    owned.push_back(node);
    return node.get();
  }
  CDB_WCHAR* Text(const std::u16string& text) {
    // The extra zero-initialised unit is the terminator. An empty text therefore gives a valid
    // pointer to a zero, not null.
    std::shared_ptr<CDB_WCHAR[]> copy(new CDB_WCHAR[text.size() + 1]());
    std::copy(text.begin(), text.end(), copy.get());
    owned.push_back(copy);
    return copy.get();
  }
  // Chains the records in order by keeping the address of the link to fill next, which starts as
  // head itself. No reasons leaves head null.
  CDB_ReasonRecord* Reasons(const std::vector<ConstraintReason>& reasons) {
    CDB_ReasonRecord* head = nullptr;
    CDB_ReasonRecord** next = &head;
    for (const ConstraintReason& reason : reasons) {
      CDB_ReasonRecord* record = New<CDB_ReasonRecord>();
      record->tag = CDB_TAG_CSRL;
      record->active = reason.active ? 1 : 0;
      CDB_ConditionRecord** condition = &record->conditions;
      for (const ConditionReason& c : reason.conditions) {
        CDB_ConditionRecord* out = New<CDB_ConditionRecord>();
        out->tag = CDB_TAG_CNDL;
        out->name = Text(c.name);
        out->op = Text(c.op);
        out->value = Text(c.value);
        *condition = out;
        condition = &out->next;
      }
      *next = record;
      next = &record->next;
    }
    return head;
  }
};

FakePluginHost::FakePluginHost(std::vector<Plugin> plugins) : plugins_(std::move(plugins)) {
  table_.listPlugins = &ListPlugins;
  table_.releasePluginList = &ReleasePluginList;
  table_.attach = &Attach;
  table_.detach = &Detach;
  table_.listItems = &ListItems;
  table_.connect = &Connect;
  table_.setValue = &SetValue;
  table_.describeItem = &DescribeItem;
  table_.evaluateItem = &EvaluateItem;
  table_.releaseRecord = &ReleaseRecord;
  // Callers reach the functions through this pointer into the object's own table_, so it is valid
  // only as long as this host is.
  operations = &table_;
}

FakePluginHost::~FakePluginHost() = default;

// The downcast is unchecked: the table functions must be called with a host that really is a
// FakePluginHost.
FakePluginHost& FakePluginHost::Of(PluginHost* host) { return *static_cast<FakePluginHost*>(host); }

FakePluginHost::Item& FakePluginHost::item(const std::u16string& plugin,
                                           const std::u16string& name) {
  Item* found = FindItem(plugin.c_str(), name.c_str());
  if (!found) throw std::out_of_range("no such plug-in item " + Utf8(name));
  return *found;
}

// Matches from the start of a log line: "attach" counts "attach A" but not "detach A", and "attach
// A" also counts "attach AB".
size_t FakePluginHost::CallCount(const std::string& prefix) const {
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

// Releasing a record twice fails this through strayReleases_, since the first release already
// removed its entry. Null answers must be given back too, one release for each. The plug-in name
// list is not covered, and a host that handed out nothing passes.
bool FakePluginHost::AllGivenBackOnce() const {
  return outstanding_.empty() && strayReleases_ == 0 && givenBack_ == handedOut_ &&
         nullsGivenBack_ == nullsHandedOut_;
}

FakePluginHost::Plugin* FakePluginHost::FindPlugin(const CDB_WCHAR* name) {
  if (!name) return nullptr;
  for (Plugin& plugin : plugins_) {
    // Compares contents up to the terminator, not pointers. With duplicate names the first plug-in
    // wins.
    if (plugin.name == name) return &plugin;
  }
  return nullptr;
}

FakePluginHost::Item* FakePluginHost::FindItem(const CDB_WCHAR* plugin, const CDB_WCHAR* item) {
  Plugin* found = FindPlugin(plugin);
  if (!found || !item) return nullptr;
  for (Item& candidate : found->items) {
    if (candidate.name == item) return &candidate;
  }
  return nullptr;
}

// Takes ownership of everything behind one answer, keyed by the address of its first record. For a
// null answer the bundle is freed on return and only the count remains.
void* FakePluginHost::HandOut(std::unique_ptr<Bundle> bundle, void* record) {
  if (!record) {
    ++nullsHandedOut_;
    return nullptr;
  }
  ++handedOut_;
  outstanding_.emplace(record, std::move(bundle));
  return record;
}

CDB_PluginNameNode* FakePluginHost::ListPlugins(PluginHost* host) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("listPlugins");
  // The nodes live in names_ and are rebuilt here, so a second call invalidates the list returned
  // by the first. The names point straight into plugins_ and are not copied.
  self.names_.assign(self.plugins_.size(), CDB_PluginNameNode{});
  for (size_t i = 0; i < self.plugins_.size(); ++i) {
    self.names_[i].name = self.plugins_[i].name.c_str();
    self.names_[i].next = i + 1 < self.names_.size() ? &self.names_[i + 1] : nullptr;
  }
  return self.names_.empty() ? nullptr : self.names_.data();
}

void FakePluginHost::ReleasePluginList(PluginHost* host, CDB_PluginNameNode* list) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("releasePluginList");
  // Reflects the latest release only: true when the pointer is the head last listed, or null when
  // there were no plug-ins.
  self.releasedListed_ = list == (self.names_.empty() ? nullptr : self.names_.data());
}

void FakePluginHost::Attach(PluginHost* host, const CDB_WCHAR* plugin) {
  Of(host).calls_.push_back("attach " + Utf8(Text(plugin)));
}

void FakePluginHost::Detach(PluginHost* host, const CDB_WCHAR* plugin) {
  Of(host).calls_.push_back("detach " + Utf8(Text(plugin)));
}

CDB_PluginItemDefinition* FakePluginHost::ListItems(PluginHost* host, const CDB_WCHAR* plugin) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("listItems " + Utf8(Text(plugin)));
  Plugin* found = self.FindPlugin(plugin);
  auto bundle = std::make_unique<Bundle>();
  CDB_PluginItemDefinition* head = nullptr;
  // An unknown plug-in and one set to listNull both answer null, which HandOut counts as a null to
  // be given back.
  if (found && !found->listNull) {
    CDB_PluginItemDefinition** next = &head;
    const auto append = [&](const Item& item) {
      auto* node = bundle->New<CDB_PluginItemDefinition>();
      node->name = item.nullName ? nullptr : bundle->Text(item.name);
      node->defaultValue = bundle->Text(item.defaultValue);
      node->hidden = item.hidden ? 1 : 0;
      node->priority = item.priority;
      node->typeName = item.nullType ? nullptr : bundle->Text(item.type);
      node->resettable = item.resettable ? 1 : 0;
      *next = node;
      next = &node->next;
    };
    for (const Item& item : found->items) append(item);
    // Makes long lists cheaply: generatedItems of 3 appends g0, g1 and g2 after the configured
    // items. They are not added to found->items, so DescribeItem and SetValue do not find them
    // there.
    Item generated;
    generated.type = u"range";
    generated.defaultValue = u"0";
    for (size_t i = 0; i < found->generatedItems; ++i) {
      generated.name = u"g" + Ascii16(std::to_string(i));
      append(generated);
    }
    // Here next is the last node's link, so this closes the list into a ring that a reader can
    // leave only by its own limit. Freeing is unaffected, because the bundle owns the nodes and
    // does not follow links. Without a head there is nothing to close.
    if (found->loopDefinitions && head) *next = head;
  }
  return static_cast<CDB_PluginItemDefinition*>(self.HandOut(std::move(bundle), head));
}

void FakePluginHost::Connect(PluginHost* host, const CDB_WCHAR* plugin, PluginCallbacks*) {
  Of(host).calls_.push_back("connect " + Utf8(Text(plugin)));
}

int32_t FakePluginHost::SetValue(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                                 const CDB_WCHAR* value) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("setValue " + Utf8(Text(plugin)) + " " + Utf8(Text(item)) + "=" +
                        Utf8(Text(value)));
  Item* found = self.FindItem(plugin, item);
  // Refused calls answer 0 and leave the value alone, but they are already in the log. An accepted
  // value shows up in the next DescribeItem; records handed out earlier keep their own copy.
  if (!found || !found->acceptSet || !value) return 0;
  found->value = value;
  return 1;
}

CDB_PluginItemRecord* FakePluginHost::DescribeItem(PluginHost* host, const CDB_WCHAR* plugin,
                                                   const CDB_WCHAR* item) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("describeItem " + Utf8(Text(plugin)) + " " + Utf8(Text(item)));
  const Item* found = self.FindItem(plugin, item);
  auto bundle = std::make_unique<Bundle>();
  CDB_PluginItemRecord* record = nullptr;
  if (found && !found->describeNull) {
    record = bundle->New<CDB_PluginItemRecord>();
    // describedType lets the description disagree with the type given by ListItems. It also
    // selects which kind of record typeData carries below.
    const std::u16string type = found->describedType.value_or(found->type);
    record->name = bundle->Text(found->name);
    record->currentValue = bundle->Text(found->value);
    record->constrained = found->constrained ? 1 : 0;
    record->hidden = found->describedHidden ? 1 : 0;
    record->typeName = bundle->Text(type);
    record->reasons = bundle->Reasons(found->reasons);
    if (type == u"pickone") {
      // The chain starts in typeData itself, so the first pass of the loop stores the first option
      // there and later passes fill the previous option's next. With no options typeData stays
      // null and the count is 0.
      CDB_PluginOptionRecord** next = reinterpret_cast<CDB_PluginOptionRecord**>(&record->typeData);
      for (const Option& option : found->options) {
        auto* out = bundle->New<CDB_PluginOptionRecord>();
        out->name = option.nullName ? nullptr : bundle->Text(option.name);
        out->displayName = bundle->Text(option.displayName);
        out->disabled = option.disabled ? 1 : 0;
        CDB_DataValueRecord** value = &out->values;
        for (const std::u16string& text : option.values) {
          auto* v = bundle->New<CDB_DataValueRecord>();
          v->tag = CDB_TAG_DTVL;
          v->value = bundle->Text(text);
          *value = v;
          value = &v->next;
        }
        out->reasons = bundle->Reasons(option.reasons);
        *next = out;
        next = &out->next;
      }
      record->optionCount = static_cast<int32_t>(found->options.size());
    } else if (type == u"string" && found->stringLimit) {
      // Built only when the item has a limit; a string item without one is described with a null
      // typeData, and the same goes for a range item without a range.
      auto* limit = bundle->New<CDB_StringLimitRecord>();
      limit->tag = CDB_TAG_STRN;
      limit->minLength = found->stringLimit->minLength;
      limit->maxLength = found->stringLimit->maxLength;
      limit->chartype = bundle->Text(found->stringLimit->chartype);
      limit->reservedFlag = found->stringLimit->reservedFlag ? 1 : 0;
      limit->required = found->stringLimit->required ? 1 : 0;
      record->typeData = limit;
    } else if (type == u"range" && found->range) {
      auto* range = bundle->New<CDB_RangeRecord>();
      range->tag = CDB_TAG_RANG;
      range->min = found->range->min;
      range->max = found->range->max;
      range->step = found->range->step;
      range->magnification = found->range->magnification;
      record->typeData = range;
    }
  }
  return static_cast<CDB_PluginItemRecord*>(self.HandOut(std::move(bundle), record));
}

void FakePluginHost::EvaluateItem(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                                  int32_t* evaluated) {
  FakePluginHost& self = Of(host);
  self.calls_.push_back("evaluateItem " + Utf8(Text(plugin)) + " " + Utf8(Text(item)));
  const Item* found = self.FindItem(plugin, item);
  // An unknown item reports 0, the same as one that does not evaluate.
  if (evaluated) *evaluated = found && found->evaluates ? 1 : 0;
}

void FakePluginHost::ReleaseRecord(PluginHost* host, const CDB_WCHAR*, void* record) {
  FakePluginHost& self = Of(host);
  if (!record) {
    ++self.nullsGivenBack_;
    return;
  }
  auto found = self.outstanding_.find(record);
  // An address not outstanding is counted and otherwise ignored, so a double release becomes a
  // test result and not a double free.
  if (found == self.outstanding_.end()) {
    ++self.strayReleases_;
    return;
  }
  // Erasing the entry destroys the Bundle, and with it every node and text reachable from the
  // record.
  self.outstanding_.erase(found);
  ++self.givenBack_;
}

PluginObject::PluginObject(FakePluginHost& host, ModelBuilder& model,
                           const std::function<void(ItemTable*)>& customise)
    : plugins_(PluginRecord::TakeAll(&host)) {
  // Plug-in items enter the table first, so customise can see and change them before Build turns
  // the model into the database.
  for (const auto& plugin : plugins_) AddPluginItems(model.table(), plugin.get());
  if (customise) customise(model.table());
  database_ = model.Build();
}

// The destructor body runs before members are destroyed, so the database goes before plugins_
// whatever order they are declared in.
PluginObject::~PluginObject() { database_.reset(); }

std::u16string CurrentValueOf(CDB_HANDLE handle, const std::u16string& name) {
  OwnedText value(CDB_GetItemCurrentValue(handle, name.c_str()));
  return Text(value.get());
}

}  // namespace capsdb::testing
