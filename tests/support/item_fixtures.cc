/*
 * Copies returned record chains into plain vectors and builds item tables for tests. A test adds
 * items to a ModelBuilder, compiles constraints with When against the same table and finishes with
 * Build, which moves that table into a CapsDatabase. The chain readers release nothing, so the
 * caller still owns the chain. ProbeItem writes to its log before the base class acts, so the log
 * shows the order of the calls.
 */
#include "support/item_fixtures.h"

#include <utility>

#include "capsdb/base/platform.h"

namespace capsdb::testing {

std::string Utf8(const std::u16string& text) { return platform::Utf8FromUnits(text); }

// The null test comes first because constructing a std::u16string from a null pointer is
// undefined.
std::u16string Text(const CDB_WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

// A null list gives an empty vector; a record with a null name still adds "(null)", so the result
// is as long as the chain.
std::vector<std::u16string> Names(const CDB_NameRecord* list) {
  std::vector<std::u16string> names;
  for (; list; list = list->next) names.push_back(Text(list->name));
  return names;
}

std::vector<std::u16string> Values(const CDB_DataValueRecord* list) {
  std::vector<std::u16string> values;
  for (; list; list = list->next) values.push_back(Text(list->value));
  return values;
}

std::vector<std::u16string> Conditions(const CDB_ConditionRecord* list) {
  std::vector<std::u16string> conditions;
  for (; list; list = list->next) {
    conditions.push_back(Text(list->name) + u" " + Text(list->op) + u" " + Text(list->value));
  }
  return conditions;
}

ItemDefinition Definition(std::u16string name, std::u16string category, std::u16string defaultValue,
                          int32_t priority) {
  ItemDefinition definition;
  definition.name = std::move(name);
  definition.category = std::move(category);
  definition.defaultExpression = std::move(defaultValue);
  definition.priority = priority;
  return definition;
}

StringLimitInfo Limit(int32_t minLength, int32_t maxLength, std::u16string chartype,
                      bool required) {
  StringLimitInfo limit;
  limit.minLength = minLength;
  limit.maxLength = maxLength;
  limit.chartype = std::move(chartype);
  limit.required = required;
  return limit;
}

ModelBuilder::ModelBuilder() : table_(std::make_unique<ItemTable>()) {}

// Conditions and constraint keep the raw table pointer. Build moves only the unique_ptr, so the
// ItemTable stays at the same address.
Constraint ModelBuilder::When(const std::vector<std::u16string>& expressions, OptionalText fixValue,
                              OptionalText hidden) const {
  std::vector<std::unique_ptr<Condition>> conditions;
  for (const std::u16string& expression : expressions) {
    // Like the reader: an expression that does not compile is left out.
    if (auto condition = Condition::Compile(expression, table_.get())) {
      conditions.push_back(std::move(condition));
    }
  }
  // If no expression compiled, the list is empty and the constraint is unconditional, just as for
  // When({}).
  return Constraint(std::move(fixValue), std::move(hidden), std::move(conditions), table_.get());
}

AttributeItem* ModelBuilder::AddAttribute(std::u16string name, std::u16string value,
                                          int32_t priority, std::u16string category) {
  // Make takes the category before the value, unlike this method; both are strings, so a swap
  // would still compile.
  return Add(AttributeItem::Make(std::move(name), std::move(category), std::move(value), priority));
}

PickOneItem* ModelBuilder::AddPickOne(ItemDefinition definition,
                                      const std::vector<std::u16string>& options) {
  std::vector<std::unique_ptr<PickOneOption>> owned;
  for (const std::u16string& name : options) owned.push_back(std::make_unique<PickOneOption>(name));
  return Add(std::make_unique<PickOneItem>(std::move(definition), std::move(owned)));
}

RangeItem* ModelBuilder::AddRange(ItemDefinition definition, RangeLimits limits) {
  return Add(std::make_unique<RangeItem>(std::move(definition), limits));
}

StringItem* ModelBuilder::AddString(ItemDefinition definition,
                                    const std::vector<StringLimitInfo>& limits) {
  std::vector<std::unique_ptr<StringLimit>> owned;
  for (const StringLimitInfo& info : limits) {
    // Only info is filled in; the rest of the StringLimit stays as its constructor left it.
    owned.push_back(std::make_unique<StringLimit>());
    owned.back()->info = info;
  }
  return Add(std::make_unique<StringItem>(std::move(definition), std::move(owned)));
}

TableItem* ModelBuilder::AddTable(ItemDefinition definition, std::vector<std::u16string> columns,
                                  const std::vector<TableLimitInfo>& limits) {
  std::vector<std::unique_ptr<TableLimit>> owned;
  for (const TableLimitInfo& info : limits) {
    owned.push_back(std::make_unique<TableLimit>());
    owned.back()->info = info;
  }
  return Add(
      std::make_unique<TableItem>(std::move(definition), std::move(columns), std::move(owned)));
}

// Call this last: table_ is null afterwards, and Add would dereference it.
std::unique_ptr<CapsDatabase> ModelBuilder::Build(std::u16string model) {
  return CapsDatabase::MakeForTesting(std::move(table_), std::move(model));
}

// Pass 1 reaches "early" while "late" is still "off", so it stays "a"; then "late" turns "on".
// Pass 2 finds "late" on and sets "early" to "x".
void AddTwoPassPair(ModelBuilder& model) {
  AttributeItem* early = model.AddAttribute(u"early", u"a", 1);
  // "late" is not in the table yet; the condition links to the table, not to the item.
  early->mutableConstraints().push_back(model.When({u"late == on"}, OptionalText(u"x")));
  AttributeItem* late = model.AddAttribute(u"late", u"off", 2);
  late->mutableConstraints().push_back(model.When({}, OptionalText(u"on")));
}

ProbeItem::ProbeItem(ItemDefinition definition, std::vector<std::string>* log)
    : AttributeItem(std::move(definition)), log_(log) {}

// The log must outlive the item, since even the destructor writes to it. The base part still
// exists here, so Name() works.
ProbeItem::~ProbeItem() { log_->push_back("destroy " + Utf8(Name())); }

bool ProbeItem::SetCurrentValue(const std::u16string& value, int32_t mode) {
  // Logged before the base class answers, so a refused value appears too; the mode is not logged.
  log_->push_back("set " + Utf8(Name()) + "=" + Utf8(value));
  return AttributeItem::SetCurrentValue(value, mode);
}

bool ProbeItem::Reevaluate() {
  log_->push_back("reevaluate " + Utf8(Name()));
  return AttributeItem::Reevaluate();
}

}  // namespace capsdb::testing
