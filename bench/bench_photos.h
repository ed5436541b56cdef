#pragma once
// Pictures for the benchmarks, each made once the same way wherever it is
// used: photo-like JPEGs, a smooth 12-megapixel photo, the test portrait
// framed and enlarged as a school photo, and an ornament frame.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/frames/albo_frame.h"
#include "core/image/jpeg_codec.h"
#include "tests/face/portrait_data.h"

// Smooth shading, a bright oval "face" and fine grain, so the JPEG is about
// as large, and decodes about as slowly, as a real portrait of that size.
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

// A photo that varies smoothly with a little grain, as photos do (a per-pixel
// hash would only measure branch misprediction); opaque. Red and green run
// over the whole range along the width and the height.
inline TBitmap32 SmoothPhoto(int w, int h) {
  const int xStep = std::max(1, w / 250), yStep = std::max(1, h / 250);
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = Color32(uint8_t(x / xStep + y / 40 + ((x * 7 + y * 3) & 3)), uint8_t(y / yStep + ((x * 5) & 3)),
                       uint8_t((x + y) / 28 + (y & 1)), 255);
  }
  return b;
}

// The 4000 x 3000 smooth photo most benchmarks work on, made once.
inline const TBitmap32& SmoothPhoto12MP() {
  static const TBitmap32 photo = SmoothPhoto(4000, 3000);
  return photo;
}

// The test portrait framed as a school photo (the hair 6 % below the top, the
// head 70 % of the width) and enlarged to 3000 x 4000, tinted by `tint` (red
// up, blue down) and with a little sensor noise so that it compresses like a
// photo.
inline TBitmap32 SchoolPortrait(int tint) {
  constexpr int kW = 3000, kH = 4000;
  static const QImage source = [] {
    const QImage portrait = albumora::test::PortraitImage();
    const QRectF& head = albumora::test::kPortraitHead;
    const double w = head.width() / 0.7, h = w * kH / kW;
    const QRectF cut(head.center().x() - w / 2, head.top() - 0.06 * h, w, h);
    QImage big(kW, kH, QImage::Format_ARGB32);
    big.fill(portrait.pixel(0, 0));
    {
      QPainter p(&big);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(0, 0, kW, kH), portrait, cut);
    }
    return big;
  }();
  TBitmap32 b = TBitmap32::FromQImage(source);
  uint32_t s = 12345u + uint32_t(tint);
  for (int y = 0; y < kH; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < kW; ++x) {
      s = s * 1664525u + 1013904223u;
      const int n = int(s >> 29) - 4;
      auto ch = [&](int shift, int t) { return std::clamp(int((row[x] >> shift) & 0xFF) + n + t, 0, 255); };
      row[x] = 0xFF000000u | uint32_t(ch(16, tint)) << 16 | uint32_t(ch(8, 0)) << 8 | uint32_t(ch(0, -tint));
    }
  }
  return b;
}

// A frame of w x h pixels: an opaque ornament band around a clear oval window,
// the mask cutting the corners (a tenth of each side).
inline TAlboFrame OrnamentFrame(int w, int h) {
  TAlboFrame f;
  f.Frame.SetSize(w, h);
  f.MaskBMP.SetSize(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w * 0.42), dy = (y - cy) / (h * 0.42);
      const bool window = dx * dx + dy * dy < 1.0;
      f.Frame.SetPixel(x, y, window ? 0 : Color32(uint8_t(150 + x % 50), 120, uint8_t(60 + y % 40)));
      const bool corner = (x < w / 10 || x >= w - w / 10) && (y < h / 10 || y >= h - h / 10);
      f.MaskBMP.SetValue(x, y, corner ? 255 : 0);
    }
  return f;
}
