// Where the checkout and the build tree lie, for tests that read samples or run built programs.
// Only test_paths.cc is compiled with the two folders, so every other test object stays the same
// whichever folder it is built in (and ccache can share it between checkouts).
#ifndef CAPSDB_TESTS_SUPPORT_TEST_PATHS_H_
#define CAPSDB_TESTS_SUPPORT_TEST_PATHS_H_

#include <string>

namespace capsdb::testing {

// The source checkout, e.g. SourcePath("/samples/psd") for a file under it.
std::string SourcePath(const char* relative);
// The build tree: lib/ holds the library and the sample archive, bin/ the programs.
std::string BinaryPath(const char* relative);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_TEST_PATHS_H_
