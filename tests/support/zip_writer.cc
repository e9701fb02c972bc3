/*
 * Packs in-memory entries into a newly created ZIP file through minizip, opening, writing and
 * closing one entry at a time and stopping at the first that fails.
 */
#include "support/zip_writer.h"

#include <minizip/zip.h>

#include <cstring>

namespace capsdb::testing {

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    info.tmz_date.tm_mday = 1;  // a fixed, valid date keeps archives identical across builds
    info.tmz_date.tm_year = 1980;
    const bool directory = !entry.name.empty() && entry.name.back() == '/';
    if (directory) info.external_fa = 0x10;  // MS-DOS directory attribute
    if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            directory ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK) {
      ok = false;
      break;
    }
    if (!directory && !entry.bytes.empty() &&
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) !=
            ZIP_OK) {
      ok = false;
    }
    // Also closes an entry whose write failed; the earlier failure stays recorded in ok.
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    if (!ok) break;
  }
  // Reached after a failed entry too, since zipClose releases the handle; a false result can
  // therefore leave a partial file at path.
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  return ok;
}

}  // namespace capsdb::testing
