/*
 * Builds description archives from XML snippets, loads them with the description reader and
 * renders the result as text that tests can compare. LoadModel wraps its snippets and passes them
 * to LoadArchive, which writes the ZIP into a scratch directory, reads the model into the result's
 * table and cleans up on return. The dump functions nest: a table dump is made of item dumps,
 * which contain option, limit and constraint lines. They take the owning table so that a
 * constraint or condition bound to another one stands out.
 */
#include "support/description_fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "capsdb/psd/psd_reader.h"
#include "capsdb/xml/psd_document.h"

namespace capsdb::testing {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = ::testing::TempDir();
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "capsdb_psd_XXXXXX";
  // mkdtemp replaces the six X characters in place and creates the directory, so the pattern then
  // holds the real path. On failure path_ stays empty, which MakeArchive and the destructor check.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The id, items and version are inserted without escaping, so callers pass text that is already
// valid XML.
std::string ModelXml(const std::string& modelId, const std::string& items,
                     const std::string& version) {
  return "<psd version=\"" + version + "\"><model id=\"" + modelId + "\">" + items +
         "</model></psd>";
}

std::string InnerXml(const std::string& items) { return "<innerpsd>" + items + "</innerpsd>"; }

std::unique_ptr<DescriptionArchive> MakeArchive(const ScratchDirectory& directory,
                                                const std::vector<ZipEntry>& entries) {
  if (directory.path().empty()) return nullptr;
  // The file name is fixed, so a second archive made in the same directory would use the same
  // path; use one directory per archive.
  const std::string path = directory.File("descriptions.psz");
  if (!WriteZip(path, entries)) return nullptr;
  return DescriptionArchive::Open(path);
}

PickOneItem* LoadResult::pickOne(const std::u16string& name) const {
  // Gives null both for a missing item and for one of another type.
  return dynamic_cast<PickOneItem*>(table->find(name));
}

// Walks the whole table because names may repeat and find returns a single item; the matches keep
// table order.
std::vector<CapsItem*> LoadResult::all(const std::u16string& name) const {
  std::vector<CapsItem*> found;
  for (const auto& item : table->items()) {
    if (item->Name() == name) found.push_back(item.get());
  }
  return found;
}

LoadResult LoadArchive(const std::vector<ZipEntry>& entries, const std::u16string& model) {
  LoadResult result;
  // Declared before the archive, so it is destroyed after it: the archive is closed first, and
  // then its directory is removed.
  ScratchDirectory directory;
  std::unique_ptr<DescriptionArchive> archive = MakeArchive(directory, entries);
  if (!archive) {
    ADD_FAILURE() << "cannot write or open the test archive";
    // The result goes back without a load having run, with the failure already recorded.
    return result;
  }
  // The reader's return value and checkFailed are stored separately, so a test can look at each of
  // them.
  PsdReader reader(DataStore(), HostStrings(), 0);
  result.loaded =
      reader.ReadDescriptionFrom(*archive, model, result.table.get(), &result.checkFailed, {});
  return result;
}

// The id "M" written into the document and the model name asked for must stay the same, or the
// reader would look for a model the archive lacks.
LoadResult LoadModel(const std::string& items, const std::string& innerItems) {
  return LoadArchive({{"model.psd", ModelXml("M", items)}, {"InnerData.psd", InnerXml(innerItems)}},
                     u"M");
}

// Collects ids across the archive in the order they are first met. Entries that cannot be read or
// parsed are skipped, so one bad entry does not hide the models in the others.
std::vector<std::u16string> ModelIds(DescriptionArchive& archive) {
  std::vector<std::u16string> ids;
  std::set<std::u16string> seen;
  const std::vector<std::u16string> names = archive.EntryNames();
  for (const std::u16string& name : names) {
    std::string bytes;
    if (!archive.ReadEntry(name, &bytes)) continue;
    std::unique_ptr<PsdDocument> document = PsdDocument::FromMemory(bytes);
    if (!document) continue;
    for (const ElementRecord& model : document->Document().Select(u"/psd/model")) {
      const OptionalText id = model.Attribute(u"id");
      // insert reports in second whether the id is new, so an id found in two entries is listed
      // once. Models without an id are left out.
      if (id.IsPresent() && seen.insert(id.Value()).second) ids.push_back(id.Value());
    }
  }
  return ids;
}

std::string Quote(const std::u16string& text) {
  return "\"" + platform::Utf8FromUnits(text) + "\"";
}

namespace {

// An absent text prints as a bare dash and an empty one as a pair of quotes, which keeps the two
// cases apart in a dump.
std::string Optional(const OptionalText& text) {
  return text.IsPresent() ? Quote(text.Value()) : std::string("-");
}

template <typename Values, typename Format>
std::string List(const Values& values, Format format) {
  // Elements are joined by commas inside brackets, so an empty list prints as [].
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += format(values[i]);
  }
  return out + "]";
}

std::string Number(int32_t value) { return std::to_string(value); }

void AppendConstraints(const ConstraintList& constraints, const ItemTable* table,
                       const std::string& indent, std::ostringstream& out) {
  for (const Constraint& constraint : constraints) {
    out << indent << "constraint " << DumpConstraint(constraint, table) << "\n";
  }
}

}  // namespace

// Prints the reference, operator and value as [reference|operator|value].
std::string DumpCondition(const Condition& condition, const ItemTable* table) {
  std::string out = "[" + platform::Utf8FromUnits(condition.reference()) + "|" +
                    platform::Utf8FromUnits(condition.op()) + "|" +
                    platform::Utf8FromUnits(condition.value()) + "]";
  // Compares table addresses, not contents: a condition still pointing at another table, even an
  // equal one, is marked.
  if (condition.model() != table) out += "@foreign";
  return out;
}

std::string DumpConstraint(const Constraint& constraint, const ItemTable* table) {
  std::string out =
      "fix=" + Optional(constraint.fixValueText()) + " hidden=" + Optional(constraint.hiddenText());
  if (constraint.model() != table) out += " @foreign";
  // Conditions are appended on the same line in list order, each with its own mark for a foreign
  // table.
  for (const auto& condition : constraint.conditions()) {
    out += " " + DumpCondition(condition, table);
  }
  return out;
}

std::vector<std::string> DumpConstraints(const ConstraintList& constraints,
                                         const ItemTable* table) {
  std::vector<std::string> lines;
  for (const Constraint& constraint : constraints)
    lines.push_back(DumpConstraint(constraint, table));
  return lines;
}

std::string DumpOptionHead(PickOneOption& option) {
  std::string out = Quote(option.name());
  // Each data value prints as id:"value", so id 1 with text A gives values=[1:"A"].
  out += " values=" + List(option.dataValues(), [](const DataValue& value) {
           return Number(value.id) + ":" + Quote(value.value);
         });
  out += " attributes=" + List(option.attributes(), [](const auto& attribute) {
           return platform::Utf8FromUnits(attribute.first) + "=" + Quote(attribute.second);
         });
  out += " codes=" + List(option.deviceCodes(), Number);
  out += " local=" + List(option.localDeviceCodes(), Number);
  out += " plugins=" + List(option.pluginIds(), Quote);
  if (option.IsCombination()) {
    const PickOneOption* base = option.base();
    // A combination whose base is not set prints a dash in place of the base name.
    out += " combination base=" + (base ? Quote(base->name()) : std::string("-"));
  }
  return out;
}

// Writes one head line, then indented lines for data info, constraints and whatever the item's
// type adds. Flags such as hidden print as 0 or 1, and hidden appears next to own-hidden because
// the two can differ.
std::string DumpItem(CapsItem& item, const ItemTable* table) {
  std::ostringstream out;
  out << "item " << Quote(item.Name()) << " type=" << Quote(item.TypeName())
      << " category=" << Quote(item.Category()) << " source=" << Quote(item.Source())
      << " priority=" << item.Priority() << " hidden=" << item.IsHidden()
      << " own-hidden=" << item.ownHidden() << " default=" << Quote(item.defaultValue())
      << " expression=" << Quote(item.defaultExpression())
      << " current=" << Quote(item.CurrentValue()) << " constrained=" << item.isConstrained()
      << "\n";
  for (const DataInfo& entry : item.dataInfo()) {
    out << "  datainfo id=" << entry.id << " offset=" << entry.offset
        << " type=" << Quote(entry.type) << " size=" << entry.size << "\n";
  }
  AppendConstraints(item.constraints(), table, "  ", out);
  // The type is found by trying casts in turn; an item that is none of the three kinds ends after
  // its constraints.
  if (auto* pickOne = dynamic_cast<PickOneItem*>(&item)) {
    const PickOneOption* selected = pickOne->currentOption();
    out << "  selected=" << (selected ? Quote(selected->name()) : std::string("-")) << "\n";
    for (PickOneOption* option : pickOne->Options()) {
      out << "  option " << DumpOptionHead(*option) << "\n";
      // Option and limit constraints are indented by four spaces, against two for the item's own,
      // which shows what each one is attached to.
      AppendConstraints(option->constraints(), table, "    ", out);
    }
  } else if (auto* string = dynamic_cast<StringItem*>(&item)) {
    for (const auto& limit : string->limits()) {
      out << "  limit min=" << limit->info.minLength << " max=" << limit->info.maxLength
          << " chartype=" << Quote(limit->info.chartype) << " reserved=" << limit->info.reservedFlag
          << " required=" << limit->info.required << "\n";
      AppendConstraints(limit->constraints, table, "    ", out);
    }
  } else if (auto* range = dynamic_cast<RangeItem*>(&item)) {
    const RangeLimits& limits = range->limits();
    out << "  range min=" << limits.min << " max=" << limits.max << " step=" << limits.step
        << " magnification=" << limits.magnification << "\n";
  }
  return out.str();
}

std::string DumpTable(ItemTable& table) {
  std::string out;
  // Passes this table as the expected owner, so constraints left pointing at a different table are
  // marked as foreign.
  for (const auto& item : table.items()) out += DumpItem(*item, &table);
  return out;
}

std::vector<std::u16string> ItemNames(ItemTable& table) {
  std::vector<std::u16string> names;
  for (const auto& item : table.items()) names.push_back(item->Name());
  return names;
}

// Reads the live item, so names come in option order and include disabled options.
std::vector<std::u16string> OptionNames(const PickOneItem& item) {
  std::vector<std::u16string> names;
  for (const PickOneOption* option : item.Options()) names.push_back(option->name());
  return names;
}

}  // namespace capsdb::testing
