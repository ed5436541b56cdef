#pragma once
// Turning pictures and drawing them through affine transformations.
//
// Angles are degrees, positive counter-clockwise as seen on the page (y grows
// downwards, so this is Qt's rotate(-angle)). Coordinates are continuous pixel
// coordinates: pixel (x, y) covers [x, x + 1) x [y, y + 1).
//
// Every destination pixel is sampled at its centre, mapped back into the
// source (inverse mapping), with the resampler's kernel (see kernels.h);
// colour is filtered premultiplied by alpha. Rows are spread over the cores;
// results do not depend on the number of threads.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include "core/base/bitmap32.h"

// The size of a w x h picture turned by angleDeg (its bounding box, each side
// rounded) and the transformation that puts the turned picture's centre at
// the centre of that box. Quarter turns are exact (w x h becomes h x w).
struct TRotation {
  QSize size;
  QTransform srcToDst;
};
TRotation RotationFor(const QSize& srcSize, double angleDeg);

// The bounding box of a rectangle of `size` centred on `centre` and turned by
// angleDeg about it: where a turned picture goes so that it keeps its centre.
QRectF RotatedBounds(const QPointF& centre, const QSizeF& size, double angleDeg);

// The picture turned counter-clockwise by whole degrees into a new bitmap the
// size of the turned bounds (RotationFor), transparent where the picture does
// not reach, with anti-aliased edges (except with the nearest resampler).
// 0, 90, 180 and 270 degrees (and their equivalents) are exact pixel moves.
// The result keeps src's draw settings.
// Not the same turn as RotateBitmap of core/filters/filters.h (fractional
// degrees, its size from (W-1) x (H-1), nearest or bilinear only, written into
// a given bitmap), which the vignettes keep for their sizes and pixels.
TBitmap32 RotateBitmap(const TBitmap32& src, int angleDeg, TResamplerKind kind);

// Draws src into dst through the affine srcToDst, clipped to dst, with
// src's DrawMode:
// - blend: every destination pixel the picture touches is composed over dst
//   as BlendPixel does, with src's MasterAlpha; outside the picture counts as
//   transparent, so the edges are anti-aliased;
// - opaque: destination pixels whose centre maps into the picture are
//   replaced (alpha included) by the sample; the picture's edge pixels are
//   extended rather than faded.
// When the transformation shrinks, the kernel widens by the square root of the
// area factor. A transformation that cannot be inverted, or one that is not
// affine, draws nothing.
void DrawTransformed(TBitmap32& dst, const TBitmap32& src, const QTransform& srcToDst, TResamplerKind kind);

// ---- Quarter turns of photos ----
// These count quarter turns clockwise, as a photo's EXIF orientation and a
// person's stored turns do (not the counter-clockwise degrees above).

// Turns `bitmap` clockwise by `quarterTurns` quarter turns (taken modulo 4),
// in place. Exact.
void TurnQuarters(TBitmap32& bitmap, int quarterTurns);

// Where `r` (of a picture of width x height) lies once the picture is turned
// `quarterTurns` clockwise.
QRect TurnedRect(const QRect& r, int quarterTurns, int width, int height);

// `part` of `src`, the decode of a width x height picture (src may hold only
// its top rows), turned `quarterTurns` clockwise and set where it lies in the
// whole picture turned: the result is as wide as that and reaches down to the
// part's bottom; the pixels outside the part are zero. Only what src holds
// of the part is read. Throws std::bad_alloc when the result is over the
// pixel cap.
TBitmap32 TurnedPart(const TBitmap32& src, const QRect& part, int quarterTurns, int width, int height);
