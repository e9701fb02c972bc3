/*
 * Turns argv into an Options record plus an outcome: run, help, version, or a usage error with its
 * message. Static tables of options and commands drive the CLI11 setup, the help texts and the
 * suggestions alike, so these cannot drift apart. ParseOptions registers the commands, lets
 * Arranged reorder the words and runs CLI11. TakeCommand then replays the parsed options through
 * Apply in command-line order and checks the positional words. A new option needs a table row and
 * a branch in Apply.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <utility>

#include "forwarded_commands.h"
#include "suggest.h"

namespace capsdb::tool {

namespace {

// Which commands take an option: a command takes the options of every group it names.
enum Group : unsigned {
  // The values are single bits, so a command's groups can be joined with | and tested with &.
  kEditGroup = 1,    // value edits, a what-if
  kObjectGroup = 2,  // how the object is created
  kResetGroup = 4,   // --all
  kCommonGroup = 8,  // where the library and archive are
  kJsonGroup = 16,   // --json alone (lint)
  kServeGroup = 32,  // --port
};

// One option as the parser, the help and the suggestions see it. The name must match the string
// compared in Apply exactly, and a null value makes AddOptions register a flag that takes no
// argument.
struct OptionSpec {
  const char* name;
  const char* value;  // null: a flag
  unsigned group;
  const char* help;  // lines after the first are indented under it
};

// Row order is the order within a help section. Each name stands once: a second row would make
// UnknownOption count the commands that take it twice.
const OptionSpec kOptionSpecs[] = {
    {"--set", "NAME=VALUE", kEditGroup, "validated set (mode 0)"},
    {"--force", "NAME=VALUE", kEditGroup,
     "forced set (mode 1): constraints are evaluated at the next read"},
    {"--login-set", "NAME=VALUE", kEditGroup,
     "set as the pop-up before print does with the login name (mode 2)"},
    {"--reset", "NAME", kEditGroup, "back to the default value"},
    {"--set-many", "JSON", kEditGroup,
     "several forced sets from a JSON object {\"NAME\": \"VALUE\", ...}"},
    {"--reset-many", "JSON", kEditGroup, "several resets from a JSON array [\"NAME\", ...]"},
    {"--login", "USER", kObjectGroup, "login user name (default: the user running capsdb)"},
    {"--popup", nullptr, kObjectGroup, "create the object with the pop-up flag set"},
    {"--driver", "NAME", kObjectGroup, "driver name the library asks its host for"},
    {"--printer", "NAME", kObjectGroup, "printer (queue) name the library asks its host for"},
    {"--community", "NAME", kObjectGroup, "SNMP community name the library asks its host for"},
    {"--store", "DIR", kObjectGroup,
     "data store folder, one file per named value; made at the first write\n"
     "(default: $XDG_STATE_HOME/capsdb/MODEL, else\n"
     "~/.local/state/capsdb/MODEL, MODEL percent-encoded)"},
    {"--no-store", nullptr, kObjectGroup, "create the object without a data store"},
    {"--rcf", "FILE", kObjectGroup,
     "check FILE and store it as the customisation document \"UI_Customize\"\n"
     "first; a file that is not a well-formed rcf document is refused and\n"
     "the stored one kept; names the model lacks are warned about"},
    {"--plugins", "FILE", kObjectGroup,
     "lend the library a plug-in host that answers from the JSON FILE;\n"
     "values set on plug-in items are kept in the data store"},
    {"--all", nullptr, kResetGroup, "forget every saved value"},
    {"--port", "N", kServeGroup, "the port to listen on at 127.0.0.1 (default: a free one)"},
    {"--library", "PATH", kCommonGroup,
     "the library to load (default: ../lib/libvomelqcd.so from capsdb)"},
    {"--archive", "FILE", kCommonGroup,
     "use FILE as description archive instead of the one beside the\n"
     "library (both are linked side by side in a private temporary folder)"},
    {"--json", nullptr, kCommonGroup | kJsonGroup, "print JSON instead of the readable form"},
};

// A help section: options whose group shares the bit are printed under the heading.
struct GroupHeading {
  unsigned group;
  const char* heading;
};
// Sections are printed in this order. kJsonGroup has no heading here, so --json appears under the
// common options, and CommandHelp prints it itself for a command that has kJsonGroup without
// kCommonGroup.
const GroupHeading kGroupHeadings[] = {
    {kEditGroup,
     "edits (applied in the order given, after the saved settings; a what-if: nothing is "
     "saved)"},
    {kObjectGroup, "object options"},
    {kResetGroup, "reset options"},
    {kServeGroup, "serve options"},
    {kCommonGroup, "common options"},
};

// What a command that works on one model's object accepts; reset adds kResetGroup to it.
constexpr unsigned kObjectCommandGroups = kEditGroup | kObjectGroup | kCommonGroup;

// One command of the tool. Besides a count or -1, wanted can be -2, which means an optional model
// name, as serve has it. For set and reset it is 1 although they take lists, because
// ParseListArguments removes the list before the words are counted.
struct CommandSpec {
  const char* name;
  Command command;
  const char* synopsis;  // after "capsdb NAME"
  const char* label;     // the command as the list of commands shows it
  int wanted;            // positional words after the name; -1: a list
  unsigned groups;
  const char* summary;  // lines after the first are indented under it
};

// The order here is the order of the usage lines and of the command list. ParseOptions keeps
// references and pointers into this table, which works because it lives as long as the program.
const CommandSpec kCommandSpecs[] = {
    {"models", Command::kModels, "[--archive FILE] [--library PATH] [--json]", "models", 0,
     kCommonGroup, "the models described in the archive, one per line"},
    {"show", Command::kShow, "MODEL [OPTIONS]", "show MODEL", 1, kObjectCommandGroups,
     "every feature, option and attribute: type, value, default, hidden and\n"
     "constrained marks, options with their disabled marks and the reasons,\n"
     "limits; with edits, also the items whose state they changed"},
    {"list", Command::kList, "MODEL [OPTIONS]", "list MODEL", 1, kObjectCommandGroups,
     "one line per item: \"name: *current other...\"; \"!\" marks an option\n"
     "that cannot be chosen now"},
    {"item", Command::kItem, "MODEL NAME [OPTIONS]", "item MODEL NAME", 2, kObjectCommandGroups,
     "the full description and the static information of one item"},
    {"data", Command::kData, "MODEL NAME [OPTIONS]", "data MODEL NAME", 2, kObjectCommandGroups,
     "the data items of one item for its current value"},
    {"set", Command::kSet, "MODEL NAME=VALUE... [OPTIONS]", "set MODEL NAME=VALUE...", 1,
     kObjectCommandGroups,
     "validated sets that are saved in the store and applied, in the order\n"
     "saved, after the object is created on every later run"},
    {"reset", Command::kReset, "MODEL (NAME... | --all) [OPTIONS]", "reset MODEL NAME...", 1,
     kObjectCommandGroups | kResetGroup,
     "forgets saved values (--all: every one); the items go back to their\n"
     "defaults on later runs"},
    {"rcf", Command::kRcf, "MODEL [OPTIONS]", "rcf MODEL", 1, kObjectCommandGroups,
     "prints the stored customisation document"},
    {"rcf-remove", Command::kRcfRemove, "MODEL [OPTIONS]", "rcf-remove MODEL", 1,
     kObjectCommandGroups, "removes the stored customisation document"},
    {"update", Command::kUpdate, "MODEL [OPTIONS]", "update MODEL", 1, kObjectCommandGroups,
     "refreshes the object from the printer and reports the result\n"
     "(with the stand-in companion libraries, --printer names a printer\n"
     "scenario file, e.g. samples/printers/same_model_bidi.json, or a real\n"
     "printer: ipp://HOST:PORT/PATH, snmp://HOST[:PORT] or a CUPS queue)"},
    {"lint", Command::kLint, "ARCHIVE.psz | FILE.psd... [--json]", "lint ARCHIVE.psz | FILE.psd...",
     -1, kJsonGroup,
     "checks descriptions for faults the library skips quietly; files are\n"
     "read with InnerData.psd and their .chk files from beside them.\n"
     "Exit status: 0 clean, 3 warnings only, 4 errors, 1 unreadable input"},
    {"serve", Command::kServe, "[MODEL] [--port N] [OPTIONS]", "serve [MODEL]", -2,
     kServeGroup | kObjectGroup | kCommonGroup,
     "shows the model (else the first) as a print dialog in a web page, driven\n"
     "by the library; listens on 127.0.0.1 only and prints the page's URL,\n"
     "which carries a random token that every request needs"},
};

const char kIntroduction[] =
    "Loads the capabilities library the way a printer driver does and reports what it answers.\n"
    "A model name with spaces is one argument: quote it.\n";

const char kClosing[] =
    "The readable form fits the terminal's width, else $COLUMNS, else 80 columns.\n"
    "\n"
    "Exit status: 0 done; 1 failure (library or archive not loadable, no description for the\n"
    "model, unknown item, an edit or saved setting refused, a customisation document refused,\n"
    "store not usable, output not written, update result 4, 5 or 6); 2 bad usage.\n";

// "  LABEL  first line\n" with the later lines of text under the first, at column `column`.
std::string Entry(const std::string& label, const std::string& text, size_t column) {
  // With column 21, "show MODEL" takes 12 characters with its indent and gets 9 spaces. A label
  // that would leave no space before the text, such as "set MODEL NAME=VALUE..." with 25
  // characters, stands on a line of its own and the text starts on the next.
  std::string out = "  " + label;
  if (out.size() + 1 > column) {
    out += "\n" + std::string(column, ' ');
  } else {
    out += std::string(column - out.size(), ' ');
  }
  for (char c : text) {
    out += c;
    // The padding follows each line break, so table texts carry bare line breaks and no
    // indentation of their own.
    if (c == '\n') out += std::string(column, ' ');
  }
  return out + "\n";
}

std::string OptionLabel(const OptionSpec& spec) {
  // A flag has a null value, which must not reach the string concatenation.
  return spec.value ? std::string(spec.name) + " " + spec.value : std::string(spec.name);
}

// The options of the groups, under their headings.
std::string OptionSections(unsigned groups, bool with_general) {
  std::string out;
  for (const GroupHeading& heading : kGroupHeadings) {
    // A heading is printed when the caller asks for its bit, so a command's help shows no empty
    // sections.
    if (!(groups & heading.group)) continue;
    out += std::string("\n") + heading.heading + ":\n";
    for (const OptionSpec& spec : kOptionSpecs) {
      if (spec.group & heading.group) out += Entry(OptionLabel(spec), spec.help, 24);
    }
    // The general options have no table rows, since CLI11 handles them apart from the commands'
    // options; the full usage adds them here by hand.
    if (heading.group == kCommonGroup && with_general) {
      out +=
          Entry("--version", "print the versions of capsdb and the library, and the archive", 24);
      out += Entry("-h, --help", "print this text; COMMAND --help: the help of one command", 24);
    }
  }
  return out;
}

// Builds the full help from the command and option tables and the forwarded commands, so a new row
// shows up here without further work.
std::string Usage() {
  std::string out;
  bool first = true;
  auto usage_line = [&](const std::string& name, const std::string& synopsis) {
    // The seven spaces are as wide as "usage: ", which lines up the later usage lines under the
    // first.
    out += std::string(first ? "usage: " : "       ") + "capsdb " + name + " " + synopsis + "\n";
    first = false;
  };
  for (const CommandSpec& spec : kCommandSpecs) usage_line(spec.name, spec.synopsis);
  for (const ForwardedCommand& forwarded : ForwardedCommands()) {
    usage_line(forwarded.name, forwarded.synopsis);
  }
  out += std::string("\n") + kIntroduction + "\ncommands:\n";
  for (const CommandSpec& spec : kCommandSpecs) out += Entry(spec.label, spec.summary, 21);
  for (const ForwardedCommand& forwarded : ForwardedCommands()) {
    out += Entry(forwarded.name, forwarded.summary, 21);
  }
  out += OptionSections(kEditGroup | kObjectGroup | kServeGroup | kCommonGroup, true);
  // --all is described with reset; lint's --json is the common one.
  return out + "\n" + kClosing;
}

// Builds the help of one command: its usage line, its summary as a paragraph, then the sections of
// the groups it takes.
std::string CommandHelp(const CommandSpec& spec) {
  std::string out = std::string("usage: capsdb ") + spec.name + " " + spec.synopsis + "\n\n";
  std::string summary = spec.summary;
  // The line breaks in the table suit the narrower column of the command list, so they become
  // spaces before the text is wrapped again.
  for (size_t at = 0; (at = summary.find('\n', at)) != std::string::npos; ++at) {
    summary.replace(at, 1, " ");
  }
  // Rewrapped to 80 columns as one paragraph.
  std::string line;
  // Takes one word a round. After the last word, end is the size of the text and at becomes one
  // more, which ends the loop; the <= also lets an empty summary pass through once.
  for (size_t at = 0; at <= summary.size();) {
    size_t end = summary.find(' ', at);
    if (end == std::string::npos) end = summary.size();
    const std::string word = summary.substr(at, end - at);
    // The 1 is the space before the word: 74 characters and a word of 5 make exactly 80 and stay
    // together, while 75 and 5 start a new line. A single longer word is kept whole.
    if (!line.empty() && line.size() + 1 + word.size() > 80) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  // The last line is still pending when the loop ends. The full stop is added here, so summaries
  // in the table end without one.
  out += line + ".\n";
  unsigned groups = spec.groups;
  // This is the case of lint. OptionSections has no heading for kJsonGroup and would leave --json
  // out.
  if (groups & kJsonGroup && !(groups & kCommonGroup)) {
    out += "\noptions:\n" + Entry("--json", "print JSON instead of the readable form", 24);
    groups &= ~kJsonGroup;
  }
  out += OptionSections(groups, false);
  return out + Entry("-h, --help", "print this text", 24);
}

// Splits at the first "=" and appends a set edit with the given mode. "A=b=c" gives the name "A"
// and the value "b=c", and "A=" sets an empty value, but "=x" is refused for want of a name. The
// option string just names the culprit in the message; on failure no edit is added.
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

// Records one occurrence of an option in *options. TakeCommand calls it once per occurrence in
// command-line order, so edits pile up in the order given, while for options with a single field
// the last one wins. A name without a branch here is ignored and still counts as success, so a new
// table row needs its branch.
bool Apply(const std::string& option, const std::string& value, Options* options,
           std::string* error) {
  if (option == "--set") return ParseAssignment(option, value, 0, options, error);
  if (option == "--force") return ParseAssignment(option, value, 1, options, error);
  if (option == "--login-set") return ParseAssignment(option, value, 2, options, error);
  if (option == "--reset" || option == "--set-many" || option == "--reset-many") {
    // An empty JSON text is not refused here; the JSON of --set-many and --reset-many is stored as
    // given, without being parsed.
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
  } else if (option == "--port") {
    char* end = nullptr;
    const long port = std::strtol(value.c_str(), &end, 10);
    // The end pointer must reach the terminator, which refuses "80x". An empty value needs its own
    // test, as strtol stops at the terminator there too. A number too large for long comes back as
    // the largest or smallest long and fails the range test, so the cast below cannot lose digits.
    // Zero is accepted.
    if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
      *error = "--port needs a port number from 0 to 65535, got \"" + value + "\"";
      return false;
    }
    options->port = static_cast<int>(port);
  }
  return true;
}

// "set" and "reset" take lists after the model: assignments become validated sets, names the
// saved values to forget. They are taken out of positional, so the arity check sees the model.
bool ParseListArguments(std::vector<std::string>& positional, Options* options,
                        std::string* error) {
  // Other commands pass through untouched, so TakeCommand can call this for each command with a
  // fixed word count.
  const Command command = options->command;
  if (command != Command::kSet && command != Command::kReset) return true;
  // Edit options have already been applied by now. Mixing them with the list would blur which
  // values are to be saved, so they are refused before the list adds its own edits.
  if (!options->edits.empty()) {
    *error = positional.front() + " takes its values as arguments, not as edit options";
    return false;
  }
  // Index 0 holds the command's name and index 1 the model, so the list starts at 2.
  const size_t first = 2;
  if (command == Command::kSet) {
    // Words without "=" before the first assignment belong to an unquoted model name.
    size_t assignment = first;
    while (assignment < positional.size() &&
           positional[assignment].find('=') == std::string::npos) {
      ++assignment;
    }
    // For the words set, Big, Printer, A=1 the first assignment is at index 3, so "Big Printer" is
    // suggested as the quoted model. Without any assignment the loop reaches the end, and
    // ParseAssignment below reports the first stray word instead.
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
      // Mode 0 is the validated set, the same as --set.
      if (!ParseAssignment("set", positional[i], 0, options, error)) return false;
    } else {
      options->names.push_back(positional[i]);
    }
  }
  // The guard matters: with the model missing, resize would add an empty word, and the arity check
  // would no longer see that a word is absent.
  if (positional.size() > first) positional.resize(first);
  // The size test leaves a missing model to the arity check, whose message fits that case better.
  if (command == Command::kSet && options->edits.empty() && positional.size() == first) {
    *error = "set needs NAME=VALUE after the model name";
    return false;
  }
  // The comparison is true when names and --all are both absent or both given. Names alone, or
  // --all alone, pass.
  if (command == Command::kReset && positional.size() == first &&
      options->names.empty() == !options->all) {
    *error = "reset needs the names of saved values, or --all, but not both";
    return false;
  }
  return true;
}

// Extra words after a command's arguments are most often a model name with spaces, unquoted.
std::string UnquotedModelHint(const std::vector<std::string>& positional, size_t wanted) {
  // For item with the words Big Printer Tray, positional has 4 entries and wanted is 2, so 2 words
  // form the model and the example reads: capsdb item "Big Printer" Tray. The caller must make
  // sure there are more words than wanted, or the subtraction goes wrong.
  const size_t model_words = positional.size() - wanted;  // the words left for the model
  std::string model;
  for (size_t i = 1; i <= model_words; ++i) model += (i > 1 ? " " : "") + positional[i];
  std::string example = "capsdb " + positional.front() + " \"" + model + "\"";
  // With two wanted words the last one is taken as the item name and stays outside the quotes.
  if (wanted == 2) example += " " + positional.back();
  return positional.front() + " got " + std::to_string(positional.size() - 1) +
         " arguments where it takes " + std::to_string(wanted) +
         ": a model name with spaces must be quoted, as in: " + example;
}

// " (did you mean X or Y?)" for the nearest names, or nothing.
std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& names) {
  const std::vector<std::string> nearest = NearestNames(wanted, names);
  if (nearest.empty()) return {};
  std::string text = "; did you mean ";
  for (size_t i = 0; i < nearest.size(); ++i) {
    // The last of several names is joined with "or", the ones between with commas: A, B or C.
    text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
  }
  return text + "?";
}

// An option the command does not take: named with the commands that do take it, or with the
// command's options nearest to it.
std::string UnknownOption(const std::string& word, const CommandSpec& command) {
  // Cuts off an attached value, so --port=80 is looked up as --port; without "=" the whole word is
  // kept.
  const std::string name = word.substr(0, word.find('='));
  std::vector<std::string> takers;
  for (const OptionSpec& option : kOptionSpecs) {
    if (name != option.name) continue;
    for (const CommandSpec& other : kCommandSpecs) {
      if (other.groups & option.group) takers.push_back(other.name);
    }
  }
  // With one taker the message can name it: --port given to show belongs to the serve command.
  // With several, as for --set given to lint, it just says that the command does not take the
  // option.
  if (takers.size() == 1) return name + " belongs to the " + takers.front() + " command";
  if (!takers.empty()) return command.name + std::string(" does not take ") + name;
  // No command knows the name, so it is likely a typing slip. The candidates are limited to what
  // this command accepts, plus --help, which has no table row.
  std::vector<std::string> known = {"--help"};
  for (const OptionSpec& option : kOptionSpecs) {
    if (command.groups & option.group) known.push_back(option.name);
  }
  return "unknown option " + name + DidYouMean(name, known);
}

// The names to suggest for a mistyped command; help is added by hand because it is in neither
// table.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& spec : kCommandSpecs) names.push_back(spec.name);
  for (const ForwardedCommand& forwarded : ForwardedCommands()) names.push_back(forwarded.name);
  names.push_back("help");
  return names;
}

// The command's options, as CLI11 options of the subcommand; each maps back to its spec.
void AddOptions(CLI::App* command, unsigned groups,
                std::map<const CLI::Option*, const OptionSpec*>* specs) {
  for (const OptionSpec& spec : kOptionSpecs) {
    if (!(groups & spec.group)) continue;
    CLI::Option* option;
    if (spec.value) {
      option = command->add_option(spec.name)
                   ->expected(1)
                   ->type_name(spec.value)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
      // Without this CLI11 would accept a value on a flag, and --json=false would reach Apply as a
      // plain --json.
      option = command->add_flag(spec.name)->disable_flag_override();
    }
    (*specs)[option] = &spec;
  }
}

// The words and options of a parsed command, in command-line order, into *options.
ParseOutcome TakeCommand(const CommandSpec& spec, const CLI::App& command,
                         std::vector<std::string> words,
                         const std::map<const CLI::Option*, const OptionSpec*>& specs,
                         Options* options, std::string* error) {
  for (const std::string& extra : command.remaining()) {
    // An unknown option ends up among the leftovers because the command allows extras; a lone "-"
    // counts as a word. Words from after "--" are already in words and skip this test, so they may
    // begin with a dash.
    if (extra.size() > 1 && extra[0] == '-') {
      *error = UnknownOption(extra, spec);
      return ParseOutcome::kUsageError;
    }
    words.push_back(extra);
  }
  // Each occurrence of an option is one entry of the parse order; its values come in turn.
  std::map<const CLI::Option*, size_t> taken;
  for (const CLI::Option* option : command.parse_order()) {
    const auto found = specs.find(option);
    if (found == specs.end()) continue;  // the positional words
    // For --set A=1 --reset B --set C=3 the parse order is set, reset, set. The count for --set
    // goes 0, then 1, and picks A=1, then C=3, so the edits keep the order A, B, C across
    // different options.
    const size_t index = taken[option]++;
    // A flag hands Apply an empty string, whatever CLI11 stored as its result.
    const std::string value = index < option->results().size() && found->second->value
                                  ? option->results()[index]
                                  : std::string();
    if (!Apply(found->second->name, value, options, error)) return ParseOutcome::kUsageError;
  }

  // Must be set before ParseListArguments, which reads the command from *options.
  options->command = spec.command;
  if (spec.command == Command::kLint) {
    options->inputs = std::move(words);
    if (options->inputs.empty()) *error = "lint needs an archive or description files";
    // The outcome is read from *error itself, so the string must be empty when ParseOptions is
    // called.
    return error->empty() ? ParseOutcome::kRun : ParseOutcome::kUsageError;
  }
  // The command's name goes first, so the number of arguments is one less than the size, and the
  // messages can take the name from the front.
  std::vector<std::string> positional = {spec.name};
  positional.insert(positional.end(), words.begin(), words.end());
  if (spec.wanted == -2) {  // an optional model
    if (words.size() > 1) {
      *error = UnquotedModelHint(positional, 1);
      return ParseOutcome::kUsageError;
    }
    // Without a word the model stays as it was in *options, and no word is demanded.
    if (!words.empty()) options->model = words.front();
    // This branch returns early, so it needs its own copy of the test made at the end for the
    // other commands.
    if (options->no_store && (options->store || options->rcf)) {
      *error = "--no-store cannot be combined with --store or --rcf";
      return ParseOutcome::kUsageError;
    }
    return ParseOutcome::kRun;
  }
  // The negative values of wanted have been dealt with above; cast to size_t they would become
  // huge counts.
  const size_t wanted = static_cast<size_t>(spec.wanted);
  // Has to come before the counting: it cuts the lists of set and reset off positional, and with
  // them still there a valid "set M A=1" would look like an unquoted model name.
  if (!ParseListArguments(positional, options, error)) return ParseOutcome::kUsageError;
  // A command that wants no words has no model to quote, so its surplus falls through to the next
  // test.
  if (positional.size() - 1 > wanted && wanted >= 1) {
    *error = UnquotedModelHint(positional, wanted);
    return ParseOutcome::kUsageError;
  }
  if (positional.size() - 1 != wanted) {
    *error = spec.name + std::string(wanted == 0   ? " takes no arguments"
                                     : wanted == 1 ? " needs a model name"
                                                   : " needs a model name and an item name");
    return ParseOutcome::kUsageError;
  }
  if (wanted >= 1) options->model = positional[1];
  if (wanted >= 2) options->item = positional[2];
  // An argument of "" counts as a word and passes the arity test, so emptiness is checked apart.
  if (options->model.empty() && wanted >= 1) {
    *error = "the model name is empty";
    return ParseOutcome::kUsageError;
  }
  // --store names the very folder that --no-store rules out, and --rcf has a document to store.
  if (options->no_store && (options->store || options->rcf)) {
    *error = "--no-store cannot be combined with --store or --rcf";
    return ParseOutcome::kUsageError;
  }
  return ParseOutcome::kRun;
}

// The words of argv for CLI11: a command's options given before its name move behind it, as
// the tool has always taken options anywhere; words after "--" go to *after_dashes, since they
// are the command's words whatever they look like. The tool's own options stay in front.
std::vector<std::string> Arranged(int argc, const char* const* argv,
                                  std::vector<std::string>* after_dashes) {
  // Skips the program's name, so argc must be at least 1.
  std::vector<std::string> words(argv + 1, argv + argc);
  const auto dashes = std::find(words.begin(), words.end(), "--");
  // The "--" itself is dropped too. CLI11 never sees the words behind it; ParseOptions appends
  // them to the command's words after parsing.
  if (dashes != words.end()) {
    after_dashes->assign(dashes + 1, words.end());
    words.erase(dashes, words.end());
  }
  std::vector<std::string> front, moved;
  size_t at = 0;
  // Walks over the options before the first plain word, which is taken as the command. For --json
  // --library L show M the result is --library L show M --json.
  for (; at < words.size() && words[at].size() > 1 && words[at][0] == '-'; ++at) {
    const std::string name = words[at].substr(0, words[at].find('='));
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : kOptionSpecs) {
      if (name == option.name) spec = &option;
    }
    // These two are options of the tool as well as of commands, so before the command they stay in
    // front. Unknown words and --version have no table row and stay there too.
    const bool own = name == "--library" || name == "--archive";
    std::vector<std::string>& to = spec && !own ? moved : front;
    to.push_back(words[at]);
    // The name equals the whole word just when no "=value" is attached; then the next word is the
    // value and goes along. Otherwise in --login bob show M the word bob would pass for the
    // command.
    if ((spec && spec->value) && name == words[at] && at + 1 < words.size()) {
      to.push_back(words[++at]);
    }
  }
  if (at == words.size()) return words;  // no command: nothing to move behind
  for (const ForwardedCommand& forwarded : ForwardedCommands()) {
    if (words[at] == forwarded.name) return words;  // its words are its own
  }
  front.insert(front.end(), words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  // The moved options go behind the last word, still in their own order, so edits given before the
  // command follow those given after it.
  front.insert(front.end(), moved.begin(), moved.end());
  return front;
}

}  // namespace

// Fills *options and returns what to do next; *message receives the help text or the reason for a
// usage error. CLI11 does the splitting into options and words, while most checks with tailored
// messages run afterwards on what it leaves over.
ParseOutcome ParseOptions(int argc, const char* const* argv, Options* options,
                          std::string* message) {
  CLI::App app("", "capsdb");
  app.formatter_fn([](const CLI::App*, std::string, CLI::AppFormatMode) { return Usage(); });
  // Leftover words are kept for remaining() instead of raising an error, so the checks below can
  // offer suggestions.
  app.allow_extras();
  // One command a run: a later word that names a command is a word of the first (a model or an
  // item may be called "list").
  app.require_subcommand(0, 1);
  bool version = false;
  app.add_flag("--version", version)->disable_flag_override();
  // Before the command they name the library and archive for --version, and for the command.
  std::optional<std::string> library;
  std::optional<std::string> archive;
  app.add_option("--library", library)->type_name("PATH");
  app.add_option("--archive", archive)->type_name("FILE");

  // One map serves the commands together: each command has CLI11 option objects of its own, so a
  // pointer identifies the option without doubt.
  std::map<const CLI::Option*, const OptionSpec*> specs;
  // Sized up front and not to be resized later, since CLI11 holds a reference to each element and
  // writes the positional words there during parse.
  std::vector<std::vector<std::string>> words(std::size(kCommandSpecs));
  std::vector<std::pair<CLI::App*, const CommandSpec*>> commands;
  for (size_t i = 0; i < std::size(kCommandSpecs); ++i) {
    const CommandSpec& spec = kCommandSpecs[i];
    CLI::App* command = app.add_subcommand(spec.name);
    // Lets an unknown option reach TakeCommand, which can name the commands that take it.
    command->allow_extras();
    // CLI11 hands the help request on to the chosen command, so this replaces the full usage with
    // the help of that command alone.
    command->formatter_fn(
        [&spec](const CLI::App*, std::string, CLI::AppFormatMode) { return CommandHelp(spec); });
    command->add_option("words", words[i])->group("");
    AddOptions(command, spec.groups, &specs);
    commands.emplace_back(command, &spec);
  }
  // A forwarded command gets every word after its name, --help included.
  std::vector<std::pair<CLI::App*, const ForwardedCommand*>> forwarded;
  for (const ForwardedCommand& command : ForwardedCommands()) {
    CLI::App* sub = app.add_subcommand(command.name);
    // CLI11 stops interpreting at the first word it does not know and leaves the rest in
    // remaining().
    sub->prefix_command();
    // Called without a name it removes the help flag, so --help stays among the words passed on.
    sub->set_help_flag();
    forwarded.emplace_back(sub, &command);
  }
  CLI::App* help = app.add_subcommand("help");
  std::vector<std::string> help_topic;
  help->add_option("words", help_topic)->group("");

  std::vector<std::string> after_dashes;
  try {
    std::vector<std::string> arguments = Arranged(argc, argv, &after_dashes);
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes the words last first
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    *message = app.help();
    // CallForHelp is a kind of ParseError, so its handler has to stand first, or a request for
    // help would end as a usage error.
    return ParseOutcome::kHelp;
  } catch (const CLI::ParseError& failure) {
    *message = failure.what();
    return ParseOutcome::kUsageError;
  }

  // The full usage is the fallback: it stays when no topic is given or when the topic is not in
  // the command table, as with a forwarded command.
  if (help->parsed()) {
    *message = Usage();
    for (const auto& [command, spec] : commands) {
      if (!help_topic.empty() && help_topic.front() == spec->name) *message = CommandHelp(*spec);
    }
    return ParseOutcome::kHelp;
  }
  // Comes before the checks on leftovers and options, since a forwarded command's words are not
  // for this parser to judge.
  for (const auto& [sub, command] : forwarded) {
    if (!sub->parsed()) continue;
    options->command = Command::kForwarded;
    // Points into what ForwardedCommands() returns, so that list has to outlive *options.
    options->forwarded = command;
    options->forwarded_arguments = sub->remaining();
    return ParseOutcome::kRun;
  }
  // Words the command did not take: options of no command, or an unknown command.
  for (const std::string& extra : app.remaining()) {
    // The leftovers seen here are those of the tool itself; a command's own are examined in
    // TakeCommand. The first one decides the message, and this test precedes --version, so
    // "--version shwo" is a usage error.
    if (extra.size() > 1 && extra[0] == '-') {
      *message = "unknown option " + extra.substr(0, extra.find('=')) +
                 DidYouMean(extra.substr(0, extra.find('=')), {"--help", "--version"}) +
                 "; the options of a command follow it";
    } else {
      *message = "unknown command " + extra + DidYouMean(extra, CommandNames());
    }
    return ParseOutcome::kUsageError;
  }
  // Set before TakeCommand runs, so a --library or --archive given after the command replaces the
  // one given before it.
  options->library = library;
  options->archive = archive;
  // Wins over a command on the same line; the library and archive are already filled in for the
  // caller.
  if (version) return ParseOutcome::kVersion;
  for (size_t i = 0; i < commands.size(); ++i) {
    const auto& [command, spec] = commands[i];
    if (!command->parsed()) continue;
    // CLI11 accepted these as the tool's own options, so a command without the common group, such
    // as lint, has to refuse them here.
    if ((library || archive) && !(spec->groups & kCommonGroup)) {
      *message = spec->name + std::string(" takes neither --library nor --archive");
      return ParseOutcome::kUsageError;
    }
    // With "show -- -x" the dashed part holds -x, which is added here as a plain word and becomes
    // the model.
    std::vector<std::string> all_words = words[i];
    all_words.insert(all_words.end(), after_dashes.begin(), after_dashes.end());
    // At most one command can have been parsed, so the first match settles the outcome.
    return TakeCommand(*spec, *command, all_words, specs, options, message);
  }
  *message = "no command given";
  // Reached when neither a command nor a leftover word was found, for example with no arguments at
  // all.
  return ParseOutcome::kUsageError;
}

}  // namespace capsdb::tool
