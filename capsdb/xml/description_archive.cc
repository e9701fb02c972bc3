#include "capsdb/xml/description_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "capsdb/base/platform.h"

namespace capsdb {
namespace {

constexpr unsigned kChunkBytes = 2048;
constexpr uLong kDosDirectoryAttribute = 0x10;
constexpr int kCaseInsensitive = 2;  // minizip's iCaseSensitivity: ASCII letters fold

std::u16string NormaliseEntryName(std::u16string_view name) {
  std::u16string normalised(name);
  std::replace(normalised.begin(), normalised.end(), u'\\', u'/');
  if (normalised.compare(0, 2, u"./") == 0) {
    normalised.erase(0, 2);
  } else if (normalised.compare(0, 1, u"/") == 0) {
    normalised.erase(0, 1);
  }
  return normalised;
}

}  // namespace

std::unique_ptr<DescriptionArchive> DescriptionArchive::Open(const std::u16string& path) {
  std::string native_path;
  if (!platform::FromUtf16(path, platform::kThreadAnsiCodePage, &native_path)) return nullptr;
  return Open(native_path);
}

std::unique_ptr<DescriptionArchive> DescriptionArchive::Open(const std::string& native_path) {
  std::unique_ptr<DescriptionArchive> archive(new DescriptionArchive());
  if (!archive->OpenFile(native_path)) return nullptr;
  return archive;
}

bool DescriptionArchive::OpenFile(const std::string& native_path) {
  // A path with an embedded zero would open a different, shorter path.
  if (native_path.empty() || native_path.find('\0') != std::string::npos) return false;
  archive_ = unzOpen64(native_path.c_str());
  return archive_ != nullptr;
}

DescriptionArchive::~DescriptionArchive() {
  if (archive_ == nullptr) return;
  unzCloseCurrentFile(archive_);
  unzClose(archive_);
}

const std::vector<std::u16string>& DescriptionArchive::EntryNames() {
  if (!names_listed_) {
    std::set<std::u16string> names;
    for (int status = unzGoToFirstFile(archive_); status == UNZ_OK;
         status = unzGoToNextFile(archive_)) {
      std::u16string name = CurrentEntryName();
      if (!name.empty()) names.insert(std::move(name));
    }
    names_.assign(names.begin(), names.end());
    names_listed_ = true;
  }
  return names_;
}

std::u16string DescriptionArchive::CurrentEntryName() const {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::u16string();
  }
  if ((info.external_fa & kDosDirectoryAttribute) != 0) return std::u16string();
  std::string name(info.size_filename, '\0');
  if (!name.empty() && unzGetCurrentFileInfo64(archive_, nullptr, name.data(), name.size(), nullptr,
                                               0, nullptr, 0) != UNZ_OK) {
    return std::u16string();
  }
  // minizip compares names as C strings, so a stored zero ends the name for it too.
  name.resize(strnlen(name.data(), name.size()));
  // Archivers that do not set the DOS attribute still end directory names with "/".
  if (name.empty() || name.back() == '/') return std::u16string();
  std::u16string wide;
  if (!platform::ToUtf16(name, platform::kThreadAnsiCodePage, &wide)) return std::u16string();
  return wide;
}

bool DescriptionArchive::ReadEntry(std::u16string_view name, std::string* out) {
  out->clear();
  std::string narrow;
  if (!platform::FromUtf16(NormaliseEntryName(name), platform::kThreadAnsiCodePage, &narrow) ||
      narrow.find('\0') != std::string::npos) {
    return false;
  }
  if (unzLocateFile(archive_, narrow.c_str(), kCaseInsensitive) != UNZ_OK) return false;
  if (unzOpenCurrentFile(archive_) != UNZ_OK) return false;

  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
    out->reserve(static_cast<size_t>(std::min<ZPOS64_T>(info.uncompressed_size, kMaxEntryBytes)));
  }
  // A read error means corrupt data; half a document is no use to any reader, so the entry
  // counts as unreadable. A CRC mismatch only shows when closing, and is not checked.
  bool intact = true;
  for (;;) {
    if (out->size() > kMaxEntryBytes) {
      intact = false;
      break;
    }
    const size_t filled = out->size();
    out->resize(filled + kChunkBytes);
    const int read = unzReadCurrentFile(archive_, out->data() + filled, kChunkBytes);
    out->resize(filled + static_cast<size_t>(std::max(read, 0)));
    if (read < 0) intact = false;
    if (read <= 0) break;
  }
  unzCloseCurrentFile(archive_);
  if (!intact) out->clear();
  return intact;
}

}  // namespace capsdb
