#include "forwarded_commands.h"

namespace capsdb::tool {

const std::vector<ForwardedCommand>& ForwardedCommands() {
  // {"name", "ARGUMENTS [OPTIONS]", "what it does", &NameCommand},
  static const std::vector<ForwardedCommand> commands = {};
  return commands;
}

}  // namespace capsdb::tool
