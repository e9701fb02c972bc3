// Small builders for tests above the description reader: items of every kind assembled in an
// ItemTable, constraints compiled against that table, a CapsDatabase wrapped around it, and
// owners for the records and strings the exported functions hand out.
// The ModelBuilder owns its table until Build() passes it to the object.
#ifndef CAPSDB_TESTS_SUPPORT_ITEM_FIXTURES_H_
#define CAPSDB_TESTS_SUPPORT_ITEM_FIXTURES_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/base/optional_text.h"
#include "capsdb/caps_database.h"
#include "capsdb/capsdb.h"
#include "capsdb/items/attribute_item.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "capsdb/items/table_item.h"

namespace capsdb::testing {

// ---- Records and strings returned by the exported functions ----

struct ListDeleter {
  void operator()(void* list) const { CDB_ReleaseList(list); }
};
struct StreamDeleter {
  void operator()(CDB_WCHAR* text) const { CDB_ReleaseStream(text); }
};
template <typename Record>
using OwnedList = std::unique_ptr<Record, ListDeleter>;
using OwnedText = std::unique_ptr<CDB_WCHAR, StreamDeleter>;

// For failure messages.
std::string Utf8(const std::u16string& text);
// A returned text as a string; a null pointer reads as "(null)" so it never passes for "".
std::u16string Text(const CDB_WCHAR* text);
std::vector<std::u16string> Names(const CDB_NameRecord* list);
// The value of every "DTVL" record of a chain, in order.
std::vector<std::u16string> Values(const CDB_DataValueRecord* list);
// "name op value" for every "CNDL" record of a chain.
std::vector<std::u16string> Conditions(const CDB_ConditionRecord* list);

template <typename Record>
size_t ChainLength(const Record* record) {
  size_t length = 0;
  for (; record; record = record->next) ++length;
  return length;
}

inline CDB_HANDLE Handle(CapsDatabase* database) { return reinterpret_cast<CDB_HANDLE>(database); }

// ---- Items ----

ItemDefinition Definition(std::u16string name, std::u16string category, std::u16string defaultValue,
                          int32_t priority = -1);

StringLimitInfo Limit(int32_t minLength, int32_t maxLength, std::u16string chartype = u"nocheck",
                      bool required = false);

// Collects items into a table. Constraints and conditions link to that table, so they can be
// attached to items, options and limits before or after the items are added.
class ModelBuilder {
 public:
  ModelBuilder();

  ItemTable* table() const { return table_.get(); }

  // A constraint active when every expression holds ("item == value"); no expressions make it
  // unconditional.
  Constraint When(const std::vector<std::u16string>& expressions, OptionalText fixValue = {},
                  OptionalText hidden = {}) const;

  AttributeItem* AddAttribute(std::u16string name, std::u16string value, int32_t priority = -1,
                              std::u16string category = u"attribute");
  PickOneItem* AddPickOne(ItemDefinition definition, const std::vector<std::u16string>& options);
  RangeItem* AddRange(ItemDefinition definition, RangeLimits limits);
  StringItem* AddString(ItemDefinition definition, const std::vector<StringLimitInfo>& limits);
  TableItem* AddTable(ItemDefinition definition, std::vector<std::u16string> columns,
                      const std::vector<TableLimitInfo>& limits);
  template <typename Item>
  Item* Add(std::unique_ptr<Item> item) {
    Item* added = item.get();
    table_->add(std::move(item));
    return added;
  }

  // Wraps the table into an object (which resolves it once); the builder is empty afterwards.
  std::unique_ptr<CapsDatabase> Build(std::u16string model = u"Test Model");

 private:
  std::unique_ptr<ItemTable> table_;
};

// An attribute item that writes what happens to it into a shared log: "set <name>=<value>",
// "reevaluate <name>" and "destroy <name>". For observing order and lifetime from outside.
class ProbeItem : public AttributeItem {
 public:
  ProbeItem(ItemDefinition definition, std::vector<std::string>* log);
  ~ProbeItem() override;

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  bool Reevaluate() override;

 private:
  std::vector<std::string>* log_;
};

// Two attribute items where one resolution pass is not enough: "early" (priority 1) becomes "x"
// once "late" (priority 2) is "on", and "late" is forced to "on" by an unconditional constraint.
// After n passes "early" reads "x" exactly when n >= 2, so reading it without resolving tells
// whether a pass ran since the object was built.
void AddTwoPassPair(ModelBuilder& model);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_ITEM_FIXTURES_H_
