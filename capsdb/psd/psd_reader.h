// PsdReader: turns a model's description into the items of an ItemTable. It is made while a
// model loads, runs once and is discarded; it owns nothing but copies of the caller's store
// and host strings.
#ifndef CAPSDB_PSD_PSD_READER_H_
#define CAPSDB_PSD_PSD_READER_H_

#include <memory>
#include <string>
#include <vector>

#include "capsdb/derived/web_image_monitor.h"
#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/host/plugin_record.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

class DescriptionArchive;

// The items every load adds after the description, cached or not. "wimportname" takes its
// address through the fetcher.
void AddSynthesizedItems(ItemTable* table, const DataStore& dataStore,
                         const HostStrings& hostStrings, const PrinterAddressFetcher& fetcher);
// The same without a store, host strings or printer, for tools that need the item names a
// loaded model has.
void AddSynthesizedItems(ItemTable* table);

class PsdReader {
 public:
  // |fetcher| gives "wimportname" the printer's address; without one the address stays empty.
  PsdReader(DataStore dataStore, HostStrings hostStrings, int32_t reserved,
            PrinterAddressFetcher fetcher = {});

  // Reads the model into the table; false when the archive cannot be opened or the model
  // cannot be read. checkFailed is set when the model's checksum entry is missing or wrong.
  bool ReadDescription(const std::u16string& model, ItemTable* table, bool* checkFailed,
                       const std::vector<std::unique_ptr<PluginRecord>>& plugins);
  // The same, from an archive that is already open.
  bool ReadDescriptionFrom(DescriptionArchive& archive, const std::u16string& model,
                           ItemTable* table, bool* checkFailed,
                           const std::vector<std::unique_ptr<PluginRecord>>& plugins);

 private:
  // The model's description and the inner description, read from XML.
  bool ReadXml(DescriptionArchive& archive, const std::u16string& model, ItemTable* table,
               bool* checkFailed);

  DataStore dataStore_;
  HostStrings hostStrings_;
  [[maybe_unused]] int32_t reserved_;  // accepted and kept; it changes nothing
  PrinterAddressFetcher fetcher_;
};

}  // namespace capsdb

#endif  // CAPSDB_PSD_PSD_READER_H_
