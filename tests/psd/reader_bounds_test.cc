// How the reader copes with descriptions built to make it slow: huge items load in time close to
// linear in their size, and duplicates that would multiply the work make the model unreadable
// instead of stalling the load. Each input here took minutes before the bounds.
#include <gtest/gtest.h>

#include <string>

#include "support/description_fixtures.h"

namespace capsdb {
namespace {

using testing::LoadArchive;
using testing::LoadModel;
using testing::LoadResult;
using testing::ModelXml;

std::string Repeated(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

std::string Options(int count) {
  std::string options;
  for (int i = 0; i < count; ++i) {
    const std::string name = "o" + std::to_string(i);
    options +=
        "<pickone name=\"" + name + "\"><datavalue id=\"0\" value=\"" + name + "\"/></pickone>";
  }
  return options;
}

TEST(ReaderBounds, OneItemWithManyOptionsAndConstraintsLoads) {
  constexpr int kOptions = 50000;
  constexpr int kConstraints = 20000;
  const std::string item =
      "<item name=\"big\" type=\"pickone\" default=\"o0\">"
      "<datainfo id=\"0\" offset=\"0\" type=\"char\" size=\"8\"/>" +
      Options(kOptions) +
      Repeated("<constraint fixvalue=\"o1\"><condition expression=\"big == o2\"/></constraint>",
               kConstraints) +
      "</item>";
  LoadResult result = LoadModel(item);
  ASSERT_TRUE(result.loaded);
  PickOneItem* big = result.pickOne(u"big");
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->Options().size(), static_cast<size_t>(kOptions));
  const std::u16string last = u"o" + std::u16string(u"49999");
  ASSERT_NE(big->FindOption(last), nullptr);
  ASSERT_EQ(big->FindOption(last)->dataValues().size(), 1u);
  EXPECT_EQ(big->FindOption(last)->dataValues()[0].value, last);
  EXPECT_EQ(big->constraints().size(), static_cast<size_t>(kConstraints));
}

TEST(ReaderBounds, DuplicatesThatMultiplyTheWorkMakeTheModelUnreadable) {
  const std::string item =
      "<item name=\"dup\" type=\"pickone\" default=\"o0\">" + Options(10) + "</item>";
  struct Case {
    const char* label;
    std::string model;
  };
  const Case cases[] = {
      // Every one of 1,000 same-named items would read all 10,000 options, each with the
      // nested elements of 1,000 namesakes.
      {"1,000 items of one name", ModelXml("M", Repeated(item, 1000))},
      // Models of one id pool their items, so this is the same multiplication.
      {"500 models of one id",
       "<psd version=\"1.0\">" + Repeated("<model id=\"M\">" + item + "</model>", 500) + "</psd>"},
  };
  for (const Case& c : cases) {
    LoadResult result =
        LoadArchive({{"model.psd", c.model}, {"InnerData.psd", testing::InnerXml("")}}, u"M");
    EXPECT_FALSE(result.loaded) << c.label;
  }
}

TEST(ReaderBounds, AFewDuplicatesStillPoolTheirChildren) {
  const std::string item =
      "<item name=\"dup\" type=\"pickone\" default=\"o0\">" + Options(10) + "</item>";
  LoadResult result = LoadModel(Repeated(item, 5));
  ASSERT_TRUE(result.loaded);
  const std::vector<CapsItem*> items = result.all(u"dup");
  ASSERT_EQ(items.size(), 5u);
  for (CapsItem* found : items) {
    auto* pickOne = dynamic_cast<PickOneItem*>(found);
    ASSERT_NE(pickOne, nullptr);
    EXPECT_EQ(pickOne->Options().size(), 50u);
  }
}

}  // namespace
}  // namespace capsdb
