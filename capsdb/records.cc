/*
 * Turns the library's description structures into C records joined by plain pointers, and takes
 * such records apart again. A build allocates a zeroed record, tags it, links it to its owner and
 * only then fills in its texts, so whatever exists when an allocation throws can still be reached
 * from the head. Builders that let the error through keep that head in a guard, whose destructor
 * passes it to ReleaseList, which picks the matching Free function by the leading tag. Type names
 * steer both directions: they select the type data to build and, later, how it is released.
 */
#include "capsdb/records.h"

#include <cstdlib>
#include <cstring>

#include "capsdb/base/errors.h"

namespace capsdb {

namespace {

thread_local int allocationsUntilFailure = 0;

void* AllocateZeroed(size_t size) {
  // The countdown fails one allocation and then switches itself off. Set to 3, it goes to 2 and 1
  // while two allocations succeed, reaches 0 and throws on the third, and the fourth succeeds
  // again because the first test no longer holds.
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw AllocationError();
  // Zero filling is what makes partial records releasable: pointers not yet set read as null, the
  // last next ends its chain, and texts get their terminator.
  void* memory = std::calloc(1, size);
  if (!memory) throw AllocationError();
  return memory;
}

template <typename Record>
Record* NewRecord(uint32_t tag) {
  auto* record = static_cast<Record*>(AllocateZeroed(sizeof(Record)));
  record->tag = tag;
  return record;
}

// Reads the tag before the record's type is known, so every record kind passed here must start
// with its 32-bit tag.
uint32_t TagOf(const void* record) {
  uint32_t tag;
  std::memcpy(&tag, record, sizeof tag);
  return tag;
}

// Links records behind each other: the first becomes the head.
template <typename Record>
class ChainBuilder {
 public:
  explicit ChainBuilder(Record** head) : next_(head) {}
  Record* Append(uint32_t tag) {
    // Allocation comes first because it may throw; the chain is then still unchanged. The new
    // record is linked before the caller fills it, so a later failure finds it through the head.
    Record* record = NewRecord<Record>(tag);
    *next_ = record;
    next_ = &record->next;
    return record;
  }

 private:
  // The slot the next record goes into: the head at first, then the last record's next. After
  // appending A and B, the head points to A, A's next to B, and this to B's next, which is still
  // null.
  Record** next_;
};

// ---- Release, null-safe at every level so that partial records go too ----

void FreeConditions(CDB_ConditionRecord* condition) {
  while (condition) {
    // The link is read before the record is freed, since it lives inside that record. The other
    // chain loops here follow the same order.
    CDB_ConditionRecord* next = condition->next;
    FreeText(condition->name);
    FreeText(condition->value);
    FreeText(condition->op);
    std::free(condition);
    condition = next;
  }
}

void FreeReasons(CDB_ReasonRecord* reason) {
  while (reason) {
    CDB_ReasonRecord* next = reason->next;
    FreeConditions(reason->conditions);
    std::free(reason);
    reason = next;
  }
}

void FreeDataValues(CDB_DataValueRecord* value) {
  while (value) {
    CDB_DataValueRecord* next = value->next;
    FreeText(value->value);
    std::free(value);
    value = next;
  }
}

void FreePicks(CDB_PickRecord* pick) {
  while (pick) {
    CDB_PickRecord* next = pick->next;
    FreeText(pick->name);
    FreeText(pick->displayName);
    FreeDataValues(pick->values);
    FreeReasons(pick->reasons);
    std::free(pick);
    pick = next;
  }
}

// A null type name matches nothing. That is the state of an item whose build failed before its
// type name was set, and its type data is then still null.
bool TypeIs(const CDB_WCHAR* typeName, const std::u16string& expected) {
  return typeName && expected == typeName;
}

// Releases one item, not a chain. The type name tells what typeData points to, so it must be
// compared before it is freed; changing it on a finished item would release the data as the wrong
// kind or leak it.
void FreeItem(CDB_ItemRecord* item) {
  if (TypeIs(item->typeName, u"pickone")) {
    FreePicks(static_cast<CDB_PickRecord*>(item->typeData));
  } else if (TypeIs(item->typeName, u"range")) {
    // A range record holds only numbers, so there is nothing inside to free first.
    std::free(item->typeData);
  } else if (TypeIs(item->typeName, u"string")) {
    if (auto* limit = static_cast<CDB_StringLimitRecord*>(item->typeData)) {
      FreeText(limit->chartype);
      std::free(limit);
    }
  } else if (TypeIs(item->typeName, u"table")) {
    if (auto* limit = static_cast<CDB_TableLimitRecord*>(item->typeData)) {
      FreeText(limit->text);
      std::free(limit);
    }
  }
  FreeText(item->name);
  FreeText(item->reservedText);
  FreeText(item->currentValue);
  FreeText(item->defaultValue);
  FreeText(item->typeName);
  FreeReasons(item->reasons);
  std::free(item);
}

void FreeNames(CDB_NameRecord* name) {
  while (name) {
    CDB_NameRecord* next = name->next;
    FreeText(name->name);
    std::free(name);
    name = next;
  }
}

void FreeDataItems(CDB_DataItemRecord* item) {
  while (item) {
    CDB_DataItemRecord* next = item->next;
    FreeText(item->type);
    FreeText(item->value);
    std::free(item);
    item = next;
  }
}

void FreeStaticInfo(CDB_StaticInfoRecord* info) {
  FreeText(info->name);
  FreeText(info->reservedText);
  for (CDB_DataInfoRecord* entry = info->dataInfo; entry;) {
    CDB_DataInfoRecord* next = entry->next;
    FreeText(entry->type);
    std::free(entry);
    entry = next;
  }
  // Options are walked for the same type name that makes BuildStaticInfoRecord create them, so the
  // two tests must stay in step.
  if (TypeIs(info->typeName, u"pickone")) {
    for (CDB_OptionInfoRecord* option = info->options; option;) {
      CDB_OptionInfoRecord* next = option->next;
      FreeText(option->name);
      FreeText(option->displayName);
      FreeDataValues(option->values);
      std::free(option);
      option = next;
    }
  }
  FreeText(info->typeName);
  std::free(info);
}

// ---- Building ----

// Owns a partially built list until it is complete.
template <typename Record>
class PartialList {
 public:
  PartialList() = default;
  // A copy would share the head, and both destructors would release the same chain.
  PartialList(const PartialList&) = delete;
  PartialList& operator=(const PartialList&) = delete;
  // Runs with a head still set only when a build throws. Release goes by tag, so Record must be a
  // kind that ReleaseList handles; any other would be left allocated.
  ~PartialList() {
    if (head_) ReleaseList(head_);
  }
  Record** slot() { return &head_; }
  // Clearing the head passes ownership to the caller and leaves the destructor nothing to do.
  Record* Release() {
    Record* head = head_;
    head_ = nullptr;
    return head;
  }

 private:
  Record* head_ = nullptr;
};

void BuildDataValues(const std::vector<std::u16string>& values, CDB_DataValueRecord** head) {
  ChainBuilder<CDB_DataValueRecord> chain(head);
  // The record first: in "a->b = c" the right side is evaluated before the left (C++17), and a
  // text allocated before its record would leak when the record's allocation fails.
  for (const std::u16string& value : values) {
    CDB_DataValueRecord* record = chain.Append(CDB_TAG_DTVL);
    record->value = AllocateText(value);
  }
}

bool IsFilteredCondition(const ConditionReason& condition) {
  // Matches the marker anywhere in the name, not just at its start.
  return condition.name.find(u"geneinneritem_") != std::u16string::npos;
}

// The head must be a slot in a record that is already linked, because this function has no guard
// of its own. A reason whose conditions are all filtered out still gets a record, with a null
// condition list.
void BuildReasons(const std::vector<ConstraintReason>& reasons, CDB_ReasonRecord** head) {
  ChainBuilder<CDB_ReasonRecord> chain(head);
  for (const ConstraintReason& reason : reasons) {
    CDB_ReasonRecord* record = chain.Append(CDB_TAG_CSRL);
    record->active = reason.active ? 1 : 0;
    ChainBuilder<CDB_ConditionRecord> conditions(&record->conditions);
    for (const ConditionReason& condition : reason.conditions) {
      // Conditions on the generic model's internal items mean nothing to the caller.
      if (IsFilteredCondition(condition)) continue;
      CDB_ConditionRecord* out = conditions.Append(CDB_TAG_CNDL);
      out->name = AllocateText(condition.name);
      out->op = AllocateText(condition.op);
      out->value = AllocateText(condition.value);
    }
  }
}

// A disabled option whose reasons include one left without conditions is hidden entirely.
bool IsLeftOut(const OptionDescription& option) {
  // Enabled options stay, whatever their reasons say.
  if (!option.disabled) return false;
  for (const ConstraintReason& reason : option.reasons) {
    bool anyLeft = false;
    for (const ConditionReason& condition : reason.conditions) {
      anyLeft = anyLeft || !IsFilteredCondition(condition);
    }
    // One such reason is enough: with reasons {ordinary} and {internal only}, the second hides the
    // option despite the first. A reason that had no conditions to begin with counts too, while a
    // disabled option with no reasons at all stays.
    if (!anyLeft) return true;
  }
  return false;
}

void BuildPicks(const std::vector<OptionDescription>& options, CDB_PickRecord** head) {
  ChainBuilder<CDB_PickRecord> chain(head);
  for (const OptionDescription& option : options) {
    if (IsLeftOut(option)) continue;
    CDB_PickRecord* record = chain.Append(CDB_TAG_PICK);
    record->name = AllocateText(option.name);
    record->displayName = AllocateText(option.displayName);
    record->disabled = option.disabled ? 1 : 0;
    record->lockedOut = option.lockedOut ? 1 : 0;
    record->reserved = 0;
    BuildDataValues(option.values, &record->values);
    BuildReasons(option.reasons, &record->reasons);
  }
}

void BuildTypeData(const ItemDescription& description, CDB_ItemRecord* item) {
  const std::u16string& type = description.typeName;
  if (type == u"pickone") {
    // If the variant holds another alternative than the type name suggests, get_if gives null and
    // typeData stays null, which FreeItem accepts.
    if (auto* options = std::get_if<std::vector<OptionDescription>>(&description.typeData)) {
      BuildPicks(*options, reinterpret_cast<CDB_PickRecord**>(&item->typeData));
    }
  } else if (type == u"range") {
    // Unlike the string and table cases, the record is made even without limits, and its numbers
    // then stay zero.
    auto* record = NewRecord<CDB_RangeRecord>(CDB_TAG_RANG);
    item->typeData = record;
    if (auto* limits = std::get_if<RangeLimits>(&description.typeData)) {
      record->min = limits->min;
      record->max = limits->max;
      record->step = limits->step;
      record->magnification = limits->magnification;
    }
  } else if (type == u"string") {
    if (auto* limit = std::get_if<StringLimitInfo>(&description.typeData)) {
      auto* record = NewRecord<CDB_StringLimitRecord>(CDB_TAG_STRN);
      // Attached before the text is allocated, so that a failure there releases this record along
      // with the item.
      item->typeData = record;
      record->minLength = limit->minLength;
      record->maxLength = limit->maxLength;
      record->chartype = AllocateText(limit->chartype);
      record->reservedFlag = limit->reservedFlag ? 1 : 0;
      record->required = limit->required ? 1 : 0;
    }
  } else if (type == u"table") {
    if (auto* limit = std::get_if<TableLimitInfo>(&description.typeData)) {
      auto* record = NewRecord<CDB_TableLimitRecord>(CDB_TAG_TABL);
      item->typeData = record;
      record->text = AllocateText(limit->text);
      record->min = limit->min;
      record->max = limit->max;
      record->flag = limit->flag ? 1 : 0;
    }
  }
}

}  // namespace

CDB_WCHAR* AllocateText(const std::u16string& text) {
  // One extra unit holds the terminator: "ab" takes 3 units, or 6 bytes. An empty text gives an
  // allocated empty string, not null.
  auto* copy = static_cast<CDB_WCHAR*>(AllocateZeroed((text.size() + 1) * sizeof(CDB_WCHAR)));
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(CDB_WCHAR));
  return copy;
}

void FreeText(CDB_WCHAR* text) { std::free(text); }

CDB_NameRecord* BuildNameList(const std::vector<std::u16string>& names) {
  PartialList<CDB_NameRecord> list;
  ChainBuilder<CDB_NameRecord> chain(list.slot());
  for (const std::u16string& name : names) {
    CDB_NameRecord* record = chain.Append(CDB_TAG_NAME);
    record->name = AllocateText(name);
  }
  return list.Release();
}

// Each name takes two allocations, record then text. For two names, failing the third leaves one
// complete record; failing the fourth leaves two, the second with a null name. Failing the first
// returns null.
CDB_NameRecord* BuildNameListKeepingPartial(const std::vector<std::u16string>& names) {
  CDB_NameRecord* head = nullptr;
  try {
    ChainBuilder<CDB_NameRecord> chain(&head);
    for (const std::u16string& name : names) {
      CDB_NameRecord* record = chain.Append(CDB_TAG_NAME);
      record->name = AllocateText(name);
    }
  } catch (const AllocationError&) {
    // The caller receives, and later releases, what was linked before memory ran out.
  }
  return head;
}

CDB_ItemRecord* BuildItemRecord(const ItemDescription& description) {
  // The guard precedes the first allocation and owns the item from the moment its slot is set, so
  // any throw below releases the item with all it has linked.
  PartialList<CDB_ItemRecord> list;
  CDB_ItemRecord* item = NewRecord<CDB_ItemRecord>(CDB_TAG_ITEM);
  *list.slot() = item;
  item->name = AllocateText(description.name);
  item->reservedText = AllocateText(description.reservedText);
  item->currentValue = AllocateText(description.currentValue);
  item->defaultValue = AllocateText(description.defaultValue);
  // Any nonzero value, negative ones included, becomes 1.
  item->constrained = description.constrained != 0 ? 1 : 0;
  item->hidden = description.hidden ? 1 : 0;
  item->optionCount = description.optionCount;
  item->locked = description.locked ? 1 : 0;
  BuildReasons(description.reasons, &item->reasons);
  // The type name decides how the type data is released, so it is set before the data.
  item->typeName = AllocateText(description.typeName);
  BuildTypeData(description, item);
  return list.Release();
}

CDB_StaticInfoRecord* BuildStaticInfoRecord(const StaticInfo& info) {
  if (info.name.empty()) return nullptr;
  PartialList<CDB_StaticInfoRecord> list;
  CDB_StaticInfoRecord* record = NewRecord<CDB_StaticInfoRecord>(CDB_TAG_ITIN);
  *list.slot() = record;
  record->name = AllocateText(info.name);
  record->reservedText = AllocateText(info.reservedText);
  ChainBuilder<CDB_DataInfoRecord> entries(&record->dataInfo);
  for (const DataInfo& entry : info.dataInfo) {
    CDB_DataInfoRecord* out = entries.Append(CDB_TAG_DTIN);
    out->offset = -1;
    out->type = AllocateText(entry.type);
    out->size = entry.size;
  }
  // Set before the options, because FreeStaticInfo visits them only when the type name is present;
  // otherwise a failure among the options would leak them.
  record->typeName = AllocateText(info.typeName);
  if (info.typeName == u"pickone") {
    ChainBuilder<CDB_OptionInfoRecord> options(&record->options);
    for (const OptionStaticInfo& option : info.staticOptions) {
      CDB_OptionInfoRecord* out = options.Append(CDB_TAG_POEI);
      out->name = AllocateText(option.name);
      out->displayName = AllocateText(option.displayName);
      BuildDataValues(option.values, &out->values);
    }
  }
  return list.Release();
}

CDB_DataItemRecord* BuildDataItemList(const std::vector<DataItem>& items) {
  PartialList<CDB_DataItemRecord> list;
  ChainBuilder<CDB_DataItemRecord> chain(list.slot());
  for (const DataItem& item : items) {
    CDB_DataItemRecord* record = chain.Append(CDB_TAG_DTIT);
    record->number = item.number;
    record->type = AllocateText(item.type);
    record->size = item.size;
    record->value = AllocateText(item.value);
  }
  return list.Release();
}

void ReleaseList(void* list) {
  if (!list) return;
  // The caller's pointer carries no type, so the tag of the first record decides for the whole
  // list. A new top-level record kind needs a case here, also for its PartialList cleanup to work.
  switch (TagOf(list)) {
    case CDB_TAG_NAME:
      FreeNames(static_cast<CDB_NameRecord*>(list));
      break;
    case CDB_TAG_ITEM:
      FreeItem(static_cast<CDB_ItemRecord*>(list));
      break;
    case CDB_TAG_DTIT:
      FreeDataItems(static_cast<CDB_DataItemRecord*>(list));
      break;
    case CDB_TAG_ITIN:
      FreeStaticInfo(static_cast<CDB_StaticInfoRecord*>(list));
      break;
    default:
      break;  // nested record kinds are never handed out on their own
  }
}

void FailAllocationAfterForTesting(int n) { allocationsUntilFailure = n; }

}  // namespace capsdb
