/*
 * Draws pattern-coloured lines into 32-bit images. Next hands out the colours in turn. Line steps
 * along the longer axis and calls Next for every position. Polyline chains lines so that shared
 * points are drawn once, and FrameRect closes a polyline over a rectangle's corners.
 */
#include "widgets/stipple.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/bitmap32.h"
#include "core/base/numeric.h"

TStipple::TStipple(std::vector<TColor32> pattern, double step) : Pattern(std::move(pattern)), Step(step) {}

TColor32 TStipple::Next() {
  if (Pattern.empty()) return 0;
  const double n = static_cast<double>(Pattern.size());
  // fmod wraps the counter into the pattern, and a negative one is wrapped from below: with 4
  // entries, Reset(-1) gives index 3.
  double c = std::fmod(Counter, n);
  if (c < 0) c += n;
  // This clamp guards against c rounding up to the pattern's size.
  const size_t i = std::min(Pattern.size() - 1, static_cast<size_t>(c));
  Counter = std::fmod(c + Step, n);
  return Pattern[i];
}

void TStipple::Line(QImage& image, QPoint a, QPoint b, const QRect& clip, bool includeEnd) {
  if (Pattern.empty() || image.depth() != 32) return;
  const QRect box = clip.intersected(image.rect());
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int n = std::max(std::abs(dx), std::abs(dy));
  const int last = includeEnd ? n : n - 1;
  for (int i = 0; i <= last; ++i) {
    // The colour is taken before the clip test, so clipped pixels still advance the pattern and
    // the visible part keeps its phase.
    const TColor32 c = Next();
    const int x = n == 0 ? a.x() : a.x() + Round(double(dx) * i / n);
    const int y = n == 0 ? a.y() : a.y() + Round(double(dy) * i / n);
    if (!box.contains(x, y) || AlphaOf(c) == 0) continue;
    // The destination is blended as an opaque pixel, so the written pixel is opaque in an ARGB
    // image too.
    auto* p = reinterpret_cast<TColor32*>(image.scanLine(y)) + x;
    *p = BlendPixel(c, *p | 0xFF000000u);
  }
}

void TStipple::Polyline(QImage& image, std::span<const QPoint> points, bool closed, const QRect& clip) {
  if (points.empty()) return;
  if (points.size() == 1) {
    Line(image, points[0], points[0], clip);
    return;
  }
  // Each segment leaves out its end point, which the next segment starts on. Only an open
  // polyline's last segment draws its end, and the closing segment leaves out the first point,
  // which is already drawn.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    Line(image, points[i], points[i + 1], clip, !closed && i + 2 == points.size());
  if (closed) Line(image, points.back(), points.front(), clip, false);
}

void TStipple::FrameRect(QImage& image, const QRect& r, const QRect& clip) {
  if (r.isEmpty()) return;
  // A rectangle one pixel wide or high is a single line, so no pixel is drawn twice.
  if (r.width() == 1 || r.height() == 1) {
    Line(image, r.topLeft(), r.bottomRight(), clip);
    return;
  }
  const QPoint corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
  Polyline(image, corners, true, clip);
}
