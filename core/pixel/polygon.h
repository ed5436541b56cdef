#pragma once
// Anti-aliased filling of polygons (glyph outlines of captions, shapes).
//
// Coordinates are continuous pixel coordinates: pixel (x, y) covers
// [x, x + 1) x [y, y + 1). Each contour is closed implicitly (last point to
// first). Coverage is measured on 16 sub-scanlines per pixel row, each with the
// exact horizontal extent of the inside, so a pixel-aligned rectangle fills
// its pixels fully and nothing outside, and a pixel cut in half by a vertical
// or horizontal edge gets half. Contours with non-finite points are ignored.
// Rows are spread over the cores; results do not depend on the number of
// threads.

#include <QPointF>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

// pfAlternate: even-odd (a point is inside when a ray from it crosses the
// outline an odd number of times); pfWinding: non-zero winding.
enum class TPolyFillMode { pfAlternate, pfWinding };

using TPolyContours = std::vector<std::vector<QPointF>>;

// Composes `color` over dst as BlendPixel does, its alpha scaled by each
// pixel's coverage.
void FillPolygonAA(TBitmap32& dst, const TPolyContours& contours, TColor32 color, TPolyFillMode mode);

// An 8-bit coverage picture, row by row without padding.
struct TAlphaMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
  uint8_t At(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

// The coverage (0 outside .. 255 fully inside) of every pixel of a
// width x height area. Empty when the size is not allowed.
TAlphaMask PolygonCoverage(int width, int height, const TPolyContours& contours, TPolyFillMode mode);
