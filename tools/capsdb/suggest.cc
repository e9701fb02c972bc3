/*
 * Ranks known names by how few single-byte edits turn them into the wanted text. NearestNames
 * lowercases for its containment test, while EditDistance lowercases its own copies, so both
 * ignore case.
 */
#include "suggest.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace capsdb::tool {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

size_t EditDistance(const std::string& a, const std::string& b) {
  const std::string x = Lower(a);
  const std::string y = Lower(b);
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      // One row serves the whole table: the old row[j] is kept because the next column needs it as
      // its diagonal. For "cat" and "cut" the last cell ends at 1.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::vector<std::string> NearestNames(const std::string& wanted,
                                      const std::vector<std::string>& names, size_t limit) {
  const std::string lower = Lower(wanted);
  // A 12-byte name allows 4 edits; a 5-byte one would allow 1 and is raised to 2.
  const size_t allowed = std::max<size_t>(2, wanted.size() / 3);
  std::vector<std::pair<size_t, size_t>> close;  // (distance, index)
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string other = Lower(names[i]);
    // The empty text is found in every string, so without this check an empty request would match
    // all names.
    const bool contains = !lower.empty() && (other.find(lower) != std::string::npos ||
                                             lower.find(other) != std::string::npos);
    const size_t distance = EditDistance(wanted, names[i]);
    if (distance <= allowed || contains) close.emplace_back(distance, i);
  }
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (size_t i = 0; i < close.size() && nearest.size() < limit; ++i) {
    nearest.push_back(names[close[i].second]);
  }
  return nearest;
}

}  // namespace capsdb::tool
