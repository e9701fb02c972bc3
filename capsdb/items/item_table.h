// ItemTable: the items of one model description. It owns every item; lookups by name find the
// first item added under a name, and iteration visits items in ascending priority (items
// without a priority first), which is also the order of the resolution pass. Every change to
// what names find gives the table a new generation, which tells conditions to look again.
#ifndef CAPSDB_ITEMS_ITEM_TABLE_H_
#define CAPSDB_ITEMS_ITEM_TABLE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "capsdb/base/list_arena.h"
#include "capsdb/base/prefetch.h"
#include "capsdb/base/same_text.h"
#include "capsdb/base/text_index.h"
#include "capsdb/constraints/item_values.h"
#include "capsdb/items/caps_item.h"

namespace capsdb {

class ItemTable final : public ItemValues {
 public:
  ItemTable();
  ItemTable(const ItemTable&) = delete;
  ItemTable& operator=(const ItemTable&) = delete;

  CapsItem* find(const std::u16string& name) const;
  bool CurrentValueOf(const std::u16string& name, std::u16string* value) override;
  std::u16string ElementValueOf(const std::u16string& item, const std::u16string& element) override;
  ValueSource* SourceOf(const std::u16string& name) override { return find(name); }
  uint64_t Generation() const override { return generation_; }
  const std::u16string* KeepText(std::u16string_view text) override;
  ListArena* Lists() override { return &lists_; }
  ItemListSources& ItemLists() override { return itemLists_; }
  // Takes the item; a second item of an existing name is kept but not findable by name.
  void add(std::unique_ptr<CapsItem> item);
  // Makes room for that many more items, as a reader that knows how many it adds can.
  void reserve(size_t more);
  // Takes an item that lookups by name never find, as if an item of its name had been added
  // before it (restoring a table whose duplicate names were added in another order).
  void addUnfindable(std::unique_ptr<CapsItem> item);
  // Puts the wrapper where wrapper->Wrapped() stood (in the name index and in the order) and
  // hands back the wrapped item's ownership for the wrapper to take. When the wrapped item is
  // not in the table the wrapper is simply added and null is returned.
  std::unique_ptr<CapsItem> replace(std::unique_ptr<CapsItem> wrapper);
  // The items in ascending priority; sorts first when needed.
  const std::vector<std::unique_ptr<CapsItem>>& items();
  // The resolution pass: every item's Reevaluate once, in priority order.
  void reevaluate();
  // A pass asks for the fields of the item this many places ahead while it evaluates one. The
  // constraint and condition lists lie in the table's arena in the order a pass reads them,
  // which the processor follows by itself; the items lie apart on the heap, and a wait for each
  // in turn is what made a pass over a table that outgrows the caches slower per item (measured
  // on generated models: two to sixteen items ahead do the same).
  static constexpr size_t kItemsAhead = 4;
  // A pick-one item's fields wherever its start falls in a cache line, and with them the start
  // of its option block, which holds the default option; more lines cost more than they save.
  static constexpr size_t kItemBytesAhead = 4 * kCacheLine;
  // Forces a new sort before the next iteration, after an item's priority changed.
  void invalidateOrder() { sorted_ = false; }

  size_t size() const { return ordered_.size(); }

 private:
  // Called after every change to byName_.
  void newGeneration();

  struct TextItself {
    const std::u16string& operator()(const std::u16string& text) const { return text; }
  };
  // Texts kept for the items' conditions, and the lists a load places, declared first so that
  // they outlive the items.
  std::deque<std::u16string> keptTexts_;
  ListArena lists_;
  TextIndex<const std::u16string, TextItself> keptIndex_;
  // Keyed by views of the items' own names: an item's name never changes, and the items live
  // as long as the table (a wrapped item inside its wrapper).
  std::unordered_map<std::u16string_view, CapsItem*, TextHasher, SameTextKey> byName_;
  std::vector<std::unique_ptr<CapsItem>> ordered_;
  bool sorted_ = true;
  uint64_t generation_ = 0;
  ItemListSources itemLists_;
};

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_ITEM_TABLE_H_
