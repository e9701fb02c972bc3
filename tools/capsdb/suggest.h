// Near-miss suggestions for a mistyped name: the known names closest to it by edit distance.
// Stateless.
#ifndef CAPSDB_TOOLS_CAPSDB_SUGGEST_H_
#define CAPSDB_TOOLS_CAPSDB_SUGGEST_H_

#include <cstddef>
#include <string>
#include <vector>

namespace capsdb::tool {

// Levenshtein distance over bytes, letters compared without case.
size_t EditDistance(const std::string& a, const std::string& b);

// At most `limit` names, nearest first (ties in the order given), among those close enough to
// be a plausible typo: within a third of the wanted name's length, at least 2 edits; a name
// that contains the wanted text, or is contained in it, ignoring case, always counts.
std::vector<std::string> NearestNames(const std::string& wanted,
                                      const std::vector<std::string>& names, size_t limit = 3);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_SUGGEST_H_
