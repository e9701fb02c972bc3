/*
 * Fills an ItemTable for one model, from the cache when that succeeds and otherwise from the XML
 * in the archive. ReadDescription opens the archive and passes it to ReadDescriptionFrom, which
 * tries the cache, falls back to ReadXml, then adds the synthesized items and last the plugin
 * items. A successful ReadXml also hands its result to the cache writer.
 */
#include "capsdb/psd/psd_reader.h"

#include "capsdb/base/platform.h"
#include "capsdb/derived/chapter_pages.h"
#include "capsdb/derived/paper_settings.h"
#include "capsdb/items/attribute_item.h"
#include "capsdb/items/plugin_items.h"
#include "capsdb/psd/description_cache.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/model_selection.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

void AddSynthesizedItems(ItemTable* table, const DataStore& dataStore,
                         const HostStrings& hostStrings, const PrinterAddressFetcher& fetcher) {
  table->add(AttributeItem::Make(u"definedpages_setting", u"storage", u""));
  table->add(MakePaperSettingsList(table));
  table->add(AttributeItem::Make(u"custommediatype_info", u"attribute", u""));
  table->add(AttributeItem::Make(u"colorspec", u"attribute", u"color"));
  table->add(MakeWebImageMonitorAddress(dataStore, hostStrings, fetcher));
  table->add(MakeWebImageMonitorButton(table));
  table->add(MakeChapterPagesSetting(table));
  table->add(MakeChapterPagesCombination(table));
}

void AddSynthesizedItems(ItemTable* table) {
  AddSynthesizedItems(table, DataStore(), HostStrings(), PrinterAddressFetcher());
}

PsdReader::PsdReader(DataStore dataStore, HostStrings hostStrings, int32_t reserved,
                     PrinterAddressFetcher fetcher)
    : dataStore_(dataStore),
      hostStrings_(hostStrings),
      reserved_(reserved),
      fetcher_(std::move(fetcher)) {}

bool PsdReader::ReadDescription(const std::u16string& model, ItemTable* table, bool* checkFailed,
                                const std::vector<std::unique_ptr<PluginRecord>>& plugins) {
  std::unique_ptr<DescriptionArchive> archive =
      DescriptionArchive::Open(platform::ArchivePathFor(platform::ModulePath()));
  if (!archive) return false;
  return ReadDescriptionFrom(*archive, model, table, checkFailed, plugins);
}

bool PsdReader::ReadDescriptionFrom(DescriptionArchive& archive, const std::u16string& model,
                                    ItemTable* table, bool* checkFailed,
                                    const std::vector<std::unique_ptr<PluginRecord>>& plugins) {
  if (!table) return false;
  // ReadXml runs only when the cache load returns false; the load fails as a whole when both do.
  if (!TryLoadCache(dataStore_, model, table, checkFailed, archive) &&
      !ReadXml(archive, model, table, checkFailed)) {
    return false;
  }
  // Needed after either path: ReadXml calls WriteCache before these items are added, so the table
  // it passes on lacks them.
  AddSynthesizedItems(table, dataStore_, hostStrings_, fetcher_);
  for (const auto& plugin : plugins) AddPluginItems(table, plugin.get());
  return true;
}

bool PsdReader::ReadXml(DescriptionArchive& archive, const std::u16string& model, ItemTable* table,
                        bool* checkFailed) {
  std::unique_ptr<PsdDocument> inner;
  std::optional<ModelDocument> found = FindModelDocument(archive, model, &inner);
  if (!found) return false;
  // The search stops at the first match, so a model found in an entry ahead of "InnerData.psd"
  // leaves inner null and the document is opened here.
  if (!inner) inner = OpenInnerDocument(archive);
  if (!inner) return false;
  // Borrows both documents, so found and inner must outlive the reading below.
  IndexedSource source(found->document->Document(), &inner->Document(), model);
  try {
    XmlDescriptionReader<IndexedSource>(source, table).Read();
  } catch (const SelectionBudgetExceeded&) {
    // Items added before the budget ran out stay in the table, while checkFailed and the cache are
    // left untouched.
    return false;
  }
  *checkFailed = found->checkFailed;
  WriteCache(dataStore_, model, found->entryName, found->psdhash, found->checkFailed, *table);
  return true;
}

}  // namespace capsdb
