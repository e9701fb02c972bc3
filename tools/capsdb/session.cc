/*
 * Wraps the library's C functions: text goes in as UTF-16, and returned records are copied into
 * owned views before they go back to the library. Item copies a record straight away, while
 * ItemIfChanged first flattens it with RecordBytes and skips the copy when the result equals the
 * caller's earlier one. LiveSnapshot builds on the second way: Capture fills its views and record
 * bytes, and Refresh updates both in place and returns what differs. Refresh falls back to a full
 * Capture when nothing was captured yet or when the model or its name lists changed.
 */
#include "session.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "text.h"

namespace capsdb::tool {

namespace {

// Gives a returned list back to the library when the copy is done, however it ends.
class ListGuard {
 public:
  // The destructor passes a null list to ReleaseList too, so callers set up the guard before they
  // test the result. Copying is deleted because a second guard would release the same list twice.
  ListGuard(const Api& api, void* list) : api_(api), list_(list) {}
  ~ListGuard() { api_.ReleaseList(list_); }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;

 private:
  const Api& api_;
  void* list_;
};

// Wide text in, owned UTF-8 copy out; the library's string is released at once.
std::optional<std::string> TakeString(const Api& api, CDB_WCHAR* text) {
  // Null stays apart from an empty string. The text must be converted before ReleaseStream, which
  // gives it back to the library.
  if (!text) return std::nullopt;
  std::string copy = FromWide(text);
  api.ReleaseStream(text);
  return copy;
}

// Nested records are only read when their tag says they are what the type promises.
bool Tagged(const void* record, uint32_t tag) {
  if (!record) return false;
  // The tag is the first four bytes of the record; memcpy reads it without presuming which record
  // type the pointer leads to.
  uint32_t found;
  std::memcpy(&found, record, sizeof found);
  return found == tag;
}

std::vector<std::string> ValuesOf(const CDB_DataValueRecord* value) {
  std::vector<std::string> values;
  for (; value; value = value->next) values.push_back(FromWide(value->value));
  return values;
}

// Copies two nested linked lists, the reasons and the conditions under each. A null head gives an
// empty vector at either level.
std::vector<ReasonView> ReasonsOf(const CDB_ReasonRecord* reason) {
  std::vector<ReasonView> reasons;
  for (; reason; reason = reason->next) {
    ReasonView view;
    view.active = reason->active != 0;
    for (const CDB_ConditionRecord* condition = reason->conditions; condition;
         condition = condition->next) {
      view.conditions.push_back(
          {FromWide(condition->name), FromWide(condition->op), FromWide(condition->value)});
    }
    reasons.push_back(std::move(view));
  }
  return reasons;
}

ItemView ItemOf(const CDB_ItemRecord& record) {
  ItemView item;
  item.name = FromWide(record.name);
  item.reserved_text = FromWide(record.reservedText);
  item.current_value = FromWide(record.currentValue);
  item.default_value = FromWide(record.defaultValue);
  item.type = FromWide(record.typeName);
  item.constrained = record.constrained != 0;
  item.hidden = record.hidden != 0;
  item.locked = record.locked != 0;
  item.option_count = record.optionCount;
  item.reasons = ReasonsOf(record.reasons);
  // The type name and the tag must agree before the type data is read. Otherwise options, range,
  // string_limit and table_limit keep their initial state, and the fields filled above still hold.
  const void* data = record.typeData;
  if (item.type == "pickone" && Tagged(data, CDB_TAG_PICK)) {
    for (auto* pick = static_cast<const CDB_PickRecord*>(data); pick; pick = pick->next) {
      OptionView option;
      option.name = FromWide(pick->name);
      option.display_name = FromWide(pick->displayName);
      option.disabled = pick->disabled != 0;
      option.locked_out = pick->lockedOut != 0;
      option.values = ValuesOf(pick->values);
      option.reasons = ReasonsOf(pick->reasons);
      item.options.push_back(std::move(option));
    }
  } else if (item.type == "range" && Tagged(data, CDB_TAG_RANG)) {
    const auto* range = static_cast<const CDB_RangeRecord*>(data);
    item.range = RangeView{range->min, range->max, range->step, range->magnification};
  } else if (item.type == "string" && Tagged(data, CDB_TAG_STRN)) {
    const auto* limit = static_cast<const CDB_StringLimitRecord*>(data);
    item.string_limit =
        StringLimitView{limit->minLength, limit->maxLength, FromWide(limit->chartype),
                        limit->reservedFlag != 0, limit->required != 0};
  } else if (item.type == "table" && Tagged(data, CDB_TAG_TABL)) {
    const auto* limit = static_cast<const CDB_TableLimitRecord*>(data);
    item.table_limit = TableLimitView{FromWide(limit->text), limit->min, limit->max, limit->flag};
  }
  return item;
}

// Appends what ItemOf reads of a record, every text with its length and every list with its
// end, so that records with equal bytes give equal views. Keep the two in step.
class RecordBytes {
 public:
  explicit RecordBytes(std::u16string* out) : out_(*out) { out_.clear(); }

  void Item(const CDB_ItemRecord& record) {
    Text(record.name);
    Text(record.reservedText);
    Text(record.currentValue);
    Text(record.defaultValue);
    Text(record.typeName);
    // Flags are reduced to 0 or 1, as in ItemOf, so a flag going from 1 to 2 is no change.
    Number(record.constrained != 0);
    Number(record.hidden != 0);
    Number(record.locked != 0);
    Number(record.optionCount);
    Reasons(record.reasons);
    const void* data = record.typeData;
    // A string_view cannot be made from a null pointer, so a missing type name becomes an empty
    // one, which matches no branch below.
    const std::u16string_view type = record.typeName ? record.typeName : u"";
    if (type == u"pickone" && Tagged(data, CDB_TAG_PICK)) {
      for (auto* pick = static_cast<const CDB_PickRecord*>(data); pick; pick = pick->next) {
        // A 1 announces one more element and the 0 after the loop ends the list. Values x and y
        // give 1, x, 1, y, 0, so they cannot run into the reasons that follow.
        Number(1);
        Text(pick->name);
        Text(pick->displayName);
        Number(pick->disabled != 0);
        Number(pick->lockedOut != 0);
        for (const CDB_DataValueRecord* value = pick->values; value; value = value->next) {
          Number(1);
          Text(value->value);
        }
        Number(0);
        Reasons(pick->reasons);
      }
      Number(0);
    } else if (type == u"range" && Tagged(data, CDB_TAG_RANG)) {
      const auto* range = static_cast<const CDB_RangeRecord*>(data);
      for (int32_t number : {range->min, range->max, range->step, range->magnification}) {
        Number(number);
      }
    } else if (type == u"string" && Tagged(data, CDB_TAG_STRN)) {
      const auto* limit = static_cast<const CDB_StringLimitRecord*>(data);
      Number(limit->minLength);
      Number(limit->maxLength);
      Text(limit->chartype);
      Number(limit->reservedFlag != 0);
      Number(limit->required != 0);
    } else if (type == u"table" && Tagged(data, CDB_TAG_TABL)) {
      const auto* limit = static_cast<const CDB_TableLimitRecord*>(data);
      Text(limit->text);
      Number(limit->min);
      Number(limit->max);
      Number(limit->flag);
    }
  }

 private:
  // Splits the 32 bits into two units, low half first: 70000 is 0x11170 and gives 0x1170, 0x0001,
  // while -1 gives 0xffff twice.
  void Number(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    out_.push_back(static_cast<char16_t>(bits & 0xffff));
    out_.push_back(static_cast<char16_t>(bits >> 16));
  }
  // The length in front keeps neighbouring texts apart: "ab", "c" and "a", "bc" hold the same
  // letters but begin with 2 and 1. A null text is written like an empty one, as length 0.
  void Text(const CDB_WCHAR* text) {
    const std::u16string_view view = text ? text : u"";
    Number(static_cast<int32_t>(view.size()));
    out_.append(view);
  }
  // Follows ReasonsOf. One active reason without conditions gives 1, 1, 0, 0: the element, its
  // flag, the end of its conditions and the end of the reasons.
  void Reasons(const CDB_ReasonRecord* reason) {
    for (; reason; reason = reason->next) {
      Number(1);
      Number(reason->active != 0);
      for (const CDB_ConditionRecord* condition = reason->conditions; condition;
           condition = condition->next) {
        Number(1);
        Text(condition->name);
        Text(condition->op);
        Text(condition->value);
      }
      Number(0);
    }
    Number(0);
  }

  std::u16string& out_;
};

}  // namespace

// The store, host strings and plugins go to the library as given and are not kept in the session,
// so their lifetime is the caller's concern. A null handle gives a null session, with nothing to
// release.
std::unique_ptr<Session> Session::Create(const Api& api, const Arguments& arguments) {
  const std::u16string model = Utf8ToUtf16(arguments.model);
  const std::u16string login = Utf8ToUtf16(arguments.login);
  CDB_HANDLE handle =
      api.CreateObject(model.c_str(), arguments.store, arguments.host_strings, login.c_str(),
                       arguments.popup ? 1 : 0, 0, arguments.plugins);
  if (!handle) return nullptr;
  return std::unique_ptr<Session>(new Session(api, handle));
}

// The call goes through api_, so the library has to stay loaded until its last session is gone.
Session::~Session() { api_.ReleaseObject(handle_); }

std::vector<std::string> Session::Names(Category category) const {
  // Whatever is neither feature nor option reads the attribute list, so a new category would need
  // its own branch here.
  CDB_NameRecord* list = category == Category::kFeature  ? api_.GetFeatureNameList(handle_)
                         : category == Category::kOption ? api_.GetOptionNameList(handle_)
                                                         : api_.GetAttributeNameList(handle_);
  ListGuard guard(api_, list);
  std::vector<std::string> names;
  for (const CDB_NameRecord* record = list; record; record = record->next) {
    names.push_back(FromWide(record->name));
  }
  return names;
}

std::optional<ItemView> Session::Item(const std::string& name) const {
  const std::u16string wide = Utf8ToUtf16(name);
  CDB_ItemRecord* record = api_.GetItem(handle_, wide.c_str());
  ListGuard guard(api_, record);
  if (!record) return std::nullopt;
  return ItemOf(*record);
}

// Leaves *bytes and *view untouched for kMissing and kSame. An empty *bytes equals no record,
// since RecordBytes writes at least the text lengths, so a first read of an item that answers
// gives kChanged.
Session::ItemRead Session::ItemIfChanged(const std::string& name, std::u16string* bytes,
                                         ItemView* view) const {
  const std::u16string wide = Utf8ToUtf16(name);
  CDB_ItemRecord* record = api_.GetItem(handle_, wide.c_str());
  ListGuard guard(api_, record);
  if (!record) return ItemRead::kMissing;
  // One buffer per thread serves call after call; the swap below leaves it the storage of the
  // caller's old bytes to reuse.
  thread_local std::u16string fresh;
  RecordBytes(&fresh).Item(*record);
  // Compared before ItemOf runs, so an unchanged item costs no conversion to UTF-8.
  if (fresh == *bytes) return ItemRead::kSame;
  bytes->swap(fresh);
  *view = ItemOf(*record);
  return ItemRead::kChanged;
}

// No value means the library returned no record, which Knows takes as a sign to search the name
// lists.
std::optional<StaticInfoView> Session::StaticInfo(const std::string& name) const {
  const std::u16string wide = Utf8ToUtf16(name);
  CDB_StaticInfoRecord* record = api_.GetItemStaticInfo(handle_, wide.c_str());
  ListGuard guard(api_, record);
  if (!record) return std::nullopt;
  StaticInfoView info;
  info.name = FromWide(record->name);
  info.reserved_text = FromWide(record->reservedText);
  info.type = FromWide(record->typeName);
  for (const CDB_DataInfoRecord* entry = record->dataInfo; entry; entry = entry->next) {
    info.data_info.push_back({entry->offset, FromWide(entry->type), entry->size});
  }
  for (const CDB_OptionInfoRecord* option = record->options; option; option = option->next) {
    info.options.push_back(
        {FromWide(option->name), FromWide(option->displayName), ValuesOf(option->values)});
  }
  return info;
}

std::optional<std::string> Session::CurrentValue(const std::string& name) const {
  const std::u16string wide = Utf8ToUtf16(name);
  return TakeString(api_, api_.GetItemCurrentValue(handle_, wide.c_str()));
}

// A null answer gives an empty vector, the same as a list without records.
std::vector<DataItemView> Session::DataItems(const std::string& name) const {
  const std::u16string wide = Utf8ToUtf16(name);
  CDB_DataItemRecord* list = api_.GetDataItemList(handle_, wide.c_str());
  ListGuard guard(api_, list);
  std::vector<DataItemView> items;
  for (const CDB_DataItemRecord* record = list; record; record = record->next) {
    items.push_back(
        {record->number, FromWide(record->type), record->size, FromWide(record->value)});
  }
  return items;
}

// A null name becomes an empty string, so LiveSnapshot can compare models as plain strings.
std::string Session::ModelName() const {
  return TakeString(api_, api_.GetModelName(handle_)).value_or(std::string());
}

std::vector<std::string> Session::ExtensionLibraries() const {
  CDB_NameRecord* list = api_.GetExtendDLLFileNameList(handle_);
  ListGuard guard(api_, list);
  std::vector<std::string> names;
  for (const CDB_NameRecord* record = list; record; record = record->next) {
    names.push_back(FromWide(record->name));
  }
  return names;
}

bool Session::Knows(const std::string& name) const {
  // Every item has static information, listed or not (storage items, for one), so one lookup
  // answers for nearly every name; the lists are read only when it does not.
  if (StaticInfo(name).has_value()) return true;
  for (Category category : kCategories) {
    const std::vector<std::string> names = Names(category);
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  }
  return false;
}

// Reads everything afresh. A listed name whose item does not answer stays in names but gets no
// entry in items, so look items up rather than assume one for each name.
Snapshot Session::Capture() const {
  Snapshot snapshot;
  snapshot.model = ModelName();
  for (Category category : kCategories) {
    std::vector<std::string>& names = snapshot.names[category] = Names(category);
    snapshot.items.reserve(snapshot.items.size() + names.size());
    for (const std::string& name : names) {
      if (std::optional<ItemView> item = Item(name)) snapshot.items[name] = std::move(*item);
    }
  }
  return snapshot;
}

void LiveSnapshot::Capture(const Session& session) {
  std::map<Category, std::vector<std::string>> names;
  // The names are read here and handed on, so that Refresh, which has already read them for its
  // comparison, can pass its own.
  for (Category category : kCategories) names[category] = session.Names(category);
  Capture(session, session.ModelName(), std::move(names));
}

void LiveSnapshot::Capture(const Session& session, std::string model,
                           std::map<Category, std::vector<std::string>> names) {
  // Refresh may have moved snapshot_ away, so it is set anew. Clearing records_ matters as much:
  // with old bytes left, an unchanged item would read as kSame and be missing from the new
  // snapshot.
  snapshot_ = Snapshot();
  records_.clear();
  snapshot_.model = std::move(model);
  snapshot_.names = std::move(names);
  for (const auto& [category, listed] : snapshot_.names) {
    snapshot_.items.reserve(snapshot_.items.size() + listed.size());
    records_.reserve(records_.size() + listed.size());
    for (const std::string& name : listed) {
      ItemView view;
      // A name seen for the first time has empty bytes, so an item that answers is stored. Listed
      // again in another category, it normally reads as kSame and keeps its entry.
      if (session.ItemIfChanged(name, &records_[name], &view) == Session::ItemRead::kChanged) {
        snapshot_.items[name] = std::move(view);
      }
    }
  }
  captured_ = true;
}

LiveSnapshot::Difference LiveSnapshot::Refresh(const Session& session) {
  Difference difference;
  std::string model = session.ModelName();
  std::map<Category, std::vector<std::string>> names;
  for (Category category : kCategories) names[category] = session.Names(category);
  // The lists are compared in order, so a mere reordering also leads to a full capture. The loop
  // below walks the old lists and would miss an added name.
  if (!captured_ || model != snapshot_.model || names != snapshot_.names) {
    difference.whole = true;
    difference.before = std::move(snapshot_);
    Capture(session, std::move(model), std::move(names));
    // Copied, not moved, because snapshot_ is the base for the next Refresh.
    difference.after = snapshot_;
    return difference;
  }
  // From here on only changes are collected. If one item goes from A4 to A3, before.items holds it
  // with A4, after.items holds it with A3, and both name lists contain just that name.
  difference.before.model = difference.after.model = std::move(model);
  for (const auto& [category, listed] : snapshot_.names) {
    std::vector<std::string>& changed = difference.after.names[category];
    for (const std::string& name : listed) {
      // ItemIfChanged writes new bytes straight into records_ through this reference, so the next
      // Refresh compares with this reading.
      std::u16string& bytes = records_[name];
      ItemView view;
      const Session::ItemRead read = session.ItemIfChanged(name, &bytes, &view);
      if (read == Session::ItemRead::kSame) continue;
      const auto shown = snapshot_.items.find(name);
      // The bytes are emptied along with the view, so the item counts as changed once it answers
      // again, even with the same record.
      if (read == Session::ItemRead::kMissing) {
        // An item that no longer answers is left out, as a fresh capture leaves it out.
        bytes.clear();
        if (shown != snapshot_.items.end()) snapshot_.items.erase(shown);
        continue;
      }
      if (shown != snapshot_.items.end()) {
        // Records can differ where views do not (a null text and an empty one).
        if (shown->second == view) continue;
        // The old view moves to before first, which frees its place for a copy of the new one;
        // view itself is still needed for after.
        difference.before.items.emplace(name, std::move(shown->second));
        shown->second = view;
      } else {
        // An item that did not answer last time has no old view, so it appears in after.items
        // alone.
        snapshot_.items.emplace(name, view);
      }
      changed.push_back(name);
      difference.after.items.emplace(name, std::move(view));
    }
  }
  // Both sides list the same names, including those without an entry in before.items.
  difference.before.names = difference.after.names;
  return difference;
}

// Only a result of 1 counts as accepted. The mode is passed on unchecked; serve.cc limits it to 0,
// 1 or 2 before calling.
bool Session::Set(const std::string& name, const std::string& value, int mode) {
  const std::u16string wide_name = Utf8ToUtf16(name);
  const std::u16string wide_value = Utf8ToUtf16(value);
  return api_.SetItemCurrentValue(handle_, wide_name.c_str(), wide_value.c_str(), mode) == 1;
}

// Gives no result; serve.cc learns the effect by refreshing its LiveSnapshot afterwards, as it
// does for SetMany and ResetMany.
void Session::Reset(const std::string& name) {
  const std::u16string wide = Utf8ToUtf16(name);
  api_.ResetItemCurrentValue(handle_, wide.c_str());
}

// The JSON is not parsed here, so checking it is up to the caller; serve.cc runs CheckArguments on
// it first.
void Session::SetMany(const std::string& json) {
  const std::u16string wide = Utf8ToUtf16(json);
  api_.SetMultiItemCurrentValue(handle_, wide.c_str());
}

// For a reset of all items, serve.cc passes a JSON array of the listed names.
void Session::ResetMany(const std::string& json) {
  const std::u16string wide = Utf8ToUtf16(json);
  api_.ResetMultiItemCurrentValue(handle_, wide.c_str());
}

// The library's number is handed back as it is, without being read as success or failure.
int Session::UpdateNow() { return api_.DoUpdateNow(handle_); }

}  // namespace capsdb::tool
