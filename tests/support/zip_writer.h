// Writes small ZIP archives from in-memory entries. Tests build their description archives with
// it at run time, and the build packs the bundled sample archive with it.
#ifndef CAPSDB_TESTS_SUPPORT_ZIP_WRITER_H_
#define CAPSDB_TESTS_SUPPORT_ZIP_WRITER_H_

#include <string>
#include <utility>
#include <vector>

namespace capsdb::testing {

struct ZipEntry {
  std::string name;   // stored as given; a name ending in "/" makes a directory entry
  std::string bytes;  // ignored for directory entries
};

// Writes the entries, deflated, in the given order. False when the file cannot be written.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_ZIP_WRITER_H_
