// The reader's last step: after the description's own and synthesized items it asks every
// plug-in, in list order, for its items and adds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/psd/psd_reader.h"
#include "support/description_fixtures.h"
#include "support/fake_plugin_host.h"

namespace capsdb {
namespace {

using testing::FakePluginHost;
using Item = FakePluginHost::Item;
using Events = std::vector<std::string>;

// Sets only the name and the type; the rest of the item keeps the defaults of a fresh Item.
Item Defined(std::u16string name, std::u16string type) {
  Item item;
  item.name = std::move(name);
  item.type = std::move(type);
  return item;
}

TEST(PsdReaderPlugins, PluginItemsFollowTheDescriptionsItemsPluginByPlugin) {
  // The four items cover different outcomes: a name the description already uses, a new pickone,
  // the type "attribute", and a string.
  FakePluginHost host(
      {{u"first", {Defined(u"duplex", u"pickone"), Defined(u"fold", u"pickone")}},
       {u"second", {Defined(u"serial", u"attribute"), Defined(u"note", u"string")}}});
  testing::ScratchDirectory directory;
  std::unique_ptr<DescriptionArchive> archive = testing::MakeArchive(
      directory, {{"model.psd", testing::ModelXml("M", R"(<item name="duplex" category="feature"
           type="pickone" default="off"><pickone name="off"/><pickone name="on"/></item>)")},
                  {"InnerData.psd", testing::InnerXml("")}});
  ASSERT_NE(archive, nullptr);
  std::vector<std::unique_ptr<PluginRecord>> plugins = PluginRecord::TakeAll(&host);
  ItemTable table;
  bool checkFailed = false;
  // Drops what was recorded up to here, so the exact comparison below sees only the calls made
  // during the reading.
  host.ClearCalls();
  ASSERT_TRUE(PsdReader(DataStore(), HostStrings(), 0)
                  .ReadDescriptionFrom(*archive, u"M", &table, &checkFailed, plugins));

  EXPECT_EQ(host.calls(), (Events{"listItems first", "listItems second"}));
  EXPECT_FALSE(table.find(u"duplex")->IsPluginItem()) << "the description's item keeps its name";
  ASSERT_NE(table.find(u"fold"), nullptr);
  EXPECT_TRUE(table.find(u"fold")->IsPluginItem());
  EXPECT_EQ(table.find(u"note")->TypeName(), u"string");
  // An item of type "attribute" gives no table entry, although its plug-in listed it before note,
  // which does arrive.
  EXPECT_EQ(table.find(u"serial"), nullptr);

  // Added last, after the synthesized items too: the last of the items without a priority.
  std::vector<std::u16string> added;
  for (const auto& item : table.items()) {
    if (item->Priority() == -1) added.push_back(item->Name());
  }
  // Guards the arithmetic on end() - 3 below.
  ASSERT_GE(added.size(), 3u);
  // This duplex is the plug-in's: a taken name does not keep it out of the table, it only stays
  // behind the description's item in lookups.
  EXPECT_EQ(std::vector<std::u16string>(added.end() - 3, added.end()),
            (std::vector<std::u16string>{u"duplex", u"fold", u"note"}));
  // Asked while the table and the plug-in records are still alive, so giving back cannot depend on
  // their destruction.
  EXPECT_TRUE(host.AllGivenBackOnce());
}

}  // namespace
}  // namespace capsdb
