/*
 * Checks that three ways of reading one parsed tree agree: the cursor that moves in place, Select,
 * which returns ElementRecord copies, and the XmlElement views that start at Root(). Many tests
 * parse a small literal through Load, read it by two of these routes and require equal answers, so
 * a change to one route usually has to be matched in another. The load tests fix which bytes are
 * accepted, that a failed parse is silent and leaves the document empty, and that entity expansion
 * is bounded. Tests build their own documents, but libxml2's error handler outlives a test and has
 * to be put back by whoever sets it.
 */
#include "capsdb/xml/xml_document.h"

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capsdb/base/platform.h"

namespace capsdb {
namespace {

// Three items under two models: a path through both models finds three, while one narrowed to m2
// finds one.
constexpr char kModelDoc[] =
    "<psd version=\"1.1\">"
    "<model id=\"m1\"><item name=\"duplex\" type=\"pickone\" default=\"off\"/>"
    "<item name=\"staple\"/></model>"
    "<model id=\"m2\"><item name=\"color\" category=\"attribute\"/></model>"
    "</psd>";

std::vector<std::u16string> Names(const std::vector<ElementRecord>& records) {
  std::vector<std::u16string> names;
  for (const ElementRecord& record : records) names.push_back(record.Name());
  return names;
}

// Narrows each UTF-16 unit to one char, so the result is readable for ASCII text only. It serves
// failure messages.
std::string Ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Nested(2) gives <a><a></a></a>, so depth is the number of elements on the deepest path, the root
// included.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return open + close;
}

// A fatal assertion cannot be used in a function that returns a value, so a failed parse is
// recorded and null is still returned. Callers have to check the pointer before they dereference
// it.
std::unique_ptr<XmlDocument> Load(const std::string& bytes) {
  std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  EXPECT_NE(document, nullptr) << bytes;
  return document;
}

TEST(XmlDocumentLoad, AcceptsOnlyWellFormedDocumentsWithARoot) {
  struct Case {
    const char* label;
    std::string bytes;
    bool loads;
  };
  // The two binary inputs pass an explicit length because a std::string built from a bare literal
  // ends at the first zero byte. The UTF-16 text is 10 bytes: two for the mark and two for each of
  // the four characters. Depths 200 and 300 lie on either side of the parser's nesting limit.
  const Case cases[] = {
      {"plain element", "<a/>", true},
      {"declaration and root", "<?xml version=\"1.0\"?>\n<a x=\"1\"/>", true},
      {"byte-order mark", "\xEF\xBB\xBF<a/>", true},
      {"utf-16 with its mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), true},
      {"empty", "", false},
      {"only a byte-order mark", "\xEF\xBB\xBF", false},
      {"truncated byte-order mark", "\xEF\xBB", false},
      {"text only", "hello", false},
      {"comment only", "<!-- nothing -->", false},
      {"unclosed element", "<a><b></a>", false},
      {"two roots", "<a/><b/>", false},
      {"undeclared entity", "<a>&nope;</a>", false},
      {"attribute without quotes", "<a x=1/>", false},
      {"binary", std::string("PK\x03\x04\0\0\xff\xfe", 8), false},
      {"nesting beyond the parser's depth limit", Nested(300), false},
      {"nesting within the limit", Nested(200), true},
  };
  for (const Case& c : cases) {
    // A new document for each case keeps one result from leaking into the next. Both entry points
    // are tried, since one reports failure by its return value and the other by a null pointer.
    XmlDocument document;
    EXPECT_EQ(document.LoadFromMemory(c.bytes), c.loads) << c.label;
    EXPECT_EQ(XmlDocument::FromMemory(c.bytes) != nullptr, c.loads) << c.label;
  }
}

TEST(XmlDocumentLoad, FailureLeavesNoErrorRecordedAndPrintsNothing) {
  for (const char* bytes : {"<a><b></a>", "<a/><b/>", "&x;", "<a>&nope;</a>"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(XmlDocument::FromMemory(bytes), nullptr) << bytes;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << bytes;
    // libxml2 keeps the last error until it is reset, so a null here means that the failed parse
    // left nothing behind for later code to mistake for its own error.
    EXPECT_EQ(xmlGetLastError(), nullptr) << bytes;
  }
}

TEST(XmlDocumentLoad, KeepsTheCallersErrorHandlers) {
  // Static because a member function of a local class cannot use an automatic variable of the
  // enclosing function.
  static int calls = 0;
  struct Handler {
    static void Count(void*, xmlErrorPtr) { ++calls; }
  };
  xmlSetStructuredErrorFunc(nullptr, Handler::Count);
  EXPECT_EQ(XmlDocument::FromMemory("<a><b></a>"), nullptr);
  // The malformed input does raise a parse error, but it must not reach a handler the caller
  // installed for its own use. The next check covers the other half: the handler is still in place
  // after the load.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(xmlStructuredError, &Handler::Count);
  // The handler is library state rather than document state, so without this it would stay
  // installed for the tests that run later.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(XmlDocumentLoad, ByteOrderMarkParsesLikeTheSameBytesWithout) {
  auto plain = Load(kModelDoc);
  auto marked = Load(std::string("\xEF\xBB\xBF") + kModelDoc);
  ASSERT_TRUE(plain && marked);
  for (const char16_t* path : {u"/psd", u"/psd/model", u"//item"}) {
    const auto a = plain->Select(path);
    const auto b = marked->Select(path);
    // The loop indexes both vectors by the size of the first, so unequal sizes have to stop the
    // test here.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].Name(), b[i].Name());
      EXPECT_EQ(a[i].Attributes(), b[i].Attributes());
    }
  }
}

TEST(XmlDocumentLoad, ReloadReplacesTheTreeAndFailureEmptiesIt) {
  XmlDocument document;
  ASSERT_TRUE(document.LoadFromMemory("<first/>"));
  ASSERT_TRUE(document.LoadFromMemory("<second/>"));
  // A reload also puts the cursor on the new root. Nothing may still point into the tree that was
  // replaced.
  EXPECT_EQ(document.CursorName(), u"second");
  EXPECT_EQ(Names(document.Select(u"/*")), std::vector<std::u16string>{u"second"});

  // The document held <second/> until now. A failed load must drop that tree rather than keep it,
  // and the cursor, Select and Root() must then all answer as for an empty document.
  EXPECT_FALSE(document.LoadFromMemory("<broken"));
  EXPECT_TRUE(document.CursorIsNotElement());
  EXPECT_EQ(document.CursorName(), u"");
  EXPECT_FALSE(document.MoveToFirstChild());
  EXPECT_FALSE(document.CursorAttribute(u"x").IsPresent());
  EXPECT_TRUE(document.Select(u"/*").empty());
  EXPECT_FALSE(document.Root());
}

TEST(XmlDocumentCursor, WalksNodesOfEveryType) {
  auto document = Load("<psd version=\"1.1\"><!--c-->text<model id=\"m\"><item/></model></psd>");
  ASSERT_TRUE(document);
  // Straight after a load the cursor stands on the root element, with no call to ResetCursor
  // needed.
  EXPECT_FALSE(document->CursorIsNotElement());
  EXPECT_EQ(document->CursorName(), u"psd");

  ASSERT_TRUE(document->MoveToFirstChild());  // the comment
  EXPECT_TRUE(document->CursorIsNotElement());
  EXPECT_EQ(document->CursorName(), u"");
  EXPECT_FALSE(document->CursorAttribute(u"id").IsPresent());
  EXPECT_FALSE(document->MoveToFirstChild());

  ASSERT_TRUE(document->MoveToNextSibling());  // the text
  EXPECT_TRUE(document->CursorIsNotElement());
  ASSERT_TRUE(document->MoveToNextSibling());
  EXPECT_EQ(document->CursorName(), u"model");
  EXPECT_EQ(document->CursorAttribute(u"id").Value(), u"m");

  // A move that finds no node returns false and leaves the cursor where it was, so the name is
  // still model. Loops over siblings can therefore stop on false and go on from the last node.
  EXPECT_FALSE(document->MoveToNextSibling());
  EXPECT_EQ(document->CursorName(), u"model");
  ASSERT_TRUE(document->MoveToFirstChild());
  EXPECT_EQ(document->CursorName(), u"item");
  EXPECT_FALSE(document->MoveToFirstChild());
  EXPECT_EQ(document->CursorName(), u"item");

  // The cursor is two levels down at this point, and the reset brings it back to the root in one
  // step.
  document->ResetCursor();
  EXPECT_EQ(document->CursorName(), u"psd");
}

TEST(XmlDocumentCursor, EntityReferenceHasNoChildrenToEnter) {
  auto document = Load("<!DOCTYPE r [<!ENTITY e \"<x/>\">]><r>&e;</r>");
  ASSERT_TRUE(document);
  // The reference stays in the tree as a node of its own instead of being replaced by <x/>. In
  // libxml2 the child link of such a node leads to the entity's declaration, so descending would
  // leave the content of r. The cursor has to refuse that move.
  ASSERT_TRUE(document->MoveToFirstChild());
  EXPECT_TRUE(document->CursorIsNotElement());
  EXPECT_FALSE(document->MoveToFirstChild());
  EXPECT_FALSE(document->MoveToNextSibling());
}

TEST(XmlDocumentCursor, AttributesResolveEntitiesAndTellAbsentFromEmpty) {
  auto document = Load(
      "<!DOCTYPE r [<!ENTITY e \"ent\"><!ENTITY n \"&e;&e;\">]>"
      "<r amp=\"x&amp;y&#65;&#x42;\" ent=\"1&e;2\" nested=\"&n;\" empty=\"\" "
      "uni=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"/>");
  ASSERT_TRUE(document);
  struct Case {
    const char16_t* name;
    OptionalText expected;
  };
  // The value of nested goes through two levels: &n; becomes &e;&e;, which becomes entent. An
  // attribute written as "" is present with an empty value, while missing is not present at all.
  // AMP is absent because names are compared with their case.
  const Case cases[] = {
      {u"amp", OptionalText(u"x&yAB")},
      {u"ent", OptionalText(u"1ent2")},
      {u"nested", OptionalText(u"entent")},
      {u"empty", OptionalText(u"")},
      {u"uni", OptionalText(u"\u00E9\u20AC\U0001F600")},
      {u"missing", OptionalText()},
      {u"AMP", OptionalText()},
  };
  const ElementRecord record = document->Select(u"/r").at(0);
  for (const Case& c : cases) {
    // The first three characters are enough to label a failure, and each name in the table has at
    // least three. The same lookup is then made through a record and through a view of the same
    // element.
    EXPECT_EQ(document->CursorAttribute(c.name), c.expected) << std::string(c.name, c.name + 3);
    EXPECT_EQ(record.Attribute(c.name), c.expected);
    EXPECT_EQ(document->Root().Attribute(c.name), c.expected);
  }
}

TEST(XmlDocumentCursor, NonAsciiElementNames) {
  auto document = Load("<caf\xC3\xA9><\xC3\xBC a=\"1\"/></caf\xC3\xA9>");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->CursorName(), u"caf\u00E9");
  EXPECT_EQ(Names(document->Select(u"/caf\u00E9/\u00FC")), std::vector<std::u16string>{u"\u00FC"});
  EXPECT_TRUE(document->Root().IsNamed(u"caf\u00E9"));
  // The name differs from the real one only in its accent, so the comparison must not fold é to e.
  EXPECT_FALSE(document->Root().IsNamed(u"cafe"));
}

TEST(XmlDocumentSelect, RecordsHoldNameAndEveryAttributeInDocumentOrder) {
  auto document = Load(kModelDoc);
  ASSERT_TRUE(document);
  const auto items = document->Select(u"/psd/model/item");
  ASSERT_EQ(items.size(), 3u);
  // The element writes name, type and default in that order, but the comparison is between maps,
  // so the written order plays no part. Only the order of the items themselves follows the
  // document.
  EXPECT_EQ(items[0].Attributes(),
            (ElementRecord::AttributeMap{
                {u"default", u"off"}, {u"name", u"duplex"}, {u"type", u"pickone"}}));
  EXPECT_EQ(items[1].Attribute(u"name").Value(), u"staple");
  EXPECT_EQ(items[2].Attribute(u"category").Value(), u"attribute");

  // XPath allows the space after the equals sign, so the query has to behave as if it were not
  // there.
  const auto m2 = document->Select(u"/psd/model[@id= 'm2']/item");
  ASSERT_EQ(m2.size(), 1u);
  EXPECT_EQ(m2[0].Attribute(u"name").Value(), u"color");
}

TEST(XmlDocumentSelect, AttributeMapIsOrderedByCodeUnit) {
  auto document = Load("<r b=\"2\" \xC3\xA9=\"4\" B=\"1\" a=\"3\"/>");
  ASSERT_TRUE(document);
  const auto records = document->Select(u"/r");
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::u16string> keys;
  for (const auto& [name, value] : records[0].Attributes()) keys.push_back(name);
  // The element writes b, é, B, a. By code unit B is 0x42, a is 0x61, b is 0x62 and é is 0xE9,
  // which puts the capital first and é last.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"B", u"a", u"b", u"\u00E9"}));
}

TEST(XmlDocumentSelect, ElementWithoutAttributesHasEmptyMap) {
  auto document = Load("<psd><model/></psd>");
  ASSERT_TRUE(document);
  const auto records = document->Select(u"/psd/model");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].Attributes().empty());
  EXPECT_EQ(records[0].Attribute(u"id"), OptionalText());
  // Value() of an absent attribute is the empty string, so only IsPresent() tells it from an
  // attribute written as "".
  EXPECT_EQ(records[0].Attribute(u"id").Value(), u"");
}

TEST(XmlDocumentSelect, QueriesThatYieldNoElementsGiveEmptyQuietly) {
  auto document = Load(kModelDoc);
  ASSERT_TRUE(document);
  // The queries come out empty for different reasons: some cannot be compiled or evaluated, some
  // give a number, string or boolean instead of nodes, and some give nodes of which none is an
  // element. A caller cannot tell these apart from the result.
  const char16_t* queries[] = {
      u"/psd/model[@id='x'y']/item",  // apostrophe inside the literal
      u"count(//item)",               // number
      u"string(/psd/@version)",       // string
      u"boolean(/psd)",               // boolean
      u"/psd/[",                      // syntax error
      u"unknown-function()",
      u"/psd/model[@id=$undefined]",
      u"",
      u"//@name",   // attributes are not elements
      u"//text()",  // neither are text nodes
      u"/psd/model[@id='none']",
  };
  for (const char16_t* query : queries) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(document->Select(query).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// Plain absolute paths are walked without XPath; the spelled-out child axis still goes through
// libxml2's XPath, so the two must agree on namespaces, entities, nesting and order.
TEST(XmlDocumentSelect, PlainPathsSelectWhatTheXPathChildAxisSelects) {
  // In the second document /r/b must find x = 1, 2 and 7. The others are decoys: 0 comes from an
  // entity, 3 is one level deeper, 4 has a prefix and 5 is in a default namespace. In the third
  // the root itself is in a namespace, so /r finds nothing.
  const char* documents[] = {
      kModelDoc,
      "<!DOCTYPE r [<!ENTITY e \"<b x='0'/>\">]>"
      "<r>&e;<b x='1'/><!--c--><b x='2'><b x='3'/><c/></b><?pi?>"
      "<p:b xmlns:p='urn:p' x='4'/><b xmlns='urn:d' x='5'/><b-1.z x='6'/><b x='7'/></r>",
      "<r xmlns='urn:d'><b x='1'/></r>",
  };
  // Each pair is run on every document, so many of them find nothing on both sides, which has to
  // agree as well. The name b-1.z checks that hyphen, digit and dot are taken as part of one name.
  const std::pair<const char16_t*, const char16_t*> paths[] = {
      {u"/psd/model/item", u"/child::psd/child::model/child::item"},
      {u"/psd", u"/child::psd"},
      {u"/psd/item", u"/child::psd/child::item"},
      {u"/r", u"/child::r"},
      {u"/r/b", u"/child::r/child::b"},
      {u"/r/b/b", u"/child::r/child::b/child::b"},
      {u"/r/b-1.z", u"/child::r/child::b-1.z"},
      {u"/r/c", u"/child::r/child::c"},
      {u"/b", u"/child::b"},
  };
  for (const char* text : documents) {
    auto document = Load(text);
    ASSERT_TRUE(document) << text;
    for (const auto& [plain, spelled] : paths) {
      const auto walked = document->Select(plain);
      const auto evaluated = document->Select(spelled);
      ASSERT_EQ(walked.size(), evaluated.size()) << text << " " << Ascii(plain);
      for (size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].Name(), evaluated[i].Name());
        EXPECT_EQ(walked[i].Attributes(), evaluated[i].Attributes());
      }
    }
  }
  auto document = Load(documents[1]);
  EXPECT_EQ(document->Select(u"/r/b").size(), 3u);  // not the entity's, the prefixed or urn:d one
  // Anything else is XPath's to answer, as the same expression in a union shows.
  for (const char16_t* other : {u"/r/", u"/", u"r/b", u"/1b", u"/r//b/", u"/r/b[@x='7']"}) {
    // The union with /nothing adds no element, as the root is named r, but it keeps the text from
    // being a plain path. A malformed path such as /r/ stays malformed inside the union, and both
    // sides are then empty.
    EXPECT_EQ(Names(document->Select(other)),
              Names(document->Select(std::u16string(other) + u"|/nothing")))
        << Ascii(other);
  }
}

TEST(XmlDocumentSelect, MixedNodeSetKeepsOnlyElements) {
  auto document = Load(kModelDoc);
  ASSERT_TRUE(document);
  // The node set holds two id attributes, two models and three name attributes. Only the models
  // are elements, so two records remain.
  EXPECT_EQ(Names(document->Select(u"//@id | /psd/model | //item/@name")),
            (std::vector<std::u16string>{u"model", u"model"}));
}

TEST(XmlDocumentSelect, RecordsOutliveTheDocument) {
  // Declared outside the block because the document is destroyed at its closing brace. The reads
  // below work only if records own their text instead of pointing into the tree.
  std::vector<ElementRecord> records;
  {
    auto document = Load(kModelDoc);
    ASSERT_TRUE(document);
    records = document->Select(u"//item");
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Attribute(u"default").Value(), u"off");
}

TEST(XmlElementView, WalksChildElementsAndMatchesSelectRecords) {
  auto document = Load(kModelDoc);
  ASSERT_TRUE(document);
  const XmlElement root = document->Root();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root.IsNamed(u"psd"));
  // The match has to cover the whole name: ps is a prefix of it, psdx extends it, and the
  // four-unit string has a zero after psd that a comparison stopping at a terminator would
  // overlook.
  EXPECT_FALSE(root.IsNamed(u"ps"));
  EXPECT_FALSE(root.IsNamed(u"psdx"));
  EXPECT_FALSE(root.IsNamed(std::u16string(u"psd\0", 4)));

  std::vector<ElementRecord> walked;
  // The outer loop goes through the models and the inner one through their items, which visits the
  // items in document order, the order Select returns.
  for (XmlElement model = root.FirstChildElement(); model; model = model.NextSiblingElement()) {
    for (XmlElement item = model.FirstChildElement(); item; item = item.NextSiblingElement()) {
      walked.push_back(item.ToRecord());
    }
  }
  const auto selected = document->Select(u"/psd/model/item");
  ASSERT_EQ(walked.size(), selected.size());
  for (size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i].Name(), selected[i].Name());
    EXPECT_EQ(walked[i].Attributes(), selected[i].Attributes());
  }
}

TEST(XmlElementView, SkipsNonElementsAndNullViewAnswersEmpty) {
  auto document = Load("<r><!--c-->t<a/>u<?pi x?><b/></r>");
  ASSERT_TRUE(document);
  const XmlElement a = document->Root().FirstChildElement();
  EXPECT_EQ(a.Name(), u"a");
  // The text u and the processing instruction lie between a and b, and the step has to pass over
  // both.
  const XmlElement b = a.NextSiblingElement();
  EXPECT_EQ(b.Name(), u"b");
  EXPECT_FALSE(b.NextSiblingElement());
  EXPECT_FALSE(b.FirstChildElement());

  // A default-constructed view is the same kind of null that ends the sibling loops in these
  // tests. Its accessors answer empty instead of failing, so calls can be chained without a check
  // at each step.
  const XmlElement null;
  EXPECT_FALSE(null);
  EXPECT_EQ(null.Name(), u"");
  // Name() of a null view is empty, yet the view does not count as being named by the empty
  // string.
  EXPECT_FALSE(null.IsNamed(u""));
  EXPECT_FALSE(null.Attribute(u"x").IsPresent());
  EXPECT_FALSE(null.FirstChildElement());
  EXPECT_FALSE(null.NextSiblingElement());
  EXPECT_EQ(null.ToRecord().Name(), u"");
}

TEST(XmlElementView, IsNamedMatchesLikeAnUnprefixedXPathNameTest) {
  auto document =
      Load("<r xmlns:n=\"urn:n\"><item/><n:item/><item xmlns=\"urn:d\"/><item n:a=\"1\"/></r>");
  ASSERT_TRUE(document);
  // All four children have the local name item, but an unprefixed name test matches only elements
  // in no namespace. That leaves the first and the last, whose prefixed attribute does not change
  // the namespace of the element.
  size_t named = 0, total = 0;
  for (XmlElement e = document->Root().FirstChildElement(); e; e = e.NextSiblingElement()) {
    EXPECT_EQ(e.Name(), u"item");
    ++total;
    if (e.IsNamed(u"item")) ++named;
  }
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(named, document->Select(u"/r/item").size());
  EXPECT_EQ(named, 2u);
}

// The fast reader indexes elements by SelectableAttribute instead of running [@name='V'] per
// lookup, so the two must agree on every kind of value, libxml2's quirks included.
TEST(XmlElementView, SelectableAttributeAgreesWithXPathPredicates) {
  struct Case {
    const char* label;
    const char* attributes;  // written into the element
    const char16_t* value;   // what Attribute("name") reads
  };
  // The namespace case is where the two reads part: Attribute("name") finds n:name by its local
  // part and gives pq, while @name in XPath matches only an attribute in no namespace.
  // SelectableAttribute must side with XPath and be absent. The entity n stands for pq and o for
  // o, so x&n;yz reads as xpqyz.
  const Case cases[] = {
      {"plain", "name=\"pq\"", u"pq"},
      {"one character", "name=\"p\"", u"p"},
      {"empty", "name=\"\"", u""},
      {"character reference", "name=\"&#112;q\"", u"pq"},
      {"predefined entity", "name=\"a&amp;b\"", u"a&b"},
      {"only an entity", "name=\"&n;\"", u"pq"},
      {"entity after text", "name=\"x&n;\"", u"xpq"},
      {"entity after one character and more text", "name=\"x&n;yz\"", u"xpqyz"},
      {"entity before text", "name=\"&n;x\"", u"pqx"},
      {"entity of one character", "name=\"&o;\"", u"o"},
      {"non-ASCII", "name=\"\xC3\xA9t\xC3\xA9\"", u"\u00E9t\u00E9"},
      {"outside the basic plane", "name=\"\xF0\x9F\x96\xA8\"", u"\U0001F5A8"},
      {"in a namespace", "xmlns:n=\"urn:n\" n:name=\"pq\"", u"pq"},
      {"missing", "other=\"pq\"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string xml =
        std::string("<!DOCTYPE r [<!ENTITY n \"pq\"><!ENTITY o \"o\">]><r><e ") + c.attributes +
        "/></r>";
    auto document = Load(xml);
    ASSERT_TRUE(document) << c.label;
    const XmlElement element = document->Root().FirstChildElement();
    const OptionalText read = element.Attribute(u"name");
    EXPECT_EQ(read, c.value ? OptionalText(c.value) : OptionalText()) << c.label;
    // The XPath result is taken as the truth instead of a value written in the table. For the
    // missing case the predicate is @name='', which is false when there is no such attribute,
    // unlike for one written as "".
    const bool selected =
        document->Select(u"/r/e[@name='" + std::u16string(c.value ? c.value : u"") + u"']")
            .size() == 1;
    const OptionalText selectable = element.SelectableAttribute(u"name");
    EXPECT_EQ(selectable.IsPresent(), selected) << c.label;
    if (selectable.IsPresent()) {
      EXPECT_EQ(selectable.Value(), read.Value()) << c.label;
    }
    // The UTF-8 form the indexed reader compares names in.
    const std::optional<std::string_view> bytes = element.SelectableAttributeBytes(u"name");
    EXPECT_EQ(bytes.has_value(), selectable.IsPresent()) << c.label;
    if (bytes && selectable.IsPresent()) {
      EXPECT_EQ(std::string(*bytes), platform::Utf8FromUtf16(selectable.Value())) << c.label;
    }
  }
}

// The reads that fill a caller's string or hand out the bytes must see what Attribute sees.
TEST(XmlElementView, AttributeIntoAndBytesReadWhatAttributeReads) {
  // One element carries both n:v and a plain v, so the three reads also have to agree on which of
  // them the name v means.
  const char* const attributes[] = {
      "v=\"pq\"",
      "v=\"\"",
      "v=\"&#112;q\"",
      "v=\"x&n;y\"",
      "v=\"\xC3\xA9t\xC3\xA9\"",
      "v=\"\xF0\x9F\x96\xA8 and more than the room of a short string\"",
      "xmlns:n=\"urn:n\" n:v=\"in a namespace\" v=\"plain\"",
      "other=\"pq\"",
  };
  // Left with a longer value than most cases read, so that a shorter one must replace it whole.
  std::u16string into = u"a longer text that was there before";
  for (const char* written : attributes) {
    auto document =
        Load(std::string("<!DOCTYPE r [<!ENTITY n \"pq\">]><r><e ") + written + "/></r>");
    ASSERT_TRUE(document) << written;
    const XmlElement element = document->Root().FirstChildElement();
    const OptionalText read = element.Attribute(u"v");
    EXPECT_EQ(element.AttributeInto(u"v", &into), read.IsPresent()) << written;
    // When the attribute is absent, read.Value() is empty, so AttributeInto has to clear the
    // string even though it returns false. Keeping the text of the case before would fail here.
    EXPECT_EQ(into, read.Value()) << written;
    const std::optional<std::string_view> bytes = element.AttributeBytes(u"v");
    EXPECT_EQ(bytes.has_value(), read.IsPresent()) << written;
    if (bytes) {
      EXPECT_EQ(std::string(*bytes), platform::Utf8FromUtf16(read.Value())) << written;
    }
  }
  EXPECT_FALSE(XmlElement().AttributeInto(u"v", &into));
  EXPECT_TRUE(into.empty());
  EXPECT_FALSE(XmlElement().AttributeBytes(u"v").has_value());
}

// The one-walk child selection the indexed reader uses must pick exactly the children that
// IsNamed picks, and count every child element it walks.
TEST(XmlElementView, AppendChildrenNamedPicksWhatIsNamedPicks) {
  auto document = Load(
      "<r xmlns:n=\"urn:n\"><a i=\"1\"/>text<b/><n:a i=\"2\"/><!-- c --><a i=\"3\"/>"
      "<a xmlns=\"urn:d\" i=\"4\"/><ab/><b/><a i=\"5\"><a i=\"6\"/></a></r>");
  ASSERT_TRUE(document);
  const XmlElement root = document->Root();
  // The name ab only begins like a, and c occurs only inside the comment, so neither may be
  // confused with an element that exists.
  for (const char16_t* name : {u"a", u"b", u"ab", u"n:a", u"c", u""}) {
    std::vector<XmlElement> expected;
    size_t elements = 0;
    for (XmlElement child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
      ++elements;
      if (child.IsNamed(name)) expected.push_back(child);
    }
    std::vector<XmlElement> picked;
    // The return value counts the child elements walked, not those picked: it is 8 for each of
    // these names, even when few or none match.
    EXPECT_EQ(root.AppendChildrenNamed(name, &picked), elements);
    EXPECT_EQ(picked, expected);
  }
  std::vector<XmlElement> as;
  root.AppendChildrenNamed(u"a", &as);
  // The picks are i = 1, 3 and 5. The element with i = 6 is inside the last of them, and only
  // direct children are considered.
  ASSERT_EQ(as.size(), 3u);
  EXPECT_EQ(as[2].Attribute(u"i").Value(), u"5");
  std::vector<XmlElement> none;
  EXPECT_EQ(XmlElement().AppendChildrenNamed(u"a", &none), 0u);
  EXPECT_TRUE(none.empty());
}

// Counts the element itself and then its subtrees: <r><a/><b><c/></b></r> gives 1 + 1 + (1 + 1) =
// 4. A null view would also give 1, so this helper cannot stand in for the count of an empty
// document, which is 0.
size_t CountThroughViews(XmlElement element) {
  size_t count = 1;
  for (XmlElement child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    count += CountThroughViews(child);
  }
  return count;
}

// The count the reader's selection budget is made from: every element the views reach, and
// nothing that is not an element (an entity's own content included).
TEST(XmlDocumentCount, ElementCountIsWhatTheViewsReach) {
  // The counts are 1, 7, 3 and 6. In the last one the prefixed elements count like the rest, while
  // <c/> inside CDATA is plain text.
  const char* cases[] = {
      "<r/>",
      "<r><a/><b><c/><c><d/></c></b><!-- x -->text<e/></r>",
      "<!DOCTYPE r [<!ENTITY e \"<x/><y/>\">]><r><a>&e;</a>&e;<b/></r>",
      "<r xmlns:n=\"urn:n\"><n:a><n:b/></n:a><?pi x?><![CDATA[<c/>]]><a><a><a/></a></a></r>",
  };
  for (const char* xml : cases) {
    auto document = Load(xml);
    ASSERT_TRUE(document) << xml;
    EXPECT_EQ(document->ElementCount(), CountThroughViews(document->Root())) << xml;
  }
  EXPECT_EQ(Load("<r><a/><b><c/></b></r>")->ElementCount(), 4u);
  EXPECT_EQ(XmlDocument().ElementCount(), 0u);
}

TEST(XmlDocumentSelect, LiteralOutsideTheBasicPlaneSelects) {
  auto document = Load("<r><e name=\"\xF0\x9F\x96\xA8\"/><e name=\"x\"/></r>");
  ASSERT_TRUE(document);
  // The character is a surrogate pair in the query and the four bytes F0 9F 96 A8 in the document.
  // The pair has to be joined into one code point when the query is turned into UTF-8, or nothing
  // would match.
  const auto records = document->Select(u"/r/e[@name='\U0001F5A8']");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Attribute(u"name").Value(), u"\U0001F5A8");
}

TEST(XmlDocumentCursor, DtdDefaultIsSeenByTheCursorButNotByRecords) {
  auto document = Load("<!DOCTYPE psd [<!ATTLIST psd version CDATA \"1.0\">]><psd/>");
  ASSERT_TRUE(document);
  // The document never writes version; the value comes from the ATTLIST default. The two routes
  // differ here on purpose of the test: code that moves from the cursor to Select loses such
  // defaults.
  EXPECT_EQ(document->CursorAttribute(u"version"), OptionalText(u"1.0"));
  EXPECT_FALSE(document->Select(u"/psd").at(0).Attribute(u"version").IsPresent());
}

std::string Repeated(const std::string& unit, size_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// An entity of 100,000 bytes referenced 20,000 times would expand to 2 GB; read naively after
// parsing that took minutes. The budget stops it within a few times the document's size.
TEST(XmlDocumentLoad, AttributeExpansionBeyondTheBudgetIsMalformed) {
  const std::string big = "<!ENTITY big \"" + std::string(100000, 'x') + "\">";
  struct Case {
    const char* label;
    std::string bytes;
  };
  // The second case reaches 5,000 x 2 x 100,000 bytes, or 1 GB, although no single value is larger
  // than the document, so the limit has to add up over all attributes. The third reaches 1,000 x
  // 100 x 20,000 bytes, or 2 GB, from about 61 KB, so nested references have to be counted at
  // their full size.
  const Case cases[] = {
      {"one long entity repeated",
       "<!DOCTYPE r [" + big + "]><r default=\"" + Repeated("&big;", 20000) + "\"/>"},
      {"spread over many attributes",
       "<!DOCTYPE r [" + big + "]><r>" + Repeated("<e a=\"&big;\" b=\"&big;\"/>", 5000) + "</r>"},
      {"nested entities", "<!DOCTYPE r [<!ENTITY a \"" + Repeated("x", 1000) + "\"><!ENTITY b \"" +
                              Repeated("&a;", 100) + "\">]><r v=\"" + Repeated("&b;", 20000) +
                              "\"/>"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    EXPECT_FALSE(document.LoadFromMemory(c.bytes)) << c.label;
    EXPECT_FALSE(document.Root()) << c.label;
  }
}

TEST(XmlDocumentLoad, AttributeExpansionWithinTheBudgetIsSubstitutedOnce) {
  // Four times the document's size in expanded values is within the budget.
  const std::string bytes = "<!DOCTYPE r [<!ENTITY e \"" + std::string(1000, 'y') +
                            "\">]><r><e v=\"&e;&e;\" w=\"a&e;\"/><e v=\"&e;\"/></r>";
  // The values expand to 2,000, 1,001 and 1,000 characters, 4,001 in all, from a document of a
  // little over 1,000 bytes.
  auto document = Load(bytes);
  ASSERT_TRUE(document);
  const std::u16string e(1000, u'y');
  // The predicate compares whole values, so 2,000 units of y match the first e and not the second,
  // which has 1,000.
  const auto records = document->Select(u"/r/e[@v='" + e + e + u"']");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Attribute(u"w").Value(), u"a" + e);
  // A value that starts with a reference is selectable like any other.
  EXPECT_EQ(document->Select(u"/r/e[@v='" + e + u"']").size(), 1u);
  EXPECT_EQ(document->Root().FirstChildElement().SelectableAttribute(u"v").Value(), e + e);
}

TEST(XmlDocumentLoad, ExternalEntitiesAreNeverFetched) {
  const std::string entity_path = ::testing::TempDir() + "capsdb_xml_external_entity.xml";
  {
    // The block closes and flushes the stream before the document is loaded. The file has to be
    // there with its content, or finding no leak element would prove nothing.
    std::ofstream entity(entity_path);
    entity << "<leak/>";
  }
  const std::string bytes =
      "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + entity_path + "\">]><r>&ext;</r>";
  auto document = Load(bytes);
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->Select(u"//leak").empty());
  // The load succeeds because the entity is declared, only its content is not read. The reference
  // that remains is not an element, so the views find no child.
  EXPECT_FALSE(document->Root().FirstChildElement());
  std::remove(entity_path.c_str());
}

}  // namespace
}  // namespace capsdb
