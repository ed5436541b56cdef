#pragma once
// How the image view puts a TBitmap32 on screen at any scale without touching
// more than the exposed pixels.
//
// Magnified (and at 1:1) every screen pixel shows the bitmap pixel under its
// centre, exactly: the photo editor works on single pixels. Shrunk, the picture
// is filtered: a chain of halved copies (each pixel the average of four) is
// kept for the bitmap, and the copy just larger than the wanted size is drawn
// with bilinear filtering, so a 70-megapixel page at a tenth of its size is
// neither aliased nor rescaled as a whole on each paint. The halved copies are
// built on first need and updated piecewise after partial changes.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <functional>
#include <vector>

#include "core/base/bitmap32.h"

// Display-time transform of a span of straight ARGB pixels, in place: the
// view applies it to the bitmap's pixels as they are drawn, after scaling; the
// bitmap itself is left as it is.
using TPixelFilter = std::function<void(TColor32* pixels, int count)>;

class TScaledImageCache {
 public:
  // Forget every halved copy (the bitmap was replaced or changed as a whole).
  void Invalidate();
  // Only the pixels in `area` (bitmap coordinates) changed.
  void Invalidate(const QRect& area);

  // The copy to draw `src` from when it is shown at `scale` < 1: the level
  // whose size factor 1/2^Shift is the smallest one not below `scale`. Level 0
  // is a read-only view of `src` itself. `opaque` copies average the colours
  // and ignore alpha (RGB32); the others average premultiplied colours.
  struct TLevel {
    QImage Image;
    int Shift = 0;
  };
  TLevel Level(const TBitmap32& src, double scale, bool opaque);

  // How many halved copies exist (for tests and benchmarks).
  int BuiltLevels() const { return static_cast<int>(fLevels.size()); }

 private:
  void Reset(const TBitmap32& src, bool opaque);
  void Build(const QImage& from, QImage& to, const QRect& fromArea, bool fromStraight) const;

  const TColor32* fBits = nullptr;
  int fWidth = 0, fHeight = 0;
  bool fOpaque = false;
  std::vector<QImage> fLevels;  // fLevels[k - 1] is level k
  QRect fDirty;                 // bitmap pixels changed since the copies were made
};

// One bitmap to draw: all of it spread over Target (control coordinates, as a
// float rectangle that need not keep the bitmap's aspect).
struct TBitmapDraw {
  const TBitmap32* Bitmap = nullptr;
  QRectF Target;
  TDrawMode Mode = TDrawMode::dmOpaque;  // opaque: colours as they are, alpha ignored
  uint8_t MasterAlpha = 255;             // blend only
  const TPixelFilter* Filter = nullptr;
  TScaledImageCache* Cache = nullptr;
};

// Draws into `buffer` (Format_RGB32, opaque), touching only pixels inside
// `clip`. `painter` is active on `buffer`; its state is left as it was.
void DrawScaledBitmap(QPainter& painter, QImage& buffer, const QRect& clip, const TBitmapDraw& d);

// The device pixels a float rectangle covers when drawn: those whose centres
// lie inside it.
QRect CoveredPixels(const QRectF& r);

// The pixels DrawScaledBitmap will overwrite whatever lay there before (an
// opaque picture shown pixel for pixel); empty when the draw may let anything
// show through or leave pixels untouched.
QRect OpaqueCover(const TBitmapDraw& d);
