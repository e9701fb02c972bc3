/*
 * Checks how RcfQuery assembles its text and what RcfReader returns for it, using small documents
 * held in memory. A query grows from a path through predicates and child steps, and carries a flag
 * telling whether it may be selected. The reader is created from bytes, comes back null when they
 * do not parse, and turns a query into records whose name attributes the tests compare in order. A
 * query that is refused or cannot be evaluated gives an empty list, so callers see no difference
 * from a query without matches.
 */
#include "capsdb/custom/rcf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capsdb {
namespace {

// Both sections hold an item named duplex, so a path that names no particular section has to
// gather from both. The item y is there to be reached by a predicate that breaks out of its
// literal.
constexpr char kDocument[] =
    "<rcf version=\"1.0\">"
    "<featurelock>"
    "<item name=\"duplex\"><pickone name=\"off\"/></item>"
    "<item name=\"y\"><pickone name=\"secret\"/></item>"
    "</featurelock>"
    "<featurelock><item name=\"duplex\"><pickone name=\"on\"/></item></featurelock>"
    "</rcf>";

std::vector<std::u16string> NamesOf(const std::vector<ElementRecord>& records) {
  std::vector<std::u16string> names;
  for (const ElementRecord& record : records) names.push_back(record.Attribute(u"name").Value());
  return names;
}

TEST(RcfQuery, BuildsPredicatesAndStepsVerbatim) {
  const RcfQuery query = RcfQuery(u"/rcf/devicesettings")
                             .Where(u"independent", u"no")
                             .Where(u"drivername", u"A \"B\"")
                             .Child(u"item");
  // Double quotes stay as they are because the literal is delimited by single quotes.
  EXPECT_EQ(query.Text(), u"/rcf/devicesettings[@independent='no'][@drivername='A \"B\"']/item");
  EXPECT_TRUE(query.IsSelectable());
}

TEST(RcfQuery, ValueThatWouldLeaveTheLiteralMakesTheQueryUnselectable) {
  // The explicit length 3 keeps the zero character and the b after it; without it the string would
  // end after a.
  const std::u16string kCases[] = {u"x' or @name='y", u"'", u"it's", std::u16string(u"a\0b", 3)};
  for (const std::u16string& value : kCases) {
    const RcfQuery query = RcfQuery(u"/rcf/featurelock/item").Where(u"name", value);
    EXPECT_FALSE(query.IsSelectable());
    EXPECT_FALSE(query.Child(u"pickone").IsSelectable()) << "steps keep it unselectable";
    EXPECT_FALSE(query.Where(u"other", u"plain").IsSelectable());
  }
}

TEST(RcfReader, SelectsInDocumentOrderAcrossSections) {
  std::unique_ptr<RcfReader> reader = RcfReader::Create(kDocument);
  ASSERT_NE(reader, nullptr);
  const RcfQuery duplex = RcfQuery(u"/rcf/featurelock/item").Where(u"name", u"duplex");
  // The first section supplies off and the second on, so the order shows that results follow the
  // document.
  EXPECT_EQ(NamesOf(reader->SelectNodes(duplex.Child(u"pickone"))),
            (std::vector<std::u16string>{u"off", u"on"}));
  EXPECT_EQ(NamesOf(reader->SelectNodes(RcfQuery(u"/rcf/featurelock/item"))),
            (std::vector<std::u16string>{u"duplex", u"y", u"duplex"}));
}

TEST(RcfReader, InjectedPredicateSelectsNothing) {
  std::unique_ptr<RcfReader> reader = RcfReader::Create(kDocument);
  ASSERT_NE(reader, nullptr);
  const RcfQuery injected =
      RcfQuery(u"/rcf/featurelock/item").Where(u"name", u"x' or @name='y").Child(u"pickone");
  // Evaluated as written, the text would reach the other item's options.
  std::unique_ptr<XmlDocument> raw = XmlDocument::FromMemory(kDocument);
  ASSERT_NE(raw, nullptr);
  // The text reads [@name='x' or @name='y'], which is true for the second item. This proves that
  // the path does match something, so the empty result below comes from the reader refusing the
  // query.
  EXPECT_EQ(NamesOf(raw->Select(injected.Text())), (std::vector<std::u16string>{u"secret"}));
  EXPECT_TRUE(reader->SelectNodes(injected).empty());
}

TEST(RcfReader, QueriesTheEngineRefusesSelectNothing) {
  std::unique_ptr<RcfReader> reader = RcfReader::Create(kDocument);
  ASSERT_NE(reader, nullptr);
  // An unclosed predicate, an expression that yields a number instead of nodes, and slashes
  // without a step.
  for (const char16_t* text : {u"/rcf/featurelock/item[", u"count(/rcf/featurelock)", u"///"}) {
    EXPECT_TRUE(reader->SelectNodes(RcfQuery(text)).empty()) << text;
  }
}

TEST(RcfReader, CreationNeedsAWellFormedDocument) {
  struct Case {
    const char* label;
    // A string with its own length, since the binary case begins with a zero byte.
    std::string bytes;
    bool created;
  };
  const Case cases[] = {
      {"document", kDocument, true},
      {"byte-order mark", std::string("\xEF\xBB\xBF") + kDocument, true},
      {"other root", "<psd><featurelock/></psd>", true},
      {"empty", "", false},
      {"truncated", "<rcf><featurelock><item name=\"a\">", false},
      {"text", "featurelock", false},
      {"binary", std::string("\0\x01\x02\xff", 4), false},
      // 20,000 references to a 100,000-byte entity in one value would expand to 2 GB.
      {"attribute expansion over the budget",
       "<!DOCTYPE rcf [<!ENTITY big \"" + std::string(100000, 'x') +
           "\">]><rcf><devicesettings independent=\"yes\"><item name=\"copies\" value=\"" +
           [] {
             // Each reference takes 5 bytes, so the references add only 100,000 bytes and the
             // input stays near 200 KB.
             std::string references;
             for (int i = 0; i < 20000; ++i) references += "&big;";
             return references;
           }() +
           "\"/></devicesettings></rcf>",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RcfReader::Create(c.bytes) != nullptr, c.created) << c.label;
  }
}

// Creation does not check the root's name. The mismatch shows up only in the query, whose first
// step asks for rcf and finds custom.
TEST(RcfReader, OtherRootMatchesNoAbsoluteQuery) {
  std::unique_ptr<RcfReader> reader =
      RcfReader::Create("<custom><featurelock><item name=\"duplex\"/></featurelock></custom>");
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->SelectNodes(RcfQuery(u"/rcf/featurelock/item")).empty());
}

}  // namespace
}  // namespace capsdb
