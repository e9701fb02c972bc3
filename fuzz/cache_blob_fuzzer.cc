// libFuzzer target for the description cache reader. The caller's store can hold anything, so
// TryLoadCache must give "no cache" or a consistent table for every blob, without a crash, a
// leak or an allocation the blob's size does not justify.
//
// The first input byte picks what the rest is: even, the blob exactly as the store would hand
// it over (length field, zlib stream); odd, the item records of an image, which the target puts
// behind a valid header for a fixed model and compresses, so that mutations reach the record
// readers instead of dying in zlib's checksum. Restored items are then driven a little
// (evaluation, descriptions) to catch links that point nowhere.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "capsdb/base/serial_stream.h"
#include "capsdb/host/data_store.h"
#include "capsdb/items/item_table.h"
#include "capsdb/psd/description_cache.h"
#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/description_archive.h"
#include "support/zip_writer.h"

namespace {

const char kEntry[] = "model.psd";
const char kEntryBytes[] =
    "<psd version=\"1.0\"><model id=\"M\"><item name=\"a\" category=\"attribute\" default=\"1\"/>"
    "</model></psd>";

struct Fixture {
  std::unique_ptr<capsdb::DescriptionArchive> archive;
  std::string header;  // a valid image header for model "M" and the entry above
};

Fixture& Shared() {
  static Fixture* fixture = [] {
    auto* made = new Fixture;
    char directory[] = "/tmp/capsdb_cache_fuzz_XXXXXX";
    if (mkdtemp(directory) == nullptr) abort();
    const std::string path = std::string(directory) + "/descriptions.psz";
    if (!capsdb::testing::WriteZip(path, {{kEntry, kEntryBytes}})) abort();
    made->archive = capsdb::DescriptionArchive::Open(path);
    if (!made->archive) abort();
    // The archive stays open; its file is no longer needed on disk.
    unlink(path.c_str());
    rmdir(directory);
    capsdb::SerialStream header;
    header.WriteText(u"M");
    header.WriteText(u"model.psd");
    header.WriteU32(capsdb::PsdHash(kEntryBytes));
    header.WriteByte(true);
    made->header = header.bytes();
    return made;
  }();
  return *fixture;
}

struct BlobStore {
  std::string blob;

  static int32_t Get(void* context, const CDB_WCHAR*, void* buffer, uint32_t size,
                     uint32_t* required) {
    const std::string& blob = static_cast<BlobStore*>(context)->blob;
    *required = static_cast<uint32_t>(blob.size());
    if (buffer != nullptr && size >= blob.size()) std::memcpy(buffer, blob.data(), blob.size());
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Fixture& fixture = Shared();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  BlobStore store;
  store.blob = (data[0] & 1) ? capsdb::CompressCacheImage(fixture.header + rest) : rest;
  DataStoreCallbacks callbacks{};
  callbacks.context = &store;
  callbacks.getData = &BlobStore::Get;

  capsdb::ItemTable table;
  bool checkFailed = false;
  if (capsdb::TryLoadCache(capsdb::DataStore(&callbacks), u"M", &table, &checkFailed,
                           *fixture.archive)) {
    if (table.size() == 0) abort();  // a used cache always brings items
    table.reevaluate();
    for (const auto& item : table.items()) {
      item->Describe();
      item->DataItems();
      item->StaticInfo();
    }
  } else if (table.size() != 0) {
    abort();  // an unused cache leaves the table as it was
  }
  return 0;
}
