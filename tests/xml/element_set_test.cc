#include "capsdb/xml/element_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/xml/xml_document.h"

namespace capsdb {
namespace {

// A root with n children <c i="k"/>, k = 0..n-1.
std::unique_ptr<XmlDocument> Children(int n) {
  std::string xml = "<r>";
  for (int k = 0; k < n; ++k) xml += "<c i=\"" + std::to_string(k) + "\"/>";
  return XmlDocument::FromMemory(xml + "</r>");
}

std::vector<XmlElement> Listed(const ElementSet& set) {
  return std::vector<XmlElement>(set.begin(), set.end());
}

// Sets of every size around the room kept in place keep their elements in order through
// copies, moves and growth, and the selection into a set picks what it picks into a vector.
TEST(ElementSet, KeepsOrderThroughCopiesMovesAndGrowth) {
  for (int n : {0, 1, 3, 4, 5, 16, 17, 40}) {
    auto document = Children(n);
    ASSERT_TRUE(document);
    std::vector<XmlElement> expected;
    EXPECT_EQ(document->Root().AppendChildrenNamed(u"c", &expected), static_cast<size_t>(n));
    ElementSet set;
    EXPECT_EQ(document->Root().AppendChildrenNamed(u"c", &set), static_cast<size_t>(n));
    EXPECT_EQ(Listed(set), expected) << n;
    EXPECT_EQ(set.size(), expected.size());
    EXPECT_EQ(set.empty(), n == 0);
    if (n > 0) {
      EXPECT_EQ(set.front(), expected.front());
      EXPECT_EQ(set.back(), expected.back());
      EXPECT_EQ(set[n / 2], expected[n / 2]);
    }

    const ElementSet copy = set;
    EXPECT_EQ(Listed(copy), expected) << n;
    ElementSet moved = std::move(set);
    EXPECT_EQ(Listed(moved), expected) << n;
    EXPECT_TRUE(set.empty());  // a moved-from set is left empty
    set.push_back(document->Root());
    EXPECT_EQ(Listed(set), std::vector<XmlElement>{document->Root()});

    ElementSet assigned;
    assigned.push_back(document->Root());
    assigned = copy;
    EXPECT_EQ(Listed(assigned), expected) << n;
    assigned = std::move(moved);
    EXPECT_EQ(Listed(assigned), expected) << n;
    // Appending after a copy leaves the original alone.
    ElementSet grown = copy;
    grown.push_back(document->Root());
    EXPECT_EQ(grown.size(), expected.size() + 1);
    EXPECT_EQ(grown.back(), document->Root());
    EXPECT_EQ(Listed(copy), expected);
  }
}

TEST(ElementSet, ReserveKeepsWhatIsThere) {
  auto document = Children(3);
  ASSERT_TRUE(document);
  ElementSet set;
  document->Root().AppendChildrenNamed(u"c", &set);
  const std::vector<XmlElement> before = Listed(set);
  set.reserve(100);
  EXPECT_EQ(Listed(set), before);
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
}

}  // namespace
}  // namespace capsdb
