#pragma once
// A list of equally sized pictures addressed by index, as the lists and trees
// of the main window use them: entry i is drawn for every node whose image
// index is i. Each entry keeps the icon the views show for it; entries given
// one icon share it (and its picture), so a list of many equal pictures holds
// one.

#include <QIcon>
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
  QPixmap Get(int index) const { return Valid(index) ? fImages[static_cast<size_t>(index)].Image : QPixmap(); }
  // The icon of the picture at `index`, or a null icon.
  QIcon Icon(int index) const { return Valid(index) ? fImages[static_cast<size_t>(index)].Icon : QIcon(); }

  // A null `icon` is made from `image`; a given one is taken as the image's
  // own (pass the same icon for entries of one picture to have them share).
  int Add(const QPixmap& image, const QIcon& icon = QIcon());
  // Inserts at `index` (clamped into 0..Count()).
  void Insert(int index, const QPixmap& image, const QIcon& icon = QIcon());
  void Replace(int index, const QPixmap& image, const QIcon& icon = QIcon());
  void Delete(int index);
  // Takes entry `from` out and inserts it at `to`.
  void Move(int from, int to);
  void Clear() { fImages.clear(); }

 private:
  QSize fSize;
  struct TEntry {
    QPixmap Image;
    QIcon Icon;
  };
  static TEntry Entry(const QPixmap& image, const QIcon& icon) { return {image, icon.isNull() ? QIcon(image) : icon}; }
  std::vector<TEntry> fImages;
};
