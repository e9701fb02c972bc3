#include "options.h"

#include <cstddef>
#include <map>
#include <utility>

namespace capsdb::tool {

const char kUsage[] =
    "usage: capsdb models [--archive FILE] [--library PATH] [--json]\n"
    "       capsdb show MODEL [OPTIONS]\n"
    "       capsdb list MODEL [OPTIONS]\n"
    "       capsdb item MODEL NAME [OPTIONS]\n"
    "       capsdb data MODEL NAME [OPTIONS]\n"
    "       capsdb set MODEL NAME=VALUE... [OPTIONS]\n"
    "       capsdb reset MODEL (NAME... | --all) [OPTIONS]\n"
    "       capsdb rcf MODEL [OPTIONS]\n"
    "       capsdb rcf-remove MODEL [OPTIONS]\n"
    "       capsdb update MODEL [OPTIONS]\n"
    "       capsdb lint ARCHIVE.psz | FILE.psd... [--json]\n"
    "\n"
    "Loads the capabilities library the way a printer driver does and reports what it answers.\n"
    "A model name with spaces is one argument: quote it.\n"
    "\n"
    "commands:\n"
    "  models             the models described in the archive, one per line\n"
    "  show MODEL         every feature, option and attribute: type, value, default, hidden and\n"
    "                     constrained marks, options with their disabled marks and the reasons,\n"
    "                     limits; with edits, also the items whose state they changed\n"
    "  list MODEL         one line per item: \"name: *current other...\"; \"!\" marks an option\n"
    "                     that cannot be chosen now\n"
    "  item MODEL NAME    the full description and the static information of one item\n"
    "  data MODEL NAME    the data items of one item for its current value\n"
    "  set MODEL NAME=VALUE...\n"
    "                     validated sets that are saved in the store and applied, in the order\n"
    "                     saved, after the object is created on every later run\n"
    "  reset MODEL NAME...  forgets saved values (--all: every one); the items go back to their\n"
    "                     defaults on later runs\n"
    "  rcf MODEL          prints the stored customisation document\n"
    "  rcf-remove MODEL   removes the stored customisation document\n"
    "  update MODEL       refreshes the object from the printer and reports the result\n"
    "                     (with the stand-in companion libraries, --printer names a printer\n"
    "                     scenario file, e.g. samples/printers/same_model_bidi.json, or a real\n"
    "                     printer: ipp://HOST:PORT/PATH, snmp://HOST[:PORT] or a CUPS queue)\n"
    "  lint ARCHIVE.psz | FILE.psd...\n"
    "                     checks descriptions for faults the library skips quietly; files are\n"
    "                     read with InnerData.psd and their .chk files from beside them.\n"
    "                     Exit status: 0 clean, 3 warnings only, 4 errors, 1 unreadable input\n"
    "\n"
    "edits (applied in the order given, after the saved settings; a what-if: nothing is saved):\n"
    "  --set NAME=VALUE        validated set (mode 0)\n"
    "  --force NAME=VALUE      forced set (mode 1): constraints are evaluated at the next read\n"
    "  --login-set NAME=VALUE  set as the pop-up before print does with the login name (mode 2)\n"
    "  --reset NAME            back to the default value\n"
    "  --set-many JSON         several forced sets from a JSON object {\"NAME\": \"VALUE\", ...}\n"
    "  --reset-many JSON       several resets from a JSON array [\"NAME\", ...]\n"
    "\n"
    "object options:\n"
    "  --login USER        login user name (default: the user running capsdb)\n"
    "  --popup             create the object with the pop-up flag set\n"
    "  --driver NAME       driver name the library asks its host for\n"
    "  --printer NAME      printer (queue) name the library asks its host for\n"
    "  --community NAME    SNMP community name the library asks its host for\n"
    "  --store DIR         data store folder, one file per named value; made at the first write\n"
    "                      (default: $XDG_STATE_HOME/capsdb/MODEL, else\n"
    "                      ~/.local/state/capsdb/MODEL, MODEL percent-encoded)\n"
    "  --no-store          create the object without a data store\n"
    "  --rcf FILE          check FILE and store it as the customisation document \"UI_Customize\"\n"
    "                      first; a file that is not a well-formed rcf document is refused and\n"
    "                      the stored one kept; names the model lacks are warned about\n"
    "  --plugins FILE      lend the library a plug-in host that answers from the JSON FILE;\n"
    "                      values set on plug-in items are kept in the data store\n"
    "\n"
    "common options:\n"
    "  --library PATH      the library to load (default: ../lib/libvomelqcd.so from capsdb)\n"
    "  --archive FILE      use FILE as description archive instead of the one beside the\n"
    "                      library (both are linked side by side in a private temporary folder)\n"
    "  --json              print JSON instead of the readable form\n"
    "  -h, --help          print this text\n"
    "\n"
    "The readable form fits the terminal's width, else $COLUMNS, else 80 columns.\n"
    "\n"
    "Exit status: 0 done; 1 failure (library or archive not loadable, no description for the\n"
    "model, unknown item, an edit or saved setting refused, a customisation document refused,\n"
    "store not usable, output not written, update result 4, 5 or 6); 2 bad usage.\n";

namespace {

enum class Takes { kValue, kFlag };
struct OptionSpec {
  Takes takes;      // whether a value follows
  bool models_too;  // also accepted by "models"
};

const std::map<std::string, OptionSpec>& Specs() {
  static const std::map<std::string, OptionSpec> specs = {
      {"--set", {Takes::kValue, false}},       {"--force", {Takes::kValue, false}},
      {"--login-set", {Takes::kValue, false}}, {"--reset", {Takes::kValue, false}},
      {"--set-many", {Takes::kValue, false}},  {"--reset-many", {Takes::kValue, false}},
      {"--login", {Takes::kValue, false}},     {"--popup", {Takes::kFlag, false}},
      {"--driver", {Takes::kValue, false}},    {"--printer", {Takes::kValue, false}},
      {"--community", {Takes::kValue, false}}, {"--store", {Takes::kValue, false}},
      {"--no-store", {Takes::kFlag, false}},   {"--rcf", {Takes::kValue, false}},
      {"--plugins", {Takes::kValue, false}},   {"--library", {Takes::kValue, true}},
      {"--archive", {Takes::kValue, true}},    {"--json", {Takes::kFlag, true}},
      {"--all", {Takes::kFlag, false}},
  };
  return specs;
}

bool ParseAssignment(const std::string& option, const std::string& text, int mode, Options* options,
                     std::string* error) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    *error = option + " needs NAME=VALUE, got \"" + text + "\"";
    return false;
  }
  Edit edit;
  edit.kind = Edit::Kind::kSet;
  edit.mode = mode;
  edit.name = text.substr(0, equals);
  edit.value = text.substr(equals + 1);
  options->edits.push_back(std::move(edit));
  return true;
}

bool Apply(const std::string& option, const std::string& value, Options* options,
           std::string* error) {
  if (option == "--set") return ParseAssignment(option, value, 0, options, error);
  if (option == "--force") return ParseAssignment(option, value, 1, options, error);
  if (option == "--login-set") return ParseAssignment(option, value, 2, options, error);
  if (option == "--reset" || option == "--set-many" || option == "--reset-many") {
    if (option == "--reset" && value.empty()) {
      *error = "--reset needs an item name";
      return false;
    }
    Edit edit;
    edit.kind = option == "--reset"      ? Edit::Kind::kReset
                : option == "--set-many" ? Edit::Kind::kSetMany
                                         : Edit::Kind::kResetMany;
    (edit.kind == Edit::Kind::kReset ? edit.name : edit.value) = value;
    options->edits.push_back(std::move(edit));
    return true;
  }
  if (option == "--login") {
    options->login = value;
  } else if (option == "--popup") {
    options->popup = true;
  } else if (option == "--driver") {
    options->driver = value;
  } else if (option == "--printer") {
    options->printer = value;
  } else if (option == "--community") {
    options->community = value;
  } else if (option == "--store") {
    options->store = value;
  } else if (option == "--no-store") {
    options->no_store = true;
  } else if (option == "--rcf") {
    options->rcf = value;
  } else if (option == "--plugins") {
    options->plugins = value;
  } else if (option == "--library") {
    options->library = value;
  } else if (option == "--archive") {
    options->archive = value;
  } else if (option == "--json") {
    options->json = true;
  } else if (option == "--all") {
    options->all = true;
  }
  return true;
}

// "set" and "reset" take lists after the model: assignments become validated sets, names the
// saved values to forget. They are taken out of positional, so the arity check sees the model.
bool ParseListArguments(std::vector<std::string>& positional, Options* options,
                        std::string* error) {
  const Command command = options->command;
  if (command != Command::kSet && command != Command::kReset) return true;
  if (!options->edits.empty()) {
    *error = positional.front() + " takes its values as arguments, not as edit options";
    return false;
  }
  const size_t first = 2;
  if (command == Command::kSet) {
    // Words without "=" before the first assignment belong to an unquoted model name.
    size_t assignment = first;
    while (assignment < positional.size() &&
           positional[assignment].find('=') == std::string::npos) {
      ++assignment;
    }
    if (assignment > first && assignment < positional.size()) {
      std::string model = positional[1];
      for (size_t i = first; i < assignment; ++i) model += " " + positional[i];
      *error =
          "set takes NAME=VALUE after the model: a model name with spaces must be quoted, "
          "as in: capsdb set \"" +
          model + "\" " + positional[assignment];
      return false;
    }
  }
  for (size_t i = first; i < positional.size(); ++i) {
    if (command == Command::kSet) {
      if (!ParseAssignment("set", positional[i], 0, options, error)) return false;
    } else {
      options->names.push_back(positional[i]);
    }
  }
  if (positional.size() > first) positional.resize(first);
  if (command == Command::kSet && options->edits.empty() && positional.size() == first) {
    *error = "set needs NAME=VALUE after the model name";
    return false;
  }
  if (command == Command::kReset && positional.size() == first &&
      options->names.empty() == !options->all) {
    *error = "reset needs the names of saved values, or --all, but not both";
    return false;
  }
  return true;
}

// Extra words after a command's arguments are most often a model name with spaces, unquoted.
std::string UnquotedModelHint(const std::vector<std::string>& positional, size_t wanted) {
  const size_t model_words = positional.size() - wanted;  // the words left for the model
  std::string model;
  for (size_t i = 1; i <= model_words; ++i) model += (i > 1 ? " " : "") + positional[i];
  std::string example = "capsdb " + positional.front() + " \"" + model + "\"";
  if (wanted == 2) example += " " + positional.back();
  return positional.front() + " got " + std::to_string(positional.size() - 1) +
         " arguments where it takes " + std::to_string(wanted) +
         ": a model name with spaces must be quoted, as in: " + example;
}

}  // namespace

ParseOutcome ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  std::vector<std::string> positional;
  bool options_ended = false;
  bool object_option_seen = false;  // only "models" refuses these
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return ParseOutcome::kHelp;
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto spec = Specs().find(name);
    if (spec == Specs().end()) {
      *error = "unknown option " + name;
      return ParseOutcome::kUsageError;
    }
    std::string value;
    if (spec->second.takes == Takes::kFlag) {
      if (equals != std::string::npos) {
        *error = name + " takes no value";
        return ParseOutcome::kUsageError;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      *error = name + " needs a value";
      return ParseOutcome::kUsageError;
    }
    if (!Apply(name, value, options, error)) return ParseOutcome::kUsageError;
    if (!spec->second.models_too) object_option_seen = true;
  }

  if (positional.empty()) {
    *error = "no command given";
    return ParseOutcome::kUsageError;
  }
  const std::string command = positional.front();
  if (command == "help") return ParseOutcome::kHelp;
  if (command == "lint") {
    options->command = Command::kLint;
    options->inputs.assign(positional.begin() + 1, positional.end());
    if (options->inputs.empty()) *error = "lint needs an archive or description files";
    if (object_option_seen || options->library || options->archive) {
      *error = "lint accepts only --json";
    }
    return error->empty() ? ParseOutcome::kRun : ParseOutcome::kUsageError;
  }
  static const std::map<std::string, std::pair<Command, size_t>> commands = {
      {"models", {Command::kModels, 0}}, {"show", {Command::kShow, 1}},
      {"item", {Command::kItem, 2}},     {"data", {Command::kData, 2}},
      {"update", {Command::kUpdate, 1}}, {"list", {Command::kList, 1}},
      {"set", {Command::kSet, 1}},       {"reset", {Command::kReset, 1}},
      {"rcf", {Command::kRcf, 1}},       {"rcf-remove", {Command::kRcfRemove, 1}},
  };
  const auto found = commands.find(command);
  if (found == commands.end()) {
    *error = "unknown command " + command;
    return ParseOutcome::kUsageError;
  }
  options->command = found->second.first;
  const size_t wanted = found->second.second;
  if (!ParseListArguments(positional, options, error)) return ParseOutcome::kUsageError;
  if (positional.size() - 1 > wanted && wanted >= 1) {
    *error = UnquotedModelHint(positional, wanted);
    return ParseOutcome::kUsageError;
  }
  if (positional.size() - 1 != wanted) {
    *error = command + (wanted == 0   ? " takes no arguments"
                        : wanted == 1 ? " needs a model name"
                                      : " needs a model name and an item name");
    return ParseOutcome::kUsageError;
  }
  if (options->command == Command::kModels && object_option_seen) {
    *error = "models accepts only --archive, --library and --json";
    return ParseOutcome::kUsageError;
  }
  if (wanted >= 1) options->model = positional[1];
  if (wanted >= 2) options->item = positional[2];
  if (options->model.empty() && wanted >= 1) {
    *error = "the model name is empty";
    return ParseOutcome::kUsageError;
  }
  if (options->no_store && (options->store || options->rcf)) {
    *error = "--no-store cannot be combined with --store or --rcf";
    return ParseOutcome::kUsageError;
  }
  if (options->all && options->command != Command::kReset) {
    *error = "--all belongs to the reset command";
    return ParseOutcome::kUsageError;
  }
  return ParseOutcome::kRun;
}

}  // namespace capsdb::tool
