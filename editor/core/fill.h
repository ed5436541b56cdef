#pragma once
// The fill tool: paints the 4-connected area around a point whose pixels lie
// within a luminance tolerance of that point's, in one colour, optionally with
// a softened edge, confined to the selection when there is one.

#include <QPoint>
#include <QRect>

#include "core/base/bitmap32.h"
#include "editor/core/dab_blend.h"

struct TFillParams {
  QPoint seed;                // picture pixel
  float tolerance = 0.0f;     // luminance difference still filled (0..1)
  TColor32 color = 0xFF000000u;
  bool antiAlias = false;     // soften the edge of the filled area
  const TSelectionCoverage* selection = nullptr;
};

// The tolerance of the fill's gauge position (0..99): position / 99 / 3.
inline float FillTolerance(int gaugePosition) { return float(gaugePosition / 99.0 / 3.0); }

// What a fill lays over the picture: the fill colour with the area's coverage
// as alpha, in a tile whose top-left lies at `at` (picture pixels).
struct TFillMask {
  TBitmap32 tile;
  QPoint at;
  QRect Rect() const { return QRect(at, QSize(tile.Width(), tile.Height())); }
};

// Finds the area and builds its mask without touching the picture. The mask is
// empty for a seed outside the picture or outside the selection (a pixel whose
// coverage is 0); with a selection the search stays within the selection's
// bounding rectangle. The tile covers the area's bounding rectangle (one pixel
// more on each side with the soft edge, within the search area).
//
// The soft edge passes the fill's coverage through the 3 x 3 kernel
// 3 3 3 / 3 8 3 / 3 3 3 divided by 32 (the colour stays the fill colour), so the
// area's edge fades over one pixel on each side and its inside stays solid.
TFillMask MakeFillMask(const TBitmap32& picture, const TFillParams& params);

// MakeFillMask, then the mask blended over the picture (the selection's
// coverage multiplied in). Returns the rectangle of the mask (empty when
// nothing was filled).
QRect FloodFillAt(TBitmap32& picture, const TFillParams& params);
