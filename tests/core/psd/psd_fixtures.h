#pragma once
// Small pictures for the layer-file and PSD tests: flat, graded (with every kind
// of transparency) and noisy (which does not pack).

#include <cstdint>

#include "core/base/bitmap32.h"

namespace psdfix {

inline TBitmap32 Flat(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// Colours and alpha vary with the position; alpha runs from 0 through partial
// values to 255.
inline TBitmap32 Graded(int w, int h, int seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Color32(static_cast<uint8_t>(x * 11 + seed), static_cast<uint8_t>(y * 7 + 3 * seed),
                               static_cast<uint8_t>((x + y) * 5), static_cast<uint8_t>(x == 0 ? 0 : (x * 37 + y * 13) % 256)));
  return b;
}

inline TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b.Bits()[i] = seed;
  }
  return b;
}

}  // namespace psdfix
