#pragma once
// Small geometric routines shared by the page canvas, the head-area dialog and
// the editor's selections: the angle of a vector, normalised straight lines and
// their clipping to a rectangle, an even-odd point-in-polygon test and the
// flattening of cubic Bezier chains and ellipses into 16.16 fixed-point
// polylines.
//
// Points of doubles are QPointF. Fixed-point values (TFixed) are the value
// times 65536 in an int32.

#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/numeric.h"

using TFixed = int32_t;
constexpr TFixed FixedOne = 65536;

struct TFixedPoint {
  TFixed X = 0;
  TFixed Y = 0;
  bool operator==(const TFixedPoint&) const = default;
};
using TArrayOfFixedPoint = std::vector<TFixedPoint>;

// A value as 16.16 fixed point: Round(v * 65536), saturated to the int32 range.
inline TFixed ToFixed(double v) { return Round(v * 65536.0); }
inline TFixedPoint FixedPoint(double x, double y) { return {ToFixed(x), ToFixed(y)}; }
inline double FixedToDouble(TFixed v) { return v / 65536.0; }

// A rectangle of singles (the ellipse's bounding box).
struct TFloatRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A rectangle of doubles; "ordered" means Left <= Right and Top <= Bottom.
struct TRect2D {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The line A*x + B*y + C = 0. Normalised: A^2 + B^2 = 1 and C <= 0.
struct TLine2D {
  double A = 0, B = 0, C = 0;
};

struct TSegment2D {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

void SwapDouble(double& a, double& b);

// The angle of (x, y) in radians from the positive X axis towards the positive
// Y axis, in [0, 2 pi). The zero vector has no direction; it gives 0.
double VectorAngle(double x, double y);

// The normalised line through p1 and p2. Coincident points define no line:
// the result is then A = B = C = 0, which ClipLineToRect refuses.
TLine2D LineThroughPoints(QPointF p1, QPointF p2);

// Left/Top/Right/Bottom from the values, then ordered.
TRect2D MakeRect2D(double x1, double y1, double x2, double y2);

// The two points where the line crosses the rectangle's border (entry and exit
// for a line that meets it; for one that misses it they lie outside it).
// Empty for a line whose A and B are both negligible (|.| <= 1e-20).
std::optional<TSegment2D> ClipLineToRect(const TLine2D& line, const TRect2D& rect);

// Even-odd point-in-polygon test, half-open like pixel coverage: a point on
// an edge is inside when the polygon lies just to its right or just below it
// (y grows downwards), so the square (0,0)-(10,10) holds (0,0) and (5,0) but
// not (10,5) or (5,10). An empty polygon contains nothing. The arithmetic is exact
// for the whole int32 range, so fixed-point contours work as well.
bool PtInPolygon(QPoint p, std::span<const QPoint> points);
bool PtInPolygon(TFixedPoint p, std::span<const TFixedPoint> points);

// Flattens a chain of cubic Bezier segments (3n + 1 control points, n >= 1;
// consecutive segments share their end points) into `result`: the first
// control point, then the end of every flat piece, each piece split in halves
// until its control polygon deviates from a line by less than 0.05 pixels.
// Any other number of points leaves `result` untouched.
void BezierToPolyline(std::span<const TFixedPoint> points, TArrayOfFixedPoint& result);

// The ellipse inscribed in `rect` as a closed polyline starting and ending at
// (Right, centre y) and running through the top, left and bottom middle points
// in turn. A rectangle at most half a pixel wide and high gives one point,
// (Left, Top).
void EllipseToPolyline(const TFloatRect& rect, TArrayOfFixedPoint& result);
