#pragma once
// Drawing helpers of the data generator: smooth per-pixel shapes, gold and
// paper fills, soft shadows and QPainter on a TBitmap32.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/base/bitmap32.h"
#include "core/frames/frame_mask.h"

namespace gendata {

inline double Smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

inline double Mix(double a, double b, double t) { return a + (b - a) * t; }

inline TColor32 MixColor(TColor32 a, TColor32 b, double t) {
  auto ch = [&](int shift) {
    return static_cast<uint8_t>(std::lround(Mix((a >> shift) & 0xFF, (b >> shift) & 0xFF, std::clamp(t, 0.0, 1.0))));
  };
  return Color32(ch(16), ch(8), ch(0), ch(24));
}

// Signed distance (pixels, negative inside) to a rounded rectangle centred at
// (cx, cy) with half sizes hw, hh and corner radius r.
inline double RoundRectDistance(double x, double y, double cx, double cy, double hw, double hh, double r) {
  const double qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Approximate signed distance (pixels) to an ellipse: the normalised radius
// scaled by the local radius, exact enough for soft edges of a few pixels.
inline double EllipseDistance(double x, double y, double cx, double cy, double a, double b) {
  const double nx = (x - cx) / a, ny = (y - cy) / b;
  const double r = std::sqrt(nx * nx + ny * ny);
  if (r == 0) return -std::min(a, b);
  const double gx = nx / a, gy = ny / b;  // gradient of r
  return (r - 1) / std::sqrt(gx * gx + gy * gy) * r;
}

// Sets every pixel from a function of its centre (x + 0.5, y + 0.5).
inline void ForEachPixel(TBitmap32& b, const std::function<TColor32(double x, double y, TColor32 old)>& f) {
  for (int y = 0; y < b.Height(); ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) row[x] = f(x + 0.5, y + 0.5, row[x]);
  }
}

inline void ForEachMask(TMask8& m, const std::function<double(double x, double y)>& cut) {
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x)
      m.SetValue(x, y, static_cast<uint8_t>(std::lround(std::clamp(cut(x + 0.5, y + 0.5), 0.0, 1.0) * 255)));
}

// Straight-alpha source-over of `c` with coverage `a` (0..1).
inline TColor32 Over(TColor32 dst, TColor32 c, double a) {
  const int alpha = static_cast<int>(std::lround(std::clamp(a, 0.0, 1.0) * AlphaOf(c)));
  return BlendPixel((c & 0x00FFFFFFu) | (TColor32(alpha) << 24), dst);
}

// A small deterministic noise for paper grain: -1..1.
inline double Grain(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFF) / 32767.5 - 1.0;
}

// A QPainter on the bitmap, antialiased.
class TPaint {
 public:
  explicit TPaint(TBitmap32& b) : fView(b.ImageView()), fPainter(&fView) {
    fPainter.setRenderHint(QPainter::Antialiasing);
    fPainter.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  QPainter* operator->() { return &fPainter; }
  QPainter& operator*() { return fPainter; }

 private:
  QImage fView;
  QPainter fPainter;
};

// Metallic gold along a direction (for lines, rings and bevels).
inline QLinearGradient GoldGradient(QPointF a, QPointF b) {
  QLinearGradient g(a, b);
  g.setColorAt(0.00, QColor(0x8a, 0x64, 0x18));
  g.setColorAt(0.22, QColor(0xe6, 0xc7, 0x6a));
  g.setColorAt(0.40, QColor(0xff, 0xf3, 0xbf));
  g.setColorAt(0.55, QColor(0xd4, 0xaa, 0x45));
  g.setColorAt(0.75, QColor(0x9a, 0x72, 0x20));
  g.setColorAt(1.00, QColor(0xe9, 0xcf, 0x7c));
  return g;
}

// Gold shimmering around a centre (for oval rings).
inline QConicalGradient GoldConical(QPointF c) {
  QConicalGradient g(c, 135);
  g.setColorAt(0.00, QColor(0xff, 0xf1, 0xb8));
  g.setColorAt(0.12, QColor(0xd9, 0xb0, 0x4c));
  g.setColorAt(0.30, QColor(0x8c, 0x66, 0x1c));
  g.setColorAt(0.50, QColor(0xf7, 0xe2, 0x96));
  g.setColorAt(0.62, QColor(0xc2, 0x98, 0x38));
  g.setColorAt(0.80, QColor(0x7e, 0x5a, 0x15));
  g.setColorAt(1.00, QColor(0xff, 0xf1, 0xb8));
  return g;
}

inline QPainterPath EllipsePath(QPointF c, double a, double b) {
  QPainterPath p;
  p.addEllipse(c, a, b);
  return p;
}

inline QPainterPath RoundRectPath(const QRectF& r, double radius) {
  QPainterPath p;
  p.addRoundedRect(r, radius, radius);
  return p;
}

// A five-pointed star.
inline QPainterPath StarPath(QPointF c, double outer, double inner) {
  QPainterPath p;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 ? inner : outer;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0)
      p.moveTo(pt);
    else
      p.lineTo(pt);
  }
  p.closeSubpath();
  return p;
}

// A pointed leaf along the x axis from (0, 0) to (len, 0), to be placed with a transform.
inline QPainterPath LeafPath(double len, double width) {
  QPainterPath p;
  p.moveTo(0, 0);
  p.cubicTo(len * 0.3, -width, len * 0.75, -width * 0.8, len, 0);
  p.cubicTo(len * 0.75, width * 0.8, len * 0.3, width, 0, 0);
  return p;
}

}  // namespace gendata
