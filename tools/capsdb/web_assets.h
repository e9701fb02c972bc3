// The files of the page "capsdb serve" shows, built into the tool from tools/capsdb/web so that
// it needs no file at run time and no build step. The texts are static.
#ifndef CAPSDB_TOOLS_CAPSDB_WEB_ASSETS_H_
#define CAPSDB_TOOLS_CAPSDB_WEB_ASSETS_H_

namespace capsdb::tool {

extern const char kWebIndex[];   // index.html; TOKEN_PLACEHOLDER stands for the run's token
extern const char kWebScript[];  // app.js
extern const char kWebStyle[];   // app.css

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_WEB_ASSETS_H_
