#pragma once
// Small pictures with known content for the drawing tests.

#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/pixel/pixel_parallel.h"
#include "core/pixel/separable.h"

namespace pixel_test {

// Deterministic pseudo-random picture (all channels vary, alpha too unless
// `opaque`).
inline TBitmap32 Noise(int w, int h, uint32_t seed, bool opaque = false) {
  TBitmap32 b(w, h);
  uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      b.SetPixel(x, y, opaque ? (s | 0xFF000000u) : s);
    }
  return b;
}

inline TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// 1-pixel checkerboard of opaque black and white.
inline TBitmap32 Checker(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
  return b;
}

inline int ChannelDiff(TColor32 a, TColor32 b) {
  int m = 0;
  for (int s = 0; s < 32; s += 8) {
    const int d = int((a >> s) & 255) - int((b >> s) & 255);
    m = std::max(m, d < 0 ? -d : d);
  }
  return m;
}

// Restores the automatic work split when a test ends.
struct TScopedWorkSplit {
  explicit TScopedWorkSplit(int parts) { SetPixelWorkSplit(parts); }
  ~TScopedWorkSplit() { SetPixelWorkSplit(0); }
};

// Forces the banded path of the two-pass filter (rings of rows per worker)
// that otherwise only pictures of tens of megabytes take.
struct TScopedBandedFilter {
  explicit TScopedBandedFilter(bool on) {
    if (on) pixel_detail::SetWholeIntermediateLimit(1);
  }
  ~TScopedBandedFilter() { pixel_detail::SetWholeIntermediateLimit(0); }
};

}  // namespace pixel_test
