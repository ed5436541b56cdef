#pragma once
// Dotted lines drawn pixel by pixel with a repeating colour pattern, as the
// views draw their frames, guides and crawling selection outlines. The pattern
// advances by Step for every pixel drawn and carries on from one line to the
// next until it is reset, so an outline drawn as several lines stays even; a
// pattern entry with alpha below 255 is blended over what lies below (alpha 0
// leaves the pixel alone).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <span>
#include <vector>

#include "core/base/wincolor.h"

class TStipple {
 public:
  TStipple() = default;
  explicit TStipple(std::vector<TColor32> pattern, double step = 1.0);

  std::vector<TColor32> Pattern;
  double Step = 1.0;
  double Counter = 0;  // position in the pattern, in pattern entries

  void Reset(double counter = 0) { Counter = counter; }
  // The colour at the counter; the counter then moves on by Step.
  TColor32 Next();

  // Draws into an opaque 32-bit image (Format_RGB32 or ARGB32), only inside
  // `clip`. A line runs from `a` to `b` through one pixel per step along its
  // longer axis, both ends included unless `includeEnd` is false.
  void Line(QImage& image, QPoint a, QPoint b, const QRect& clip, bool includeEnd = true);
  // Consecutive points joined; with `closed` the last one is joined back to the
  // first. Shared corners are drawn once.
  void Polyline(QImage& image, std::span<const QPoint> points, bool closed, const QRect& clip);
  // The border pixels of `r` (its left, top, right and bottom pixel rows and
  // columns), clockwise from the top-left corner.
  void FrameRect(QImage& image, const QRect& r, const QRect& clip);
};
