#pragma once
// The ordered list that owns the items of one kind (persons, graphics, texts).
// Its order is the stacking order of the page within that kind. Indices outside
// the list give nullptr or do nothing.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

template <class T>
class TItemList {
 public:
  TItemList() = default;
  TItemList(const TItemList&) = delete;
  TItemList& operator=(const TItemList&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  T* Get(int index) const { return Valid(index) ? fItems[static_cast<size_t>(index)].get() : nullptr; }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  // Appends, or inserts at `index` (clamped into 0..Count()); returns the index.
  int Add(std::unique_ptr<T> item) {
    fItems.push_back(std::move(item));
    return Count() - 1;
  }
  int Insert(int index, std::unique_ptr<T> item) {
    index = std::clamp(index, 0, Count());
    fItems.insert(fItems.begin() + index, std::move(item));
    return index;
  }
  // Takes the item out and inserts it at newIndex.
  void Move(int index, int newIndex) {
    if (!Valid(index) || !Valid(newIndex) || index == newIndex) return;
    std::unique_ptr<T> item = std::move(fItems[static_cast<size_t>(index)]);
    fItems.erase(fItems.begin() + index);
    fItems.insert(fItems.begin() + newIndex, std::move(item));
  }
  void Exchange(int a, int b) {
    if (Valid(a) && Valid(b)) std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
  }
  // Removes and destroys the item.
  void Delete(int index) {
    if (Valid(index)) fItems.erase(fItems.begin() + index);
  }
  void Clear() { fItems.clear(); }

  // The highest Number among the items, -1 for an empty list.
  int32_t MaxNumber() const {
    int32_t m = -1;
    for (const auto& item : fItems) m = std::max(m, item->Number);
    return m;
  }
  // MaxNumber() + 1 for a new item, kept within the Int32 range.
  int32_t NextNumber() const {
    const int32_t m = MaxNumber();
    return m == std::numeric_limits<int32_t>::max() ? m : m + 1;
  }

  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 private:
  std::vector<std::unique_ptr<T>> fItems;
};
