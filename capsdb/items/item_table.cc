/*
 * Keeps the items in one owning vector, with a name index of plain pointers into it. Additions
 * clear the sorted flag, and the sort waits until items() is next called, which reevaluate() does
 * before its pass. Generation numbers come from one atomic counter and are drawn after the index
 * has changed.
 */
#include "capsdb/items/item_table.h"

#include <algorithm>
#include <atomic>

#include "capsdb/base/prefetch.h"

namespace capsdb {

namespace {
// Shared by every table, so that no two states of any tables carry the same number.
std::atomic<uint64_t> lastGeneration{0};
}  // namespace

ItemTable::ItemTable() { newGeneration(); }

void ItemTable::newGeneration() { generation_ = ++lastGeneration; }

bool ItemTable::CurrentValueOf(const std::u16string& name, std::u16string* value) {
  CapsItem* item = find(name);
  // A missing name leaves *value untouched.
  if (item == nullptr) return false;
  *value = item->CurrentValue();
  return true;
}

std::u16string ItemTable::ElementValueOf(const std::u16string& item,
                                         const std::u16string& element) {
  CapsItem* found = find(item);
  return found ? found->ElementValue(element) : std::u16string();
}

CapsItem* ItemTable::find(const std::u16string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void ItemTable::add(std::unique_ptr<CapsItem> item) {
  if (!item) return;
  CapsItem* added = item.get();
  // Owned first, so that the index never names an item the table lost.
  ordered_.push_back(std::move(item));
  sorted_ = false;
  // emplace keeps an existing entry, so the first item of a name stays the one found.
  byName_.emplace(added->Name(), added);
  newGeneration();
}

const std::u16string* ItemTable::KeepText(std::u16string_view text) {
  if (const std::u16string* kept = keptIndex_.Find(text)) return kept;
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid.
  const std::u16string& kept = keptTexts_.emplace_back(text);
  keptIndex_.Add(&kept);
  return &kept;
}

void ItemTable::reserve(size_t more) {
  ordered_.reserve(ordered_.size() + more);
  byName_.reserve(byName_.size() + more);
}

void ItemTable::addUnfindable(std::unique_ptr<CapsItem> item) {
  if (!item) return;
  ordered_.push_back(std::move(item));
  // No new generation: byName_ is unchanged, so lookups give the same results.
  sorted_ = false;
}

std::unique_ptr<CapsItem> ItemTable::replace(std::unique_ptr<CapsItem> wrapper) {
  if (!wrapper) return nullptr;
  CapsItem* wrapped = wrapper->Wrapped();
  auto indexed = byName_.find(wrapper->Name());
  if (indexed != byName_.end()) {
    for (auto& entry : ordered_) {
      if (entry.get() != wrapped) continue;
      std::unique_ptr<CapsItem> displaced = std::move(entry);
      // A duplicate's wrapper takes only the place in the order. The key still views the displaced
      // item's name, so the caller must keep that item alive, and wrapper.get() must be read
      // before the move below.
      if (indexed->second == wrapped) indexed->second = wrapper.get();
      entry = std::move(wrapper);
      newGeneration();
      return displaced;
    }
  }
  add(std::move(wrapper));
  return nullptr;
}

const std::vector<std::unique_ptr<CapsItem>>& ItemTable::items() {
  if (!sorted_) {
    // Stable, so equal priorities keep their order: 5, 1, 5 becomes 1, first 5, second 5.
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](const std::unique_ptr<CapsItem>& a, const std::unique_ptr<CapsItem>& b) {
                       return a->Priority() < b->Priority();
                     });
    sorted_ = true;
  }
  return ordered_;
}

void ItemTable::reevaluate() {
  // Reevaluate never adds or removes items, so walking the sorted vector is safe.
  const std::vector<std::unique_ptr<CapsItem>>& all = items();
  const size_t count = all.size();
  for (size_t i = 0; i < count; ++i) {
    // With 10 items and 4 ahead, i = 5 asks for the last one, item 9.
    if (i + kItemsAhead < count) PrefetchBytes(all[i + kItemsAhead].get(), kItemBytesAhead);
    all[i]->Reevaluate();
  }
}

}  // namespace capsdb
