// The compact listing: one line per item, "name: *current other...", in the library's order of
// features, options and attributes. Options that cannot be chosen now (disabled by a constraint
// or locked out) carry a "!" before their name; a line that would pass the width drops options
// from its end and says how many.
#ifndef CAPSDB_TOOLS_CAPSDB_COMPACT_LISTING_H_
#define CAPSDB_TOOLS_CAPSDB_COMPACT_LISTING_H_

#include <cstddef>
#include <ostream>
#include <string>

#include "views.h"

namespace capsdb::tool {

std::string CompactLine(const ItemView& item, size_t width);
void PrintCompactListing(const Snapshot& snapshot, size_t width, std::ostream& out);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_COMPACT_LISTING_H_
