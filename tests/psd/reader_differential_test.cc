// The production reading (one pass, items indexed by name) must build exactly the table that
// the plain reading (one whole-document XPath query per nested lookup) builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/description_fixtures.h"
#include "support/model_generator.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

using testing::DumpTable;
using testing::InnerXml;
using testing::MakeArchive;
using testing::ModelIds;
using testing::ModelXml;
using testing::ReadDocuments;
using testing::ReadModel;
using testing::ScratchDirectory;
using testing::XPathSource;
using testing::ZipEntry;

// Compares line by line so that a failure names the first item that differs.
void ExpectSameReading(ItemTable& indexed, ItemTable& reference, const std::string& label) {
  const std::string actual = DumpTable(indexed);
  const std::string expected = DumpTable(reference);
  if (actual == expected) return;
  size_t line = 0, i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) {
    if (actual[i++] == '\n') ++line;
  }
  const size_t start = actual.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  ADD_FAILURE() << label << ": readings differ at dump line " << line + 1
                << "\n  indexed:   " << actual.substr(from, actual.find('\n', from) - from)
                << "\n  reference: " << expected.substr(from, expected.find('\n', from) - from);
}

void ExpectSameReadingOf(const std::string& modelXml, const std::string& innerXml,
                         const std::u16string& name, const std::string& label) {
  auto model = XmlDocument::FromMemory(modelXml);
  auto inner = XmlDocument::FromMemory(innerXml);
  ASSERT_NE(model, nullptr) << label;
  ASSERT_NE(inner, nullptr) << label;
  auto indexed = ReadDocuments<IndexedSource>(*model, inner.get(), name);
  auto reference = ReadDocuments<XPathSource>(*model, inner.get(), name);
  ExpectSameReading(*indexed, *reference, label);
}

TEST(ReaderDifferential, SampleArchiveModelsReadTheSame) {
  const std::string path = capsdb::testing::BinaryPath("/lib/libvomelqcd.psz");
  std::unique_ptr<DescriptionArchive> archive = DescriptionArchive::Open(path);
  ASSERT_NE(archive, nullptr) << path;
  const std::vector<std::u16string> models = ModelIds(*archive);
  ASSERT_FALSE(models.empty());
  for (const std::u16string& model : models) {
    const std::string label = testing::Quote(model);
    std::unique_ptr<ItemTable> indexed = ReadModel<IndexedSource>(*archive, model);
    std::unique_ptr<ItemTable> reference = ReadModel<XPathSource>(*archive, model);
    ASSERT_NE(indexed, nullptr) << label;
    ASSERT_NE(reference, nullptr) << label;
    // A model that contributes only the fallbacks would make the comparison vacuous.
    EXPECT_GT(reference->size(), 10u) << label;
    ExpectSameReading(*indexed, *reference, label);
  }
}

TEST(ReaderDifferential, GeneratedModelsReadTheSame) {
  struct Case {
    int items;
    int options;
    uint32_t seed;
  };
  const Case cases[] = {{1, 1, 1}, {7, 3, 2}, {40, 4, 3}, {120, 6, 4}, {260, 10, 5}};
  for (const Case& c : cases) {
    const testing::GeneratedDescription description =
        testing::GenerateDescription({c.items, c.options, c.seed, true});
    const std::string label = description.modelName;
    auto model = XmlDocument::FromMemory(description.modelDocument);
    auto inner = XmlDocument::FromMemory(description.innerDocument);
    ASSERT_NE(model, nullptr) << label;
    ASSERT_NE(inner, nullptr) << label;
    const std::u16string name(description.modelName.begin(), description.modelName.end());
    auto indexed = ReadDocuments<IndexedSource>(*model, inner.get(), name);
    auto reference = ReadDocuments<XPathSource>(*model, inner.get(), name);
    EXPECT_GE(reference->size(), static_cast<size_t>(c.items / 2)) << label;
    ExpectSameReading(*indexed, *reference, label);
  }
}

// Small documents for the corners where walking the tree and querying it could part ways.
TEST(ReaderDifferential, QuirkFixturesReadTheSame) {
  struct Case {
    const char* label;
    std::string model;
    std::string inner;
    std::u16string name;
  };
  const std::string pickOne =
      R"(<item name="p" type="pickone" default="a"><pickone name="a"/></item>)";
  const Case cases[] = {
      {"two model elements with the id",
       "<psd version=\"1.0\"><model id=\"M\">" + pickOne +
           "</model><model id=\"N\"/><model id=\"M\">"
           R"(<item name="q" type="range"><range min="1" max="2"/></item>)"
           "</model></psd>",
       InnerXml(""), u"M"},
      {"two items of one name", ModelXml("M", R"(
         <item name="p" type="pickone" default="a" priority="3">
           <constraint fixvalue="a"><condition expression="x == 1"/></constraint>
           <constraint fixvalue="b"><condition expression="y == 2"/></constraint>
           <pickone name="a"><datavalue id="0" value="1"/></pickone>
           <datainfo id="0" offset="1" type="char" size="1"/>
         </item>
         <item name="p" type="pickone" default="b" priority="1">
           <constraint hidden="yes"><condition expression="z == 3"/></constraint>
           <pickone name="b"/><pickone name="a"><datavalue id="1" value="9"/></pickone>
           <datainfo id="1" offset="2" type="short" size="2"/>
         </item>
         <item name="s" type="string"><string max="3"><constraint/></string></item>
         <item name="s" type="stringlimit"><string max="5" chartype="numeric"/>
           <string max="7"><constraint fixvalue=""/></string></item>)"),
       InnerXml(R"(<item name="p" inneritem="yes" priority="7"/>)"), u"M"},
      {"apostrophes in names", ModelXml("M", R"(
         <item name="it's" type="pickone" default="a"><pickone name="a"/></item>
         <item name="s'" type="string"><string max="3"/></item>
         <item name="r'" type="range"><range max="3"/></item>
         <item name="o" type="pickone" default="a'"><pickone name="a'"><option id="1"/></pickone>
           <pickone name="b"><constraint fixvalue="x"/></pickone></item>)"),
       InnerXml(R"(<item name="o'" inneritem="yes" priority="4"/>)"), u"M"},
      {"apostrophe in the model name", ModelXml("M'", pickOne), InnerXml(pickOne), u"M'"},
      {"quotes and markup in names",
       ModelXml("M&quot;1", R"(<item name="a&quot;b&lt;c" type="pickone" default="x&amp;y">
           <pickone name="x&amp;y"><datavalue id="0" value="&#65;"/></pickone></item>)"),
       InnerXml(""), u"M\"1"},
      {"items without a name or with an empty one",
       ModelXml("M", R"(<item type="pickone" default="a"><pickone name="a"/></item>
           <item name="" type="pickone" default="b"><pickone name="b"/></item>
           <item name="" type="range"><range max="4"/></item>)"),
       InnerXml(R"(<item inneritem="yes" priority="3"/>)"), u"M"},
      {"options without a name",
       ModelXml("M", R"(<item name="p" type="pickone" default=""><pickone/>
           <pickone name=""><datavalue id="0" value="e"/></pickone></item>)"),
       InnerXml(""), u"M"},
      {"non-ASCII names",
       ModelXml("Mod\xC3\xA8le",
                "<item name=\"d\xC3\xA9j\xC3\xA0\" type=\"pickone\" default=\"\xE2\x82\xAC\">"
                "<pickone name=\"\xE2\x82\xAC\"><constraint fixvalue=\"x\"/></pickone></item>"),
       InnerXml(""), u"Mod\u00e8le"},
      {"children that are not elements",
       ModelXml("M", R"(<item name="p" type="pickone" default="a"><!-- c -->text<?pi x?>
           <![CDATA[<pickone name="b"/>]]><pickone name="a"/></item>)"),
       InnerXml(""), u"M"},
  };
  for (const Case& c : cases) ExpectSameReadingOf(c.model, c.inner, c.name, c.label);
}

// Past a handful of options an item's options are looked up by name through a sorted table
// instead of a scan: options that repeat a name, spread over the item and over two items of one
// name, must still come back in document order.
TEST(ReaderDifferential, ManyOptionsWithRepeatedNamesReadTheSame) {
  std::string options;      // each carries its own data value and constraint
  std::string bareOptions;  // constraints only: the inner document gives the data values
  std::string innerOptions;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "o" + std::to_string(i % 13) + (i % 3 == 0 ? "\xC3\xA9" : "");
    const std::string constraint = "<constraint fixvalue=\"f" + std::to_string(i) +
                                   "\"><condition expression=\"p == " + name + "\"/></constraint>";
    options += "<pickone name=\"" + name + "\"><datavalue id=\"0\" value=\"" + std::to_string(i) +
               "\"/>" + constraint + "</pickone>";
    bareOptions += "<pickone name=\"" + name + "\">" + constraint + "</pickone>";
    innerOptions += "<pickone name=\"" + name + "\"><datavalue id=\"0\" value=\"i" +
                    std::to_string(i) + "\"/></pickone>";
  }
  const std::string dataInfo = "<datainfo id=\"0\" offset=\"1\" type=\"char\" size=\"1\"/>";
  const std::string model =
      ModelXml("M", "<item name=\"p\" type=\"pickone\" default=\"o5\">" + dataInfo + options +
                        "</item><item name=\"p\" type=\"pickone\" default=\"o1\">" + options +
                        "<pickone name=\"extra\"/></item>"
                        "<item name=\"q\" category=\"feature\" type=\"pickone\" default=\"o2\">" +
                        bareOptions + "</item>");
  const std::string inner =
      InnerXml("<item name=\"q\" inneritem=\"yes\">" + dataInfo + innerOptions +
               "</item><item name=\"q\" inneritem=\"yes\">" + innerOptions + "</item>");
  ExpectSameReadingOf(model, inner, u"M", "many options");
}

// The k-th constraint of an element is found by walking its children while they are few and
// through an index past that: constraints spread among other children, in a namespace or not,
// over items and options that share a name, must pair with their conditions either way.
TEST(ReaderDifferential, ManyConstraintsAmongOtherChildrenReadTheSame) {
  std::string constraints;
  for (int i = 0; i < 45; ++i) {
    const std::string n = std::to_string(i);
    constraints += "<constraint fixvalue=\"f" + n + "\"><condition expression=\"c" + n +
                   " == v\"/><condition expression=\"d == " + n + "\"/></constraint>";
    if (i % 4 == 0) constraints += "<datavalue id=\"" + n + "\" value=\"x\"/><!-- c -->";
    if (i % 7 == 0) {
      constraints += "<n:constraint xmlns:n=\"urn:n\"><condition expression=\"n == " + n +
                     "\"/></n:constraint>";
    }
  }
  const std::string few =
      "<constraint hidden=\"yes\"><condition expression=\"e == 1\"/>"
      "</constraint><datavalue id=\"0\" value=\"y\"/>"
      "<constraint><condition expression=\"e == 2\"/></constraint>";
  const std::string model = ModelXml(
      "M", "<item name=\"p\" type=\"pickone\" default=\"a\">" + constraints +
               "<pickone name=\"a\">" + constraints + "</pickone><pickone name=\"b\">" + few +
               "</pickone></item><item name=\"p\" type=\"pickone\" default=\"b\">" + few +
               "<pickone name=\"b\">" + constraints + "</pickone><pickone name=\"a\">" + few +
               "</pickone></item><item name=\"s\" type=\"string\"><string max=\"3\">" +
               constraints + "</string>" + few + "</item>");
  ExpectSameReadingOf(model, InnerXml(""), u"M", "many constraints");
}

// The three tests below pin where walking the tree and libxml2's XPath part ways. A name test
// without a prefix selects only elements and attributes in no namespace.
TEST(ReaderDifferential, ElementsAndAttributesInANamespaceReadTheSame) {
  ExpectSameReadingOf(
      ModelXml("M", R"(<item xmlns:n="urn:n" n:name="p" type="pickone" default="a">
             <pickone name="a"><datavalue id="0" value="1"/></pickone></item>
           <n:item xmlns:n="urn:n" name="q" type="pickone" default="a"><pickone name="a"/></n:item>
           <item name="r" type="pickone" default="a"><pickone xmlns="urn:d" name="a"/>
             <pickone name="a"/></item>)"),
      R"(<innerpsd xmlns="urn:inner"><item name="s" type="range"><range max="1"/></item></innerpsd>)",
      u"M", "namespaces");
}

// libxml2 compares a predicate's attribute through a hash of its leading text children, which
// skips references to declared entities: name="&n;" is not selected by [@name='p'].
TEST(ReaderDifferential, NamesMadeOfEntityReferencesReadTheSame) {
  ExpectSameReadingOf("<!DOCTYPE psd [<!ENTITY n \"p\">]>" +
                          ModelXml("M", R"(<item name="&n;" type="pickone" default="a">
             <pickone name="a"><datavalue id="0" value="&n;"/></pickone></item>)"),
                      InnerXml(""), u"M", "entity references");
}

// What the DTD and the parser do to values and elements reaches both readings alike: defaults
// declared for attributes stay out, typed values are normalised, references inside entity
// values and character references are decoded, and elements an entity reference brings in are
// not children of the item.
TEST(ReaderDifferential, DtdDeclarationsAndEntityContentReadTheSame) {
  ExpectSameReadingOf(
      "<!DOCTYPE psd [<!ATTLIST item type CDATA \"range\" name NMTOKEN #IMPLIED>"
      "<!ENTITY a \"x&#38;#38;y\"><!ENTITY b \"&a;-z\"><!ENTITY o \"<pickone name='c'/>\">]>" +
          ModelXml("M", R"(<item name="  p  " default="a"><pickone name="a"/></item>
             <item name="q" type="pickone" default="&b;"><pickone name="&b;"/>&o;
               <pickone name="b&#38;c"><datavalue id="0" value="&#x20;&a;&#9;"/></pickone></item>
             <item xmlns:n="urn:n" n:name="r" name="s" type="pickone" default="a">
               <pickone name="a"/></item>
             <u:item name="t" type="pickone" default="a"><pickone name="a"/></u:item>)"),
      "<!DOCTYPE innerpsd [<!ENTITY b \"x&#38;#38;y-z\">]>" +
          InnerXml(R"(<item name="&b;" inneritem="yes" priority="2"/>)"),
      u"M", "DTD and entities");
}

// A query holding a character outside the basic multilingual plane must still select it.
TEST(ReaderDifferential, NamesOutsideTheBasicPlaneReadTheSame) {
  ExpectSameReadingOf(
      ModelXml("M",
               "<item name=\"\xF0\x9F\x96\xA8\" type=\"pickone\" default=\"a\">"
               "<pickone name=\"a\"><datavalue id=\"0\" value=\"1\"/></pickone></item>"),
      InnerXml(""), u"M", "supplementary plane");
}

// The same through the archive, where the model search picks the entry.
TEST(ReaderDifferential, ArchiveWithSeveralEntriesReadsTheSame) {
  ScratchDirectory directory;
  const testing::GeneratedDescription generated = testing::GenerateDescription({30, 5, 9, true});
  auto archive = MakeArchive(directory, {{"b.psd", generated.modelDocument},
                                         {"a.psd", ModelXml("Other", "")},
                                         {"InnerData.psd", generated.innerDocument}});
  ASSERT_NE(archive, nullptr);
  const std::u16string name(generated.modelName.begin(), generated.modelName.end());
  auto indexed = ReadModel<IndexedSource>(*archive, name);
  auto reference = ReadModel<XPathSource>(*archive, name);
  ASSERT_NE(indexed, nullptr);
  ASSERT_NE(reference, nullptr);
  ExpectSameReading(*indexed, *reference, generated.modelName);
}

}  // namespace
}  // namespace capsdb
