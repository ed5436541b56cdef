#pragma once
// The magic wand: a flood fill by luminance. From a start pixel it reaches
// every 4-connected pixel whose luminance lies within a tolerance of the start
// pixel's, one generation of neighbours at a time. The fill tool finds the area
// it paints with it.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

// (0.114 blue + 0.587 green + 0.299 red) / 255, as a single (computed exactly,
// as (114 blue + 587 green + 299 red) / 255000, and then rounded).
float WandLuminance(TColor32 color);
// |luminance of color - seedLuminance| <= tolerance.
bool ColorInTolerance(TColor32 color, float tolerance, float seedLuminance);

// The region the wand reaches from `seed` within `area` (a rectangle of
// `picture`, clipped to it): `marks` gets one byte per pixel of the area, row by
// row, 255 for the region (the start pixel `seed` itself always) and 0
// elsewhere. Returns the region's bounding rectangle in area coordinates. A
// start pixel outside the area gives an empty rectangle and no marks at all.
QRect MagicWandFill(const TBitmap32& picture, const QRect& area, QPoint seed, float tolerance,
                      std::vector<uint8_t>& marks);
