#include "capsdb/xml/description_archive.h"

#include <libdeflate.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "capsdb/base/platform.h"

namespace capsdb {
namespace {

constexpr unsigned kChunkBytes = 2048;
constexpr uLong kDosDirectoryAttribute = 0x10;
// minizip cannot locate a name this long or longer; the index keeps that behaviour.
constexpr size_t kMaxLocatableName = 256;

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

// The key under which a name is found: ASCII letters fold, as in minizip's case-insensitive
// comparison, and a stored zero ends the name, as it does for minizip's C strings.
std::string IndexKey(std::string name) {
  name.resize(strnlen(name.data(), name.size()));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

std::unique_ptr<DescriptionArchive> DescriptionArchive::Open(const std::u16string& path) {
  std::string native_path;
  if (!platform::FromUtf16(path, platform::kThreadAnsiCodePage, &native_path)) return nullptr;
  return Open(native_path);
}

std::unique_ptr<DescriptionArchive> DescriptionArchive::Open(const std::string& native_path,
                                                             ArchiveBudget budget) {
  std::unique_ptr<DescriptionArchive> archive(new DescriptionArchive(budget));
  if (!archive->OpenFile(native_path)) return nullptr;
  archive->IndexEntries();
  return archive;
}

bool DescriptionArchive::OpenFile(const std::string& native_path) {
  // A path with an embedded zero would open a different, shorter path.
  if (native_path.empty() || native_path.find('\0') != std::string::npos) return false;
  // Opening a FIFO waits for a writer, and a device may never end: only regular files qualify.
  std::error_code error;
  if (!std::filesystem::is_regular_file(native_path, error)) return false;
  archive_ = unzOpen64(native_path.c_str());
  return archive_ != nullptr;
}

DescriptionArchive::~DescriptionArchive() {
  if (decompressor_ != nullptr) {
    libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(decompressor_));
  }
  if (archive_ == nullptr) return;
  unzCloseCurrentFile(archive_);
  unzClose(archive_);
}

void DescriptionArchive::IndexEntries() {
  std::set<std::u16string> names;
  size_t count = 0;
  for (int status = unzGoToFirstFile(archive_);
       status == UNZ_OK && count < limits::kMaxArchiveEntries;
       status = unzGoToNextFile(archive_), ++count) {
    unz_file_info64 info;
    unz64_file_pos position;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(archive_, &position) != UNZ_OK) {
      continue;
    }
    std::string name(info.size_filename, '\0');
    if (!name.empty() && unzGetCurrentFileInfo64(archive_, nullptr, name.data(), name.size(),
                                                 nullptr, 0, nullptr, 0) != UNZ_OK) {
      continue;
    }
    std::string key = IndexKey(name);
    if (key.size() < kMaxLocatableName) {
      index_.emplace(std::move(key), Position{position.pos_in_zip_directory, position.num_of_file});
    }
    std::u16string listed = CurrentEntryName();
    if (!listed.empty()) names.insert(std::move(listed));
  }
  names_.assign(names.begin(), names.end());
  unzGoToFirstFile(archive_);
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

std::string DeflatedEntry::Bytes() const {
  std::string bytes;
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) throw std::bad_alloc();
  bytes.resize(size_);
  const libdeflate_result result = libdeflate_deflate_decompress(
      decompressor, stream_.get(), streamBytes_, bytes.data(), bytes.size(), nullptr);
  libdeflate_free_decompressor(decompressor);
  // The stream inflated to these bytes, CRC checked, when the entry was read.
  if (result != LIBDEFLATE_SUCCESS) bytes.clear();
  return bytes;
}

bool DescriptionArchive::ReadEntry(std::u16string_view name, std::string* out) {
  return ReadEntry(name, out, nullptr);
}

bool DescriptionArchive::ReadEntry(std::u16string_view name, std::string* out,
                                   std::unique_ptr<DeflatedEntry>* deflated) {
  if (deflated != nullptr) deflated->reset();
  out->clear();
  std::string narrow;
  if (!platform::FromUtf16(NormaliseEntryName(name), platform::kThreadAnsiCodePage, &narrow) ||
      narrow.find('\0') != std::string::npos) {
    return false;
  }
  auto found = index_.find(IndexKey(std::move(narrow)));
  if (found == index_.end()) return false;
  const unz64_file_pos position{found->second.directoryOffset, found->second.entryNumber};
  if (unzGoToFilePos64(archive_, &position) != UNZ_OK) return false;
  switch (InflateWhole(out, deflated)) {
    case WholeRead::kRead:
      return true;
    case WholeRead::kRefused:
      return false;
    case WholeRead::kNotTried:
      break;
  }
  if (unzOpenCurrentFile(archive_) != UNZ_OK) return false;
  const bool intact = Inflate(out);
  // Closing is where minizip compares the CRC of everything read with the recorded one.
  const bool checked = unzCloseCurrentFile(archive_) == UNZ_OK;
  if (intact && checked) return true;
  // Half a document, or one that is not what was stored, is no use to any reader.
  out->clear();
  out->shrink_to_fit();
  return false;
}

bool DescriptionArchive::Inflate(std::string* out) {
  const size_t allowed = std::min(budget_.entryBytes, budget_.totalBytes);
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // The recorded size may lie low, never usefully high: an entry that says it is too big is not
  // inflated at all.
  if (info.uncompressed_size > allowed) return false;
  out->reserve(static_cast<size_t>(info.uncompressed_size));
  char chunk[kChunkBytes];
  bool intact = true;
  for (;;) {
    const int read = unzReadCurrentFile(archive_, chunk, kChunkBytes);
    if (read < 0) intact = false;
    if (read <= 0) break;
    // The bound is checked before the buffer grows, and growth stops at it, so the buffer never
    // reserves more than allowed.
    const size_t length = static_cast<size_t>(read);
    if (length > allowed - out->size()) {
      budget_.totalBytes -= std::min(budget_.totalBytes, out->size() + length);
      return false;
    }
    if (out->size() + length > out->capacity()) {
      out->reserve(std::min(allowed, std::max(out->capacity() * 2, out->size() + length)));
    }
    out->append(chunk, length);
  }
  budget_.totalBytes -= out->size();
  // minizip compares the CRC only once the recorded size has been read; a stream that ended
  // before it is checked here, or damage behind a size that lies high would go unnoticed.
  if (intact && out->size() < info.uncompressed_size) {
    intact = libdeflate_crc32(0, out->data(), out->size()) == info.crc;
  }
  return intact;
}

DescriptionArchive::WholeRead DescriptionArchive::InflateWhole(
    std::string* out, std::unique_ptr<DeflatedEntry>* deflated) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return WholeRead::kNotTried;
  }
  const uint64_t size = info.uncompressed_size;
  const uint64_t packed = info.compressed_size;
  // Only plain deflated entries whose stream is about as big as deflate can make the recorded
  // size at worst (stored blocks add 5 bytes per 64 KiB), so that the size the directory gives
  // for the stream bounds what is allocated; anything else goes through minizip's inflation.
  if (info.compression_method != Z_DEFLATED || (info.flag & 1) != 0 || size == 0 ||
      size > std::min(budget_.entryBytes, budget_.totalBytes) ||
      packed > size + size / 1024 + 1024) {
    return WholeRead::kNotTried;
  }
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(archive_, &method, &level, 1) != UNZ_OK) return WholeRead::kNotTried;
  // Not zeroed: every byte used is read into it first.
  const size_t streamBytes = static_cast<size_t>(packed);
  std::unique_ptr<char[]> stream(new char[streamBytes]);
  size_t got = 0;
  while (got < streamBytes) {
    const size_t want = std::min<size_t>(streamBytes - got, 1u << 30);
    const int read = unzReadCurrentFile(archive_, stream.get() + got, static_cast<unsigned>(want));
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  unzCloseCurrentFile(archive_);
  if (got != streamBytes) return WholeRead::kNotTried;
  if (decompressor_ == nullptr) {
    decompressor_ = libdeflate_alloc_decompressor();
    if (decompressor_ == nullptr) return WholeRead::kNotTried;
  }
  out->resize(static_cast<size_t>(size));
  // Without an out-length the stream must produce exactly the recorded size. A stream that
  // ends early, runs on or is broken is read again by minizip, whose answer stands for it.
  const libdeflate_result result =
      libdeflate_deflate_decompress(static_cast<libdeflate_decompressor*>(decompressor_),
                                    stream.get(), streamBytes, out->data(), out->size(), nullptr);
  if (result != LIBDEFLATE_SUCCESS) {
    out->clear();
    return WholeRead::kNotTried;
  }
  budget_.totalBytes -= out->size();
  if (libdeflate_crc32(0, out->data(), out->size()) == info.crc) {
    if (deflated != nullptr) {
      *deflated = std::make_unique<DeflatedEntry>(std::move(stream), streamBytes, out->size());
    }
    return WholeRead::kRead;
  }
  out->clear();
  out->shrink_to_fit();
  return WholeRead::kRefused;
}

}  // namespace capsdb
