// Cost of constraint resolution on generated models of 100 to 10,000 items: one full pass
// over the item table, and a validated set through the object (which runs a full pass too).
// Each benchmark reports the time per item besides the time per pass, so growth beyond linear
// shows as a rising per_item figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/caps_database.h"
#include "capsdb/items/attribute_item.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/string_item.h"

namespace capsdb {
namespace {

constexpr int kOptionsPerItem = 10;

std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Feature(int index) { return u"feature" + Number(index); }

class Generator {
 public:
  explicit Generator(ItemTable* table) : table_(table) {}

  // One constraint: its condition expressions, then a fixed value and hidden state.
  struct Rule {
    std::vector<std::u16string> expressions;
    OptionalText fixValue = {};
    OptionalText hidden = {};
  };

  // The constraints of one item, option or limit, placed as the description readers place
  // them: the list in the table's arena, each constraint's conditions right after it.
  ConstraintList Constraints(const std::vector<Rule>& rules) const {
    ConstraintList constraints;
    constraints.reserve(rules.size(), table_->Lists());
    for (const Rule& rule : rules) {
      ConditionList conditions;
      conditions.reserve(rule.expressions.size(), table_->Lists());
      for (const std::u16string& expression : rule.expressions) {
        Condition::CompileInto(expression, table_, &conditions);
      }
      constraints.emplace_back(rule.fixValue, rule.hidden, std::move(conditions), table_);
    }
    return constraints;
  }

  void AddAttribute(std::u16string name, std::u16string value) {
    table_->add(AttributeItem::Make(std::move(name), u"attribute", std::move(value)));
  }

  // Item i tests only items of lower priority, as descriptions are meant to be written; every
  // tenth item is a string item, every seventh pick-one item looks at the trays of all page
  // kinds.
  void AddItem(int i) {
    ItemDefinition definition;
    definition.name = Feature(i);
    definition.category = u"feature";
    definition.priority = i + 1;
    std::vector<Rule> rules;
    if (i > 0) rules.push_back({{Feature(i - 1) + u" == o6"}, OptionalText(u"o1"), {}});
    if (i > 3) {
      rules.push_back(
          {{Feature(i / 2) + u" == o2", Feature(i - 3) + u" != o0"}, {}, OptionalText(u"yes")});
    }
    const bool string = i % 10 == 9;
    if (!string && i % 7 == 3) {
      rules.push_back({{u"@all_inputtray == manual"}, {}, OptionalText(u"yes")});
    }
    definition.constraints = Constraints(rules);
    if (string) {
      AddString(std::move(definition), i);
      return;
    }
    definition.defaultExpression = u"o0";
    // Built as the description readers build items: the options in the item's own block, their
    // names and values kept by the table.
    auto item = PickOneItem::WithRoomFor(std::move(definition), kOptionsPerItem);
    std::vector<PickOneOption*> options;
    for (int k = 0; k < kOptionsPerItem; ++k) {
      options.push_back(item->EmplaceOption(u"o" + Number(k), false, table_));
      options.back()->dataValues().push_back(0, Number(k), table_);
    }
    if (i % 7 == 5) options[7]->constraints() = Constraints({{{u"@all_inputtray != auto"}}});
    if (i > 0) options[8]->constraints() = Constraints({{{Feature(i - 1) + u" == o3"}}});
    if (i > 2) {
      options[9]->constraints() =
          Constraints({{{Feature(i / 3) + u" != o0", Feature(i - 2) + u" == o5"}}});
    }
    item->SelectDefaultOption();
    table_->add(std::move(item));
  }

 private:
  void AddString(ItemDefinition definition, int i) {
    definition.defaultExpression = u"job";
    std::vector<std::unique_ptr<StringLimit>> limits;
    limits.push_back(std::make_unique<StringLimit>());
    limits.back()->info = {0, 32, u"alphanumeric", false, false};
    limits.back()->constraints = Constraints({{{Feature(i - 1) + u" == o7"}}});
    limits.push_back(std::make_unique<StringLimit>());
    limits.back()->info = {0, 64, u"printableascii", false, false};
    table_->add(std::make_unique<StringItem>(std::move(definition), std::move(limits)));
  }

  ItemTable* table_;
};

std::unique_ptr<ItemTable> GenerateTable(int items) {
  auto table = std::make_unique<ItemTable>();
  Generator generator(table.get());
  // Page kinds, so that "@all_inputtray" stands for five trays, the last a value reference.
  generator.AddAttribute(u"slipsheet", u"on");
  generator.AddAttribute(u"frontcover", u"on");
  generator.AddAttribute(u"backcover", u"on");
  generator.AddAttribute(u"chapterpages", u"on");
  generator.AddAttribute(u"chapterpages_setting", u"1:oneside:tray1;5:leadchapterpage:tray2;");
  for (const char16_t* kind : {u"transparency", u"slipsheet", u"frontcover", u"backcover"}) {
    generator.AddAttribute(std::u16string(kind) + u"_inputtray", u"auto");
  }
  for (int i = 0; i < items; ++i) generator.AddItem(i);
  return table;
}

void ReportPerItem(benchmark::State& state) {
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResolutionPass(benchmark::State& state) {
  std::unique_ptr<ItemTable> table = GenerateTable(static_cast<int>(state.range(0)));
  table->reevaluate();
  for (auto _ : state) table->reevaluate();
  ReportPerItem(state);
}

void BM_ValidatedSet(benchmark::State& state) {
  auto database =
      CapsDatabase::MakeForTesting(GenerateTable(static_cast<int>(state.range(0))), u"Bench");
  // The first feature has no constraints, so every set is accepted and runs a full pass.
  const std::u16string name = Feature(0);
  const std::u16string values[] = {u"o4", u"o5"};
  size_t next = 0;
  for (auto _ : state) {
    if (!database->setCurrentValue(name, values[next], 0)) {
      state.SkipWithError("the validated set was refused");
      break;
    }
    next ^= 1;
  }
  ReportPerItem(state);
}

BENCHMARK(BM_ResolutionPass)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidatedSet)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace capsdb
