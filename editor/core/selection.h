#pragma once
// The photo editor's selection: a list of contours in 16.16 fixed-point picture
// pixels, drawn with the rectangle, oval and free-hand tools and combined by
// polygon clipping (union to add a shape, difference to cut one out). The last
// contour is the one being drawn; finished contours repeat their first point at
// the end. Filling is even-odd, so a hole contour inside an outer one is outside.
//
// The painting tools never look at the contours themselves: at the press of a
// stroke the editor builds a paint mask (one byte per picture pixel, 255 where
// painting may act, 0 where it may not) from the inverse of the selection, and
// every dab multiplies its alpha by it. Contours are rasterised anti-aliased by
// the shared polygon filler of core/pixel, even-odd.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/geometry/geometry.h"
#include "core/pixel/polygon.h"

enum class TClipType { ctUnion, ctDifference };
enum class TSelKind { skRect, skOval, skPoly };

using TContour = TArrayOfFixedPoint;
using TContours = std::vector<TContour>;

// A picture pixel as a 16.16 point (its top-left corner). 16.16 reaches 32767
// pixels; coordinates beyond saturate.
inline TFixedPoint PixelToFixed(QPoint p) { return {ToFixed(p.x()), ToFixed(p.y())}; }

// Deleting replaces a pixel outright above this coverage and blends below it.
inline constexpr int kDeleteOpaqueCoverage = 229;

class TSelection {
 public:
  TSelection() { Clear(); }

  const TContours& Contours() const { return fContours; }
  // Takes the given contours as they are (the last one becomes the one being drawn).
  void SetContours(TContours contours);

  // No selection: one empty contour.
  void Clear();
  // Starts a new, empty last contour (a shape that will be added or cut out).
  void NewContour();
  TContour& LastContour() { return fContours.back(); }
  const TContour& LastContour() const { return fContours.back(); }
  // Throws away the last contour (an abandoned free-hand shape); the others stay.
  void DropLastContour();

  // More than one contour, or a first contour with two points that differ.
  bool HasSelection() const;
  // Inside an odd number of contours (each tested even-odd).
  bool PointInSelection(TFixedPoint p) const;
  // Moves every contour by whole pixels.
  void Offset(int dx, int dy);

  // Combines the last contour with the others (subject: all but the last; clip:
  // the last; non-zero fill for both). Each result polygon becomes one contour,
  // closed by repeating its first point. Nothing happens with fewer than two
  // contours. A failure of the clipping leaves no selection and returns false.
  bool MergeSelection(TClipType clipType);

  // The rectangle being dragged from `start` (the five points of the last
  // contour: start, (x, start.y), (x, y), (start.x, y), start) or the oval
  // inscribed in the rectangle from `start` to (x, y).
  void UpdateSelectionShape(QPoint start, QPoint p, TSelKind kind);
  // Starts the rectangle tool's contour: five points, all at p.
  void StartRect(QPoint p);

  // The bounding box of every contour, rounded outward to whole pixels (empty
  // without points).
  QRect Bounds() const;

 private:
  TContours fContours;
};

// The picture rectangle (0, 0)-(width, height) minus the area of `src` (non-zero
// fill), as closed contours; no contours at all when the selection covers the
// whole picture, and the rectangle itself for an empty `src`. `ok` is false when
// the clipping failed (the result is then empty).
TContours InvertContours(const TContours& src, int width, int height, bool* ok = nullptr);

// Free-hand closing: a press closes the open contour when it lies less than six
// screen pixels from the contour's first point in x and in y at the view's zoom.
bool NearContourStart(TFixedPoint first, TFixedPoint p, double viewScale);

// The contours in pixel units moved by `offset`, as the polygon filler takes them.
TPolyContours ToPolyContours(const TContours& contours, QPointF offset = QPointF());

// The paint mask of the painting tools, the size of the picture: 255 where a
// dab may act, 0 where it may not. A pixel may be painted only where the
// inverse of the selection does not touch it at all, so pixels on the
// selection's border stay unchanged. Without a selection there is no mask
// (null): everything may be painted. A clipping failure shuts out everything.
std::shared_ptr<const TAlphaMask> MaskOutsideSelection(const TSelection& selection, int width, int height);

// Fills the selection with `colour` (opaque): a pixel of coverage above
// kDeleteOpaqueCoverage takes the colour, a pixel of smaller non-zero coverage
// gets it blended over with that coverage as opacity, the rest stays. Returns the
// changed rectangle: the selection's bounds clipped to the picture (empty when
// nothing lies on the picture).
QRect FillSelection(TBitmap32& picture, const TSelection& selection, TColor32 colour);
