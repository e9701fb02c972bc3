/*
 * These tests cover how a model's description is picked from an archive and what a load then
 * needs. FindModelDocument is asked directly for the chosen entry, its hash and its check result,
 * and the same archive contents are often loaded in full to see that the reader agrees. Items with
 * telling names, such as from_a, show which entry the loaded table came from. A full load also
 * needs a usable InnerData.psd, so tests that expect success add one, while those that only look
 * for the model can do without.
 */
#include "capsdb/psd/model_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/host/data_store.h"
#include "capsdb/host/host_strings.h"
#include "capsdb/psd/description_checksum.h"
#include "capsdb/psd/psd_reader.h"
#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::InnerXml;
using testing::LoadArchive;
using testing::LoadResult;
using testing::MakeArchive;
using testing::ModelXml;
using testing::ScratchDirectory;
using testing::ZipEntry;

// The name goes into the markup unescaped, so callers must pass text that is valid inside an XML
// attribute.
std::string RangeItem(const std::string& name) {
  return "<item name=\"" + name + "\" type=\"range\"><range/></item>";
}

TEST(ModelSelection, FirstEntryInNameOrderWins) {
  const std::string a = ModelXml("M", RangeItem("from_a"));
  // The entries are added with b.psd first, so taking the first one in archive order would give
  // from_b and fail the test.
  const std::vector<ZipEntry> entries = {
      {"b.psd", ModelXml("M", RangeItem("from_b"))}, {"a.psd", a}, {"InnerData.psd", InnerXml("")}};
  ScratchDirectory directory;
  auto archive = MakeArchive(directory, entries);
  ASSERT_NE(archive, nullptr);
  std::optional<ModelDocument> found = FindModelDocument(*archive, u"M");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->entryName, u"a.psd");
  EXPECT_EQ(found->psdhash, PsdHash(a));
  // No a.chk was added, so the check counts as failed, yet the document is still found and
  // returned.
  EXPECT_TRUE(found->checkFailed);
  ASSERT_NE(found->document, nullptr);

  LoadResult result = LoadArchive(entries, u"M");
  ASSERT_TRUE(result.loaded);
  EXPECT_NE(result.find(u"from_a"), nullptr);
  EXPECT_EQ(result.find(u"from_b"), nullptr);
}

TEST(ModelSelection, ModelIdMustMatchExactly) {
  struct Case {
    const char* id;
    const char16_t* requested;
    bool found;
  };
  // Case and trailing spaces count, and a prefix is not enough. The id is compared after XML
  // decoding, so "M&amp;N" in the file answers to "M&N". An id that is present but empty does
  // match an empty request.
  const Case cases[] = {{"Zorel Printer", u"Zorel Printer", true},
                        {"zorel printer", u"Zorel Printer", false},
                        {"Zorel Printer ", u"Zorel Printer", false},
                        {"Zorel", u"Zorel Printer", false},
                        {"", u"", true},
                        {"M&amp;N", u"M&N", true}};
  for (const Case& c : cases) {
    ScratchDirectory directory;
    auto archive = MakeArchive(directory, {{"m.psd", ModelXml(c.id, "")}});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(FindModelDocument(*archive, c.requested).has_value(), c.found) << c.id;
  }
  // Attribute names are case-sensitive too: neither a model with no attributes nor one with "Id"
  // instead of "id" can be selected.
  ScratchDirectory directory;
  auto archive =
      MakeArchive(directory, {{"m.psd", R"(<psd version="1.0"><model/><model Id="M"/></psd>)"}});
  ASSERT_NE(archive, nullptr);
  EXPECT_FALSE(FindModelDocument(*archive, u"M").has_value());
  // A model without an id is not the model of the empty name.
  EXPECT_FALSE(FindModelDocument(*archive, u"").has_value());
}

TEST(ModelSelection, EntriesThatAreNotModelDescriptionsAreSkipped) {
  // Entries 0 to 6 sort before the right one, so each must be passed over without ending the
  // search. Among them are text that is not XML, an empty file, a directory entry, other root
  // elements, and in 5.psd a model nested one level too deep. 8.psd would qualify but comes after
  // 7.psd.
  const std::vector<ZipEntry> entries = {
      {"0.psd", "not xml at all"},
      {"1.psd", ModelXml("M", RangeItem("from_1"), "1.2")},
      {"2.psd", "<psdhash version=\"1.0\"><key value=\"0\"/></psdhash>"},
      {"3.psd", "<innerpsd><model id=\"M\">" + RangeItem("from_3") + "</model></innerpsd>"},
      {"4.psd", ""},
      {"5.psd", "<psd version=\"1.0\"><x><model id=\"M\"/></x></psd>"},
      {"6/", ""},
      {"7.psd", ModelXml("M", RangeItem("from_7"))},
      {"8.psd", ModelXml("M", RangeItem("from_8"))},
      {"InnerData.psd", InnerXml("")},
  };
  ScratchDirectory directory;
  auto archive = MakeArchive(directory, entries);
  ASSERT_NE(archive, nullptr);
  std::optional<ModelDocument> found = FindModelDocument(*archive, u"M");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->entryName, u"7.psd");
  LoadResult result = LoadArchive(entries, u"M");
  ASSERT_TRUE(result.loaded);
  EXPECT_NE(result.find(u"from_7"), nullptr);
  // Finding from_7 alone would not rule out merging, so the items of the other entries must be
  // absent as well.
  for (const char16_t* name : {u"from_1", u"from_3", u"from_8"}) {
    EXPECT_EQ(result.find(name), nullptr);
  }
}

TEST(ModelSelection, NoEntryDescribingTheModelFailsTheLoad) {
  // The inner document is valid here, which leaves the unmatched model id as the reason for the
  // failure.
  const std::vector<ZipEntry> entries = {{"m.psd", ModelXml("Other", RangeItem("a"))},
                                         {"InnerData.psd", InnerXml(RangeItem("shared"))}};
  ScratchDirectory directory;
  auto archive = MakeArchive(directory, entries);
  ASSERT_NE(archive, nullptr);
  EXPECT_FALSE(FindModelDocument(*archive, u"M").has_value());
  PsdReader reader(DataStore(), HostStrings(), 0);
  ItemTable table;
  bool checkFailed = false;
  EXPECT_FALSE(reader.ReadDescriptionFrom(*archive, u"M", &table, &checkFailed, {}));
  // A failed load leaves the outputs as they were: the flag stays false and not even the shared
  // inner items reach the table.
  EXPECT_FALSE(checkFailed);
  EXPECT_EQ(table.size(), 0u);
}

TEST(ModelSelection, InnerDocumentIsRequired) {
  struct Case {
    const char* label;
    const char* name;  // null: no inner entry
    std::string bytes;
    // One expectation serves both calls below: the reader must accept exactly those archives whose
    // inner document can be opened.
    bool accepted;
  };
  // Acceptance depends on the exact entry name and on the root element. "<innerpsd>" is never
  // closed, so it is not well-formed, and Inner.psd holds good content under a name that is not
  // looked up.
  const Case cases[] = {
      {"missing", nullptr, "", false},
      {"empty", "InnerData.psd", "", false},
      {"not XML", "InnerData.psd", "<innerpsd>", false},
      {"checksum document", "InnerData.psd", "<psdhash version=\"1.0\"><key/></psdhash>", false},
      {"other root", "InnerData.psd", "<inner/>", false},
      {"other entry name", "Inner.psd", InnerXml(RangeItem("shared")), false},
      {"inner description", "InnerData.psd", InnerXml(RangeItem("shared")), true},
      {"inner description with attributes", "InnerData.psd",
       "<innerpsd version=\"7\">" + RangeItem("shared") + "</innerpsd>", true},
      // Accepted, but only /innerpsd/item is read from it.
      {"model description", "InnerData.psd", ModelXml("Other", RangeItem("shared")), true},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntry> entries = {{"m.psd", ModelXml("M", RangeItem("own"))}};
    if (c.name) entries.push_back({c.name, c.bytes});
    ScratchDirectory directory;
    auto archive = MakeArchive(directory, entries);
    ASSERT_NE(archive, nullptr) << c.label;
    EXPECT_EQ(OpenInnerDocument(*archive) != nullptr, c.accepted) << c.label;

    PsdReader reader(DataStore(), HostStrings(), 0);
    ItemTable table;
    bool checkFailed = false;
    EXPECT_EQ(reader.ReadDescriptionFrom(*archive, u"M", &table, &checkFailed, {}), c.accepted)
        << c.label;
    if (!c.accepted) {
      // m.psd has no checksum entry, so a completed load would set this flag. It stays false
      // because a load refused for its inner document reports no check result.
      EXPECT_FALSE(checkFailed) << c.label;
      EXPECT_EQ(table.size(), 0u) << c.label;
      continue;
    }
    EXPECT_TRUE(checkFailed) << c.label;
    EXPECT_NE(table.find(u"own"), nullptr) << c.label;
    // This expectation hangs on the label text, so renaming that row in the table means changing
    // the string here too. The row's shared item lies under a model element and is therefore not
    // picked up.
    const bool innerRead = std::string(c.label) != "model description";
    EXPECT_EQ(table.find(u"shared") != nullptr, innerRead) << c.label;
  }
}

// Both model entries have identical bytes and so the same hash. Only the entry name can tell whose
// checksum is present, which exposes a check made against the wrong entry.
TEST(ModelSelection, CheckResultBelongsToTheChosenEntry) {
  const std::string a = ModelXml("M", RangeItem("from_a"));
  // Eight hexadecimal digits and the terminator take 9 bytes at most.
  char key[16];
  std::snprintf(key, sizeof key, "%X", static_cast<unsigned>(PsdHash(a)));
  const std::string checksum =
      std::string("<psdhash version=\"1.0\"><key value=\"") + key + "\"/></psdhash>";
  struct Case {
    const char* label;
    std::vector<ZipEntry> entries;
    bool checkFailed;
  };
  // In the second row a.psd is chosen by name order although b.psd is listed first. The matching
  // b.chk must not vouch for it, so the check fails.
  const Case cases[] = {
      {"chosen entry checked", {{"a.psd", a}, {"a.chk", checksum}, {"b.psd", a}}, false},
      {"only the other entry checked", {{"b.psd", a}, {"b.chk", checksum}, {"a.psd", a}}, true},
      {"no checksum", {{"a.psd", a}}, true},
  };
  for (const Case& c : cases) {
    // The case table is const, so the inner document that the full load requires is added to a
    // copy.
    std::vector<ZipEntry> entries = c.entries;
    entries.push_back({"InnerData.psd", InnerXml("")});
    // LoadResult starts with the flag set: clearing it proves the reader wrote it.
    LoadResult result = LoadArchive(entries, u"M");
    ASSERT_TRUE(result.loaded) << c.label;
    EXPECT_EQ(result.checkFailed, c.checkFailed) << c.label;
    ScratchDirectory directory;
    auto archive = MakeArchive(directory, entries);
    ASSERT_NE(archive, nullptr);
    // The direct lookup must give the same verdict as the load above, since the result travels
    // with the chosen document.
    std::optional<ModelDocument> found = FindModelDocument(*archive, u"M");
    ASSERT_TRUE(found.has_value()) << c.label;
    EXPECT_EQ(found->checkFailed, c.checkFailed) << c.label;
  }
}

}  // namespace
}  // namespace capsdb
