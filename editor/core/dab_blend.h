#pragma once
// The one blend every painting tool of the editor ends with: a tile (the
// transformed pixels of one dab, or the fill's mask) laid over the picture,
// each tile pixel with its own alpha, multiplied by the selection's coverage
// of that picture pixel.
//
// With A = tile alpha x coverage (0..65025) each colour channel of an opaque
// picture pixel becomes
//     Round((tile * A + picture * (65025 - A)) / 65025)
// computed exactly in integers and rounded once (the quotient never ends in
// exactly one half, so the rounding is unambiguous). With full coverage this
// is the familiar tile * a + picture * (1 - a), a = alpha / 255. A picture
// pixel that is not opaque gets true straight-alpha source-over (its alpha is
// computed, not forced), again with one rounding per channel.

#include <QPoint>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/pixel/polygon.h"

// The selection as the painting tools see it: an 8-bit coverage of every
// picture pixel (255 fully selected, 0 not selected), the size of the picture.
// No mask (nullptr) means no selection: every pixel may be painted.
using TSelectionCoverage = TAlphaMask;

inline constexpr uint32_t kFullWeight = 255u * 255u;

// One pixel; `weight` is A above (0..65025).
TColor32 BlendDabPixel(TColor32 tile, TColor32 picture, uint32_t weight);

// Blends `tile` over `picture` with the tile's top-left at `at` (picture
// pixels), clipped to the picture. `selection`, when given, must have the
// picture's size (a mask of another size is ignored as if none were given).
void BlendTile(TBitmap32& picture, const TBitmap32& tile, QPoint at, const TSelectionCoverage* selection);

// True when `selection` exists and matches the picture's size.
bool SelectionFits(const TSelectionCoverage* selection, const TBitmap32& picture);
