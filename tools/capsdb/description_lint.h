// The checks of "capsdb lint": faults in description documents that the library's loading
// skips without a word. It reads the entries with the library's own pieces (XML check, schema,
// reader, checksum, condition compiler) and reports each fault with its entry and line. The
// caller owns the entries; the checks keep nothing after they return.
#ifndef CAPSDB_TOOLS_CAPSDB_DESCRIPTION_LINT_H_
#define CAPSDB_TOOLS_CAPSDB_DESCRIPTION_LINT_H_

#include <string>
#include <vector>

namespace capsdb::tool {

// Errors are faults that lose or change what the description says; warnings are probable
// mistakes the library tolerates; notes are facts worth knowing that need no change.
enum class Severity { kNote, kWarning, kError };

struct Diagnostic {
  std::string entry;  // as the user named it: the entry of an archive, or the file path
  int line = 0;       // 0 when the fault belongs to no line
  Severity severity = Severity::kError;
  std::string check;  // short stable name of the check, e.g. "unknown-attribute"
  std::string message;
};

// One archive entry, or one file standing for the entry of its base name.
struct LintEntry {
  std::string name;   // entry name: decides the document's role (InnerData.psd, .chk pairing)
  std::string shown;  // how diagnostics name it
  std::string bytes;
  bool context_only = false;  // read for cross-checks, not reported on (a file's neighbours)
};

// Checks the entries as the entries of one archive. When no entry is InnerData.psd and
// inner_required is false, that absence is a note and not an error.
std::vector<Diagnostic> LintDescriptions(std::vector<LintEntry> entries, bool inner_required);

// The schema text the structural checks use (docs/psd.xsd, built into the tool).
extern const char kPsdSchema[];

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_DESCRIPTION_LINT_H_
