// XmlDescriptionReader: builds a model's items from its description document and the inner
// document. It is written once over a "source" that answers the element selections the format
// defines (all items of the model, the items of one name, the children of a set of elements, the
// k-th children), so that the indexed single-pass source used in production and the plain
// query-per-lookup source kept as a reference build the same table by construction.
//
// A Source provides: NodeSet and Record types (Record::Attribute(name) -> OptionalText);
// Records(set); PsdVersion(); ModelItems(); ModelItemsNamed(name); InnerItems();
// InnerItemsNamed(name); Children(set, element); ChildrenNamed(set, element, name);
// NthChildren(set, element, k). Selections follow XPath node-set semantics: every element of
// the set contributes, in document order, and a name with an apostrophe selects nothing.
#ifndef CAPSDB_PSD_XML_DESCRIPTION_READER_H_
#define CAPSDB_PSD_XML_DESCRIPTION_READER_H_

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capsdb/items/attribute_item.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"
#include "capsdb/xml/xml_document.h"

namespace capsdb {

namespace description {

template <typename Record>
std::u16string Text(const Record& record, const char16_t* name) {
  return record.Attribute(name).Value();  // moved out of the temporary
}

template <typename Record>
bool Flag(const Record& record, const char16_t* name) {
  return record.Attribute(name).Value() == u"yes";
}

template <typename Record>
int32_t Integer(const Record& record, const char16_t* name, int32_t absent = 0) {
  const OptionalText text = record.Attribute(name);
  return text.IsPresent() ? ParseDecimal(text.Value()) : absent;
}

// The elements of a parsed document are read from their UTF-8 bytes where no text is kept.

// ParseDecimal's reading of the same value: whitespace, sign and digits are ASCII, which UTF-8
// and UTF-16 spell alike, and any other unit ends the number in both.
inline int32_t DecimalFromBytes(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

inline bool Flag(const XmlElement& record, const char16_t* name) {
  const std::optional<std::string_view> bytes = record.AttributeBytes(name);
  return bytes && *bytes == "yes";
}

inline int32_t Integer(const XmlElement& record, const char16_t* name, int32_t absent = 0) {
  const std::optional<std::string_view> bytes = record.AttributeBytes(name);
  return bytes ? DecimalFromBytes(*bytes) : absent;
}

// The definition of a hidden pick-one item the reader makes itself, with no layout.
inline ItemDefinition SynthesizedDefinition(std::u16string name, std::u16string defaultValue,
                                            int32_t priority, ConstraintList constraints) {
  ItemDefinition definition;
  definition.name = std::move(name);
  definition.category = u"feature";
  definition.defaultExpression = std::move(defaultValue);
  definition.hidden = true;
  definition.priority = priority;
  definition.constraints = std::move(constraints);
  return definition;
}

// Such an item with one option per name.
inline std::unique_ptr<PickOneItem> MakeSynthesizedPickOne(
    std::u16string name, std::u16string defaultValue, int32_t priority,
    std::vector<std::unique_ptr<PickOneOption>> options, ConstraintList constraints = {}) {
  return std::make_unique<PickOneItem>(
      SynthesizedDefinition(std::move(name), std::move(defaultValue), priority,
                            std::move(constraints)),
      std::move(options));
}

inline std::vector<std::unique_ptr<PickOneOption>> PlainOptions(
    std::initializer_list<const char16_t*> names) {
  std::vector<std::unique_ptr<PickOneOption>> options;
  for (const char16_t* name : names) options.push_back(std::make_unique<PickOneOption>(name));
  return options;
}

}  // namespace description

template <typename Source>
class XmlDescriptionReader {
 public:
  using NodeSet = typename Source::NodeSet;

  XmlDescriptionReader(const Source& source, ItemTable* table) : source_(source), table_(table) {}

  // Adds every layer a description contributes: "psdversion", the model's items, the
  // fallbacks, the inner document, the support items, the default data layout and the
  // option-attribute items.
  void Read() {
    using description::Text;
    table_->add(AttributeItem::Make(u"psdversion", u"attribute", source_.PsdVersion().Value()));
    for (const auto& element : source_.Records(source_.ModelItems())) {
      table_->add(ReadItem(element, source_.ModelItemsNamed(Text(element, u"name"))));
    }
    AddFallbacks();
    for (const auto& element : source_.Records(source_.InnerItems())) {
      table_->add(ReadInnerItem(element, source_.InnerItemsNamed(Text(element, u"name"))));
    }
    // A supplement may have given an item its priority.
    table_->invalidateOrder();
    AddSupportItem(u"duplex", u"supportduplex", false);
    AddSupportItem(u"enablecollate", u"supportcollate", synthesizedCollate_);
    AddSupportItem(u"staple", u"supportstaple", false);
    ApplyDefaultDataLayout();
    AddOptionAttributeItems();
  }

 private:
  std::unique_ptr<CapsItem> ReadItem(const typename Source::Record& element, const NodeSet& base) {
    using namespace description;
    ItemDefinition definition;
    definition.name = Text(element, u"name");
    definition.category = Text(element, u"category");
    definition.defaultExpression = Text(element, u"default");
    if (definition.category == u"attribute") {
      return std::make_unique<AttributeItem>(std::move(definition));
    }
    const std::u16string type = Text(element, u"type");
    const bool pickOne = type == u"pickone";
    const bool range = type == u"range";
    const bool string = type == u"string" || type == u"stringlimit";
    if (!pickOne && !range && !string) return nullptr;
    definition.hidden = Flag(element, u"hidden");
    definition.priority = Integer(element, u"priority", -1);
    definition.constraints = ReadConstraints(base, u"", u"");
    definition.dataInfo = ReadDataInfo(base);
    if (pickOne) {
      const auto options = source_.Records(source_.Children(base, u"pickone"));
      auto item = PickOneItem::WithRoomFor(std::move(definition), options.size());
      ReadOptions(base, options, item.get());
      item->SelectDefaultOption();
      // A default that names no option leaves the item without a valid state: drop it.
      if (!item->currentOption()) return nullptr;
      return item;
    }
    if (range) {
      const auto ranges = source_.Records(source_.Children(base, u"range"));
      if (ranges.empty()) return nullptr;
      const auto& first = ranges.front();
      RangeLimits limits{Integer(first, u"min"), Integer(first, u"max"), Integer(first, u"step"),
                         Integer(first, u"magnification")};
      return std::make_unique<RangeItem>(std::move(definition), limits);
    }
    return std::make_unique<StringItem>(std::move(definition), ReadStringLimits(base));
  }

  std::vector<std::unique_ptr<StringLimit>> ReadStringLimits(const NodeSet& base) {
    using namespace description;
    std::vector<std::unique_ptr<StringLimit>> limits;
    size_t k = 1;
    for (const auto& element : source_.Records(source_.Children(base, u"string"))) {
      auto limit = std::make_unique<StringLimit>();
      limit->info.minLength = Integer(element, u"min");
      limit->info.maxLength = Integer(element, u"max");
      limit->info.chartype = Text(element, u"chartype");
      limit->info.required = Flag(element, u"required");
      limit->constraints = ReadConstraints(source_.NthChildren(base, u"string", k++), u"", u"");
      limits.push_back(std::move(limit));
    }
    // Always one limit in force: the fallback takes no constraints. A string item without any
    // limit element has no chartype to derive it from and gets none.
    if (!limits.empty()) {
      auto fallback = std::make_unique<StringLimit>();
      fallback->info.chartype = limits.front()->info.chartype;
      limits.push_back(std::move(fallback));
    }
    return limits;
  }

  std::vector<DataInfo> ReadDataInfo(const NodeSet& base) {
    using namespace description;
    std::vector<DataInfo> entries;
    for (const auto& element : source_.Records(source_.Children(base, u"datainfo"))) {
      entries.push_back(DataInfo{Integer(element, u"id"), Integer(element, u"offset"),
                                 Text(element, u"type"), Integer(element, u"size")});
    }
    return entries;
  }

  // Appends the option's data values to *values.
  void ReadDataValues(const NodeSet& option, DataValueList* values) {
    using namespace description;
    const auto elements = source_.Records(source_.Children(option, u"datavalue"));
    values->reserve(elements.size());
    for (const auto& element : elements) {
      values->push_back(Integer(element, u"id"), Text(element, u"value"), table_);
    }
  }

  // Places the options of base, the pickone elements given, into the item's own room.
  template <typename Elements>
  void ReadOptions(const NodeSet& base, const Elements& elements, PickOneItem* item) {
    using namespace description;
    const std::u16string& itemName = item->Name();
    for (const auto& element : elements) {
      std::u16string name = Text(element, u"name");
      const NodeSet path = source_.ChildrenNamed(base, u"pickone", name);
      const bool combination = !name.empty() && name.front() == u'+';
      ConstraintList constraints =
          combination ? ReadConstraints(path, itemName, name) : ReadConstraints(path, u"", u"");
      PickOneOption* option = item->EmplaceOption(name, combination, table_);
      option->constraints() = std::move(constraints);
      ReadDataValues(path, &option->dataValues());
      for (const auto& attribute : source_.Records(source_.Children(path, u"optionattribute"))) {
        option->attributes().emplace_back(Text(attribute, u"name"), Text(attribute, u"value"));
      }
      for (const auto& plugin : source_.Records(source_.Children(path, u"plgfunc"))) {
        option->pluginIds().push_back(Text(plugin, u"id"));
      }
      for (const auto& code : source_.Records(source_.Children(path, u"localoption"))) {
        option->localDeviceCodes().push_back(Integer(code, u"id"));
      }
      for (const auto& code : source_.Records(source_.Children(path, u"option"))) {
        option->deviceCodes().push_back(Integer(code, u"id"));
      }
    }
    if (!elements.empty() && itemName.find(u"_mediatype") != std::u16string::npos) {
      item->StandCombinationsOn(item->FindOption(u"plain"));
    }
  }

  ConditionList ReadConditions(const NodeSet& constraint) {
    ConditionList conditions;
    const auto elements = source_.Records(source_.Children(constraint, u"condition"));
    conditions.reserve(elements.size(), table_->Lists());
    for (const auto& element : elements) {
      Condition::CompileInto(Expression(element), table_, &conditions);
    }
    return conditions;
  }

  // A list of the one condition a reader makes up, placed as the description's lists are.
  ConditionList OneCondition(std::u16string reference, std::u16string op, std::u16string value) {
    ConditionList conditions;
    conditions.reserve(1, table_->Lists());
    conditions.emplace_back(std::move(reference), std::move(op), std::move(value), table_);
    return conditions;
  }

  // A condition keeps its own copy of the parts of its expression, so one text serves them all.
  template <typename Record>
  std::u16string_view Expression(const Record& condition) {
    expression_ = description::Text(condition, u"expression");
    return expression_;
  }
  std::u16string_view Expression(const XmlElement& condition) {
    condition.AttributeInto(u"expression", &expression_);
    return expression_;
  }

  ConstraintList ReadConstraints(const NodeSet& base, const std::u16string& itemName,
                                 const std::u16string& optionName) {
    ConstraintList constraints;
    const auto elements = source_.Records(source_.Children(base, u"constraint"));
    const bool transparency = itemName == u"transparency_mediatype";
    constraints.reserve(elements.size() + (transparency ? 1 : 0), table_->Lists());
    size_t k = 1;
    for (const auto& element : elements) {
      constraints.emplace_back(element.Attribute(u"fixvalue"), element.Attribute(u"hidden"),
                               ReadConditions(source_.NthChildren(base, u"constraint", k++)),
                               table_);
    }
    if (transparency) {
      // A combination media type stands for transparencies only while its base is one.
      constraints.emplace_back(OptionalText(u""), OptionalText(u""),
                               OneCondition(u"@base_pickoneelement:" + itemName + u"," + optionName,
                                            u"!=", u"transparency"),
                               table_);
    }
    return constraints;
  }

  void AddFallbacks() {
    using namespace description;
    if (!table_->find(u"enablecollate")) {
      table_->add(
          MakeSynthesizedPickOne(u"enablecollate", u"printer", -1, PlainOptions({u"printer"})));
      synthesizedCollate_ = true;
    }
    if (!table_->find(u"controllerplatformtype")) {
      table_->add(AttributeItem::Make(u"controllerplatformtype", u"attribute", u"1"));
    }
    CapsItem* platformType = table_->find(u"controllerplatformtype");
    if (!table_->find(u"withencryption") && platformType && platformType->CurrentValue() == u"2") {
      table_->add(MakeSynthesizedPickOne(u"withencryption", u"on", -1, PlainOptions({u"on"})));
    }
  }

  std::unique_ptr<CapsItem> ReadInnerItem(const typename Source::Record& element,
                                          const NodeSet& base) {
    using namespace description;
    if (!Flag(element, u"inneritem")) return ReadItem(element, base);
    CapsItem* item = table_->find(Text(element, u"name"));
    if (!item) return nullptr;
    if (!item->HasPriority()) item->SetPriority(Integer(element, u"priority", 0));
    if (!item->HasDataInfo()) item->SetDataInfo(ReadDataInfo(base));
    auto* pickOne = item->TypeName() == u"pickone" ? dynamic_cast<PickOneItem*>(item) : nullptr;
    if (pickOne && !pickOne->CarriesDataValues()) {
      for (const auto& option : source_.Records(source_.Children(base, u"pickone"))) {
        const std::u16string name = Text(option, u"name");
        PickOneOption* target = pickOne->FindOption(name);
        if (!target) continue;
        // Read whether or not they are taken, as every selection counts against the budget.
        DataValueList values;
        ReadDataValues(source_.ChildrenNamed(base, u"pickone", name), &values);
        if (target->dataValues().empty()) target->dataValues() = std::move(values);
      }
    }
    return nullptr;
  }

  // Whether every condition of a support constraint tests a device option of the model.
  bool TestsDeviceOptionsOnly(const NodeSet& constraint) {
    for (const auto& condition : source_.Records(source_.Children(constraint, u"condition"))) {
      const std::u16string expression = description::Text(condition, u"expression");
      const std::u16string word = expression.substr(0, expression.find(u' '));
      bool deviceOption = false;
      for (const auto& item : source_.Records(source_.ModelItemsNamed(word))) {
        deviceOption = deviceOption || description::Text(item, u"category") == u"option";
      }
      if (!deviceOption) return false;
    }
    return true;
  }

  void AddSupportItem(const char16_t* name, const char16_t* supportName, bool forced) {
    using namespace description;
    if (table_->find(name)) return;
    const NodeSet support = source_.ModelItemsNamed(supportName);
    bool supported = forced;
    for (const auto& option : source_.Records(source_.Children(support, u"pickone"))) {
      supported = supported || Text(option, u"name") != u"off";
    }
    std::u16string defaultValue = u"off";
    std::vector<std::unique_ptr<PickOneOption>> options;
    ConstraintList constraints;
    if (supported) {
      defaultValue = u"on";
      options.push_back(std::make_unique<PickOneOption>(u"on"));
      if (!forced) {
        size_t k = 1;
        for (size_t count = source_.Records(source_.Children(support, u"constraint")).size();
             k <= count; ++k) {
          const NodeSet constraint = source_.NthChildren(support, u"constraint", k);
          if (!TestsDeviceOptionsOnly(constraint)) continue;
          constraints.emplace_back(OptionalText(u"off"), OptionalText(), ReadConditions(constraint),
                                   table_);
        }
      }
      constraints.emplace_back(OptionalText(u"on"), OptionalText(), ConditionList(), table_);
    }
    options.push_back(std::make_unique<PickOneOption>(u"off"));
    table_->add(MakeSynthesizedPickOne(name, defaultValue, 200, std::move(options),
                                       std::move(constraints)));
  }

  void ApplyDefaultDataLayout() {
    for (const auto& item : table_->items()) {
      if (item->HasDataInfo() || item->TypeName() != u"pickone") continue;
      auto* pickOne = dynamic_cast<PickOneItem*>(item.get());
      if (!pickOne) continue;
      pickOne->SetDataInfo({DataInfo{0, -1, u"char", 1}});
      int32_t index = 0;
      for (PickOneOption* option : pickOne->Options()) {
        option->dataValues().clear();
        option->dataValues().push_back(0, ToDecimal(index++), table_);
      }
    }
  }

  // Points into the table's items, which stay in place while the attribute items are added.
  struct AttributeRecord {
    const std::u16string* value;
    const std::u16string* itemName;
    const std::u16string* optionName;
  };

  void AddOptionAttributeItems() {
    std::map<std::u16string, std::vector<AttributeRecord>> groups;
    for (const auto& item : table_->items()) {
      if (item->Category() != u"option") continue;
      auto* pickOne = dynamic_cast<PickOneItem*>(item.get());
      if (!pickOne) continue;
      for (PickOneOption* option : pickOne->Options()) {
        for (const auto& [name, value] : std::as_const(*option).attributes()) {
          groups[name].push_back(AttributeRecord{&value, &item->Name(), &option->name()});
        }
      }
    }
    for (auto& [name, records] : groups) {
      ConstraintList constraints;
      constraints.reserve(records.size() + 1, table_->Lists());
      for (const AttributeRecord& record : records) {
        constraints.emplace_back(OptionalText(*record.value), OptionalText(),
                                 OneCondition(*record.itemName, u"==", *record.optionName), table_);
      }
      constraints.emplace_back(OptionalText(u"0"), OptionalText(), ConditionList(), table_);
      auto item = PickOneItem::WithRoomFor(
          description::SynthesizedDefinition(name, u"0", 600, std::move(constraints)),
          records.size() + 1);
      item->EmplaceOption(u"0", false, table_);
      int32_t position = 0;
      for (const AttributeRecord& record : records) {
        item->EmplaceOption(*record.value, false, table_)
            ->dataValues()
            .push_back(0, ToDecimal(position++), table_);
      }
      item->SelectDefaultOption();
      item->SetDataInfo({DataInfo{0, -1, u"short", 1}});
      table_->add(std::move(item));
    }
  }

  static std::u16string ToDecimal(int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }

  const Source& source_;
  ItemTable* table_;
  bool synthesizedCollate_ = false;
  std::u16string expression_;
};

}  // namespace capsdb

#endif  // CAPSDB_PSD_XML_DESCRIPTION_READER_H_
