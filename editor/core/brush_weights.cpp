/*
 * Builds the round brush's weight tile. The profile is tabulated once for each rounded distance,
 * and the s x s grid is then filled from that table. BuildPaintTile turns those weights into the
 * alpha of a tile in one colour. Build must run before Size, Row or At are read, since until then
 * the size is 0 and the weight vector is empty.
 */
#include "editor/core/brush_weights.h"

#include <cmath>

#include "core/base/numeric.h"

void TBrushWeight::Build(int size, int exposure, int hardness, TWeightScale scale) {
  const int s = ClampInt(size, 1, kMaxBrushSize);
  const int e = ClampInt(exposure, kMinBrushLevel, kMaxBrushLevel);
  const int h = ClampInt(hardness, kMinBrushLevel, kMaxBrushLevel);
  const int half = HalfBrushSize(s);
  const double k = scale == TWeightScale::Tone ? 100.0 : 255.0;
  // Only the sponge divides the rim by 4.5; the core value below is never divided.
  const double rimDivisor = scale == TWeightScale::Sponge ? 4.5 : 1.0;
  const int rimWidth = 100 - h;
  // The constant weight of the core, for example exposure 40 gives 102 with K = 255, or 40 with K
  // = 100.
  const uint8_t core = ClampByte(Round(e * k / 100.0));

  // The weight depends only on the rounded distance, which is at most the
  // tile's diagonal: tabulate it once per distance.
  const int maxD = int(std::ceil(std::sqrt(2.0) * s)) + 1;
  std::vector<uint8_t> byDistance(size_t(maxD) + 1, 0);
  for (int d = 0; d <= maxD; ++d) {
    // For example half = 5, hardness 80 (rim width 20): d = 3 gives c = 40, which is core; d = 4
    // gives c = 20, which is rim at sqrt(1). Hardness is at most 99, so the rim width is at least
    // 1 and never divides by zero.
    const double c = (1.0 - double(d) / half) * 100.0;
    if (c < 0)
      byDistance[size_t(d)] = 0;
    else if (c <= rimWidth)
      byDistance[size_t(d)] = ClampByte(Round(std::sqrt(c / rimWidth) * k * e / 100.0 / rimDivisor));
    else
      byDistance[size_t(d)] = core;
  }

  fSize = s;
  fW.assign(size_t(s) * size_t(s), 0);
  for (int j = 0; j < s; ++j) {
    for (int i = 0; i < s; ++i) {
      const double dist = std::sqrt(double(i - half) * (i - half) + double(j - half) * (j - half));
      fW[size_t(j) * size_t(s) + size_t(i)] = byDistance[size_t(Round(dist))];
    }
  }
}

TBitmap32 BuildPaintTile(int size, int exposure, int hardness, TColor32 color) {
  TBrushWeight w;
  w.Build(size, exposure, hardness, TWeightScale::Brush);
  TBitmap32 tile(w.Size(), w.Size());
  // The colour's own alpha is dropped; the weight becomes the alpha, and a weight of 0 leaves the
  // pixel 0.
  const TColor32 rgb = color & 0x00FFFFFFu;
  for (int y = 0; y < w.Size(); ++y) {
    TColor32* p = tile.ScanLine(y);
    const uint8_t* row = w.Row(y);
    for (int x = 0; x < w.Size(); ++x) p[x] = row[x] ? (TColor32(row[x]) << 24) | rgb : 0;
  }
  return tile;
}
