// AttributeItem: a fixed fact about the model ("attribute") or a value the driver keeps
// ("storage"). Every value is accepted; its type name is its category.
#ifndef CAPSDB_ITEMS_ATTRIBUTE_ITEM_H_
#define CAPSDB_ITEMS_ATTRIBUTE_ITEM_H_

#include "capsdb/items/caps_item.h"

namespace capsdb {

class AttributeItem : public CapsItem {
 public:
  using CapsItem::CapsItem;
  // An item of the given category whose default and current value are `value`.
  static std::unique_ptr<AttributeItem> Make(std::u16string name, std::u16string category,
                                             std::u16string value, int32_t priority = -1);

  bool SetCurrentValue(const std::u16string& value, int32_t mode) override;
  std::u16string TypeName() const override;
  std::u16string DataValue(int32_t id) override;
  bool Serialize(SerialStream& stream) const override;
  // The body of a "storage" record of the description cache; null when it is cut short.
  static std::unique_ptr<AttributeItem> ReadRecord(SerialStream& stream, ItemValues* model);
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_ATTRIBUTE_ITEM_H_
