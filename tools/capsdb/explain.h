// Why the library refused a set, worked out from the item's description after the edits: the
// choices or the range it allows, the active constraint and its condition, or the lock. The
// library answers only accepted or refused; these texts are the tool's reading of the record.
#ifndef CAPSDB_TOOLS_CAPSDB_EXPLAIN_H_
#define CAPSDB_TOOLS_CAPSDB_EXPLAIN_H_

#include <optional>
#include <string>

#include "views.h"

namespace capsdb::tool {

// "because NAME OP VALUE and ..."; a reason whose conditions were all filtered out says so.
std::string Because(const ReasonView& reason);

// The reason a set of value in the mode was refused; item is the item's record, if any.
std::string ExplainRefusal(const std::optional<ItemView>& item, const std::string& value, int mode);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_EXPLAIN_H_
