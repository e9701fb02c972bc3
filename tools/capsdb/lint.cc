/*
 * Gathers the input into a list of entries, from one archive or from files on disk and their
 * neighbours, passes it to LintDescriptions and prints the findings as JSON or as text. Archive
 * entries that cannot be read become diagnostics before the checks run, so they are counted with
 * the rest and printed first. The counts per severity decide the exit status, unless writing the
 * output fails.
 */
#include "lint.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "capsdb/xml/description_archive.h"
#include "description_lint.h"
#include "file_reading.h"
#include "text.h"

namespace capsdb::tool {

namespace {

namespace fs = std::filesystem;

// The size test must come first: for a shorter text the subtraction would wrap and compare would
// throw. Case matters, so "A.PSZ" does not end with ".psz".
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every file entry of the archive; nullopt when it does not open. An entry that cannot be read
// (corrupt data) is kept empty and reported.
std::optional<std::vector<LintEntry>> ArchiveEntries(const std::string& path,
                                                     std::vector<Diagnostic>* unreadable) {
  std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(path);
  if (!archive) return std::nullopt;
  const std::vector<std::u16string> names = archive->EntryNames();  // reading moves the list
  std::vector<LintEntry> entries;
  for (const std::u16string& name : names) {
    LintEntry entry;
    entry.name = entry.shown = Utf16ToUtf8(name);
    if (!archive->ReadEntry(name, &entry.bytes)) {
      unreadable->push_back(Diagnostic{entry.shown, 0, Severity::kError, "unreadable-entry",
                                       "the entry cannot be read: the library skips it"});
      // The entry stays out of the returned list, so this diagnostic is its only trace.
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The named files, plus InnerData.psd and each description's checksum document from beside
// them, which the library would find in the same archive.
bool FileEntries(const std::vector<std::string>& paths, std::vector<LintEntry>* entries,
                 std::ostream& err) {
  // Base names taken so far. Folders are dropped from entry names, so a/X.psd and b/X.psd would
  // collide.
  std::set<std::string> names;
  for (const std::string& path : paths) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
      err << "capsdb: cannot read " << path << "\n";
      return false;
    }
    // The entry goes by its base name but is shown by the path as given. The last field is false
    // for a named file and true for one picked up from beside it.
    LintEntry entry{fs::path(path).filename().string(), path, std::move(*bytes), false};
    if (!names.insert(entry.name).second) {
      err << "capsdb: two files named " << entry.name << " would be the same archive entry\n";
      return false;
    }
    entries->push_back(std::move(entry));
  }
  // Collected only after every named file is in the set, so a named file wins over one found
  // beside another. For d/A.psd the candidates are d/InnerData.psd and d/A.chk.
  std::vector<fs::path> neighbours;
  for (const std::string& path : paths) {
    if (!EndsWith(path, ".psd")) continue;
    neighbours.push_back(fs::path(path).parent_path() / "InnerData.psd");
    neighbours.push_back(fs::path(path).replace_extension(".chk"));
  }
  for (const fs::path& neighbour : neighbours) {
    const std::string name = neighbour.filename().string();
    // Two descriptions in one folder propose the same InnerData.psd twice; it is added once.
    // Across folders, the first one that can be read wins.
    if (names.count(name) != 0) continue;
    // A neighbour that cannot be read is passed over without a message and does not claim its
    // name, so a later folder may still supply it.
    if (std::optional<std::string> bytes = ReadWholeFile(neighbour.string())) {
      names.insert(name);
      entries->push_back(LintEntry{name, neighbour.string(), std::move(*bytes), true});
    }
  }
  return true;
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  return "error";
}

}  // namespace

int LintCommand(const std::vector<std::string>& inputs, bool json, std::ostream& out,
                std::ostream& err) {
  // Only a single input can select archive mode, so two archives, or an archive among description
  // files, end in the usage error below.
  const bool archive_mode = inputs.size() == 1 && EndsWith(inputs.front(), ".psz");
  for (const std::string& input : inputs) {
    if (!archive_mode && EndsWith(input, ".psz")) {
      err << "capsdb: lint takes one archive, or description files, not both\n";
      return 2;
    }
  }
  std::vector<Diagnostic> diagnostics;
  std::vector<LintEntry> entries;
  if (archive_mode) {
    std::optional<std::vector<LintEntry>> read = ArchiveEntries(inputs.front(), &diagnostics);
    if (!read) {
      err << "capsdb: cannot open the archive " << inputs.front() << "\n";
      return kLintFailure;
    }
    entries = std::move(*read);
  } else if (!FileEntries(inputs, &entries, err)) {
    return kLintFailure;
  }
  std::vector<Diagnostic> found = LintDescriptions(std::move(entries), archive_mode);
  diagnostics.insert(diagnostics.end(), found.begin(), found.end());

  size_t counts[3] = {0, 0, 0};
  // The severity is used as an index, so its enumerators must keep the values 0, 1 and 2 in the
  // order note, warning, error.
  for (const Diagnostic& diagnostic : diagnostics) ++counts[static_cast<int>(diagnostic.severity)];
  const size_t notes = counts[0], warnings = counts[1], errors = counts[2];
  // The worst severity decides: 2 warnings and 5 notes give kLintWarnings, while notes alone still
  // give kLintClean.
  const int status = errors ? kLintErrors : warnings ? kLintWarnings : kLintClean;
  // Faults of the archive as a whole are named by the archive.
  const std::string whole = archive_mode ? inputs.front() : std::string();

  if (json) {
    Json::Value root(Json::objectValue);
    root["status"] = errors ? "errors" : warnings ? "warnings" : "clean";
    root["errors"] = static_cast<Json::UInt64>(errors);
    root["warnings"] = static_cast<Json::UInt64>(warnings);
    root["notes"] = static_cast<Json::UInt64>(notes);
    Json::Value list(Json::arrayValue);
    for (const Diagnostic& diagnostic : diagnostics) {
      Json::Value object(Json::objectValue);
      object["entry"] = diagnostic.entry.empty() ? whole : diagnostic.entry;
      // A line of 0 or less means that no line is known; the key is still written, with a null
      // value.
      object["line"] = diagnostic.line > 0 ? Json::Value(diagnostic.line) : Json::Value();
      object["severity"] = SeverityName(diagnostic.severity);
      object["check"] = diagnostic.check;
      object["message"] = diagnostic.message;
      list.append(object);
    }
    root["diagnostics"] = list;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(root, &out);
    out << "\n";
  } else {
    for (const Diagnostic& diagnostic : diagnostics) {
      const std::string entry = diagnostic.entry.empty() ? whole : diagnostic.entry;
      // The prefix shrinks with what is known: "A.psd:12: error: ...", then "A.psd: error: ...",
      // and just "error: ..." when there is neither entry nor line.
      if (!entry.empty()) out << entry << ":";
      if (diagnostic.line > 0) out << diagnostic.line << ":";
      if (!entry.empty() || diagnostic.line > 0) out << " ";
      out << SeverityName(diagnostic.severity) << ": " << diagnostic.message << " ["
          << diagnostic.check << "]\n";
    }
    // Stricter than the JSON status: notes alone print the counts here, while JSON says "clean"
    // for them.
    if (errors + warnings + notes == 0) {
      out << "clean\n";
    } else {
      out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
          << (warnings == 1 ? " warning, " : " warnings, ") << notes
          << (notes == 1 ? " note\n" : " notes\n");
    }
  }
  // Buffered output may fail only when it is flushed, so the stream is tested afterwards. A failed
  // write replaces even a status of kLintErrors, because the reader may not have the whole report.
  out.flush();
  if (!out) {
    err << "capsdb: cannot write the output\n";
    return kLintFailure;
  }
  return status;
}

}  // namespace capsdb::tool
