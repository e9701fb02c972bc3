// Turning a PPD printer description into a capsdb model description. PpdImporter reads one PPD
// through libcups's PPD API and builds an ImportedModel: the pick-one items, their choices and
// the constraints that disable them, plus a report of everything the description format cannot
// hold. The caller owns the ppd_file_t it passes in; the model owns only plain strings, so it
// outlives the PPD and is what the archive writer, the differential check and the tests read.
#ifndef CAPSDB_TOOLS_PPD_IMPORT_PPD_IMPORT_H_
#define CAPSDB_TOOLS_PPD_IMPORT_PPD_IMPORT_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct ppd_file_s ppd_file_t;

namespace capsdb::ppd {

// One "ITEM op VALUE" test, with the description's names.
struct ImportedCondition {
  std::string item;
  std::string op;  // "==" or "!="
  std::string value;

  std::string Expression() const { return item + " " + op + " " + value; }
  bool operator<(const ImportedCondition& other) const { return Expression() < other.Expression(); }
  bool operator==(const ImportedCondition& other) const {
    return Expression() == other.Expression();
  }
};

// The choice is disabled while all conditions of any one of its constraints hold.
struct ImportedChoice {
  std::string keyword;  // as the PPD spells it
  std::string name;     // the option name in the description
  std::string text;     // the PPD's own text for it (UTF-8)
  std::vector<std::vector<ImportedCondition>> constraints;
};

struct ImportedOption {
  std::string keyword;
  std::string name;
  std::string text;
  std::string category;  // "feature" or "option" (installable device option)
  std::string default_name;
  int priority = 0;
  std::vector<ImportedChoice> choices;

  const ImportedChoice* FindChoice(const std::string& keyword) const;
};

// What did not map, by kind, with one line per case for the detailed listing.
struct ImportReport {
  std::map<std::string, int> counts;
  std::vector<std::string> details;

  void Add(const std::string& kind, const std::string& detail);
};

struct ImportedModel {
  std::string model_id;
  std::vector<ImportedOption> options;
  ImportReport report;
  int constraint_sets = 0;  // the PPD's constraints that were mapped (one per set)

  const ImportedOption* FindOption(const std::string& keyword) const;
  int ChoiceCount() const;
  int ConstraintCount() const;  // attached constraints, after both directions are spelt out
};

// Report kinds, shared with the tests and the differential check.
inline constexpr char kNotMappedPickMany[] = "PickMany option (not imported)";
inline constexpr char kNotMappedCustom[] = "custom value choice (not imported)";
inline constexpr char kNotMappedEmpty[] = "option without choices (not imported)";
inline constexpr char kNotMappedDuplicate[] = "option defined twice (first kept)";
inline constexpr char kRenamed[] = "name changed to fit the description format";
inline constexpr char kDefaultMissing[] = "default names no choice (first choice used)";
inline constexpr char kConstraintMissing[] =
    "constraint naming a missing option or choice (never holds; dropped)";
inline constexpr char kConstraintUnmapped[] =
    "constraint naming a choice that was not imported (dropped)";
inline constexpr char kConstraintSelf[] =
    "constraint naming one option twice (never holds; dropped)";
inline constexpr char kJclOption[] = "JCL option (imported as a feature; its JCL code is not kept)";
// libcups loads only the translations of the current locale (LANG); those are counted.
inline constexpr char kTranslations[] = "translated text of the current locale (not kept)";
inline constexpr char kResolvers[] = "cupsUIResolver (not kept)";

// The description name for a PPD keyword: printable ASCII stays as it is, except that a byte
// the library gives a meaning to in names (apostrophe, "@", "%", space, control and non-ASCII
// bytes) becomes "%HH", so distinct keywords keep distinct names. Item names that the library
// itself adds or reads get the prefix "ppd_".
std::string DescriptionName(const std::string& keyword);
std::string ItemName(const std::string& keyword);

// Builds the model of an opened PPD. Null, with a message, when the PPD has no usable
// ModelName (missing, or holding an apostrophe, which the library cannot look up).
std::optional<ImportedModel> ImportPpd(ppd_file_t* ppd, std::string* error);

// Opens the file (plain or gzip-compressed) with libcups and imports it.
std::optional<ImportedModel> ImportPpdFile(const std::string& path, std::string* error);

// The model description document of one model, and the archive entry name it is stored under
// (derived from the model id; unique among taken, which it is added to).
std::string ModelDocument(const ImportedModel& model);
std::string EntryNameFor(const std::string& model_id, std::vector<std::string>* taken);

// The inner description document every imported archive carries: the library needs one.
std::string EmptyInnerDocument();

// "capsdb import-ppd FILE.ppd[.gz]... -o ARCHIVE.psz [--quiet]": the whole command, arguments
// after the command word. Prints the import report on standard output and answers the exit
// status (0 done, 1 failure, 2 bad usage).
int RunImportPpd(const std::vector<std::string>& args);

}  // namespace capsdb::ppd

#endif  // CAPSDB_TOOLS_PPD_IMPORT_PPD_IMPORT_H_
