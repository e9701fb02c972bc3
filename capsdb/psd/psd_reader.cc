#include "capsdb/psd/psd_reader.h"

#include "capsdb/items/attribute_item.h"
#include "capsdb/base/platform.h"
#include "capsdb/derived/chapter_pages.h"
#include "capsdb/derived/paper_settings.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/model_selection.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/description_archive.h"

namespace capsdb {

namespace {

// The items every load adds after the description, cached or not.
void AddSynthesizedItems(ItemTable* table) {
  table->add(AttributeItem::Make(u"definedpages_setting", u"storage", u""));
  table->add(MakePaperSettingsList(table));
  table->add(AttributeItem::Make(u"custommediatype_info", u"attribute", u""));
  table->add(AttributeItem::Make(u"colorspec", u"attribute", u"color"));
  table->add(MakeChapterPagesSetting(table));
  table->add(MakeChapterPagesCombination(table));
}

}  // namespace

PsdReader::PsdReader(DataStore dataStore, HostStrings hostStrings, int32_t reserved)
    : dataStore_(dataStore), hostStrings_(hostStrings), reserved_(reserved) {}

bool PsdReader::ReadDescription(const std::u16string& model, ItemTable* table, bool* checkFailed,
                                const std::vector<std::unique_ptr<PluginRecord>>& plugins) {
  std::unique_ptr<DescriptionArchive> archive =
      DescriptionArchive::Open(platform::ArchivePathFor(platform::ModulePath()));
  if (!archive) return false;
  return ReadDescriptionFrom(*archive, model, table, checkFailed, plugins);
}

bool PsdReader::ReadDescriptionFrom(DescriptionArchive& archive, const std::u16string& model,
                                    ItemTable* table, bool* checkFailed,
                                    const std::vector<std::unique_ptr<PluginRecord>>&) {
  if (!table) return false;
  if (!ReadXml(archive, model, table, checkFailed)) return false;
  AddSynthesizedItems(table);
  return true;
}

bool PsdReader::ReadXml(DescriptionArchive& archive, const std::u16string& model,
                        ItemTable* table, bool* checkFailed) {
  std::optional<ModelDocument> found = FindModelDocument(archive, model);
  if (!found) return false;
  std::unique_ptr<PsdDocument> inner = OpenInnerDocument(archive);
  if (!inner) return false;
  IndexedSource source(found->document->Document(), &inner->Document(), model);
  try {
    XmlDescriptionReader<IndexedSource>(source, table).Read();
  } catch (const SelectionBudgetExceeded&) {
    return false;
  }
  *checkFailed = found->checkFailed;
  return true;
}

}  // namespace capsdb
