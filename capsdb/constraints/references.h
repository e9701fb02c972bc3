// Value references ("@refitem:...", "@measure:...", "@chapterpages_inputtray",
// "@base_pickoneelement:...") and item references ("@all_inputtray" and its kin): texts that
// stand for lists of values or item names computed from a model.
#ifndef CAPSDB_CONSTRAINTS_REFERENCES_H_
#define CAPSDB_CONSTRAINTS_REFERENCES_H_

#include <string>
#include <vector>

namespace capsdb {

class ItemValues;

// "@base_pickoneelement:X,Y": X is the text between the first ":" and the next ",", Y everything
// after that ","; either is empty when its delimiter is missing.
struct PickOneElementReference {
  std::u16string item;
  std::u16string element;
};
PickOneElementReference SplitPickOneElementReference(const std::u16string& text);

// "@measure:M,I": M is the text between the first ":" and the next ",", I everything after the
// first ","; either is empty when its delimiter is missing.
struct MeasureReference {
  std::u16string metric;
  std::u16string inch;
};
MeasureReference SplitMeasureReference(const std::u16string& text);

// The values a text stands for; a text without "@" stands for itself. model may be null
// (item defaults are expanded before the model exists); references that need it then give
// nothing.
std::vector<std::u16string> ExpandValueReference(ItemValues* model, const std::u16string& text);
// The item names a condition's reference stands for; a text without "@" stands for itself.
std::vector<std::u16string> ExpandItemReference(ItemValues* model, const std::u16string& text);
// The first value of ExpandValueReference, or empty.
std::u16string FirstValue(ItemValues* model, const std::u16string& text);

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_REFERENCES_H_
