#pragma once
// The picture view used by the main window's tabs: a TBitmap32 shown centred
// on a plain ground, fitted to the view or at a given scale, with bitmap layers
// above it (each with its place in bitmap pixels). The views of the tabs that
// edit pages build on it; the project tab uses it as its photo preview.

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"

// A picture over the view's bitmap, placed by `Location` in bitmap pixels and
// drawn with its bitmap's draw mode and master alpha.
struct TBitmapLayer {
  TBitmap32 Bitmap;
  QRectF Location;
  bool Visible = true;
};

class TImgView32 : public QWidget {
  Q_OBJECT
 public:
  enum class TScaleMode {
    Fit,     // the whole picture fits the view, aspect kept (enlarged too)
    Shrink,  // like Fit, but never enlarged
    Scale,   // drawn at Scale
  };

  explicit TImgView32(QWidget* parent = nullptr);

  TBitmap32 Bitmap;
  std::vector<std::unique_ptr<TBitmapLayer>> Layers;

  TScaleMode ScaleMode = TScaleMode::Fit;
  double Scale = 1.0;
  QColor Ground = Qt::white;

  TBitmapLayer* AddLayer();
  void ClearLayers() { Layers.clear(); }
  // Repaints after the bitmap or a layer was changed.
  void Changed();

  // Where the bitmap lies in the view's coordinates (empty for an empty bitmap).
  QRectF PictureRect() const;

  QSize sizeHint() const override { return QSize(200, 200); }

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The view's bitmap with every visible layer drawn over it at its place
// (coordinates truncated to whole pixels), each with its own draw mode.
TBitmap32 FlattenView(const TImgView32& view);
