// ItemValues: the view of a model that conditions and value references read. The item table
// provides it, so the constraint engine needs no knowledge of items beyond names and values.
// ValueSource is one item seen through that view; the model owns it, a condition only keeps a
// link that stays valid while the model's generation is unchanged.
#ifndef CAPSDB_CONSTRAINTS_ITEM_VALUES_H_
#define CAPSDB_CONSTRAINTS_ITEM_VALUES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace capsdb {

class ListArena;

class ValueSource {
 public:
  virtual std::u16string CurrentValue() = 0;
  // CurrentValue() == text, which a source that keeps its value can answer without a copy.
  virtual bool CurrentValueEquals(const std::u16string& text) { return CurrentValue() == text; }

 protected:
  ~ValueSource() = default;
};

// The items that item-list references ("@all_inputtray" and the like) read, bound for one
// generation of a model. A model keeps one copy that all its conditions with such references
// share, rather than each keeping its own.
struct ItemListSources {
  static constexpr int kSwitches = 4;
  static constexpr int kListed = 5;
  uint64_t generation = 0;  // 0: not bound
  ValueSource* switches[kSwitches] = {};
  ValueSource* listed[2][kListed] = {};  // by suffix: "_inputtray", then "_mediatype"
  ValueSource* chapterSetting = nullptr;
  // The trays of the chapter rows, split from chapterText; valid once chapterSplit is set.
  bool chapterSplit = false;
  std::u16string chapterText;
  std::vector<std::u16string> chapterTrays;
};

class ItemValues {
 public:
  // False when the model has no item of that name.
  virtual bool CurrentValueOf(const std::u16string& name, std::u16string* value) = 0;
  // What a pick-one item's current option holds for the element; empty when the item is
  // missing.
  virtual std::u16string ElementValueOf(const std::u16string& item,
                                        const std::u16string& element) = 0;
  // The item a name finds, or null; the link holds until Generation() changes.
  virtual ValueSource* SourceOf(const std::u16string& name) = 0;
  // Changes whenever the set of items a name can find changes; never 0, and never the same
  // number for two different states of any two models, so a link checked against it cannot be
  // taken for one of another model.
  virtual uint64_t Generation() const = 0;
  // A copy of the text that lives as long as the model and is shared by everyone asking for the
  // same text, so that the many conditions naming one item or value keep one copy; null when
  // the model keeps no texts.
  virtual const std::u16string* KeepText(std::u16string_view text) {
    (void)text;
    return nullptr;
  }
  // Where the constraint and condition lists a load reads for this model are placed, to live as
  // long as the model; null when the model keeps none, and they go on the heap.
  virtual ListArena* Lists() { return nullptr; }
  // The model's copy of the item-list bindings, which the conditions bring up to date.
  virtual ItemListSources& ItemLists() = 0;

 protected:
  ~ItemValues() = default;
};

// The copy of the text that model keeps, or null when there is no model or it keeps no texts:
// then the caller keeps a copy of its own.
inline const std::u16string* KeptText(ItemValues* model, std::u16string_view text) {
  return model != nullptr ? model->KeepText(text) : nullptr;
}

// The arena that model places its lists in, or null.
inline ListArena* ListsOf(ItemValues* model) { return model != nullptr ? model->Lists() : nullptr; }

}  // namespace capsdb

#endif  // CAPSDB_CONSTRAINTS_ITEM_VALUES_H_
