/*
 * Builds rule tables from pairs of sizes and installs them by putting wrapping items in place of
 * the plain ones. The two entry points work at different moments: the value rules act when their
 * own item is re-evaluated, while the setter rules act on other items after a validated set of the
 * item that carries them. An item the model lacks gets no rules, and the others are still
 * installed.
 */
#include "capsdb/derived/print_size_rules.h"

#include "capsdb/derived/wrapping_item.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

namespace {

struct SizePair {
  const char16_t* documentSize;
  const char16_t* printSize;
};

// Larger document sizes and the A4-class size they print on.
constexpr SizePair kSizePairs[] = {
    {u"a3", u"a4"}, {u"11x17", u"letter"}, {u"b4jis", u"b5jis"}, {u"8k", u"16k"}};

std::unique_ptr<Condition> Equals(const char16_t* item, const char16_t* value, ItemTable* model) {
  return std::make_unique<Condition>(item, u"==", value, model);
}

// The three conditions under which a document of this size is fitted to A4-class paper.
std::vector<std::unique_ptr<Condition>> FitConditions(const SizePair& pair, ItemTable* model) {
  std::vector<std::unique_ptr<Condition>> conditions;
  // Once a rule has moved "printsize" from this value to a fixed size, the condition no longer
  // holds, so the value rules leave an explicitly chosen print size alone.
  conditions.push_back(Equals(u"printsize", u"sameasoriginalsize", model));
  conditions.push_back(Equals(u"documentsize", pair.documentSize, model));
  conditions.push_back(Equals(u"maxpapersize", u"a4", model));
  return conditions;
}

void InstallValueRules(ItemTable* model, const char16_t* name,
                       std::vector<std::unique_ptr<ValueRule>> rules) {
  if (CapsItem* item = model->find(name)) {
    // The wrapper is built around the item while the table still owns it; ReplaceItem then swaps
    // the two and hands the old item over to the wrapper.
    ReplaceItem(model, MakeValueRuleWrapper(name, item, model, std::move(rules)));
  }
}

void InstallSetterRules(ItemTable* model, const char16_t* name,
                        std::vector<std::unique_ptr<SetterRule>> rules) {
  if (CapsItem* item = model->find(name)) {
    ReplaceItem(model, MakeSetterRuleWrapper(name, item, model, std::move(rules)));
  }
}

}  // namespace

void InstallPrintSizeRules(ItemTable* model) {
  if (!model) return;
  std::vector<std::unique_ptr<ValueRule>> reduceEnlarge;
  std::vector<std::unique_ptr<ValueRule>> printSize;
  for (const SizePair& pair : kSizePairs) {
    // The conditions are built afresh for each rule, because a rule owns its conditions and cannot
    // share them.
    reduceEnlarge.push_back(std::make_unique<ValueRule>(FitConditions(pair, model),
                                                        OptionalText(u"fittoprintsize"), model));
    printSize.push_back(std::make_unique<ValueRule>(FitConditions(pair, model),
                                                    OptionalText(pair.printSize), model));
  }
  InstallValueRules(model, u"reduceenlarge", std::move(reduceEnlarge));
  InstallValueRules(model, u"printsize", std::move(printSize));
}

void InstallTabStockRules(ItemTable* model) {
  if (!model) return;
  std::vector<std::unique_ptr<SetterRule>> tabStock;
  // With no conditions the rule fires on each accepted, validated set to "on". Setting the item to
  // another value fires nothing, so the shifted position is not switched back.
  tabStock.push_back(std::make_unique<SetterRule>(u"on", u"standardpages_shiftprintposition", u"on",
                                                  std::vector<std::unique_ptr<Condition>>()));
  InstallSetterRules(model, u"standardpages_tabstockprinting", std::move(tabStock));

  std::vector<std::unique_ptr<SetterRule>> documentSize;
  // Each pair gives two rules with the same trigger. With "maxpapersize" at a4, setting
  // "documentsize" to a3 first sets "printsize" to a4 and then "reduceenlarge" to fittoprintsize.
  // Unlike the value rules, these do not look at the current print size, so they also replace one
  // chosen earlier.
  for (const SizePair& pair : kSizePairs) {
    std::vector<std::unique_ptr<Condition>> toPrintSize;
    toPrintSize.push_back(Equals(u"maxpapersize", u"a4", model));
    documentSize.push_back(std::make_unique<SetterRule>(pair.documentSize, u"printsize",
                                                        pair.printSize, std::move(toPrintSize)));
    std::vector<std::unique_ptr<Condition>> toFit;
    toFit.push_back(Equals(u"maxpapersize", u"a4", model));
    documentSize.push_back(std::make_unique<SetterRule>(pair.documentSize, u"reduceenlarge",
                                                        u"fittoprintsize", std::move(toFit)));
  }
  InstallSetterRules(model, u"documentsize", std::move(documentSize));
}

}  // namespace capsdb
