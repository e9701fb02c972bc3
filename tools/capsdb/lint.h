// "capsdb lint": checks a description archive, or description files, for faults that the
// library's quiet loading would skip, and prints each with its entry and line. The checks live in
// description_lint.h; this is the command around them: reading the inputs, the two output forms
// and the exit status.
#ifndef CAPSDB_TOOLS_CAPSDB_LINT_H_
#define CAPSDB_TOOLS_CAPSDB_LINT_H_

#include <ostream>
#include <string>
#include <vector>

namespace capsdb::tool {

// Exit statuses of lint. 1 and 2 mean what they mean for every command (failure, bad usage).
constexpr int kLintClean = 0;     // no errors and no warnings (notes may be printed)
constexpr int kLintFailure = 1;   // an input could not be read; nothing was checked
constexpr int kLintWarnings = 3;  // warnings, but no errors
constexpr int kLintErrors = 4;    // at least one error

// One input ending in ".psz" is an archive; otherwise every input is a description file,
// checked as the entry of its base name, with InnerData.psd and the files' .chk checksum
// documents taken from beside them when not given.
int LintCommand(const std::vector<std::string>& inputs, bool json, std::ostream& out,
                std::ostream& err);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_LINT_H_
