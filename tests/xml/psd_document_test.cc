/*
 * Feeds short XML strings to PsdDocument::FromMemory, where null means refused, and checks which
 * are accepted and where the document's cursor stands afterwards.
 */
#include "capsdb/xml/psd_document.h"

#include <gtest/gtest.h>

#include <string>

namespace capsdb {
namespace {

TEST(PsdDocument, AcceptsModelDescriptionsAndInnerDescriptionsOnly) {
  struct Case {
    const char* label;
    const char* bytes;
    bool accepted;
  };
  // Two shapes pass: a psd root whose version is exactly 1.0 or 1.1 and which has a model as a
  // direct child, and an innerpsd root whatever it holds. Letter case counts in both names.
  const Case cases[] = {
      {"version 1.0 with a model", "<psd version=\"1.0\"><model id=\"m\"/></psd>", true},
      {"version 1.1 with a model", "<psd version=\"1.1\"><model id=\"m\"/></psd>", true},
      {"model after other nodes",
       "<psd version=\"1.1\"><!--c-->text<other/><?pi?><model id=\"m\"/></psd>", true},
      {"model element without attributes", "<psd version=\"1.0\"><model/></psd>", true},
      {"version 1.2", "<psd version=\"1.2\"><model id=\"m\"/></psd>", false},
      {"version with a space", "<psd version=\"1.0 \"><model id=\"m\"/></psd>", false},
      {"version missing", "<psd><model id=\"m\"/></psd>", false},
      {"no children at all", "<psd version=\"1.1\"/>", false},
      {"children but no model", "<psd version=\"1.1\"><item/>text<!--model--></psd>", false},
      {"model only as a grandchild", "<psd version=\"1.1\"><x><model/></x></psd>", false},
      {"model in other letter case", "<psd version=\"1.1\"><Model/></psd>", false},
      {"innerpsd", "<innerpsd/>", true},
      {"innerpsd whatever its attributes", "<innerpsd version=\"9\"><junk/></innerpsd>", true},
      {"other root", "<psdhash version=\"1.0\"><key value=\"1\"/></psdhash>", false},
      {"root in other letter case", "<PSD version=\"1.0\"><model/></PSD>", false},
      {"not XML", "psd", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PsdDocument::FromMemory(c.bytes) != nullptr, c.accepted) << c.label;
  }
}

TEST(PsdDocument, VersionAttributeIsReadWithEntitiesResolved) {
  // The reference &#46; is a full stop, so the value is 1.1 once resolved; comparing the raw text
  // would refuse it.
  EXPECT_NE(PsdDocument::FromMemory("<psd version=\"1&#46;1\"><model/></psd>"), nullptr);
}

TEST(PsdDocument, CursorRestsOnTheFirstModelAndResetsToTheRoot) {
  auto psd = PsdDocument::FromMemory("<psd version=\"1.1\"><a/><model id=\"m\"/><model/></psd>");
  ASSERT_NE(psd, nullptr);
  XmlDocument& document = psd->Document();
  EXPECT_EQ(document.CursorName(), u"model");
  // The id tells the two models apart, as the second has none.
  EXPECT_EQ(document.CursorAttribute(u"id").Value(), u"m");
  document.ResetCursor();
  EXPECT_EQ(document.CursorName(), u"psd");
  // The absolute path finds both models, not just the one the cursor had rested on.
  EXPECT_EQ(document.Select(u"/psd/model").size(), 2u);
}

}  // namespace
}  // namespace capsdb
