/*
 * BlendTile clips the tile to the picture, takes tile alpha times selection coverage as each
 * pixel's weight, and hands every nonzero weight to BlendDabPixel. BlendDabPixel uses a plain
 * integer mix when the picture pixel is opaque and straight-alpha source-over when it is not.
 */
#include "editor/core/dab_blend.h"

#include <QRect>

namespace {

// Round(num / den) with halves to even, for den > 0.
inline uint32_t DivRound(uint64_t num, uint64_t den) {
  const uint64_t q = num / den, r = num % den;
  // Ties go to the even quotient: 5 / 2 gives 2, 7 / 2 gives 4.
  return uint32_t(2 * r > den || (2 * r == den && (q & 1)) ? q + 1 : q);
}

inline uint32_t MixOpaque(uint32_t t, uint32_t p, uint32_t w) {
  // 65025 is odd, so the exact quotient never ends in one half: adding half of
  // the divisor (rounded down) and cutting gives the nearest integer.
  return (t * w + p * (kFullWeight - w) + kFullWeight / 2) / kFullWeight;
}

}  // namespace

TColor32 BlendDabPixel(TColor32 tile, TColor32 picture, uint32_t weight) {
  // Weight 0 leaves the picture pixel exactly as it was, and weights above full are cut to 65025.
  if (weight == 0) return picture;
  if (weight > kFullWeight) weight = kFullWeight;
  const uint32_t da = AlphaOf(picture);
  if (da == 255) {
    // At full weight the tile colour replaces the pixel and is forced opaque, whatever the tile's
    // alpha.
    if (weight == kFullWeight) return tile | 0xFF000000u;
    return Color32(uint8_t(MixOpaque(RedOf(tile), RedOf(picture), weight)),
                   uint8_t(MixOpaque(GreenOf(tile), GreenOf(picture), weight)),
                   uint8_t(MixOpaque(BlueOf(tile), BlueOf(picture), weight)));
  }
  // Source-over on straight alpha, in units of 1 / (255 * 65025) of full cover.
  const uint64_t sw = uint64_t(weight) * 255u;
  const uint64_t dw = uint64_t(da) * (kFullWeight - weight);
  const uint64_t total = sw + dw;  // > 0 since weight > 0
  auto mix = [&](uint32_t s, uint32_t d) { return DivRound(s * sw + d * dw, total); };
  return Color32(uint8_t(mix(RedOf(tile), RedOf(picture))), uint8_t(mix(GreenOf(tile), GreenOf(picture))),
                 uint8_t(mix(BlueOf(tile), BlueOf(picture))), uint8_t(DivRound(total, kFullWeight)));
}

bool SelectionFits(const TSelectionCoverage* selection, const TBitmap32& picture) {
  // Checking the size keeps the row indexing of the mask inside its alpha vector.
  return selection && selection->width == picture.Width() && selection->height == picture.Height() &&
         selection->alpha.size() == size_t(picture.Width()) * size_t(picture.Height());
}

void BlendTile(TBitmap32& picture, const TBitmap32& tile, QPoint at, const TSelectionCoverage* selection) {
  const QRect target = QRect(at, QSize(tile.Width(), tile.Height())).intersected(picture.BoundsRect());
  if (target.isEmpty()) return;
  const TSelectionCoverage* mask = SelectionFits(selection, picture) ? selection : nullptr;
  for (int y = target.top(); y <= target.bottom(); ++y) {
    const TColor32* t = tile.ScanLine(y - at.y()) + (target.left() - at.x());
    TColor32* p = picture.ScanLine(y) + target.left();
    // The mask is indexed by picture coordinates, while the tile is indexed by coordinates
    // relative to `at`.
    const uint8_t* m = mask ? mask->alpha.data() + size_t(y) * size_t(mask->width) + target.left() : nullptr;
    for (int x = 0; x < target.width(); ++x) {
      const uint32_t a = AlphaOf(t[x]);
      // Without a mask the coverage counts as 255, so w is at most 255 * 255 = kFullWeight.
      const uint32_t w = a * (m ? m[x] : 255u);
      if (w) p[x] = BlendDabPixel(t[x], p[x], w);
    }
  }
}
