// The indexed source's k-th-child selections, which remember where the last one was found, must
// answer as the plain XPath query does whatever order the reader asks in.
#include "capsdb/psd/indexed_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xpath_source.h"

namespace capsdb {
namespace {

using testing::XPathSource;

// Two same-named items, so that one selection spans two parents, with other children and text
// between the constraints.
constexpr char kModel[] = R"(<psd version="1"><model id="m">
<item name="a"><constraint fixvalue="1"/> <datainfo id="0"/><constraint fixvalue="2"/>
  <!-- x --><constraint fixvalue="3"/><pickone name="p"><constraint fixvalue="9"/></pickone>
  <constraint fixvalue="4"/></item>
<item name="b"><constraint fixvalue="5"/></item>
<item name="a"><constraint fixvalue="6"/><constraint fixvalue="7"/></item>
<item name="c"><constraint fixvalue="c1"/><datainfo fixvalue="d1"/><constraint fixvalue="c2"/>
  <datainfo fixvalue="d2"/><datainfo fixvalue="d3"/></item>
</model></psd>)";

std::vector<std::u16string> Values(const std::vector<XmlElement>& elements) {
  std::vector<std::u16string> values;
  for (const XmlElement& element : elements) {
    values.push_back(element.Attribute(u"fixvalue").Value());
  }
  return values;
}

std::vector<std::u16string> Values(const std::vector<ElementRecord>& records) {
  std::vector<std::u16string> values;
  for (const ElementRecord& record : records)
    values.push_back(record.Attribute(u"fixvalue").Value());
  return values;
}

TEST(IndexedSource, KthChildrenInAnyOrderMatchTheQuery) {
  auto model = XmlDocument::FromMemory(kModel);
  ASSERT_NE(model, nullptr);
  const IndexedSource indexed(*model, nullptr, u"m");
  const XPathSource reference(*model, nullptr, u"m");
  struct Step {
    const char16_t* item;
    const char16_t* element;
    size_t k;
  };
  // In turn, backwards, skipping, past the end and on, switching parents and element names
  // between turns.
  const Step steps[] = {
      {u"a", u"constraint", 1}, {u"a", u"constraint", 2}, {u"a", u"constraint", 3},
      {u"a", u"constraint", 4}, {u"a", u"constraint", 5}, {u"a", u"constraint", 6},
      {u"a", u"constraint", 2}, {u"a", u"constraint", 3}, {u"b", u"constraint", 1},
      {u"a", u"constraint", 4}, {u"b", u"constraint", 2}, {u"a", u"constraint", 1},
      {u"a", u"constraint", 3}, {u"a", u"constraint", 4}, {u"b", u"constraint", 1},
      {u"b", u"constraint", 2}, {u"a", u"constraint", 2}, {u"c", u"constraint", 1},
      {u"c", u"datainfo", 2},   {u"c", u"constraint", 2}, {u"c", u"datainfo", 3},
      {u"c", u"datainfo", 1},   {u"c", u"datainfo", 2},   {u"c", u"datainfo", 3},
      {u"c", u"constraint", 3}, {u"c", u"constraint", 2}, {u"c", u"constraint", 3},
      {u"c", u"constraint", 1}, {u"c", u"constraint", 3}, {u"c", u"datainfo", 1},
      {u"c", u"datainfo", 3}};
  for (const Step& step : steps) {
    const std::u16string item = step.item;
    const std::vector<ElementRecord> expected = reference.Records(
        reference.NthChildren(reference.ModelItemsNamed(item), step.element, step.k));
    const ElementSet actual =
        indexed.NthChildren(indexed.ModelItemsNamed(item), step.element, step.k);
    const std::u16string element = step.element;
    EXPECT_EQ(Values(std::vector<XmlElement>(actual.begin(), actual.end())), Values(expected))
        << "item " << std::string(item.begin(), item.end()) << ", "
        << std::string(element.begin(), element.end()) << " " << step.k;
  }
  // The same k-th children asked of a nested element do not continue the item's turn.
  const ElementSet options = indexed.Children(indexed.ModelItemsNamed(u"a"), u"pickone");
  const ElementSet first = indexed.NthChildren(indexed.ModelItemsNamed(u"a"), u"constraint", 1);
  ASSERT_EQ(first.size(), 2u);
  const ElementSet nested = indexed.NthChildren(options, u"constraint", 2);
  EXPECT_TRUE(nested.empty());
  const ElementSet second = indexed.NthChildren(indexed.ModelItemsNamed(u"a"), u"constraint", 2);
  EXPECT_EQ(Values(std::vector<XmlElement>(second.begin(), second.end())),
            (std::vector<std::u16string>{u"2", u"7"}));
}

}  // namespace
}  // namespace capsdb
