#pragma once
// The magic wand: a flood fill by luminance. From a seed pixel it reaches every
// 4-connected pixel whose luminance lies within a tolerance of the seed's, one
// generation of neighbours at a time, and paints a colour into a mask of the
// same size. The fill tool finds the area it paints with it.

#include <QPoint>
#include <cstdint>

#include "core/base/bitmap32.h"

// (0.114 blue + 0.587 green + 0.299 red) / 255, as a single (computed exactly,
// as (114 blue + 587 green + 299 red) / 255000, and then rounded).
float WandLuminance(TColor32 color);
// |luminance of color - seedLuminance| <= tolerance.
bool ColorInTolerance(TColor32 color, float tolerance, float seedLuminance);

// Paints `color` into `mask` over the region of `src` the wand reaches from
// `seed` (the seed itself always). Returns the number of pixels painted: 0 when
// the seed lies outside `src` or the two bitmaps differ in size.
int MagicWandFill(const TBitmap32& src, TBitmap32& mask, QPoint seed, float tolerance, TColor32 color);
