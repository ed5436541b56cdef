#pragma once
// The small pictures shown in the program's lists: round head icons for
// persons (a square around the head area with a feathered round edge) and
// letterboxed thumbnails for graphic and text layers.

#include "core/base/bitmap32.h"
#include "core/geometry/geometry.h"

// The round alpha masks of the head icons, IconSmallSize and IconLargeSize
// squares of white whose alpha is a feathered disc. Built once, on first use,
// from a 255 x 255 BuildRoundMask scaled down.
const TBitmap32& RoundMaskSmall();
const TBitmap32& RoundMaskLarge();

// For a square picture of side S already filled with opaque white: with
// c = S div 2 and k = Trunc(c - distance to (c, c)), pixels with k <= 0 become
// transparent white, the others take the alpha Trunc(min(k^2, 9) / 9 * 255)
// (a three-pixel soft edge: 28, 113, then 255).
void BuildRoundMask(TBitmap32& mask);

// Every pixel of the icon keeps its colour and takes the alpha of the same
// pixel of the round mask of its size (the large mask scaled when the icon has
// neither standard size).
void ApplyRoundMask(TBitmap32& icon);

// dst := an n x n round icon of the head area of src (the whole picture when
// all four headRect values are -1; otherwise fractions of src's size): the
// region is made square about its middle, grown by a third of its size on
// every side and shrunk evenly until it fits the picture; parts outside the
// picture come out light grey. Failures while drawing are swallowed.
void MakeRoundIcon(const TBitmap32& src, TBitmap32& dst, int n, const TFloatRect& headRect);

// dst := a w x h thumbnail of src, aspect kept and centred on transparent grey
// ($00C0C0C0); dst's draw mode becomes blend. An empty src leaves only the
// background.
void MakeFitIcon(const TBitmap32& src, TBitmap32& dst, int w, int h);
