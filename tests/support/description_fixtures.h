// Helpers for tests of description loading: scratch directories, description archives built from
// XML text at run time, reading a model with either element source into a fresh ItemTable, and
// a canonical text dump of what a reading produced, so that two readings compare as strings.
// Every table returned here is owned by the caller; archives own their open files.
#ifndef CAPSDB_TESTS_SUPPORT_DESCRIPTION_FIXTURES_H_
#define CAPSDB_TESTS_SUPPORT_DESCRIPTION_FIXTURES_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/model_selection.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/description_archive.h"
#include "support/xpath_source.h"
#include "support/zip_writer.h"

namespace capsdb::testing {

// A fresh directory under the test's temporary directory, removed with its contents.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// <psd version="..."><model id="..."> items </model></psd>
std::string ModelXml(const std::string& modelId, const std::string& items,
                     const std::string& version = "1.0");
// <innerpsd> items </innerpsd>
std::string InnerXml(const std::string& items);

// Writes the entries into a ZIP file in the directory and opens it; null when either fails.
std::unique_ptr<DescriptionArchive> MakeArchive(const ScratchDirectory& directory,
                                                const std::vector<ZipEntry>& entries);

// What PsdReader::ReadDescriptionFrom made of an archive.
struct LoadResult {
  bool loaded = false;
  // Starts true so that a reading that never writes it is told apart from one that clears it.
  bool checkFailed = true;
  std::unique_ptr<ItemTable> table = std::make_unique<ItemTable>();

  CapsItem* find(const std::u16string& name) const { return table->find(name); }
  PickOneItem* pickOne(const std::u16string& name) const;
  // Every item of that name, in iteration order (a name may be added more than once).
  std::vector<CapsItem*> all(const std::u16string& name) const;
};

// Runs the production reader over an archive of the given entries.
LoadResult LoadArchive(const std::vector<ZipEntry>& entries, const std::u16string& model);
// The same for an archive of "model.psd" (model "M" with these items) and "InnerData.psd".
LoadResult LoadModel(const std::string& items, const std::string& innerItems = "");

// The description layers (psdversion up to the option-attribute items) read with one source.
template <typename Source>
std::unique_ptr<ItemTable> ReadDocuments(const XmlDocument& model, const XmlDocument* inner,
                                         const std::u16string& name) {
  auto table = std::make_unique<ItemTable>();
  Source source(model, inner, name);
  XmlDescriptionReader<Source>(source, table.get()).Read();
  return table;
}

// The same after choosing the model's documents in the archive; null when there are none.
template <typename Source>
std::unique_ptr<ItemTable> ReadModel(DescriptionArchive& archive, const std::u16string& model) {
  std::optional<ModelDocument> found = FindModelDocument(archive, model);
  if (!found) return nullptr;
  std::unique_ptr<PsdDocument> inner = OpenInnerDocument(archive);
  if (!inner) return nullptr;
  return ReadDocuments<Source>(found->document->Document(), &inner->Document(), model);
}

// The ids of every model of every model description entry, in entry and document order,
// each once.
std::vector<std::u16string> ModelIds(DescriptionArchive& archive);

// Restores the real measurement system when it goes out of scope.
class MeasurementOverride {
 public:
  explicit MeasurementOverride(platform::Measurement measurement) {
    platform::SetThreadMeasurementForTesting(measurement);
  }
  ~MeasurementOverride() { platform::SetThreadMeasurementForTesting(std::nullopt); }
  MeasurementOverride(const MeasurementOverride&) = delete;
  MeasurementOverride& operator=(const MeasurementOverride&) = delete;
};

// ---- Canonical text ----
// Texts are quoted, absent optional texts read "-", conditions read [reference|op|value].
// A condition or constraint linked to a table other than `table` is marked "@foreign".

std::string Quote(const std::u16string& text);
std::string DumpCondition(const Condition& condition, const ItemTable* table);
// fix="..." hidden=- [a|==|b] ...
std::string DumpConstraint(const Constraint& constraint, const ItemTable* table);
std::vector<std::string> DumpConstraints(const ConstraintList& constraints, const ItemTable* table);
// "name" values=[id:"v",...] attributes=[name="v",...] codes=[..] local=[..] plugins=[..]
// followed by " combination base=..." for combination options.
std::string DumpOptionHead(PickOneOption& option);
// One line per item, option, limit, range, datainfo and constraint, indented by nesting.
std::string DumpItem(CapsItem& item, const ItemTable* table);
// Every item in iteration order.
std::string DumpTable(ItemTable& table);

// The names of the table's items in iteration order.
std::vector<std::u16string> ItemNames(ItemTable& table);
std::vector<std::u16string> OptionNames(const PickOneItem& item);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_DESCRIPTION_FIXTURES_H_
