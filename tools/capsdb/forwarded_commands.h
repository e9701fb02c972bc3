// Commands that read their own arguments: the tool hands such a command every word after its
// name (--help included) and exits with the status it answers. Adding one is an entry in the
// list in forwarded_commands.cc; the list is static and owns nothing.
#ifndef CAPSDB_TOOLS_CAPSDB_FORWARDED_COMMANDS_H_
#define CAPSDB_TOOLS_CAPSDB_FORWARDED_COMMANDS_H_

#include <string>
#include <vector>

namespace capsdb::tool {

struct ForwardedCommand {
  const char* name;
  const char* synopsis;  // the usage line after "capsdb NAME"
  const char* summary;   // the help's description; later lines are indented under the first
  // Runs the command on the words after its name; answers the exit status.
  int (*run)(const std::vector<std::string>& arguments);
};

const std::vector<ForwardedCommand>& ForwardedCommands();

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_FORWARDED_COMMANDS_H_
