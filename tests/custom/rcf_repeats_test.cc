// Sections and items that repeat in a customisation document pool what they select; thousands of
// repeats must cost time linear in the document (each of these inputs took seconds to minutes
// when every repeat queried and applied the whole pool again) and leave what one pass leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/custom/feature_lock_applier.h"
#include "capsdb/custom/rcf_customizer.h"
#include "capsdb/items/feature_lock.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Limit;
using testing::ModelBuilder;

// A pass over the whole pool for every repeat would cost 5000 x 5000 = 25 million steps, against
// 5000 for a single pass.
constexpr int kRepeats = 5000;

std::string Repeated(const std::string& unit, int count = kRepeats) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// A pick-one item that counts the defaults it is given.
class CountingPickOne : public PickOneItem {
 public:
  // The options are built in a lambda because unique_ptr can only be moved, and an initializer
  // list would have to copy its elements.
  CountingPickOne()
      : PickOneItem(Definition(u"duplex", u"feature", u"off"), [] {
          std::vector<std::unique_ptr<PickOneOption>> options;
          for (const char16_t* name : {u"off", u"on", u"auto"}) {
            options.push_back(std::make_unique<PickOneOption>(name));
          }
          return options;
        }()) {}
  // Counts before delegating, so a value that the base class refuses is counted as well.
  bool SetDefaultValue(const std::u16string& value) override {
    ++defaultsGiven;
    return PickOneItem::SetDefaultValue(value);
  }
  int defaultsGiven = 0;
};

TEST(RcfRepeats, IdenticalDeviceSettingsSectionsApplyTheirPoolOnce) {
  ModelBuilder model;
  auto* duplex = model.Add(std::make_unique<CountingPickOne>());
  const std::string document = "<rcf>" +
                               Repeated(
                                   "<devicesettings independent=\"yes\" drivername=\"\">"
                                   "<item name=\"duplex\" value=\"on\"/></devicesettings>") +
                               "</rcf>";
  EXPECT_TRUE(RcfCustomizer().ApplyDeviceSettings(model.table(), document, u"Office"));
  EXPECT_EQ(duplex->defaultValue(), u"on");
  // The count is neither 1 nor 25 million: repeated sections are collapsed, but the equal items
  // inside the pool are still applied one by one.
  EXPECT_EQ(duplex->defaultsGiven, kRepeats) << "one pass over the pool of every item";
}

TEST(RcfRepeats, RepeatedPoolTakesEffectWhereItsLastSectionStands) {
  // A, B, A: applying A's pool again after B leaves A's value, as applying it at its last
  // section does.
  const std::string a =
      "<devicesettings independent=\"yes\" drivername=\"a\"><item name=\"duplex\" "
      "value=\"on\"/></devicesettings>";
  const std::string b =
      "<devicesettings independent=\"yes\" drivername=\"b\"><item name=\"duplex\" "
      "value=\"auto\"/></devicesettings>";
  struct Case {
    std::string sections;
    const char16_t* expected;
  };
  // In the first case a's pool holds two items and b's one, so applying each pool once gives 2 + 1
  // = 3 defaults, where a pass per section would give 2 + 1 + 2 = 5. The winner is the pool whose
  // last section comes latest, which is why a + a + b ends at auto.
  const Case cases[] = {{a + b + a, u"on"}, {b + a + b, u"auto"}, {a + a + b, u"auto"}};
  for (const Case& c : cases) {
    // A new model for each case starts the counter at zero and the value at off.
    ModelBuilder model;
    auto* duplex = model.Add(std::make_unique<CountingPickOne>());
    RcfCustomizer().ApplyDeviceSettings(model.table(), "<rcf>" + c.sections + "</rcf>", u"x");
    EXPECT_EQ(duplex->defaultValue(), c.expected) << c.sections;
    EXPECT_EQ(duplex->defaultsGiven, 3) << "a's pool holds two items, b's one";
  }
}

TEST(RcfRepeats, IdenticalFeatureLocksPoolIntoTheFirstLock) {
  ModelBuilder model;
  auto* duplex = model.Add(std::make_unique<CountingPickOne>());
  const std::string document = "<rcf><featurelock>" +
                               Repeated("<item name=\"duplex\"><pickone name=\"on\"/></item>") +
                               "</featurelock></rcf>";
  EXPECT_TRUE(FeatureLockApplier().ApplyFeatureLocks(model.table(), document, u"alice"));
  ASSERT_NE(duplex->lock(), nullptr);
  // Pooled names are not reduced to distinct ones: 5000 elements that each allow on leave 5000
  // entries in the lock.
  EXPECT_EQ(duplex->lock()->allowedNames().size(), static_cast<size_t>(kRepeats));
  // The item starts at off, which the lock does not allow, so its current value has to move to the
  // allowed option.
  EXPECT_EQ(duplex->CurrentValue(), u"on");
}

TEST(RcfRepeats, IdenticalRefusedFeatureLocksStayRefused) {
  ModelBuilder model;
  auto* duplex = model.Add(std::make_unique<CountingPickOne>());
  // The item offers off, on and auto, so a lock that allows just none is refused. A refusal may be
  // remembered for identical elements, but remembering it by item name alone would also skip the
  // last element, which names the same item.
  const std::string document = "<rcf><featurelock>" +
                               Repeated("<item name=\"duplex\"><pickone name=\"none\"/></item>") +
                               "<item name=\"duplex\" fixvalue=\"auto\"/></featurelock></rcf>";
  EXPECT_TRUE(FeatureLockApplier().ApplyFeatureLocks(model.table(), document, u"alice"));
  // The last element carries another fixed value and still gets its chance.
  ASSERT_NE(duplex->lock(), nullptr);
  EXPECT_EQ(duplex->lock()->fixedValue(), u"auto");
}

TEST(RcfRepeats, IdenticalModifyItemsAndPopupSectionsApplyOnce) {
  ModelBuilder model;
  // Starts with a value and a maximum length of 8, so that both the raised limit and the cleared
  // value can be seen below.
  StringItem* usercode =
      model.AddString(Definition(u"usercode", u"feature", u"preset"), {Limit(1, 8)});
  const std::string document =
      "<rcf>" +
      Repeated("<modifyitem><item name=\"usercode\"><string max=\"12\"/></item></modifyitem>") +
      Repeated(
          "<popupbeforeprint type=\"usercode\"><item name=\"usercode\" "
          "defaultstring=\"blank\" store=\"yes\"/></popupbeforeprint>") +
      "</rcf>";
  // Both passes run on the same table, and the popup pass meets the item with its limit already
  // changed.
  RcfCustomizer customizer;
  EXPECT_TRUE(customizer.ApplyModifyItems(model.table(), document));
  EXPECT_EQ(usercode->mutableLimits().front()->info.maxLength, 12);
  EXPECT_TRUE(customizer.ApplyPopupBeforePrint(model.table(), document, u"alice", false));
  // The popup pass leaves two items in the table, one holding the defaultstring and one the store
  // attribute. Both are looked up by name, since the test has no pointer to them.
  EXPECT_EQ(model.table()->find(u"popup_usercode_display")->CurrentValue(), u"blank");
  EXPECT_EQ(model.table()->find(u"popup_usercode_store")->CurrentValue(), u"yes");
  // With blank as the popup's default, the item's own value is emptied too and preset is gone.
  EXPECT_EQ(usercode->CurrentValue(), u"");
}

}  // namespace
}  // namespace capsdb
