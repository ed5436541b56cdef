/*
 * Builds and applies the fill tool's mask. MagicWandFill searches from the seed within a search
 * area (the whole picture, or the selection's bounding rectangle) and returns marks and a found
 * rectangle, both relative to that area. The marks become an alpha tile in the fill colour,
 * optionally softened by a 3 x 3 kernel, and the tile is placed back in picture coordinates.
 * FloodFillAt blends that tile over the picture.
 */
#include "editor/core/fill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/numeric.h"
#include "editor/core/magic_wand.h"

namespace {

// The bounding rectangle of the selected pixels (coverage above 0).
QRect SelectionBounds(const TSelectionCoverage& sel) {
  // l and t start past any pixel and r and b at -1, so r below 0 afterwards means no selected
  // pixel and yields an empty rectangle.
  int l = sel.width, t = sel.height, r = -1, b = -1;
  for (int y = 0; y < sel.height; ++y) {
    const uint8_t* row = sel.alpha.data() + size_t(y) * size_t(sel.width);
    int first = -1, last = -1;
    for (int x = 0; x < sel.width; ++x)
      if (row[x]) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    l = std::min(l, first);
    r = std::max(r, last);
    t = std::min(t, y);
    // Rows are visited from the top, so the last row with a selected pixel is the bottom.
    b = y;
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

}  // namespace

TFillMask MakeFillMask(const TBitmap32& picture, const TFillParams& params) {
  const QPoint seed = params.seed;
  if (picture.Empty() || !picture.BoundsRect().contains(seed)) return {};
  const TSelectionCoverage* sel = SelectionFits(params.selection, picture) ? params.selection : nullptr;
  QRect area = picture.BoundsRect();
  if (sel) {
    // A seed whose coverage is 0 fills nothing, even if the selection covers other pixels.
    if (!sel->At(seed.x(), seed.y())) return {};
    area = SelectionBounds(*sel);
  }

  std::vector<uint8_t> marks;
  // The marks are indexed row by row with the area's width, as markAt below reads them.
  const QRect found = MagicWandFill(picture, area, seed, params.tolerance, marks);

  // The mask tile covers the marks and, with the soft edge, one pixel around them.
  const int margin = params.antiAlias ? 1 : 0;
  // The tile is clipped to the search area, so near its border the soft edge gets no extra pixel
  // on that side.
  const QRect tileRect = found.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, area.width(), area.height()));
  TBitmap32 mask(tileRect.width(), tileRect.height());
  const TColor32 rgb = params.color & 0x00FFFFFFu;
  const uint32_t colorAlpha = AlphaOf(params.color);
  const int w = area.width();
  auto markAt = [&](int x, int y) -> uint32_t {
    // Outside the area the fill's edge is extended (the picture's border stays filled).
    x = ClampInt(x, 0, area.width() - 1);
    y = ClampInt(y, 0, area.height() - 1);
    return marks[size_t(y) * size_t(w) + size_t(x)];
  };
  for (int y = 0; y < tileRect.height(); ++y) {
    TColor32* out = mask.ScanLine(y);
    const int ay = tileRect.top() + y;
    for (int x = 0; x < tileRect.width(); ++x) {
      const int ax = tileRect.left() + x;
      uint32_t a;
      if (params.antiAlias) {
        // The weights total 32 (8 neighbours times 3, plus 8), so a pixel whose neighbours all
        // carry the same mark keeps that mark, and a mark fades only where it meets an unmarked
        // pixel.
        const uint32_t sum = 3 * (markAt(ax - 1, ay - 1) + markAt(ax, ay - 1) + markAt(ax + 1, ay - 1) +
                                  markAt(ax - 1, ay) + markAt(ax + 1, ay) + markAt(ax - 1, ay + 1) +
                                  markAt(ax, ay + 1) + markAt(ax + 1, ay + 1)) +
                             8 * markAt(ax, ay);
        a = sum / 32;
      } else {
        a = markAt(ax, ay);
      }
      // The coverage scales the colour's alpha with rounding. Example: a = 128 with alpha 200
      // gives (25600 + 127) / 255 = 100.
      out[x] = rgb | (((a * colorAlpha + 127) / 255) << 24);
    }
  }
  // Adding the area's top-left turns the area-relative tile position into picture pixels.
  return TFillMask{std::move(mask), area.topLeft() + tileRect.topLeft()};
}

QRect FloodFillAt(TBitmap32& picture, const TFillParams& params) {
  const TFillMask m = MakeFillMask(picture, params);
  // An empty tile leaves the picture untouched and returns an empty rectangle.
  if (m.tile.Empty()) return {};
  BlendTile(picture, m.tile, m.at, params.selection);
  return m.Rect();
}
