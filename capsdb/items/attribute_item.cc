/*
 * Implements an item that holds plain text: setting it stores the text as given, and its data
 * value is that text whatever the id. Saving and loading rely on the base record of CapsItem, with
 * only a leading type text added when writing.
 */
#include "capsdb/items/attribute_item.h"

#include "capsdb/base/serial_stream.h"

namespace capsdb {

std::unique_ptr<AttributeItem> AttributeItem::Make(std::u16string name, std::u16string category,
                                                   std::u16string value, int32_t priority) {
  ItemDefinition definition;
  definition.name = std::move(name);
  definition.category = std::move(category);
  definition.defaultExpression = std::move(value);
  definition.priority = priority;
  return std::make_unique<AttributeItem>(std::move(definition));
}

bool AttributeItem::SetCurrentValue(const std::u16string& value, int32_t) {
  currentValue_ = value;
  return true;
}

std::u16string AttributeItem::TypeName() const { return Category(); }

std::u16string AttributeItem::DataValue(int32_t) { return currentValue_; }

bool AttributeItem::Serialize(SerialStream& stream) const {
  // This text is the same for every category; the category itself travels in the base record, so
  // an "attribute" item is read back as one.
  stream.WriteText(u"storage");
  WriteBaseRecord(stream);
  return true;
}

std::unique_ptr<AttributeItem> AttributeItem::ReadRecord(SerialStream& stream, ItemValues* model) {
  auto item = std::make_unique<AttributeItem>();
  if (!item->ReadBaseRecord(stream, model)) return nullptr;
  return item;
}

}  // namespace capsdb
