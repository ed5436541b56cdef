#pragma once
// Stretched drawing with a resampler and draw mode chosen by the caller rather
// than taken from the source picture's own settings.

#include <QRect>

#include "core/base/bitmap32.h"
#include "core/pixel/resample.h"

inline void StretchDrawAs(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, TResamplerKind kind,
                          TDrawMode mode) {
  // The draw mode is a drawing setting, not picture content: it is set for
  // this one draw and put back.
  TBitmap32& s = const_cast<TBitmap32&>(src);
  const TDrawMode old = s.DrawMode;
  s.DrawMode = mode;
  StretchDraw(dst, dstRect, src, src.BoundsRect(), kind);
  s.DrawMode = old;
}
