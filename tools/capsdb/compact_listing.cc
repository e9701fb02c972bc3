/*
 * Prints a snapshot as one line per item: the current value after a star, then the other options,
 * the limits and the marks, cut to a given width. PrintCompactListing follows the order of
 * kCategories and of the names in each, and leaves the layout of a line to CompactLine.
 */
#include "compact_listing.h"

#include <vector>

#include "terminal.h"
#include "text.h"

namespace capsdb::tool {

namespace {

std::string OptionWord(const OptionView& option) {
  return (option.disabled || option.locked_out ? "!" : "") + Shown(option.name);
}

// A range takes precedence when an item has both kinds of limit.
std::string Limits(const ItemView& item) {
  if (item.range) {
    return "(" + std::to_string(item.range->min) + ".." + std::to_string(item.range->max) + ")";
  }
  if (item.string_limit) {
    return "(length " + std::to_string(item.string_limit->min_length) + ".." +
           std::to_string(item.string_limit->max_length) + ")";
  }
  return "";
}

// A hidden and locked item gives " [hidden, locked]", with the leading space included so that the
// text can be appended as it is.
std::string ItemMarks(const ItemView& item) {
  std::vector<std::string> marks;
  if (item.hidden) marks.push_back("hidden");
  if (item.constrained) marks.push_back("constrained");
  if (item.locked) marks.push_back("locked");
  std::string text;
  for (const std::string& mark : marks) text += (text.empty() ? "" : ", ") + mark;
  return text.empty() ? "" : " [" + text + "]";
}

}  // namespace

std::string CompactLine(const ItemView& item, size_t width) {
  std::string current;
  std::vector<std::string> others;
  bool current_found = false;
  for (const OptionView& option : item.options) {
    if (!current_found && option.name == item.current_value) {
      current = OptionWord(option);
      current_found = true;
    } else {
      others.push_back(OptionWord(option));
    }
  }
  // A current value that is not among the options is still shown, without the mark for disabled
  // ones.
  if (!current_found) current = Shown(item.current_value);
  const std::string limits = Limits(item);
  if (!limits.empty()) others.push_back(limits);

  const std::string head = item.name + ": *" + current;
  const std::string tail = ItemMarks(item);
  std::string line = head;
  for (size_t i = 0; i < others.size(); ++i) {
    const size_t left = others.size() - i - 1;
    // A word goes in when the count of those after it still fits behind it; the previous word
    // was let in on the same terms, so the count of this one and the rest always fits.
    const std::string rest_note = left ? " ... +" + std::to_string(left) : "";
    if (DisplayWidth(line + " " + others[i] + rest_note + tail) > width) {
      // With width 14, current value a and others b, c, d, item D first takes b, as "D: *a b ...
      // +2" is exactly 14 wide. Adding c would need 16, so that same line is returned. If not even
      // the first word fits, the result can be wider than width.
      return line + " ... +" + std::to_string(left + 1) + tail;
    }
    line += " " + others[i];
  }
  return line + tail;
}

void PrintCompactListing(const Snapshot& snapshot, size_t width, std::ostream& out) {
  for (Category category : kCategories) {
    const auto names = snapshot.names.find(category);
    if (names == snapshot.names.end()) continue;
    for (const std::string& name : names->second) {
      const auto item = snapshot.items.find(name);
      if (item == snapshot.items.end()) continue;
      // Copied because the snapshot is const and an item without a name of its own takes the one
      // it is listed under.
      ItemView view = item->second;
      if (view.name.empty()) view.name = name;
      out << CompactLine(view, width) << "\n";
    }
  }
}

}  // namespace capsdb::tool
