// Builders for tests of conditions, constraints, resolution and current values, on top of the
// ModelBuilder of item_fixtures.h: constraints attached to items, options and limits, the page
// kind items that "@all_inputtray" expands to, and scoped per-thread overrides of the ANSI code
// page and the measurement system. Constraints belong to what they are attached to.
#ifndef CAPSDB_TESTS_SUPPORT_CONSTRAINT_FIXTURES_H_
#define CAPSDB_TESTS_SUPPORT_CONSTRAINT_FIXTURES_H_

#include <optional>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "capsdb/items/pick_one_option.h"
#include "support/item_fixtures.h"

namespace capsdb::testing {

using Expressions = std::vector<std::u16string>;

// Each appends a constraint and returns it; the pointer holds until that list changes again.
// Appends a constraint to the item.
Constraint* Constrain(const ModelBuilder& model, CapsItem* item, const Expressions& expressions,
                      OptionalText fixValue = {}, OptionalText hidden = {});
// The option is disabled while every expression holds.
Constraint* DisableWhen(const ModelBuilder& model, PickOneOption* option,
                        const Expressions& expressions);
// The limit is out of force while every expression holds.
Constraint* SuspendWhen(const ModelBuilder& model, StringLimit* limit,
                        const Expressions& expressions);
Constraint* SuspendWhen(const ModelBuilder& model, TableLimit* limit,
                        const Expressions& expressions);

// A "+name" option of the item standing on the option named `base`.
PickOneOption* AddCombination(PickOneItem* item, std::u16string name, const std::u16string& base);

// The value a caller reads through the exported function ("(null)" when there is none).
std::u16string ReadValue(CapsDatabase* database, const std::u16string& name);
// The value as stored, without resolving first.
std::u16string StoredValue(CapsDatabase* database, const std::u16string& name);

// Makes the calling thread count string lengths in another code page until destroyed.
class ScopedAnsiCodeset {
 public:
  explicit ScopedAnsiCodeset(const std::string& iconvName) {
    platform::SetThreadAnsiCodesetForTesting(iconvName);
  }
  ~ScopedAnsiCodeset() { platform::SetThreadAnsiCodesetForTesting(""); }
  ScopedAnsiCodeset(const ScopedAnsiCodeset&) = delete;
  ScopedAnsiCodeset& operator=(const ScopedAnsiCodeset&) = delete;
};

class ScopedMeasurement {
 public:
  explicit ScopedMeasurement(platform::Measurement measurement) {
    platform::SetThreadMeasurementForTesting(measurement);
  }
  ~ScopedMeasurement() { platform::SetThreadMeasurementForTesting(std::nullopt); }
  ScopedMeasurement(const ScopedMeasurement&) = delete;
  ScopedMeasurement& operator=(const ScopedMeasurement&) = delete;
};

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_CONSTRAINT_FIXTURES_H_
