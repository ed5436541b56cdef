#pragma once
// A list of equally sized pictures addressed by index, as the lists and trees
// of the main window use them: entry i is drawn for every node whose image
// index is i.

#include <QPixmap>
#include <QSize>
#include <vector>

class TImageList {
 public:
  explicit TImageList(QSize size = QSize(16, 16)) : fSize(size) {}

  QSize Size() const { return fSize; }
  // Changes the size; the list is emptied.
  void SetSize(QSize size);

  int Count() const { return static_cast<int>(fImages.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // The picture at `index`, or a null pixmap.
  QPixmap Get(int index) const { return Valid(index) ? fImages[static_cast<size_t>(index)] : QPixmap(); }

  int Add(const QPixmap& image);
  // Inserts at `index` (clamped into 0..Count()).
  void Insert(int index, const QPixmap& image);
  void Replace(int index, const QPixmap& image);
  void Delete(int index);
  // Takes entry `from` out and inserts it at `to`.
  void Move(int from, int to);
  void Clear() { fImages.clear(); }

 private:
  QSize fSize;
  std::vector<QPixmap> fImages;
};
