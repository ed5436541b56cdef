#pragma once
// Photos for the benchmarks: smooth shading, a bright oval "face" and fine
// grain, so the JPEG is about as large, and decodes about as slowly, as a real
// portrait of that size.

#include <QByteArray>
#include <algorithm>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/image/jpeg_codec.h"

inline QByteArray PhotoLikeJpeg(int w, int h, int seed) {
  TBitmap32 b(w, h);
  uint32_t rnd = 2463534242u + seed;
  for (int y = 0; y < h; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      rnd ^= rnd << 13;
      rnd ^= rnd >> 17;
      rnd ^= rnd << 5;
      const int grain = static_cast<int>(rnd & 15) - 8;
      const double dx = (x - w * 0.5) / (w * 0.18), dy = (y - h * 0.4) / (h * 0.3);
      const bool face = dx * dx + dy * dy < 1.0;
      int r = face ? 225 : 60 + (x * 120) / w + seed * 10;
      int g = face ? 185 : 80 + (y * 100) / h;
      int bl = face ? 160 : 140 - (x * 60) / w;
      r = std::clamp(r + grain, 0, 255);
      g = std::clamp(g + grain, 0, 255);
      bl = std::clamp(bl + grain, 0, 255);
      row[x] = Color32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(bl));
    }
  }
  QByteArray out;
  EncodeJPEGStream(b, out, 100, 300);
  return out;
}
