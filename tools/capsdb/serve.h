// capsdb serve: one model at a time shown as a print dialog in a local web page, driven through
// the library's exported functions as a driver's user interface would drive them. ServeCommand
// owns the loaded library, the open model's session and the HTTP server for the whole run; the
// page and its API answer only requests that carry the run's random token.
#ifndef CAPSDB_TOOLS_CAPSDB_SERVE_H_
#define CAPSDB_TOOLS_CAPSDB_SERVE_H_

#include <ostream>
#include <string>

#include "options.h"

namespace capsdb::tool {

struct ServeSetup {
  std::string library;  // as found or given, before any --archive folder
  std::string archive;
  std::string login;
  // The default store folder of a model (empty without a home folder).
  std::string (*store_directory)(const std::string& model) = nullptr;
};

// Serves until SIGINT or SIGTERM; prints the URL on out and problems on err. The exit status.
int ServeCommand(const Options& options, const ServeSetup& setup, std::ostream& out,
                 std::ostream& err);

// 64 hex digits from the system's random source; empty when it fails.
std::string RandomToken();
// Whether the texts are equal, in a time that does not depend on where they differ.
bool SameToken(const std::string& given, const std::string& token);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_SERVE_H_
