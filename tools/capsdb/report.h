// Report: everything one run of a command found out, gathered before anything is printed, so
// that the readable and the JSON printer show the same facts.
#ifndef CAPSDB_TOOLS_CAPSDB_REPORT_H_
#define CAPSDB_TOOLS_CAPSDB_REPORT_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "saved_settings.h"
#include "views.h"

namespace capsdb::tool {

struct EditOutcome {
  Edit edit;
  std::optional<bool> accepted;  // single sets only: the reset functions answer nothing
  std::string reason;            // why a set was refused
};

// The customisation document the object was created with.
struct Customisation {
  std::string path;    // the stored document's file, or the file given with --rcf
  bool given = false;  // given on this command line (and stored once it proved usable)
};

struct Report {
  Command command = Command::kShow;
  std::string requested_model;
  std::string model;  // the object's model name at the end
  std::string archive;
  std::string store;  // empty: no store
  std::optional<Customisation> customisation;
  std::vector<SavedSetting> saved_settings;  // in force for this run, in the order applied
  size_t width = 80;                         // of the readable form
  bool from_cache = false;  // the description came from the store's cached image, not XML
  std::vector<EditOutcome> edits;
  bool compared = false;  // whether changes were looked for (edits or an update ran)
  std::vector<Change> changes;
  std::optional<int> update_result;
  std::optional<Snapshot> snapshot;  // show
  std::string item_name;             // item, data
  std::optional<ItemView> item;
  std::optional<StaticInfoView> static_info;
  std::string item_value;  // data
  std::vector<DataItemView> data_items;
  std::vector<std::string> extension_libraries;
};

// The listed items whose value, hidden or constrained state differ, in the order of `after`.
std::vector<Change> CompareSnapshots(const Snapshot& before, const Snapshot& after);
// What a CDB_DoUpdateNow result means.
const char* UpdateMeaning(int result);
const char* CategoryName(Category category);  // plural, as printed

void PrintText(const Report& report, std::ostream& out);
void PrintJson(const Report& report, std::ostream& out);
// One model name per line, or a JSON array of the names.
void PrintModelsText(const std::vector<std::string>& models, std::ostream& out);
void PrintModelsJson(const std::vector<std::string>& models, std::ostream& out);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_REPORT_H_
