#pragma once
// Stretched drawing and resizing of pictures with the five resamplers of the
// settings (nearest, linear, cubic, Lanczos, Gaussian; see kernels.h for the
// exact kernels: cubic is Catmull-Rom, Lanczos has 3 lobes).
//
// Filtering is separable (rows, then columns) with weights computed once per
// output column and row. When a picture is shrunk the kernel widens with the
// scale, so a 12-megapixel photo shrunk to an icon is averaged, not aliased.
// Colour is filtered premultiplied by alpha (transparent pixels do not bleed
// their colour), so a result pixel that comes out fully transparent is 0
// (transparent black). A source whose pixels all share one alpha is filtered
// straight: opaque photos take the fast path, and a grey mask picture with
// alpha 0 keeps its grey.
// Along an axis whose size does not change pixels are copied, not filtered, so
// an unscaled draw is exact with every resampler. Large pictures are done in
// parallel; results do not depend on the number of threads.
//
// Geometry: srcRect (which may reach outside src) is spread over dstRect;
// a destination pixel is drawn when its centre maps onto a pixel of src inside
// srcRect, and it is clipped to dst. Filters only read pixels of srcRect (its
// edge is extended), so a part of a picture can be drawn without its
// neighbourhood leaking in.

#include <QRect>

#include "core/base/bitmap32.h"

// Draws srcRect of src scaled into dstRect of dst with src's DrawMode: opaque
// copies the resampled pixels (alpha included), blend composes them over dst
// as BlendPixel does, with src's MasterAlpha.
void StretchDraw(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                 TResamplerKind kind);
// StretchDraw of every destination pixel of `area` (clipped to dstRect and
// dst) with src's edge extended: a pixel whose centre maps past src (or past
// srcRect) is filtered as if src went on with its edge pixels, so a picture
// whose draw reaches past its edge keeps its edge colour there and never fades
// into what lies beyond. Filters read only pixels of srcRect inside src, as
// StretchDraw's do; pixels inside both srcRect and src come out as
// StretchDraw draws them.
void StretchDrawExtended(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                         const QRect& area, TResamplerKind kind);
// The whole of src into dstRect with src's own resampler.
void StretchDraw(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src);

// A new width x height picture holding all of src scaled (alpha included),
// with src's draw settings. Empty when the size is zero, negative or over the
// pixel cap; transparent when src is empty.
TBitmap32 ResizeBitmap(const TBitmap32& src, int width, int height, TResamplerKind kind);
