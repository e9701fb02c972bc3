#include "forwarded_commands.h"

#include "ppd_import.h"

namespace capsdb::tool {

const std::vector<ForwardedCommand>& ForwardedCommands() {
  // {"name", "ARGUMENTS [OPTIONS]", "what it does", &NameCommand},
  static const std::vector<ForwardedCommand> commands = {
      {"import-ppd", "FILE.ppd[.gz]... -o ARCHIVE.psz [--quiet]",
       "one model per PPD, named by its ModelName; prints what did not map",
       &capsdb::ppd::RunImportPpd},
  };
  return commands;
}

}  // namespace capsdb::tool
