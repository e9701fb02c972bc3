/*
 * Tests two rule sets: one ties document size, print size and reduce/enlarge together, the other
 * ties tab stock printing to the print shift. Value rules act when a read evaluates the items,
 * while setter rules act during a validated set and are bypassed by a forced one. Build turns a
 * Printer into items whose defaults are the starting values, then installs both sets, and the
 * tests set one item and read the others. Evaluation order matters, since one value rule looks at
 * a value that another may already have replaced.
 */
#include <gtest/gtest.h>

#include "capsdb/derived/print_size_rules.h"
#include "capsdb/derived/wrapping_item.h"
#include "support/derived_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::ModelBuilder;
using testing::Utf8;
using testing::ValueOf;

// The settings of a printer with the print size and tab stock items.
struct Printer {
  // These strings become the defaults of the items, and so the values they start with. Each should
  // be among the options that Build gives the item.
  const char16_t* maxPaperSize = u"a4";
  const char16_t* documentSize = u"a4";
  const char16_t* printSize = u"sameasoriginalsize";
  const char16_t* reduceEnlarge = u"100";
  const char16_t* tabStock = u"off";
  const char16_t* shift = u"off";
  // Whether reduce/enlarge is evaluated before the print size.
  bool reduceEnlargeFirst = true;
  bool withDocumentSize = true;
  // Removing an entry here models a printer that cannot take the print size a rule asks for.
  std::vector<std::u16string> printSizes = {
      u"sameasoriginalsize", u"a4", u"a3", u"letter", u"11x17", u"b5jis", u"16k"};
};

// Builds the printer's items, installs both rule sets as a load does and wraps it in an object.
std::unique_ptr<CapsDatabase> Build(const Printer& printer) {
  // The items have to be in the table before the rules are installed, because installing wraps the
  // items it finds there and skips those that are absent.
  ModelBuilder model;
  model.AddPickOne(Definition(u"maxpapersize", u"option", printer.maxPaperSize, 0),
                   {u"a4", u"nota4"});
  if (printer.withDocumentSize) {
    model.AddPickOne(Definition(u"documentsize", u"feature", printer.documentSize, 10),
                     {u"a4", u"a3", u"11x17", u"b4jis", u"8k", u"letter"});
  }
  // The last argument is the priority, and lower ones are evaluated first. With print size at 30,
  // a 20 puts reduce/enlarge before it and a 40 after it; the paper and document sizes at 0 and 10
  // come before both.
  model.AddPickOne(Definition(u"reduceenlarge", u"feature", printer.reduceEnlarge,
                              printer.reduceEnlargeFirst ? 20 : 40),
                   {u"100", u"fittoprintsize", u"zoom"});
  model.AddPickOne(Definition(u"printsize", u"feature", printer.printSize, 30), printer.printSizes);
  model.AddPickOne(Definition(u"standardpages_tabstockprinting", u"feature", printer.tabStock),
                   {u"off", u"on"});
  model.AddPickOne(Definition(u"standardpages_shiftprintposition", u"feature", printer.shift),
                   {u"off", u"on"});
  InstallPrintSizeRules(model.table());
  InstallTabStockRules(model.table());
  return model.Build();
}

// The read evaluates the items first, so value rules take effect here and not at the preceding
// set. A failed read gives "(missing)", which no test expects.
std::u16string Read(CapsDatabase& database, const char16_t* name) {
  std::u16string value;
  return database.getCurrentValue(name, &value) ? value : u"(missing)";
}

struct SizePair {
  const char16_t* documentSize;
  const char16_t* printSize;
};
// The larger document sizes that trigger the rules, each with the print size it leads to.
const SizePair kSizePairs[] = {
    {u"a3", u"a4"}, {u"11x17", u"letter"}, {u"b4jis", u"b5jis"}, {u"8k", u"16k"}};

TEST(PrintSizeRules, WrapTheFourItemsWithTheirKindsOfRules) {
  auto database = Build(Printer());
  ItemTable* table = database->items();

  EXPECT_NE(dynamic_cast<ValueRuleWrapper*>(table->find(u"reduceenlarge")), nullptr);
  EXPECT_NE(dynamic_cast<ValueRuleWrapper*>(table->find(u"printsize")), nullptr);
  EXPECT_NE(dynamic_cast<SetterRuleWrapper*>(table->find(u"standardpages_tabstockprinting")),
            nullptr);
  EXPECT_NE(dynamic_cast<SetterRuleWrapper*>(table->find(u"documentsize")), nullptr);
  for (const char16_t* name : {u"maxpapersize", u"standardpages_shiftprintposition"}) {
    // An item without rules returns itself from Wrapped(), so equality proves that it was not
    // wrapped.
    EXPECT_EQ(table->find(name)->Wrapped(), table->find(name)) << Utf8(name);
  }
  // Each wrapper takes the place of its item, so the six items added by Build are still six.
  EXPECT_EQ(table->size(), 6u);
}

TEST(PrintSizeRules, EvaluationFitsALargerDocumentOnAnA4ClassPrinter) {
  for (const SizePair& pair : kSizePairs) {
    SCOPED_TRACE(Utf8(pair.documentSize));
    auto database = Build(Printer());
    // A forced set fires no setter rule; the value rules act when the next read evaluates.
    ASSERT_TRUE(database->setCurrentValue(u"documentsize", pair.documentSize, kSetForced));

    // Print size starts at "sameasoriginalsize", the only value its value rule replaces. For an a3
    // document it becomes a4.
    EXPECT_EQ(Read(*database, u"printsize"), pair.printSize);
    EXPECT_EQ(Read(*database, u"reduceenlarge"), u"fittoprintsize");
    EXPECT_EQ(Read(*database, u"documentsize"), pair.documentSize);
  }
}

// The reduce/enlarge rule needs print size to be "sameasoriginalsize" at the moment it is
// evaluated. Evaluated first, it still sees that and becomes "fittoprintsize"; evaluated second,
// it finds b5jis already there and stays at 100.
TEST(PrintSizeRules, ReduceEnlargeFollowsOnlyWhilePrintSizeIsStillSameAsOriginal) {
  struct Case {
    bool reduceEnlargeFirst;
    const char16_t* expectedReduceEnlarge;
  };
  const Case cases[] = {{true, u"fittoprintsize"}, {false, u"100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduceEnlargeFirst ? "reduceenlarge first" : "printsize first");
    Printer printer;
    printer.documentSize = u"b4jis";
    printer.reduceEnlargeFirst = c.reduceEnlargeFirst;
    auto database = Build(printer);

    EXPECT_EQ(Read(*database, u"printsize"), u"b5jis");
    EXPECT_EQ(Read(*database, u"reduceenlarge"), c.expectedReduceEnlarge);
  }
}

// For an 8k document the rule asks for 16k, which this printer does not offer, so print size keeps
// its value. Reduce/enlarge still changes, because the two rules do not depend on each other's
// success.
TEST(PrintSizeRules, PrintSizeTheModelLacksIsLeftAsItWas) {
  Printer printer;
  printer.printSizes = {u"sameasoriginalsize", u"a4", u"letter"};
  auto database = Build(printer);

  ASSERT_TRUE(database->setCurrentValue(u"documentsize", u"8k", kSetValidated));

  EXPECT_EQ(Read(*database, u"printsize"), u"sameasoriginalsize");
  EXPECT_EQ(Read(*database, u"reduceenlarge"), u"fittoprintsize");
}

TEST(PrintSizeRules, PrinterThatIsNotA4ClassNeverChangesAValue) {
  for (const SizePair& pair : kSizePairs) {
    // The validated set would fire the setter rules and the forced one leaves only the value
    // rules, so the two modes show that both kinds check the maximum paper size.
    for (int32_t mode : {kSetValidated, kSetForced}) {
      SCOPED_TRACE(::testing::Message() << Utf8(pair.documentSize) << " mode " << mode);
      Printer printer;
      printer.maxPaperSize = u"nota4";
      auto database = Build(printer);

      ASSERT_TRUE(database->setCurrentValue(u"documentsize", pair.documentSize, mode));

      EXPECT_EQ(Read(*database, u"printsize"), u"sameasoriginalsize");
      EXPECT_EQ(Read(*database, u"reduceenlarge"), u"100");
    }
  }
}

TEST(DocumentSizeRules, ValidatedSetSteersPrintSizeAndReduceEnlargeOnA4ClassPrinter) {
  struct Case {
    const char16_t* documentSize;
    int32_t mode;
    const char16_t* printSize;
    const char16_t* reduceEnlarge;
  };
  // The validated 11x17 row and the forced one differ only in mode: the first turns print size
  // into letter, the second leaves 11x17 and 100. The a4 and letter rows show that a document size
  // outside the four pairs changes nothing even when validated.
  const Case cases[] = {
      {u"a3", kSetValidated, u"a4", u"fittoprintsize"},
      {u"11x17", kSetValidated, u"letter", u"fittoprintsize"},
      {u"b4jis", kSetValidated, u"b5jis", u"fittoprintsize"},
      {u"8k", kSetValidated, u"16k", u"fittoprintsize"},
      {u"11x17", kSetForced, u"11x17", u"100"},
      {u"a4", kSetValidated, u"11x17", u"100"},
      {u"letter", kSetValidated, u"11x17", u"100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << Utf8(c.documentSize) << " mode " << c.mode);
    Printer printer;
    // Not "sameasoriginalsize", so that only the setter rules can change it.
    printer.printSize = u"11x17";
    auto database = Build(printer);

    ASSERT_TRUE(database->setCurrentValue(u"documentsize", c.documentSize, c.mode));

    EXPECT_EQ(Read(*database, u"documentsize"), c.documentSize);
    EXPECT_EQ(Read(*database, u"printsize"), c.printSize);
    EXPECT_EQ(Read(*database, u"reduceenlarge"), c.reduceEnlarge);
  }
}

// The setter rule fires on the set itself, not on a change of value. Setting 11x17 over 11x17
// still replaces a3 with letter.
TEST(DocumentSizeRules, SettingTheCurrentDocumentSizeAgainFiresAgain) {
  Printer printer;
  printer.documentSize = u"11x17";
  printer.printSize = u"a3";
  auto database = Build(printer);
  // Confirms that evaluation alone leaves a3 in place, so the change seen later can come only from
  // the set.
  ASSERT_EQ(Read(*database, u"printsize"), u"a3");

  ASSERT_TRUE(database->setCurrentValue(u"documentsize", u"11x17", kSetValidated));

  EXPECT_EQ(Read(*database, u"printsize"), u"letter");
  EXPECT_EQ(Read(*database, u"reduceenlarge"), u"fittoprintsize");
}

// The rule works in one direction. Validated "on" forces the shift on, while "off" keeps whatever
// the shift was, shown from both starting values so that a rule copying the tab stock value would
// fail. A forced "on" skips the rule.
TEST(TabStockRules, TabStockOnSwitchesTheShiftOnAndOffLeavesIt) {
  struct Case {
    const char16_t* tabStock;
    const char16_t* shift;
    const char16_t* value;
    int32_t mode;
    const char16_t* expectedShift;
  };
  const Case cases[] = {
      {u"off", u"off", u"on", kSetValidated, u"on"},
      {u"off", u"off", u"on", kSetForced, u"off"},
      {u"on", u"on", u"off", kSetValidated, u"on"},
      {u"on", u"off", u"off", kSetValidated, u"off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tab stock " << Utf8(c.tabStock) << " -> " << Utf8(c.value)
                                      << " mode " << c.mode);
    Printer printer;
    printer.tabStock = c.tabStock;
    printer.shift = c.shift;
    auto database = Build(printer);

    ASSERT_TRUE(database->setCurrentValue(u"standardpages_tabstockprinting", c.value, c.mode));

    EXPECT_EQ(Read(*database, u"standardpages_tabstockprinting"), c.value);
    EXPECT_EQ(Read(*database, u"standardpages_shiftprintposition"), c.expectedShift);
  }
}

// Each item is wrapped independently, so a missing document size does not keep the other three
// from getting their rules.
TEST(PrintSizeRules, ModelWithoutDocumentSizeKeepsItsOtherWrappers) {
  Printer printer;
  printer.withDocumentSize = false;
  auto database = Build(printer);
  ItemTable* table = database->items();

  EXPECT_EQ(table->find(u"documentsize"), nullptr);
  EXPECT_NE(dynamic_cast<ValueRuleWrapper*>(table->find(u"reduceenlarge")), nullptr);
  EXPECT_NE(dynamic_cast<ValueRuleWrapper*>(table->find(u"printsize")), nullptr);
  EXPECT_NE(dynamic_cast<SetterRuleWrapper*>(table->find(u"standardpages_tabstockprinting")),
            nullptr);
  EXPECT_EQ(table->size(), 5u);
  // No document size can match, so the value rules never apply.
  EXPECT_EQ(Read(*database, u"printsize"), u"sameasoriginalsize");
  EXPECT_EQ(Read(*database, u"reduceenlarge"), u"100");
  // The tab stock rule needs neither document size nor print size, so it still works on this
  // model.
  ASSERT_TRUE(database->setCurrentValue(u"standardpages_tabstockprinting", u"on", kSetValidated));
  EXPECT_EQ(Read(*database, u"standardpages_shiftprintposition"), u"on");
}

TEST(PrintSizeRules, ModelWithoutAnyOfTheFourItemsIsUnchanged) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"maxpapersize", u"option", u"a4"), {u"a4", u"nota4"});
  model.AddPickOne(Definition(u"standardpages_shiftprintposition", u"feature", u"off"),
                   {u"off", u"on"});
  model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on"});
  ItemTable* table = model.table();
  // Raw pointers are recorded to compare identity and order. A replaced, added or moved item would
  // make the two lists differ even if its name and value were the same.
  std::vector<CapsItem*> before;
  for (const auto& item : table->items()) before.push_back(item.get());

  InstallPrintSizeRules(table);
  InstallTabStockRules(table);
  // A null table is accepted by both installers.
  InstallPrintSizeRules(nullptr);
  InstallTabStockRules(nullptr);

  std::vector<CapsItem*> after;
  for (const auto& item : table->items()) {
    after.push_back(item.get());
    EXPECT_EQ(item->Wrapped(), item.get()) << Utf8(item->Name());
  }
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace capsdb
