/*
 * Attaches constraints to items, options and limits, and reads item values back. The attaching
 * functions turn their expressions into a constraint with the builder's When and hand it to
 * Append, which moves it into the target's own list.
 */
#include "support/constraint_fixtures.h"

#include <utility>

namespace capsdb::testing {

namespace {

// Returns the address of the element inside the list, so a test can go on adjusting the constraint
// in place.
Constraint* Append(ConstraintList& list, Constraint constraint) {
  list.push_back(std::move(constraint));
  return &list.back();
}

}  // namespace

Constraint* Constrain(const ModelBuilder& model, CapsItem* item, const Expressions& expressions,
                      OptionalText fixValue, OptionalText hidden) {
  return Append(item->mutableConstraints(),
                model.When(expressions, std::move(fixValue), std::move(hidden)));
}

Constraint* DisableWhen(const ModelBuilder& model, PickOneOption* option,
                        const Expressions& expressions) {
  return Append(option->constraints(), model.When(expressions));
}

Constraint* SuspendWhen(const ModelBuilder& model, StringLimit* limit,
                        const Expressions& expressions) {
  return Append(limit->constraints, model.When(expressions));
}

Constraint* SuspendWhen(const ModelBuilder& model, TableLimit* limit,
                        const Expressions& expressions) {
  return Append(limit->constraints, model.When(expressions));
}

PickOneOption* AddCombination(PickOneItem* item, std::u16string name, const std::u16string& base) {
  PickOneOption* option = item->AddOption(PickOneOption::Combination(std::move(name)));
  // The base is looked up by name among the item's options, so it has to be added before the
  // combination.
  option->setBase(item->FindOption(base));
  return option;
}

std::u16string ReadValue(CapsDatabase* database, const std::u16string& name) {
  OwnedText text(CDB_GetItemCurrentValue(Handle(database), name.c_str()));
  return Text(text.get());
}

// Asks the item in the table directly, so comparing it with ReadValue shows what the exported call
// changes.
std::u16string StoredValue(CapsDatabase* database, const std::u16string& name) {
  CapsItem* item = database->items()->find(name);
  return item ? item->CurrentValue() : u"(none)";
}

}  // namespace capsdb::testing
