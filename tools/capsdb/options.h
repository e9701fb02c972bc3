// The command line of the capsdb tool: which command to run, on which model and item, the value
// edits to apply in the order given, and where the library, archive and data store are.
#ifndef CAPSDB_TOOLS_CAPSDB_OPTIONS_H_
#define CAPSDB_TOOLS_CAPSDB_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace capsdb::tool {

enum class Command {
  kModels,
  kShow,
  kItem,
  kData,
  kUpdate,
  kList,       // the compact listing
  kSet,        // saves validated sets in the store (the edits)
  kReset,      // forgets saved values (names, or all)
  kRcf,        // prints the stored customisation document
  kRcfRemove,  // removes it
  kLint,       // checks descriptions
  kServe,      // the print dialog page on a local web server
  kForwarded,  // a command that parses its own arguments (forwarded_commands.h)
};

struct ForwardedCommand;

// One change of values, applied after the object is created.
struct Edit {
  enum class Kind { kSet, kReset, kSetMany, kResetMany };
  Kind kind = Kind::kSet;
  int mode = 0;       // kSet only: 0 validated, 1 forced, 2 as from the login user name
  std::string name;   // kSet, kReset
  std::string value;  // kSet: the value; kSetMany, kResetMany: the JSON text
};

struct Options {
  Command command = Command::kShow;
  std::string model;
  std::string item;                 // kItem, kData
  std::vector<std::string> inputs;  // kLint: one archive or description files
  std::vector<Edit> edits;
  std::vector<std::string> names;    // kReset: the saved values to forget
  bool all = false;                  // kReset: forget every saved value
  std::optional<std::string> login;  // absent: the name of the user running the tool
  std::optional<std::string> driver;
  std::optional<std::string> printer;
  std::optional<std::string> community;
  bool popup = false;
  std::optional<std::string> store;  // absent: the default folder of the model
  bool no_store = false;
  std::optional<std::string> rcf;
  std::optional<std::string> plugins;  // a JSON file the tool's plug-in host answers from
  std::optional<std::string> library;
  std::optional<std::string> archive;
  bool json = false;
  std::optional<int> port;                       // kServe: absent or 0: a free port
  const ForwardedCommand* forwarded = nullptr;   // kForwarded: the command
  std::vector<std::string> forwarded_arguments;  // kForwarded: every word after its name
};

// kHelp: print *message (the whole usage, or one command's help); kVersion: print the version
// of the tool, library and archive (options->library and ->archive say which, if given).
enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Fills *options from argv. On kUsageError *message says what is wrong, on kHelp it holds the
// help text.
ParseOutcome ParseOptions(int argc, const char* const* argv, Options* options,
                          std::string* message);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_OPTIONS_H_
