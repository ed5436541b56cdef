#include "widgets/image_list.h"

#include <algorithm>

void TImageList::SetSize(QSize size) {
  fSize = size;
  fImages.clear();
}

int TImageList::Add(const QPixmap& image) {
  fImages.push_back(image);
  return Count() - 1;
}

void TImageList::Insert(int index, const QPixmap& image) {
  index = std::clamp(index, 0, Count());
  fImages.insert(fImages.begin() + index, image);
}

void TImageList::Replace(int index, const QPixmap& image) {
  if (Valid(index)) fImages[static_cast<size_t>(index)] = image;
}

void TImageList::Delete(int index) {
  if (Valid(index)) fImages.erase(fImages.begin() + index);
}

void TImageList::Move(int from, int to) {
  if (!Valid(from) || !Valid(to) || from == to) return;
  QPixmap p = fImages[static_cast<size_t>(from)];
  fImages.erase(fImages.begin() + from);
  fImages.insert(fImages.begin() + to, p);
}
