#pragma once
// Small pictures for the layer-file and PSD tests: flat, graded (with every kind
// of transparency) and noisy (which does not pack).

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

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

// The page of the layered-file tests: 64 x 48 at 300 dpi, four layers with
// offsets (some past the page's edges), opacities, a hidden one and transparency.
struct TLayerSpec {
  QString name;
  int left, top, opacity;
  bool visible;
  TBitmap32 pixels;
  std::array<int, 4> packed;  // channels -1, 0, 1, 2 when packing: 1 where packing saves bytes
};

inline std::vector<TLayerSpec> PageLayers() {
  TBitmap32 text = psdfix::Flat(16, 24, 0xFF2050A0);
  text.FillRect(QRect(4, 4, 6, 6), 0x00000000);  // a hole the page shows through
  return {
      {QStringLiteral("Background"), 0, 0, 255, true, psdfix::Flat(64, 48, 0xFFF0F0F0), {1, 1, 1, 1}},
      // only green is constant along the rows
      {QStringLiteral("фото: 3"), 10, 5, 200, true, psdfix::Graded(20, 16, 4), {0, 0, 1, 0}},
      // off the left and bottom edges
      {QStringLiteral("Text: Класс 5 «А»"), -6, 30, 255, true, text, {1, 1, 1, 1}},
      // hidden, off the right edge; noise never packs
      {QStringLiteral("Подпись: Иванов"), 40, 10, 128, false, psdfix::Noise(30, 20, 3), {0, 0, 0, 0}},
  };
}

}  // namespace psdfix
