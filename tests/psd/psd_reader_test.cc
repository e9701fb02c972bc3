/*
 * Checks how a reading ends: refused when no archive can be opened or no table is given, and
 * otherwise completed with items the reader adds itself. The first two tests call the reader
 * directly and judge its return value, while the last loads whole models and inspects the
 * resulting table.
 */
#include "capsdb/psd/psd_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::LoadModel;
using testing::LoadResult;

// The test executable is not a ".so", so the archive path is the executable itself, which is
// no ZIP archive.
TEST(PsdReader, ReadDescriptionFailsWithoutAnArchiveBesideTheModule) {
  PsdReader reader(DataStore(), HostStrings(), 0);
  ItemTable table;
  bool checkFailed = false;
  EXPECT_FALSE(reader.ReadDescription(u"Zorel Printer", &table, &checkFailed, {}));
  // A missing archive is reported by the return value alone: the check flag stays false and the
  // table stays empty.
  EXPECT_FALSE(checkFailed);
  EXPECT_EQ(table.size(), 0u);
}

TEST(PsdReader, ReadDescriptionFromRefusesAMissingTable) {
  testing::ScratchDirectory directory;
  auto archive = testing::MakeArchive(
      directory, {{"m.psd", testing::ModelXml("M", "")}, {"InnerData.psd", testing::InnerXml("")}});
  ASSERT_NE(archive, nullptr);
  PsdReader reader(DataStore(), HostStrings(), 0);
  bool checkFailed = false;
  // The archive and the model are valid, so the null table is the only reason to refuse.
  EXPECT_FALSE(reader.ReadDescriptionFrom(*archive, u"M", nullptr, &checkFailed, {}));
}

TEST(PsdReader, EveryLoadAddsTheSynthesizedItemsAfterTheDescription) {
  struct Case {
    const char16_t* name;
    const char16_t* category;
    const char16_t* value;
  };
  const Case cases[] = {{u"definedpages_setting", u"storage", u""},
                        {u"custommediatype_info", u"attribute", u""},
                        {u"colorspec", u"attribute", u"color"}};
  // The model has no items of its own, so the values below cannot come from it.
  LoadResult result = LoadModel("");
  ASSERT_TRUE(result.loaded);
  for (const Case& c : cases) {
    CapsItem* item = result.find(c.name);
    ASSERT_NE(item, nullptr) << testing::Quote(c.name);
    EXPECT_EQ(item->Category(), c.category) << testing::Quote(c.name);
    EXPECT_EQ(item->CurrentValue(), c.value) << testing::Quote(c.name);
    EXPECT_TRUE(item->dataInfo().empty()) << testing::Quote(c.name);
  }
  // A description item of the same name stays the one lookups find.
  LoadResult own = LoadModel(R"(<item name="colorspec" category="attribute" default="mono"/>)");
  // The synthesized colorspec is still added, giving two entries, but it comes second, so lookup
  // returns "mono" and not "color".
  ASSERT_EQ(own.all(u"colorspec").size(), 2u);
  EXPECT_EQ(own.find(u"colorspec")->CurrentValue(), u"mono");
}

}  // namespace
}  // namespace capsdb
