// ItemValues: the view of a model that conditions and value references read. The item table
// provides it, so the constraint engine needs no knowledge of items beyond names and values.
#ifndef CAPSDB_CONSTRAINTS_ITEM_VALUES_H_
#define CAPSDB_CONSTRAINTS_ITEM_VALUES_H_

#include <string>

namespace capsdb {

class ItemValues {
 public:
  // False when the model has no item of that name.
  virtual bool CurrentValueOf(const std::u16string& name, std::u16string* value) = 0;
  // What a pick-one item's current option holds for the element; empty when the item is
  // missing.
  virtual std::u16string ElementValueOf(const std::u16string& item,
                                        const std::u16string& element) = 0;

 protected:
  ~ItemValues() = default;
};

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_ITEM_VALUES_H_
