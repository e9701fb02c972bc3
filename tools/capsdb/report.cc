/*
 * Compares two snapshots of a model and supplies the fixed words the printers use. Each pair of
 * item views is reduced to the few facts a change is judged by, and only pairs that differ in
 * those are kept.
 */
#include "report.h"

namespace capsdb::tool {

namespace {

// Options with an empty display name are left out, so an absent name and an empty one compare as
// equal.
ItemState StateOf(const ItemView& item) {
  ItemState state{item.current_value, item.hidden, item.constrained, {}};
  for (const OptionView& option : item.options) {
    if (!option.display_name.empty()) state.display_names[option.name] = option.display_name;
  }
  return state;
}

}  // namespace

std::vector<Change> CompareSnapshots(const Snapshot& before, const Snapshot& after) {
  std::vector<Change> changes;
  for (Category category : kCategories) {
    const auto names = after.names.find(category);
    if (names == after.names.end()) continue;
    for (const std::string& name : names->second) {
      const auto old_item = before.items.find(name);
      const auto new_item = after.items.find(name);
      // An item found on one side only has no state to compare with, so it is not reported as a
      // change.
      if (old_item == before.items.end() || new_item == after.items.end()) continue;
      // Most items of a large model are untouched by one change: equal views need no states.
      if (old_item->second == new_item->second) continue;
      const ItemState old_state = StateOf(old_item->second);
      const ItemState new_state = StateOf(new_item->second);
      // Views can differ in details that the state leaves out, such as the locked flag, and those
      // alone make no change.
      if (!(old_state == new_state)) changes.push_back({name, old_state, new_state});
    }
  }
  return changes;
}

// The value 3 has no case and falls to the default.
const char* UpdateMeaning(int result) {
  switch (result) {
    case 0:
      return "same model, device settings folded in";
    case 1:
      return "switched to the device's model";
    case 2:
      return "switched to the generic model";
    case 4:
      return "unsupported device";
    case 5:
      return "no answer in time";
    case 6:
      return "other failure";
    default:
      return "unknown result";
  }
}

const char* CategoryName(Category category) {
  switch (category) {
    case Category::kFeature:
      return "features";
    case Category::kOption:
      return "options";
    case Category::kAttribute:
      return "attributes";
  }
  return "";
}

}  // namespace capsdb::tool
