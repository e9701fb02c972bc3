// Why a constraint is active: the condition texts that held at its last evaluation. Items copy
// them into their descriptions; the records carry them to the caller.
#ifndef CAPSDB_CONSTRAINTS_REASONS_H_
#define CAPSDB_CONSTRAINTS_REASONS_H_

#include <string>
#include <vector>

namespace capsdb {

struct ConditionReason {
  std::u16string name;
  std::u16string op;
  std::u16string value;
};

// Why a constraint is active: the conditions that held, in order.
struct ConstraintReason {
  bool active = false;
  std::vector<ConditionReason> conditions;
};

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_REASONS_H_
