#pragma once
// Arithmetic of the editor's histogram window: bar heights, the peak cut that
// keeps a few tall bars from flattening the rest, and the level under the mouse.

#include "core/filters/filters.h"

// The count that fills the drawing's height when peaks are cut: 1.2 times the
// tallest bar left after zeroing every run of 9 neighbouring levels that holds
// at least 30 % of all pixels (at least 1). 1 for an empty histogram.
double HistogramPeakScale(const THistogram& hist);

// Height in pixels of the bar of `count` in a drawing whose bottom row is
// `bottom`: scaled to the largest count `maxCount`, or with peaks cut to
// `peakScale` and limited to the drawing. 0 when `maxCount` is 0.
int HistogramBarHeight(int count, int maxCount, double peakScale, bool cutPeaks, int bottom);

// The level under a mouse x over the 256-pixel drawing, kept to 0..255.
inline int HistogramLevelAt(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

// Bar colours of the four channels (luminance, red, green, blue) and of the
// mouse's cursor line.
TColor32 HistogramChannelColour(int channel);
inline constexpr TColor32 kHistogramCursorColour = 0xFF999999u;
