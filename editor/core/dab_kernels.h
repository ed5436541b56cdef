#pragma once
// One dab: one application of a painting tool at one picture point. A dab of
// size S at (X, Y) covers the square with left X - S div 2, top Y - S div 2 and
// side S. Every kernel takes a tile of that square, transforms it, gives each
// tile pixel the brush weight as its alpha, and blends the tile over the
// picture (dab_blend.h), where the selection's coverage multiplies in. Only
// pixels inside the picture change.
//
// Tiles read the picture with its edge pixels repeated outwards, so the blur
// and sharpen filters see the picture's own border colours there instead of
// black, and a stroke along the border does not darken it.

#include <QPoint>
#include <QRect>

#include "core/base/bitmap32.h"
#include "editor/core/brush_weights.h"
#include "editor/core/dab_blend.h"

// Builds the dodge and burn tables of core/filters the tone brushes read; the
// first call does the work, later calls return at once. Thread-safe.
void EnsureBrushToneTables();

// The square a dab of `size` covers around `p`.
inline QRect DabSquare(QPoint p, int size) { return QRect(p.x() - size / 2, p.y() - size / 2, size, size); }

// What the kernels read besides the picture. The brush weight fixes the dab size.
struct TDabInputs {
  const TBrushWeight* brushWeight = nullptr;
  const TSelectionCoverage* selection = nullptr;  // none: paint everywhere
  int toneRange = 0;                    // dodge and burn: 0 all, 1 shadows, 2 midtones, 3 highlights
  const TBitmap32* snapshot = nullptr;  // the picture as it was when the stroke began (clone source)
  QPoint stampDelta;                    // clone offset: source minus target
  const TBitmap32* source = nullptr;    // the picture the editor was opened with (history brush)
  const TBitmap32* paintTile = nullptr; // the paint brush's coloured tile
};

enum class TDabKind {
  Blur,        // 5 x 5 mean
  Sharpen,     // 3 x 3: centre 10, the four neighbours -1, divided by 6
  Dodge,       // each channel through the dodge table of the tone range, by the pixel's weight
  Burn,        // the same with the burn table
  Eraser,      // each channel + weight, at most 255 (lightens toward white)
  Desaturate,  // every channel := (61 R + 174 G + 21 B) shr 8
  Saturate,    // saturation times 1.4
  Paint,       // the paint tile, with its own alpha
  HistoryBrush,  // the source picture's pixels
  CloneStamp,    // the snapshot's pixels at the offset; parts whose source lies outside the picture stay untouched
};

// Applies one dab at `p`. Returns the dab square (also where nothing could be
// done, e.g. a kernel without its input). Missing inputs make the dab do nothing.
QRect ApplyDab(TBitmap32& picture, const TDabInputs& in, TDabKind kind, QPoint p);
