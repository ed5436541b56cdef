/*
 * Keeps an ordered list of image entries. Methods taking an index ignore an invalid one, except
 * Insert, which clamps it.
 */
#include "widgets/image_list.h"

#include <algorithm>

void TImageList::SetSize(QSize size) {
  fSize = size;
  // Changing the size drops every entry, so indices returned by Add no longer hold.
  fImages.clear();
}

int TImageList::Add(const QPixmap& image, const QIcon& icon) {
  fImages.push_back(Entry(image, icon));
  return Count() - 1;
}

void TImageList::Insert(int index, const QPixmap& image, const QIcon& icon) {
  // Index Count appends and -3 becomes 0, so Insert always adds one entry.
  index = std::clamp(index, 0, Count());
  fImages.insert(fImages.begin() + index, Entry(image, icon));
}

void TImageList::Replace(int index, const QPixmap& image, const QIcon& icon) {
  if (Valid(index)) fImages[static_cast<size_t>(index)] = Entry(image, icon);
}

void TImageList::Delete(int index) {
  if (Valid(index)) fImages.erase(fImages.begin() + index);
}

void TImageList::Move(int from, int to) {
  // After the erase, `to` indexes the shortened list: moving 0 to 2 in [A,B,C] gives [B,C,A].
  if (!Valid(from) || !Valid(to) || from == to) return;
  TEntry e = std::move(fImages[static_cast<size_t>(from)]);
  fImages.erase(fImages.begin() + from);
  fImages.insert(fImages.begin() + to, std::move(e));
}
