// The element views read a compact tree built from libxml2's parser events, while XPath reads
// libxml2's own tree of the same bytes: both must see the same elements, names, namespaces and
// attribute values, whatever entities, encodings and namespace declarations the document uses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capsdb/xml/psd_document.h"
#include "capsdb/xml/xml_document.h"
#include "capsdb/xml/xpath_literal.h"

namespace capsdb {
namespace {

// Every element the views reach, in document order.
std::vector<XmlElement> ViewElements(const XmlDocument& document) {
  // Walks the tree with a stack instead of recursion. The sibling is pushed before the child, so
  // the child is taken first and the result is in document order: for <r><a><b/></a><c/></r> it is
  // r, a, b, c.
  std::vector<XmlElement> elements;
  std::vector<XmlElement> pending{document.Root()};
  while (!pending.empty()) {
    const XmlElement element = pending.back();
    pending.pop_back();
    // The views give an empty element where there is no child or sibling. It is pushed like any
    // other and dropped here.
    if (!element) continue;
    elements.push_back(element);
    pending.push_back(element.NextSiblingElement());
    pending.push_back(element.FirstChildElement());
  }
  return elements;
}

// The views' records of every element, in document order.
std::vector<ElementRecord> ViewRecords(const XmlDocument& document) {
  std::vector<ElementRecord> records;
  for (const XmlElement& element : ViewElements(document)) records.push_back(element.ToRecord());
  return records;
}

// Writes the byte-order mark and then each unit with its low byte first, so U+65E5 becomes E5 65.
// It works on units, so surrogate pairs pass through unchanged.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Compares position by position, so the order of the elements and the order of each element's
// attributes must match too.
bool SameRecords(const std::vector<ElementRecord>& a, const std::vector<ElementRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Name() != b[i].Name() || a[i].Attributes() != b[i].Attributes()) return false;
  }
  return true;
}

// The label appears in failure messages and is also the key by which Bytes finds a document, so a
// changed label must be changed at the calls as well.
struct Document {
  const char* label;
  std::string bytes;
};

// The documents are shared: one test runs over all of them, others pick single ones by label. A
// document added here is compared with libxml2's tree without further code.
const std::vector<Document>& Documents() {
  static const std::vector<Document> documents = {
      {"namespaced duplicates",
       R"(<r xmlns:a="urn:a" xmlns:b="urn:b"><e a:k="1" b:k="2" k="3"/><e k="4" a:k="5"/>)"
       R"(<a:e k="6"/><e xmlns="urn:d" k="7"/></r>)"},
      {"one namespace under two prefixes",
       R"(<r xmlns:a="urn:s" xmlns:b="urn:s"><e a:k="1" b:k="2" k="3"/></r>)"},
      {"prefixes bound to nothing", R"(<p:r q:k="v" k="w"><p:c/><c/></p:r>)"},
      {"default namespace undeclared below",
       R"(<r xmlns="urn:d"><c xmlns="" k="1"><g k="2"/></c><d/></r>)"},
      {"the xml prefix", R"(<r xml:lang="en" lang="de"><c xml:space="preserve"/></r>)"},
      {"entity and character references",
       "<!DOCTYPE r [<!ENTITY e \"x&#38;#38;y\"><!ENTITY t \"a\tb\"><!ENTITY f \"&e;-&t;\">]>"
       "<r a=\"&f;\" b=\"&amp;e;\" c=\"&#38;e;\" d=\"a&#9;b\" e=\"a\tb&#10;c\r\nd\" "
       "g=\"&lt;&#x41;&gt;&quot;&apos;\" h=\"\" i=\"&e;\" j=\"&e;&e;&t;\"/>"},
      {"entity first met in content, then in a value",
       "<!DOCTYPE r [<!ENTITY e \"one&#38;#38;two\">]><r>&e;<c v=\"&e;\"/>&e;</r>"},
      {"elements that entity references bring in",
       "<!DOCTYPE r [<!ENTITY e \"<x a='1'><y/></x>text\">]><r>&e;<y k=\"&#65;\"/>&e;</r>"},
      {"declared attribute types and defaults",
       "<!DOCTYPE r [<!ATTLIST r d CDATA \"x\" n NMTOKENS \"a\" i ID #IMPLIED>]>"
       "<r n=\"  p \t  q \" i=\" id1 \"><r d=\"own\"/></r>"},
      {"nodes of every other kind",
       "<r><!--c--><?pi d?>t<![CDATA[<z k='1'/>]]><s k=\"1\"/>text<s/>\n  <s k=\"2\"/></r>"},
      {"names and values beyond ASCII",
       "<r \xC3\xA9=\"\xC3\xBC\"><\xC3\x9F name=\"\xE6\x97\xA5\xF0\x9F\x96\xA8\"/></r>"},
      {"UTF-16 with its mark", Utf16Le(u"<r a=\"\u00E9\u65E5\"><c b=\"&#x1F5A8;\"/></r>")},
      {"ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\"><\xE9 b=\"\xFC\"/></r>"},
      {"byte-order mark", "\xEF\xBB\xBF<r a=\"1\"><c/></r>"},
  };
  return documents;
}

// An unknown label fails the test and gives an empty text. The static string keeps the returned
// reference valid.
const std::string& Bytes(std::string_view label) {
  for (const Document& d : Documents()) {
    if (d.label == label) return d.bytes;
  }
  ADD_FAILURE() << "no document " << label;
  static const std::string none;
  return none;
}

// Compares the two trees three ways: the records of all elements, the elements outside any
// namespace, and the attribute values that an XPath predicate can select by.
TEST(CompactTree, ViewsSeeWhatLibxml2sOwnTreeHolds) {
  for (const Document& d : Documents()) {
    auto document = XmlDocument::FromMemory(d.bytes);
    ASSERT_NE(document, nullptr) << d.label;
    // "//*" is no plain path, so libxml2's XPath answers it on libxml2's tree.
    const std::vector<ElementRecord> tree = document->Select(u"//*");
    EXPECT_TRUE(SameRecords(ViewRecords(*document), tree)) << d.label;
    EXPECT_EQ(document->ElementCount(), tree.size()) << d.label;

    // IsNamed holds for the elements outside any namespace.
    std::vector<std::u16string> unprefixed;
    for (const XmlElement& element : ViewElements(*document)) {
      // An element asked for its own name says no only when it is in a namespace. The names
      // collected here must therefore equal those XPath finds with an empty namespace URI.
      if (element.IsNamed(element.Name())) unprefixed.push_back(element.Name());
    }
    std::vector<std::u16string> expected;
    for (const ElementRecord& record : document->Select(u"//*[namespace-uri()='']")) {
      expected.push_back(record.Name());
    }
    EXPECT_EQ(unprefixed, expected) << d.label;

    // Each selectable value is one [@name='V'] selects the element by, and a value absent from
    // the views is one XPath finds no attribute for.
    for (const XmlElement& element : ViewElements(*document)) {
      const ElementRecord own = element.ToRecord();
      for (const auto& [name, value] : own.Attributes()) {
        // A prefix bound to no namespace stays part of the name, as in q:k, and XPath would take
        // it for a prefix to resolve. Names that start beyond ASCII are left out of the queries
        // too.
        if (name.find(u':') != std::u16string::npos || name[0] >= 0x80) continue;
        const OptionalText selectable = element.SelectableAttribute(name);
        // Compares the local name, so the query also finds elements in a namespace, which a plain
        // name test would miss.
        const std::u16string self = u"[local-name()='" + element.Name() + u"']";
        // In XPath, @k means an attribute k outside any namespace. An element that has only a:k
        // must not be found by it, so whatever the query does return must differ from this
        // element.
        if (!selectable.IsPresent()) {
          for (const ElementRecord& record :
               document->Select(u"//*" + self + u"[@" + name + u"]")) {
            EXPECT_NE(record.Attributes(), own.Attributes()) << d.label;
          }
          continue;
        }
        // The query puts the value between single quotes, and XPath 1.0 has no escape inside a
        // literal. A value with both kinds of quotes, like that of g in the entity document, can't
        // be written there.
        if (!IsQuotableInXPath(selectable.Value())) continue;
        const std::u16string query =
            u"//*" + self + u"[@" + name + u"='" + selectable.Value() + u"']";
        // Several elements may match, and records carry no identity, so it is enough that one of
        // them has this element's attributes.
        bool found = false;
        for (const ElementRecord& record : document->Select(query)) {
          found = found || record.Attributes() == own.Attributes();
        }
        EXPECT_TRUE(found) << d.label << ": " << std::string(query.begin(), query.end());
      }
    }
  }
}

// Sets the two ways of reading an attribute side by side. For a:k="1" b:k="2" k="3", Attribute
// takes the first k in any namespace and gives 1, while SelectableAttribute takes the one outside
// namespaces and gives 3.
TEST(CompactTree, NamespacesAndEntitiesAsTheViewsReadThem) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<size_t> path;  // child positions from the root
    const char16_t* attribute;
    const char16_t* value;       // Attribute: any namespace; null when absent
    const char16_t* selectable;  // SelectableAttribute: outside namespaces; null when absent
  };
  const std::string entities = Bytes("entity and character references");
  // Some values worked out: e is declared as x&#38;#38;y, is stored as x&#38;y and reads as x&y.
  // In "a\tb&#10;c\r\nd" the literal tab and the line break each become one space, while the line
  // feed written as a reference stays, which gives "a b\nc d". A tab that comes in through an
  // entity is kept. The NMTOKENS value loses its outer spaces, and the inner ones shrink to one.
  const Case cases[] = {
      {"first of a name in any namespace", Bytes("namespaced duplicates"), {0}, u"k", u"1", u"3"},
      {"unprefixed first", Bytes("namespaced duplicates"), {1}, u"k", u"4", u"4"},
      {"only in a namespace", R"(<r xmlns:a="urn:a" a:k="1"/>)", {}, u"k", u"1", nullptr},
      {"unbound prefix kept in the name",
       Bytes("prefixes bound to nothing"),
       {},
       u"q:k",
       u"v",
       u"v"},
      {"unbound prefix hides the local name", R"(<r q:k="v"/>)", {}, u"k", nullptr, nullptr},
      {"xml:lang is namespaced", Bytes("the xml prefix"), {}, u"lang", u"en", u"de"},
      {"nested entities", entities, {}, u"a", u"x&y-a\tb", u"x&y-a\tb"},
      {"escaped ampersand stays text", entities, {}, u"b", u"&e;", u"&e;"},
      {"character reference to an ampersand", entities, {}, u"c", u"&e;", u"&e;"},
      {"character reference to a tab is kept", entities, {}, u"d", u"a\tb", u"a\tb"},
      {"literal white space is normalised", entities, {}, u"e", u"a b\nc d", u"a b\nc d"},
      {"predefined entities", entities, {}, u"g", u"<A>\"'", u"<A>\"'"},
      {"empty value is present", entities, {}, u"h", u"", u""},
      {"entity met in content first",
       Bytes("entity first met in content, then in a value"),
       {0},
       u"v",
       u"one&two",
       u"one&two"},
      {"tokens normalised by their declared type",
       Bytes("declared attribute types and defaults"),
       {},
       u"n",
       u"p q",
       u"p q"},
      {"DTD default left out",
       Bytes("declared attribute types and defaults"),
       {},
       u"d",
       nullptr,
       nullptr},
      {"UTF-16 values come out the same",
       Bytes("UTF-16 with its mark"),
       {},
       u"a",
       u"\u00E9\u65E5",
       u"\u00E9\u65E5"},
      {"ISO-8859-1 values come out the same", Bytes("ISO-8859-1"), {}, u"a", u"\u00E9", u"\u00E9"},
  };
  for (const Case& c : cases) {
    auto document = XmlDocument::FromMemory(c.bytes);
    ASSERT_NE(document, nullptr) << c.label;
    XmlElement element = document->Root();
    // Each entry of the path goes one level down and then that many siblings to the right. An
    // empty path stays on the root, and {1} is the root's second child.
    for (size_t position : c.path) {
      element = element.FirstChildElement();
      for (size_t i = 0; i < position; ++i) element = element.NextSiblingElement();
    }
    ASSERT_TRUE(element) << c.label;
    const OptionalText value = element.Attribute(c.attribute);
    // Presence is compared apart from the value, so that an empty value is not taken for an absent
    // one.
    EXPECT_EQ(value.IsPresent(), c.value != nullptr) << c.label;
    if (c.value != nullptr) {
      EXPECT_EQ(value.Value(), c.value) << c.label;
    }
    const OptionalText selectable = element.SelectableAttribute(c.attribute);
    EXPECT_EQ(selectable.IsPresent(), c.selectable != nullptr) << c.label;
    if (c.selectable != nullptr) {
      EXPECT_EQ(selectable.Value(), c.selectable) << c.label;
    }
  }
}

// Elements that stand in an entity's text do not belong to the document's own children. The entity
// e would bring in x and a y inside it, but the root's only child is the y written in the
// document, so the count is 2.
TEST(CompactTree, OnlyTheDocumentsOwnElementsAreChildren) {
  auto document = XmlDocument::FromMemory(Bytes("elements that entity references bring in"));
  ASSERT_NE(document, nullptr);
  const XmlElement root = document->Root();
  ASSERT_TRUE(root.FirstChildElement());
  EXPECT_EQ(root.FirstChildElement().Name(), u"y");
  EXPECT_EQ(root.FirstChildElement().Attribute(u"k").Value(), u"A");
  EXPECT_FALSE(root.FirstChildElement().NextSiblingElement());
  EXPECT_FALSE(root.FirstChildElement().FirstChildElement());
  EXPECT_EQ(document->ElementCount(), 2u);

  auto names = XmlDocument::FromMemory(Bytes("default namespace undeclared below"));
  ASSERT_NE(names, nullptr);
  // The root is in the default namespace, so IsNamed says no although Name gives "r". The xmlns=""
  // on c takes c and its child g out of that namespace, and d after it is in the namespace again.
  EXPECT_FALSE(names->Root().IsNamed(u"r"));
  EXPECT_EQ(names->Root().Name(), u"r");
  EXPECT_TRUE(names->Root().FirstChildElement().IsNamed(u"c"));
  EXPECT_TRUE(names->Root().FirstChildElement().FirstChildElement().IsNamed(u"g"));
  EXPECT_FALSE(names->Root().FirstChildElement().NextSiblingElement().IsNamed(u"d"));
}

// Every level holds an empty b and then the next a, so depth 2 reads <a d="0"><b/><a
// d="1"><b/></a></a>. At 255 the innermost b lies on the 256th level.
TEST(CompactTree, DeepNestingIsWalkedToTheBottom) {
  for (int depth : {1, 2, 100, 255}) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<a d=\"" + std::to_string(i) + "\"><b/>";
      close = "</a>" + close;
    }
    auto document = XmlDocument::FromMemory(open + close);
    ASSERT_NE(document, nullptr) << depth;
    XmlElement element = document->Root();
    int reached = 0;
    // The next level is the sibling of the first child. The innermost a has only its b, whose
    // missing sibling ends the loop.
    for (; element; element = element.FirstChildElement().NextSiblingElement()) {
      const std::string expected = std::to_string(reached);
      EXPECT_EQ(element.Attribute(u"d").Value(), std::u16string(expected.begin(), expected.end()))
          << depth;
      EXPECT_TRUE(element.FirstChildElement().IsNamed(u"b")) << depth;
      ++reached;
    }
    EXPECT_EQ(reached, depth);
    // One a and one b for each level, so 510 elements at depth 255.
    EXPECT_EQ(document->ElementCount(), static_cast<size_t>(2 * depth));
  }
}

// A document that fails part way leaves nothing of what was read before the failure: not the
// elements already recorded, nor the previous document's tree.
TEST(CompactTree, FailureMidParseLeavesNoPartialTree) {
  // Left open on purpose: each case adds its own ending, and the fault comes only after 2000
  // elements have been read.
  std::string many = "<r>";
  for (int i = 0; i < 2000; ++i) many += "<e k=\"" + std::to_string(i) + "\"/>";
  const std::string big = "<!ENTITY big \"" + std::string(50000, 'x') + "\">";
  std::string overBudget = "<!DOCTYPE r [" + big + "]><r>";
  // Each element refers twice to an entity of 50,000 characters, so 200 of them would expand to 20
  // million characters from a document of well under 100,000 bytes.
  for (int i = 0; i < 200; ++i) overBudget += "<e k=\"&big;&big;\"/>";
  overBudget += "</r>";
  const Document cases[] = {
      {"unclosed after many elements", many},
      {"stray text after many elements", many + "</r>junk"},
      {"undeclared entity in a late value", many + "<e k=\"&nope;\"/></r>"},
      {"duplicate attribute", many + "<e k=\"1\" k=\"2\"/></r>"},
      {"bad byte in a late name", many + "<e\x01/></r>"},
      {"values past the expansion budget", overBudget},
  };
  for (const Document& c : cases) {
    XmlDocument document;
    // A good document is loaded first, so that anything left of it after the failed load would
    // show up in the checks below.
    ASSERT_TRUE(document.LoadFromMemory("<kept a=\"1\"><child/></kept>"));
    EXPECT_FALSE(document.LoadFromMemory(c.bytes)) << c.label;
    EXPECT_FALSE(document.Root()) << c.label;
    EXPECT_EQ(document.ElementCount(), 0u) << c.label;
    EXPECT_TRUE(document.CursorIsNotElement()) << c.label;
    EXPECT_FALSE(document.MoveToFirstChild()) << c.label;
    EXPECT_TRUE(document.Select(u"/r/e").empty()) << c.label;
    EXPECT_TRUE(document.Select(u"//*").empty()) << c.label;
    // The failure must not stick to the object, which has to take the next document as if it were
    // new.
    EXPECT_TRUE(document.LoadFromMemory("<again/>")) << c.label;
    EXPECT_EQ(document.ElementCount(), 1u) << c.label;
  }
}

// The cursor and the views move differently. NextSiblingElement skips text, while
// MoveToNextSibling stops at it, so going from a to b takes the cursor two moves.
TEST(CompactTree, CursorPlacedOnAnElementMovesFromThere) {
  auto document = XmlDocument::FromMemory("<r><a k=\"1\"/>text<b k=\"2\"><c/></b></r>");
  ASSERT_NE(document, nullptr);
  const XmlElement b = document->Root().FirstChildElement().NextSiblingElement();
  document->SetCursor(b);
  EXPECT_EQ(document->CursorName(), u"b");
  EXPECT_EQ(document->CursorAttribute(u"k").Value(), u"2");
  // b is the last child, so there is nowhere to go. The failed move leaves the cursor on b, which
  // is why the next move still reaches c.
  EXPECT_FALSE(document->MoveToNextSibling());
  ASSERT_TRUE(document->MoveToFirstChild());
  EXPECT_EQ(document->CursorName(), u"c");
  // Once the cursor walks libxml2's tree, placing it still finds the same element.
  document->SetCursor(document->Root().FirstChildElement());
  EXPECT_EQ(document->CursorName(), u"a");
  ASSERT_TRUE(document->MoveToNextSibling());
  EXPECT_TRUE(document->CursorIsNotElement());
  ASSERT_TRUE(document->MoveToNextSibling());
  EXPECT_EQ(document->CursorAttribute(u"k").Value(), u"2");
  // Placing the cursor on an empty element puts it back on the root.
  document->SetCursor(XmlElement());
  EXPECT_EQ(document->CursorName(), u"r");
}

// A document loaded with a source keeps the source instead of the bytes and asks it for them
// only when libxml2's tree is first needed, and only once.
TEST(CompactTree, LibxmlsTreeIsParsedFromTheSourceWhenFirstNeeded) {
  // Counts how often it is asked for the bytes. The counter lives outside, because the document
  // takes ownership of the source.
  class CountingSource : public XmlSource {
   public:
    CountingSource(std::string bytes, int* calls) : bytes_(std::move(bytes)), calls_(calls) {}
    std::string Bytes() const override {
      ++*calls_;
      return bytes_;
    }

   private:
    std::string bytes_;
    int* calls_;
  };
  const std::string bytes = "\xEF\xBB\xBF<r><a k=\"1\"/><!--c--><a k=\"2\"/></r>";
  int calls = 0;
  auto document = XmlDocument::FromMemory(bytes, std::make_unique<CountingSource>(bytes, &calls));
  ASSERT_NE(document, nullptr);
  // The views, a plain path and the cursor's name on the root are all answered from the compact
  // tree, so the source has not been asked yet.
  EXPECT_EQ(document->Root().FirstChildElement().Attribute(u"k").Value(), u"1");
  EXPECT_EQ(document->Select(u"/r/a").size(), 2u);
  EXPECT_EQ(document->CursorName(), u"r");
  EXPECT_EQ(calls, 0);
  // The predicate makes this more than a plain path, so libxml2's tree is parsed now. The cursor's
  // moves below use that same tree, and the count stays at 1.
  const auto records = document->Select(u"//a[@k='2']");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Attribute(u"k").Value(), u"2");
  ASSERT_TRUE(document->MoveToFirstChild());
  ASSERT_TRUE(document->MoveToNextSibling());
  EXPECT_TRUE(document->CursorIsNotElement());
  EXPECT_EQ(calls, 1);

  // A source that has lost the bytes leaves XPath and the cursor's moves with nothing to walk.
  calls = 0;
  // The compact tree is built from the bytes passed in, so the load succeeds and the views go on
  // working even though the source gives nothing.
  auto lost = XmlDocument::FromMemory(bytes, std::make_unique<CountingSource>("", &calls));
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(lost->Select(u"//a").empty());
  EXPECT_FALSE(lost->MoveToFirstChild());
  EXPECT_EQ(lost->Root().FirstChildElement().Attribute(u"k").Value(), u"1");
  // Both the query and the move needed the tree, yet the source was asked once: a failed parse is
  // not tried again.
  EXPECT_EQ(calls, 1);
  // A load that fails keeps no source.
  EXPECT_EQ(XmlDocument::FromMemory("<r>", std::make_unique<CountingSource>(bytes, &calls)),
            nullptr);
}

// The version is taken from the first attribute of that name in any namespace, and a DTD default
// counts, unlike in the views' Attribute. With n:version="2" ahead of version="1.0" the 2 is read
// and the document refused. Root and model are matched without regard to namespace, but a model
// that only an entity brings in is not a child of the root.
TEST(CompactTree, DescriptionChecksReadTheVersionAsTheCursorDoes) {
  struct Case {
    const char* label;
    const char* bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"version declared as the DTD's default",
       "<!DOCTYPE psd [<!ATTLIST psd version CDATA \"1.1\">]><psd><model/></psd>", true},
      {"a wrong default", "<!DOCTYPE psd [<!ATTLIST psd version CDATA \"2\">]><psd><model/></psd>",
       false},
      {"version in a namespace", "<psd xmlns:n=\"urn:n\" n:version=\"1.0\"><model/></psd>", true},
      {"version in a namespace after a wrong one",
       "<psd xmlns:n=\"urn:n\" n:version=\"2\" version=\"1.0\"><model/></psd>", false},
      {"namespaced root and model", "<n:psd xmlns:n=\"urn:n\" version=\"1.0\"><n:model/></n:psd>",
       true},
      {"model only inside an entity",
       "<!DOCTYPE psd [<!ENTITY m \"<model/>\">]><psd version=\"1.0\">&m;</psd>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PsdDocument::FromMemory(c.bytes) != nullptr, c.accepted) << c.label;
  }
}

}  // namespace
}  // namespace capsdb
