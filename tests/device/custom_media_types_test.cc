// Custom media types: the stored form, reading it back, applying a list to the media-type items,
// display names in their character sets, and reading the printer's list over link and port.
#include "capsdb/device/custom_media_types.h"

#include <gtest/gtest.h>

#include "capsdb/base/platform.h"
#include "capsdb/device/device_sources.h"
#include "capsdb/host/data_store.h"
#include "support/fake_companion.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::FakeDriverHost;
using testing::FakeMediaType;
using testing::FakePrinter;
using testing::FakePrinterScope;
using testing::Utf8;

// "厚紙" (thick paper) in CP932 and "보통" (plain) in EUC-KR.
const std::string kJapaneseBytes = "\x8c\xfa\x8e\x86";
const std::u16string kJapanese = u"\u539a\u7d19";
const std::string kKoreanBytes = "\xba\xb8\xc5\xeb";
const std::u16string kKorean = u"\ubcf4\ud1b5";

// A table with "paper_mediatype" (plain, thick, +custom1..3), "tray1_mediatype" (plain,
// +custom1) and "custommediatype_info".
struct MediaModel {
  // Owns the two items; the pointers below are borrowed and valid as long as this table is.
  ItemTable table;
  PickOneItem* paper;
  PickOneItem* tray;

  // Builds an item whose options starting with '+' are combinations based on "plain". The list
  // must therefore contain "plain", and no name may be empty, since front() is read unchecked.
  static PickOneItem* Add(ItemTable& table, const std::u16string& name,
                          const std::vector<std::u16string>& options) {
    std::vector<std::unique_ptr<PickOneOption>> owned;
    for (const std::u16string& option : options) {
      if (option.front() == u'+') {
        owned.push_back(PickOneOption::Combination(option));
      } else {
        owned.push_back(std::make_unique<PickOneOption>(option));
      }
    }
    auto item =
        std::make_unique<PickOneItem>(Definition(name, u"feature", u"plain"), std::move(owned));
    PickOneItem* added = item.get();
    table.add(std::move(item));
    // A second pass, because the base is a pointer to another option of the same item and can be
    // looked up only after the item has taken over its options.
    for (PickOneOption* option : added->Options()) {
      if (option->IsCombination()) {
        option->setBase(added->FindOption(u"plain"));
      }
    }
    return added;
  }

  // The tray item lacks "thick" and the slots 2 and 3, so one list applied to both items meets a
  // missing base and missing slots on the tray alone.
  MediaModel() {
    paper =
        Add(table, u"paper_mediatype", {u"plain", u"thick", u"+custom1", u"+custom2", u"+custom3"});
    tray = Add(table, u"tray1_mediatype", {u"plain", u"+custom1"});
    table.add(AttributeItem::Make(u"custommediatype_info", u"attribute", u""));
  }

  // The slot must exist in the item, as the lookup result is used unchecked. An empty text means
  // that the slot has no base.
  std::u16string BaseOf(PickOneItem* item, const std::u16string& slot) {
    return item->FindOption(slot)->BaseName();
  }
};

std::string Utf16LeBytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The stored order is base, slot, display name, language, which differs from the field order of
// CustomMediaType: {+custom2, N, thick, 1} is written with "thick" first.
TEST(CustomMediaStoredForm, FourLinesPerRecordInUtf16Le) {
  FakeDriverHost host;
  DataStore store(host.store());
  ASSERT_TRUE(StoreCustomMediaTypes(store, {{u"+custom2", u"N", u"thick", 1}}));
  EXPECT_EQ(host.values["CDB_CUSTOM_MEDIA_TYPE"], Utf16LeBytes(u"thick\n+custom2\nN\n1\n"));
  // Storing an empty list overwrites the earlier record rather than leaving it in place.
  ASSERT_TRUE(StoreCustomMediaTypes(store, {}));
  EXPECT_EQ(host.values["CDB_CUSTOM_MEDIA_TYPE"], "");
}

TEST(CustomMediaStoredForm, ParsesWhatItWritesAndStopsAtBrokenText) {
  // The second entry has an empty display name, which becomes an empty line and must still count
  // as one of the four.
  const std::vector<CustomMediaType> list = {{u"+custom1", kJapanese, u"thick", 1},
                                             {u"+custom2", u"", u"plain", 13}};
  const std::vector<CustomMediaType> back = ParseStoredForm(StoredFormOf(list));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].displayName, kJapanese);
  EXPECT_EQ(back[1].slotName, u"+custom2");
  EXPECT_EQ(back[1].language, 13);

  struct Case {
    std::u16string text;
    size_t records;
  };
  // A language that cannot be read ends the parsing but keeps the records before it. A missing
  // base costs just its own record: in the third case the one that remains is +custom2.
  const Case cases[] = {
      {u"thick\n+custom1\nA\n1\nplain\n+custom2\nB\nx\n", 1},  // the second language is no number
      {u"thick\n+custom1\nA\n", 0},
      {u"\n+custom1\nA\n1\nthick\n+custom2\nB\n2\n", 1},  // a record without a base is dropped
      {u"thick\n+custom1\nA\n 7", 1},                     // number after blanks, no line feed
      {u"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseStoredForm(c.text).size(), c.records) << Utf8(c.text);
  }
}

TEST(CustomMediaApply, SetsDisplayNamesBasesAndTheSummary) {
  MediaModel model;
  // Besides a good entry, the list names one slot twice, a base that neither item has ("glossy")
  // and a slot that neither item has (+custom9).
  ApplyCustomMediaTypes(&model.table, {{u"+custom1", u"Heavy", u"thick", 2},
                                       {u"+custom2", u"Odd", u"glossy", 2},
                                       {u"+custom1", u"Heavier", u"thick", 1},
                                       {u"+custom9", u"Nowhere", u"plain", 0}});
  EXPECT_EQ(model.paper->FindOption(u"+custom1")->displayName(), u"Heavier") << "later wins";
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom1"), u"thick");
  EXPECT_EQ(model.paper->FindOption(u"+custom2")->displayName(), u"Odd");
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom2"), u"") << "no glossy option: no base";
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom3"), u"plain") << "untouched";
  EXPECT_EQ(model.tray->FindOption(u"+custom1")->displayName(), u"Heavier");
  EXPECT_EQ(model.BaseOf(model.tray, u"+custom1"), u"") << "the tray item has no thick option";
  // The summary follows the list, not the items: superseded and unmatched entries are included.
  // Each entry is name, language and an empty line; two more line feeds close the text.
  EXPECT_EQ(model.table.find(u"custommediatype_info")->CurrentValue(),
            u"Heavy\n2\n\nOdd\n2\n\nHeavier\n1\n\nNowhere\n0\n\n\n\n");
}

// The earlier summary is kept too; it is not replaced by the closing line feeds of an empty one.
TEST(CustomMediaApply, AnEmptyListChangesNothing) {
  MediaModel model;
  model.table.find(u"custommediatype_info")->SetCurrentValue(u"kept", 0);
  ApplyCustomMediaTypes(&model.table, {});
  EXPECT_EQ(model.table.find(u"custommediatype_info")->CurrentValue(), u"kept");
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom1"), u"plain");
}

// The arguments are slot, base, display name. A base that is itself a combination is dropped while
// the call still succeeds, so following a base takes one step and cannot go round in a circle.
TEST(CustomMediaApply, ACustomOptionNeverStandsOnAnotherOne) {
  MediaModel model;
  EXPECT_TRUE(model.paper->SetCustomMediaType(u"+custom1", u"+custom1", u"Loop"));
  EXPECT_TRUE(model.paper->SetCustomMediaType(u"+custom2", u"+custom3", u"Chain"));
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom1"), u"");
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom2"), u"");
  EXPECT_FALSE(model.paper->FindOption(u"+custom1")->IsDisabled());
  // These fail: an empty slot, an empty base, and a slot that the item does not have.
  EXPECT_FALSE(model.paper->SetCustomMediaType(u"", u"plain", u"x"));
  EXPECT_FALSE(model.paper->SetCustomMediaType(u"+custom1", u"", u"x"));
  EXPECT_FALSE(model.paper->SetCustomMediaType(u"+custom7", u"plain", u"x"));
}

// CurrentValue keeps the chosen slot, while CopyCurrentValue gives the option it stands on.
TEST(CustomMediaApply, CopyCurrentValueReportsTheBase) {
  MediaModel model;
  model.paper->SetCustomMediaType(u"+custom1", u"thick", u"Heavy");
  ASSERT_TRUE(model.paper->SetCurrentValue(u"+custom1", kSetForced));
  EXPECT_EQ(model.paper->CurrentValue(), u"+custom1");
  EXPECT_EQ(model.paper->CopyCurrentValue(), u"thick");
}

TEST(CustomMediaLoad, StoredTypesApplyAtCreation) {
  FakeDriverHost host;
  host.values["CDB_CUSTOM_MEDIA_TYPE"] = Utf16LeBytes(u"thick\n+custom2\nStored\n2\n");
  MediaModel model;
  EXPECT_TRUE(LoadStoredCustomMediaTypes(DataStore(host.store()), &model.table));
  EXPECT_EQ(model.paper->FindOption(u"+custom2")->displayName(), u"Stored");
  EXPECT_EQ(model.BaseOf(model.paper, u"+custom2"), u"thick");
  // With nothing stored the answer is false, which tells callers that no list was applied.
  FakeDriverHost empty;
  EXPECT_FALSE(LoadStoredCustomMediaTypes(DataStore(empty.store()), &model.table));
}

TEST(CustomMediaDisplayName, ConvertsWithTheCodePageOfItsLanguage) {
  EXPECT_EQ(DisplayNameFrom(kJapaneseBytes, 1), kJapanese);
  EXPECT_EQ(DisplayNameFrom(kKoreanBytes, 13), kKorean);
  EXPECT_EQ(DisplayNameFrom("Caf\xe9", 2), u"Caf\u00e9");
  // Bytes that are no character of the code page do not vanish.
  const std::u16string broken = DisplayNameFrom("A\x80", 1);
  // The byte 80 after "A" still yields one character. Which one is left open; the length of 2
  // shows that it was not dropped.
  EXPECT_EQ(broken.size(), 2u);
  EXPECT_EQ(broken[0], u'A');
  // Language 0 is the thread's own code page.
  platform::SetThreadAnsiCodesetForTesting("CP1252");
  EXPECT_EQ(DisplayNameFrom("\xe9", 0), u"\u00e9");
  platform::SetThreadAnsiCodesetForTesting("");
}

TEST(CustomMediaRead, OverTheLinkBaseReferencesAreOneBased) {
  FakePrinter printer;
  // The third field refers to another entry, counted from 1: the value 2 means "Thick". The list
  // has six entries, so 7 points past it and 0 at none; both records are left out, and two of the
  // four custom ones remain.
  printer.mediaTypes = {
      {"Plain", 2252, 0, 1, {}, {}},
      {"Thick", 2252, 0, 4096, {}, {}},
      {kJapaneseBytes, 2024, 2, 16777216, {}, {1}},  // +custom1 on entry 2 (thick)
      {kKoreanBytes, 38, 1, 16777216, {}, {2}},      // +custom2 on entry 1 (plain)
      {"Lost", 2252, 7, 16777216, {}, {4}},          // a reference past the list
      {"Self", 2252, 0, 16777216, {}, {8}},
  };
  FakePrinterScope scope(&printer);
  int status = -1;
  auto source = LinkFunctionSource::Open("queue1", "tondel", &status);
  ASSERT_NE(source, nullptr);
  std::vector<CustomMediaType> list;
  EXPECT_EQ(source->CustomMediaTypes(&list), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].slotName, u"+custom1");
  // The base is reported as the option name "thick", not as the text "Thick" that the printer
  // gave.
  EXPECT_EQ(list[0].baseName, u"thick");
  EXPECT_EQ(list[0].displayName, kJapanese);
  EXPECT_EQ(list[0].language, 1);
  EXPECT_EQ(list[1].slotName, u"+custom2");
  EXPECT_EQ(list[1].baseName, u"plain");
  EXPECT_EQ(list[1].displayName, kKorean);
  EXPECT_EQ(list[1].language, 13);
  // Checked while the source is still open, so the read itself has to bring the count back to
  // zero, not the closing of the source.
  EXPECT_EQ(printer.outstanding, 0);

  printer.mediaListError = 87;
  EXPECT_EQ(source->CustomMediaTypes(&list), 0);
}

// The names, bases and languages arrive as separate lists that are matched by position. Value 83
// has two entries and the others three, so two records come back and "Third" is left out.
TEST(CustomMediaRead, OverThePortTheShortestListDecides) {
  FakePrinter printer;
  printer.portOpenResult = 1;
  printer.SetDwords(3, {17});
  printer.SetTexts(82, {kKoreanBytes, "Second", "Third"});
  printer.SetDwords(80, {6, 1, 2});
  printer.SetDwords(81, {100, 101, 102});
  printer.SetDwords(83, {38, 2252});
  FakePrinterScope scope(&printer);
  int status = -1;
  auto source = BidiSource::Open("queue1", "tondel", &status);
  ASSERT_NE(source, nullptr);
  std::vector<CustomMediaType> list;
  EXPECT_EQ(source->CustomMediaTypes(&list), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].slotName, u"+custom1");
  EXPECT_EQ(list[0].baseName, u"thick");
  EXPECT_EQ(list[0].displayName, kKorean);
  EXPECT_EQ(list[1].baseName, u"plain");
  EXPECT_EQ(list[1].language, 2);

  // One value that cannot be read fails the whole call, even though the other lists are still
  // available.
  printer.failingValues = {83};
  // Cleared first, since the two records of the earlier read would otherwise still be there when
  // emptiness is checked.
  list.clear();
  EXPECT_EQ(source->CustomMediaTypes(&list), 0);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace capsdb
