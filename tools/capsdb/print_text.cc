// The readable form of a report: aligned columns, one item per row, its options, limits and
// reasons on indented lines below it.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>

#include "explain.h"
#include "report.h"
#include "terminal.h"
#include "text.h"

namespace capsdb::tool {

namespace {

// Values longer than this do not widen their column; their row simply runs longer.
constexpr size_t kMaxColumn = 30;

// The narrowest the value and default columns get before a row may pass the width.
constexpr size_t kMinValueColumn = 8;

// Columns count characters, not bytes.
size_t Width(const std::string& text) { return DisplayWidth(text); }

// The text cut to width columns, its last one "~" when something was cut. Cuts between
// characters, never inside one.
std::string Truncated(const std::string& text, size_t width) {
  // A width of 0 returns the text whole, because used is already 1 at the first character and the
  // loop's test could never match 0.
  if (Width(text) <= width || width == 0) return text;
  std::string out;
  size_t used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have 10 as their top two bits, so only a byte that starts a
    // character is counted. The loop stops at the character that would take the last column, which
    // leaves that column for "~": "abcdefg" at width 5 becomes "abcd~".
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && ++used == width) break;
    out += text[i];
  }
  return out + "~";
}

// The line broken at spaces so that each piece fits the width where it can; continuation lines
// start with indent. Every piece ends with a newline.
std::string Wrapped(const std::string& line, size_t width, const std::string& indent) {
  // Words are added to current until the next one would pass the width; then current is finished
  // and a new piece begins with the indent. With width 10 and an indent of two spaces, "alpha beta
  // gamma" keeps "alpha beta" together (5 + 1 + 4 = 10) and puts "  gamma" on the next line.
  std::string out;
  std::string current;
  size_t start = 0;
  // Leading spaces belong to the first piece.
  while (start < line.size() && line[start] == ' ') current += line[start++];
  bool first_word = true;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(start, end - start);
    start = end + 1;
    // Two spaces in a row produce an empty word. Adding one space for it keeps the padding between
    // columns intact, since callers pass lines already aligned with Padded.
    if (word.empty()) {
      current += ' ';
      continue;
    }
    // The + 1 is the space that would join the word. A piece no wider than the indent is not
    // broken off, so a short label keeps its first value beside it even when that value is too
    // long. A word wider than the whole line is left to run over and is not split.
    if (!first_word && Width(current) + 1 + Width(word) > width && Width(current) > Width(indent)) {
      // Spaces gathered before the break would otherwise trail at the end of the finished piece.
      current.erase(current.find_last_not_of(' ') + 1);
      out += current + "\n";
      current = indent + word;
    } else {
      current += (first_word ? "" : " ") + word;
    }
    first_word = false;
  }
  // For a line of nothing but spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // the whole piece is erased and only the newline remains.
  current.erase(current.find_last_not_of(' ') + 1);
  return out + current + "\n";
}

// Fills with spaces on the right, measured in characters. Text that is already wide enough comes
// back unchanged and is not cut, so a caller that needs a strict column must use Truncated first.
std::string Padded(const std::string& text, size_t width) {
  const size_t used = Width(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

const char* YesNo(bool flag) { return flag ? "yes" : "no"; }

// The separator goes before each part but the first, so an empty list gives an empty string.
// Callers rely on that to leave a section out or to print a blank cell.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// Each value passes through Shown before the joining, so the ", " separators are added between
// values already in their printed form.
std::string ShownList(const std::vector<std::string>& values) {
  std::vector<std::string> shown;
  for (const std::string& value : values) shown.push_back(Shown(value));
  return Joined(shown, ", ");
}

// Describes the request only; PrintEdits adds the outcome. The two "many" kinds have no single
// item name, so their text comes from the value field.
std::string EditText(const Edit& edit) {
  static const char* const kModes[] = {"validated", "forced", "login"};
  switch (edit.kind) {
    case Edit::Kind::kSet:
      // The range test guards the array index: a mode outside 0..2 prints as "mode ?" instead of
      // reading past kModes.
      return "set " + Shown(edit.name) + "=" + Shown(edit.value) + " (" +
             (edit.mode >= 0 && edit.mode <= 2 ? kModes[edit.mode] : "mode ?") + ")";
    case Edit::Kind::kReset:
      return "reset " + Shown(edit.name);
    case Edit::Kind::kSetMany:
      return "set many " + Shown(edit.value);
    case Edit::Kind::kResetMany:
      return "reset many " + Shown(edit.value);
  }
  // The switch has no default, so this is reached only when kind holds none of the four values
  // above.
  return "";
}

// Lists only the parts that differ, joined by commas, so two equal states give an empty string.
// The fields compared here must keep step with those of ItemState, or a change would be listed
// with nothing after its name.
std::string StateChange(const ItemState& before, const ItemState& after) {
  std::vector<std::string> parts;
  if (before.value != after.value) {
    parts.push_back("value " + Shown(before.value) + " -> " + Shown(after.value));
  }
  if (before.hidden != after.hidden) {
    parts.push_back(std::string("hidden ") + YesNo(before.hidden) + " -> " + YesNo(after.hidden));
  }
  if (before.constrained != after.constrained) {
    parts.push_back(std::string("constrained ") + YesNo(before.constrained) + " -> " +
                    YesNo(after.constrained));
  }
  // Options whose display name appeared, changed or went, in option-name order.
  std::map<std::string, std::pair<std::string, std::string>> names;
  // Indexing the map creates a pair of empty strings, so an option named on one side only keeps an
  // empty string for the other. The comparison below then sees a display name that appeared or
  // went in the same way as one that changed.
  for (const auto& [option, name] : before.display_names) names[option].first = name;
  for (const auto& [option, name] : after.display_names) names[option].second = name;
  for (const auto& [option, pair] : names) {
    if (pair.first != pair.second) {
      parts.push_back("display name of " + option + " " + Shown(pair.first) + " -> " +
                      Shown(pair.second));
    }
  }
  return Joined(parts, ", ");
}

// Shared by the overview and the item command. The overview asks for active reasons only, to keep
// its rows short; the item command also shows the others, each prefixed with "inactive, ". The
// caller adds the indent beyond the two columns used for the "* " mark.
std::string OptionLine(const OptionView& option, bool current, bool active_reasons_only) {
  std::string line = std::string(current ? "* " : "  ") + Shown(option.name);
  // The display name is left out when it would only repeat the option name.
  if (!option.display_name.empty() && option.display_name != option.name) {
    line += " \"" + option.display_name + "\"";
  }
  std::vector<std::string> marks;
  if (option.disabled) marks.push_back("disabled");
  if (option.locked_out) marks.push_back("locked out");
  if (!marks.empty()) line += "  " + Joined(marks, ", ");
  std::vector<std::string> reasons;
  for (const ReasonView& reason : option.reasons) {
    if (active_reasons_only && !reason.active) continue;
    reasons.push_back((reason.active ? "" : "inactive, ") + Because(reason));
  }
  if (!reasons.empty()) line += "  (" + Joined(reasons, "; ") + ")";
  return line;
}

// Prints one line for both the overview and the item command, so a change to the wording shows in
// both.
std::string RangeLine(const RangeView& range) {
  return "range " + std::to_string(range.min) + ".." + std::to_string(range.max) + ", step " +
         std::to_string(range.step) + ", magnification " + std::to_string(range.magnification);
}

std::string StringLine(const StringLimitView& limit) {
  std::string line = "length " + std::to_string(limit.min_length) + ".." +
                     std::to_string(limit.max_length) + ", chartype " + Shown(limit.chartype);
  if (limit.required) line += ", required";
  if (limit.reserved_flag) line += ", reserved flag";
  return line;
}

std::string TableLine(const TableLimitView& limit) {
  return "rows " + std::to_string(limit.min) + ".." + std::to_string(limit.max) + ", flag " +
         std::to_string(limit.flag) + ", text " + Shown(limit.text);
}

// The lines under an item's row in the overview: active reasons, limits, options.
std::vector<std::string> DetailLines(const ItemView& item) {
  // Each entry is one unwrapped line without its indent; PrintOverview adds the indent and wraps
  // it. Inactive reasons are dropped here and appear only in PrintItem.
  std::vector<std::string> lines;
  for (const ReasonView& reason : item.reasons) {
    if (reason.active) lines.push_back("constrained " + Because(reason));
  }
  if (item.range) lines.push_back(RangeLine(*item.range));
  if (item.string_limit) lines.push_back(StringLine(*item.string_limit));
  if (item.table_limit) lines.push_back(TableLine(*item.table_limit));
  for (const OptionView& option : item.options) {
    // The current option is found by comparing names with the item's value. If no option has that
    // name, no line gets the "* " mark.
    lines.push_back(OptionLine(option, option.name == item.current_value, true));
  }
  return lines;
}

// The changed flag comes from the caller because it belongs to the comparison of two snapshots,
// not to the item view itself.
std::string Marks(const ItemView& item, bool changed) {
  std::vector<std::string> marks;
  if (item.hidden) marks.push_back("hidden");
  if (item.constrained) marks.push_back("constrained");
  if (item.locked) marks.push_back("locked");
  if (changed) marks.push_back("changed");
  return Joined(marks, ", ");
}

void PrintHeader(const Report& report, std::ostream& out) {
  out << "model    " << report.model << "\n";
  // The requested name is printed only when the object ended up with another model, for example
  // after an update switched it.
  if (report.model != report.requested_model) {
    out << "requested " << report.requested_model << "\n";
  }
  out << "archive  " << report.archive << "\n";
  out << "store    " << (report.store.empty() ? "none" : report.store) << "\n";
  out << "rcf      "
      << (!report.customisation         ? std::string("none")
          : report.customisation->given ? report.customisation->path + " (given, now stored)"
                                        : report.customisation->path)
      << "\n";
  if (!report.saved_settings.empty()) {
    std::vector<std::string> settings;
    for (const SavedSetting& setting : report.saved_settings) {
      settings.push_back(Shown(setting.name) + "=" + Shown(setting.value));
    }
    // The label with its spaces is 9 columns wide, as is the indent, so continuation lines start
    // under the first setting. When that first setting is reached the piece measures 8, not more
    // than 9, so it stays beside the label whatever its length.
    out << Wrapped("saved    " + Joined(settings, " "), report.width, "         ");
  }
  out << "loaded   " << (report.from_cache ? "from the description cache" : "from XML") << "\n";
}

void PrintEdits(const Report& report, std::ostream& out) {
  if (!report.edits.empty()) {
    std::vector<std::string> texts;
    size_t width = 0;
    for (const EditOutcome& outcome : report.edits) {
      texts.push_back(EditText(outcome.edit));
      // One long edit must not push the outcomes of all the others to the right, so the shared
      // width stops at 60 columns. A longer text simply has its outcome follow two spaces after
      // it.
      width = std::max(width, std::min(Width(texts.back()), kMaxColumn * 2));
    }
    out << "\nedits\n";
    for (size_t i = 0; i < texts.size(); ++i) {
      // The optional has three states: empty for edits that report no result, true for accepted,
      // and false for refused, which is the only case that prints the reason. texts and
      // report.edits share their indexes.
      const std::optional<bool>& accepted = report.edits[i].accepted;
      const std::string line = "  " + Padded(texts[i], width) + "  " +
                               (!accepted   ? "done"
                                : *accepted ? "accepted"
                                            : "refused: " + report.edits[i].reason);
      out << Wrapped(line, report.width, "      ");
    }
  }
  // This does not depend on the edits above, since an update alone can also lead to a comparison.
  // The word "none" tells a comparison that found nothing from one that was not made.
  if (report.compared) {
    out << "\nchanges\n";
    if (report.changes.empty()) out << "  none\n";
    size_t width = 0;
    for (const Change& change : report.changes) {
      width = std::max(width, std::min(Width(change.name), kMaxColumn));
    }
    for (const Change& change : report.changes) {
      out << "  " << Padded(change.name, width) << "  " << StateChange(change.before, change.after)
          << "\n";
    }
  }
}

// Searches the whole change list for each row. The list is empty when nothing was compared, and
// then no item is marked as changed.
bool Changed(const Report& report, const std::string& name) {
  return std::any_of(report.changes.begin(), report.changes.end(),
                     [&](const Change& change) { return change.name == name; });
}

void PrintOverview(const Report& report, std::ostream& out) {
  // The snapshot is dereferenced without a test, so the caller must have checked that it is set,
  // as PrintText does.
  const Snapshot& snapshot = *report.snapshot;
  for (Category category : kCategories) {
    const auto found = snapshot.names.find(category);
    // A category missing from the map is treated as an empty one, so its heading still appears
    // with a count of 0.
    const std::vector<std::string> names =
        found == snapshot.names.end() ? std::vector<std::string>() : found->second;
    out << "\n" << CategoryName(category) << " (" << names.size() << ")\n";
    if (names.empty()) continue;
    struct Row {
      std::string cells[5];
      std::vector<std::string> details;
    };
    std::vector<Row> rows;
    // The headings are an ordinary row, so they take part in the width calculation and no column
    // gets narrower than its title at this stage.
    rows.push_back({{"NAME", "TYPE", "VALUE", "DEFAULT", "MARKS"}, {}});
    for (const std::string& name : names) {
      const auto item = snapshot.items.find(name);
      // A name can be listed without having an item view. It still gets a row, so the rows agree
      // with the count in the heading.
      if (item == snapshot.items.end()) {
        rows.push_back({{name, "?", "", "", "no description"}, {}});
        continue;
      }
      const ItemView& view = item->second;
      // The change list is searched by the listed name and not by the view's own name, because
      // CompareSnapshots records the listed one.
      rows.push_back({{view.name.empty() ? name : view.name, view.type, Shown(view.current_value),
                       Shown(view.default_value), Marks(view, Changed(report, name))},
                      DetailLines(view)});
    }
    // Names and types keep their columns; values and defaults narrow until rows fit the
    // width, and longer ones are cut (the item command shows them whole).
    size_t widths[4] = {};
    size_t marks = 0;
    for (const Row& row : rows) {
      for (size_t column = 0; column < 4; ++column) {
        widths[column] = std::max(widths[column], std::min(Width(row.cells[column]), kMaxColumn));
      }
      // The marks column comes last and is neither capped nor cut, so its full width is reserved.
      marks = std::max(marks, Width(row.cells[4]));
    }
    // The 2 is the left indent and the 8 is the four gaps of two spaces. Each pass takes one
    // column from the wider of value and default, the value on a tie. With widths 20, 8, 30 and
    // 30, marks of 11 and a report width of 80, the sum is 109, so 29 passes leave 15 and 16. The
    // loop also ends once both are down to 8, even if the rows are still too wide.
    while (2 + widths[0] + widths[1] + widths[2] + widths[3] + 8 + marks > report.width &&
           std::max(widths[2], widths[3]) > kMinValueColumn) {
      size_t& wider = widths[2] >= widths[3] ? widths[2] : widths[3];
      --wider;
    }
    for (const Row& row : rows) {
      std::string line;
      // The first pass leaves values whole, because a long one may still fit when the cells after
      // it are short or blank. Only a line that is too wide is built again with values and
      // defaults cut, and that second line is printed even if a long name keeps it over the width.
      for (bool cut : {false, true}) {
        line = "  ";
        for (size_t column = 0; column < 4; ++column) {
          const std::string& cell = row.cells[column];
          line +=
              Padded(cut && column >= 2 ? Truncated(cell, widths[column]) : cell, widths[column]) +
              "  ";
        }
        line += row.cells[4];
        // Trimming comes before the measurement, so padding after the last visible cell cannot
        // cause a cut.
        line.erase(line.find_last_not_of(' ') + 1);
        if (Width(line) <= report.width) break;
      }
      out << line << "\n";
      for (const std::string& detail : row.details) {
        out << Wrapped("      " + detail, report.width, "          ");
      }
    }
  }
  if (!report.extension_libraries.empty()) {
    out << "\nextension libraries\n";
    for (const std::string& name : report.extension_libraries) out << "  " << name << "\n";
  }
}

// "label          value", or the label alone when the value is empty.
void Field(std::ostream& out, const std::string& indent, const std::string& label,
           const std::string& value) {
  out << indent << (value.empty() ? label : Padded(label, 15) + value) << "\n";
}

void PrintItem(const Report& report, std::ostream& out) {
  // As with the snapshot in PrintOverview, the caller must have checked that the item is set.
  const ItemView& item = *report.item;
  out << "\n";
  Field(out, "", "item", item.name);
  Field(out, "", "type", item.type);
  Field(out, "", "value", Shown(item.current_value));
  Field(out, "", "default", Shown(item.default_value));
  Field(out, "", "constrained", YesNo(item.constrained));
  Field(out, "", "hidden", YesNo(item.hidden));
  Field(out, "", "locked", YesNo(item.locked));
  Field(out, "", "option count", std::to_string(item.option_count));
  Field(out, "", "reserved text", Shown(item.reserved_text));
  if (item.range) Field(out, "", "limits", RangeLine(*item.range));
  if (item.string_limit) Field(out, "", "limits", StringLine(*item.string_limit));
  if (item.table_limit) Field(out, "", "limits", TableLine(*item.table_limit));
  // An empty value makes Field print the bare label as a heading for the rows that follow; "none"
  // takes the place of those rows.
  Field(out, "", "constraints", item.reasons.empty() ? "none" : "");
  for (const ReasonView& reason : item.reasons) {
    out << "  " << (reason.active ? "active    " : "inactive  ") << Because(reason) << "\n";
  }
  // Options are listed only for pick-one items, and here with their inactive reasons and data
  // values, which the overview leaves out.
  if (item.type == "pickone") {
    Field(out, "", "options", item.options.empty() ? "none" : "");
    for (const OptionView& option : item.options) {
      out << "  " << OptionLine(option, option.name == item.current_value, false) << "\n";
      if (!option.values.empty()) {
        out << "      data values: " << ShownList(option.values) << "\n";
      }
    }
  }
  out << "\nstatic information\n";
  // The static description is optional on its own, so an item can have its current state printed
  // above and still end here.
  if (!report.static_info) {
    out << "  none\n";
    return;
  }
  const StaticInfoView& info = *report.static_info;
  Field(out, "  ", "name", info.name);
  Field(out, "  ", "type", info.type);
  Field(out, "  ", "reserved text", Shown(info.reserved_text));
  Field(out, "  ", "data info", info.data_info.empty() ? "none" : "");
  for (const DataInfoView& entry : info.data_info) {
    out << "    offset " << entry.offset << ", type " << Shown(entry.type) << ", size "
        << entry.size << "\n";
  }
  if (info.type == "pickone") {
    Field(out, "  ", "options", info.options.empty() ? "none" : "");
    for (const OptionInfoView& option : info.options) {
      out << "    " << Shown(option.name);
      if (!option.display_name.empty() && option.display_name != option.name) {
        out << " \"" << option.display_name << "\"";
      }
      out << "  data values: " << (option.values.empty() ? "none" : ShownList(option.values))
          << "\n";
    }
  }
}

void PrintDataItems(const Report& report, std::ostream& out) {
  out << "\nitem   " << report.item_name << "\n"
      << "value  " << Shown(report.item_value) << "\n"
      << "\ndata items (" << report.data_items.size() << ")\n";
  // Returning here keeps a table heading without rows from being printed; the count of 0 above
  // already tells the reader.
  if (report.data_items.empty()) return;
  std::vector<std::vector<std::string>> rows = {{"NUMBER", "TYPE", "SIZE", "VALUE"}};
  for (const DataItemView& item : report.data_items) {
    rows.push_back({std::to_string(item.number), Shown(item.type), std::to_string(item.size),
                    Shown(item.value)});
  }
  // Only three of the four columns are measured. The value comes last, so it needs no padding and
  // is printed whole, however long it is.
  size_t widths[3] = {};
  for (const auto& row : rows) {
    for (size_t column = 0; column < 3; ++column) {
      widths[column] = std::max(widths[column], std::min(Width(row[column]), kMaxColumn));
    }
  }
  for (const auto& row : rows) {
    out << "  " << Padded(row[0], widths[0]) << "  " << Padded(row[1], widths[1]) << "  "
        << Padded(row[2], widths[2]) << "  " << row[3] << "\n";
  }
}

}  // namespace

// The parts present in the report decide what is printed, in this fixed order. The tests on
// snapshot and item also guard the functions that dereference them. Data items have no optional of
// their own, so the command decides for them, and an empty list still prints its heading.
void PrintText(const Report& report, std::ostream& out) {
  PrintHeader(report, out);
  if (report.update_result) {
    out << "update   " << *report.update_result << " (" << UpdateMeaning(*report.update_result)
        << ")\n";
  }
  PrintEdits(report, out);
  if (report.snapshot) PrintOverview(report, out);
  if (report.item) PrintItem(report, out);
  if (report.command == Command::kData) PrintDataItems(report, out);
}

void PrintModelsText(const std::vector<std::string>& models, std::ostream& out) {
  for (const std::string& model : models) out << model << "\n";
}

}  // namespace capsdb::tool
