// "capsdb import-ppd": its own argument handling, so that the tool's option parser only has to
// hand the words after the command to RunImportPpd.
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ppd_import.h"
#include "psz_archive.h"

namespace capsdb::ppd {

namespace {

// Turns the words after the command into one archive holding a document per distinct model id.
// Parse either fills Arguments or ends the run; RunImportPpd then reads the PPDs in the order
// given and gathers their documents in memory. WritePszArchive is called once, after the last PPD,
// so a run that stops earlier writes no archive. Results and totals go to standard output, errors
// to standard error.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: capsdb import-ppd FILE.ppd[.gz]... -o ARCHIVE.psz [--quiet] [--keep-going]\n"
    "\n"
    "Imports PPD printer descriptions into a description archive: one model per PPD, named by\n"
    "its ModelName, with an empty InnerData.psd and a checksum entry per model. Prints what was\n"
    "imported and everything that could not be (see capsdb(1) for the mapping).\n"
    "\n"
    "options:\n"
    "  -o, --output ARCHIVE.psz  the archive to write (replaced only when all went well)\n"
    "  -q, --quiet               print only the totals, not one block per PPD\n"
    "  -k, --keep-going          leave out a PPD that cannot be read, write the archive of the\n"
    "                            others and exit with 1\n"
    "  -h, --help                print this text and exit\n";

// An empty output or inputs means the word was not given; Parse refuses both, so RunImportPpd can
// rely on them being filled.
struct Arguments {
  std::string output;
  std::vector<std::string> inputs;
  bool quiet = false;
  bool keep_going = false;
};

// 0 when understood, -1 after the help, otherwise the exit status.
int Parse(const std::vector<std::string>& args, Arguments* parsed) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" every word is an input, even one that starts with a dash. An empty word and a
    // lone "-" count as inputs too, which also keeps arg[0] from being read on an empty string.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      parsed->inputs.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return -1;
    } else if (arg == "-q" || arg == "--quiet") {
      parsed->quiet = true;
    } else if (arg == "-k" || arg == "--keep-going") {
      parsed->keep_going = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size()) {
        std::cerr << "capsdb: " << arg << " needs an archive name\n" << kUsage;
        return kExitUsage;
      }
      // Takes the next word whatever it looks like and steps over it: "-o -q" names the archive
      // "-q" and does not turn on quiet. When the option is repeated, the last one wins.
      parsed->output = args[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=", so "--output=a.psz" gives "a.psz". With nothing after the
      // sign the output stays empty and the check after the loop reports it.
      parsed->output = arg.substr(9);
    } else {
      std::cerr << "capsdb: import-ppd: unknown option " << arg << "\n" << kUsage;
      return kExitUsage;
    }
  }
  if (parsed->output.empty() || parsed->inputs.empty()) {
    std::cerr << "capsdb: import-ppd needs at least one PPD and -o ARCHIVE.psz\n" << kUsage;
    return kExitUsage;
  }
  return 0;
}

void PrintCounts(const std::map<std::string, int>& counts, const char* indent) {
  // The map is walked in key order, so the lines come out sorted by kind.
  for (const auto& [kind, count] : counts) std::cout << indent << kind << ": " << count << "\n";
}

}  // namespace

int RunImportPpd(const std::vector<std::string>& args) {
  Arguments arguments;
  // The help's -1 becomes exit status 0, while a usage error passes through as 2.
  if (const int parsed = Parse(args, &arguments); parsed != 0) return parsed < 0 ? 0 : parsed;

  std::map<std::string, std::string> entries{{"InnerData.psd", EmptyInnerDocument()}};
  // Holds only the model entries; InnerData.psd goes into the archive without being listed here.
  std::set<std::string> checksummed;
  // Shared by all EntryNameFor calls, and starts with the inner document's name in lower case.
  std::vector<std::string> taken{"innerdata.psd"};
  std::map<std::string, std::string> model_sources;  // model id -> first PPD
  std::map<std::string, int> totals;
  int imported = 0;
  int skipped = 0;
  int unreadable = 0;
  for (const std::string& input : arguments.inputs) {
    std::string error;
    const std::optional<ImportedModel> model = ImportPpdFile(input, &error);
    if (!model) {
      std::cerr << "capsdb: " << input << ": " << error << "\n";
      // Leaves before the archive is written, so models already imported in this run are dropped
      // as well.
      if (!arguments.keep_going) return kExitFailure;
      ++unreadable;
      continue;
    }
    // The id is known only once the PPD is read, so duplicates are found here. emplace keeps the
    // existing pair, so for a repeated id first->second is still the earlier PPD's path.
    const auto [first, fresh] = model_sources.emplace(model->model_id, input);
    if (!fresh) {
      // The library would only ever find the first description of a model id.
      std::cout << input << ": skipped: model \"" << model->model_id << "\" was imported from "
                << first->second << "\n";
      ++skipped;
      continue;
    }
    const std::string entry = EntryNameFor(model->model_id, &taken);
    entries.emplace(entry, ModelDocument(*model));
    checksummed.insert(entry);
    ++imported;
    // Added before the quiet check, so that the closing totals cover every imported PPD even when
    // the blocks are not printed.
    for (const auto& [kind, count] : model->report.counts) totals[kind] += count;
    if (arguments.quiet) continue;
    std::cout << input << ": model \"" << model->model_id << "\" -> " << entry << ": "
              << model->options.size() << " items, " << model->ChoiceCount() << " choices, "
              << model->constraint_sets << " constraints mapped\n";
    if (!model->report.counts.empty()) {
      std::cout << "  not mapped as it stands:\n";
      PrintCounts(model->report.counts, "    ");
      for (const std::string& detail : model->report.details) {
        std::cout << "    - " << detail << "\n";
      }
    }
  }
  std::string error;
  if (!capsdb::tool::WritePszArchive(arguments.output, std::move(entries), checksummed, &error)) {
    std::cerr << "capsdb: " << error << "\n";
    return kExitFailure;
  }
  std::cout << "imported " << imported << " PPD" << (imported == 1 ? "" : "s") << " into "
            << arguments.output;
  if (skipped) std::cout << " (" << skipped << " skipped: model id taken)";
  if (unreadable) std::cout << " (" << unreadable << " left out: not readable)";
  std::cout << "\n";
  if (!totals.empty()) {
    std::cout << "not mapped as it stands, all PPDs:\n";
    PrintCounts(totals, "  ");
  }
  // Unreadable PPDs give status 1 although the archive was written; skipped duplicates do not.
  // Three inputs with one duplicate and one unreadable print "imported 1 PPD", both notes, and
  // exit with 1.
  return unreadable ? kExitFailure : 0;
}

}  // namespace capsdb::ppd
