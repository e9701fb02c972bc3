// How device-option and plug-in-option items choose an option from what the printer reports.
#include <gtest/gtest.h>

#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::ModelBuilder;
using testing::Utf8;

struct CodedOption {
  std::u16string name;
  std::vector<int32_t> codes;
  std::vector<int32_t> localCodes;
};

PickOneItem* AddCodedItem(ModelBuilder& model, const std::u16string& category,
                          const std::vector<CodedOption>& options, const std::u16string& start) {
  std::vector<std::u16string> names;
  for (const CodedOption& option : options) names.push_back(option.name);
  PickOneItem* item = model.AddPickOne(Definition(u"finisher", category, start), names);
  for (const CodedOption& option : options) {
    item->FindOption(option.name)->deviceCodes().assign(option.codes.begin(), option.codes.end());
    item->FindOption(option.name)
        ->localDeviceCodes()
        .assign(option.localCodes.begin(), option.localCodes.end());
  }
  return item;
}

TEST(ChooseByDeviceCodes, LastMatchingOptionWinsElseLastOptionWithoutCodes) {
  const std::vector<CodedOption> options = {
      {u"none", {}, {}},  {u"stapler", {5}, {50}},  {u"booklet", {6, 7}, {60}},
      {u"other", {}, {}}, {u"booklet2", {7}, {70}},
  };
  struct Case {
    std::u16string category;
    std::vector<int32_t> codes;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"option", {5}, u"stapler"},
      {u"option", {9, 6}, u"booklet"},
      {u"option", {7}, u"booklet2"},  // both booklet options match: the later one wins
      {u"option", {}, u"other"},      // nothing matches: the last option without codes
      {u"option", {50}, u"other"},    // local codes do not count for "option"
      {u"localoption", {60}, u"booklet"},
      {u"localoption", {5}, u"other"},
      {u"", {5}, u"none"},  // no source answered: nothing changes
      {u"unknown", {5}, u"none"},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* item = AddCodedItem(model, u"option", options, u"none");
    item->ChooseByDeviceCodes(c.category, c.codes);
    EXPECT_EQ(item->CurrentValue(), c.expected) << Utf8(c.category);
  }
}

TEST(ChooseByDeviceCodes, NoFittingOptionLeavesTheChoice) {
  // The fallback "" names no option, and a forced set of no option changes nothing.
  ModelBuilder model;
  PickOneItem* item = AddCodedItem(model, u"option", {{u"a", {1}, {}}, {u"b", {2}, {}}}, u"a");
  item->SetCurrentValue(u"b", kSetForced);
  item->ChooseByDeviceCodes(u"option", {9});
  EXPECT_EQ(item->CurrentValue(), u"b");
}

TEST(ChooseByDeviceCodes, OnlyItemsWhoseSourceIsTheDeviceChoose) {
  ModelBuilder model;
  PickOneItem* feature = AddCodedItem(model, u"feature", {{u"x", {}, {}}, {u"y", {1}, {}}}, u"x");
  feature->ChooseByDeviceCodes(u"option", {1});
  EXPECT_EQ(feature->CurrentValue(), u"x");
  EXPECT_EQ(feature->Source(), u"nooption");
}

TEST(ChooseByPlugins, EveryRequiredNameMustPrefixAReportedName) {
  struct Case {
    std::vector<std::u16string> reported;
    std::u16string expected;
  };
  const Case cases[] = {
      {{u"ScanKit 2.1"}, u"scan"},             // prefix match
      {{u"Scan"}, u"none"},                    // a reported name shorter than required
      {{u"ScanKit", u"FaxKit"}, u"both"},      // the later option needing both wins
      {{u"FaxKit 1"}, u"none"},                // "both" lacks ScanKit
      {{u"ScanKit", u"ScanKitPro"}, u"scan"},  // two names serving one requirement are not two
      {{}, u"none"},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* item =
        model.AddPickOne(Definition(u"kit", u"plugin", u"none"), {u"none", u"scan", u"both"});
    item->FindOption(u"scan")->pluginIds() = {u"ScanKit"};
    item->FindOption(u"both")->pluginIds() = {u"ScanKit", u"FaxKit"};
    item->SetCurrentValue(u"scan", kSetForced);
    item->ChooseByPlugins(c.reported);
    EXPECT_EQ(item->CurrentValue(), c.expected) << c.reported.size();
    EXPECT_EQ(item->Category(), u"option");
  }
}

TEST(ChooseByPlugins, DeviceOptionItemsIgnorePlugins) {
  ModelBuilder model;
  PickOneItem* item = model.AddPickOne(Definition(u"kit", u"option", u"a"), {u"a", u"b"});
  item->FindOption(u"b")->pluginIds() = {u"Kit"};
  item->ChooseByPlugins({u"Kit"});
  EXPECT_EQ(item->CurrentValue(), u"a");
}

}  // namespace
}  // namespace capsdb
