#pragma once
// Tracks of a layout template: smooth curves through knots given in normalised
// page coordinates (x, y in -1..1, y up), traced as integer points on a page
// canvas of Width x Height pixels (y down). Frames are later strung along them.
// The trace reproduces, point for point, what a MoveTo/LineTo pass of the
// smooth-curve routine below records: per segment its start knot, the inner
// Bezier points about every 5 pixels, and its end knot.

#include <QPoint>
#include <cstdint>
#include <vector>
#include <utility>

#include "core/geometry/pline.h"

enum class TCurveKind : uint8_t { ckSimple = 0, ckOneForAll = 1, ckUser1 = 2, ckUser2 = 3, ckUser3 = 4 };
inline constexpr int kCurveKindCount = 5;

// ---- Smooth-curve routines ----

// Length of a control arm in percent of the distance to the neighbouring knot.
inline constexpr int BezierTension = 30;

struct TBezierPoint {
  int x = 0, y = 0;           // the knot
  float xl = 0, yl = 0;       // control point on the incoming side
  float xr = 0, yr = 0;       // control point on the outgoing side
};

// Direction of (dx, dy) in radians, in [0, 2 pi), single precision.
float PointAngle(float dx, float dy);
// Control points of `cur` from its neighbours, perpendicular to the bisector.
void CalcControlPoints(const TBezierPoint& prev, TBezierPoint& cur, const TBezierPoint& next);
// The cubic Bezier point at t between p0 and p1 (p0's outgoing and p1's incoming controls).
void EvalBezier(const TBezierPoint& p0, const TBezierPoint& p1, float t, float& x, float& y);
// Appends the points a trace of the segment p0 -> p1 passes: p0, the inner
// points, p1.
void DrawBezierSegment(const TBezierPoint& p0, const TBezierPoint& p1, std::vector<QPoint>& path);
// The recorded trace of a smooth curve through the knots (empty for none).
std::vector<QPoint> DrawSmoothCurve(const std::vector<QPoint>& knots);

// ---- One track ----

class TCurveObject {
 public:
  // A track owning `knots` (dimension 2), level 0, kind ckSimple, traced at once.
  TCurveObject(TPline knots, int width, int height);
  // The same as a named maker; templates add their tracks through it.
  static TCurveObject CreateDefined(TPline knots, int width, int height) {
    return TCurveObject(std::move(knots), width, height);
  }

  int Width() const { return aWidth; }
  int Height() const { return aHeight; }
  void SetWidth(int v);
  void SetHeight(int v);
  // Stores the size and retraces when either value changes.
  void SetSize(int width, int height);

  uint8_t Level() const { return aLevel; }
  void SetLevel(uint8_t v) { aLevel = v; }
  TCurveKind Kind() const { return aKind; }
  void SetKind(TCurveKind v) { aKind = v; }

  // The knots, (X, Y) in normalised page coordinates. Call Recalc after editing.
  TPline Points{2};

  // The traced path in canvas pixels.
  const std::vector<QPoint>& CurvePath() const { return fPath; }
  int count() const { return static_cast<int>(fPath.size()); }

  // Retraces the path from the knots at the current size.
  void Recalc();
  // Sum of the distances between consecutive path points; 0 below two points.
  double Length() const;

 private:
  int aWidth = 0;
  int aHeight = 0;
  uint8_t aLevel = 0;
  TCurveKind aKind = TCurveKind::ckSimple;
  std::vector<QPoint> fPath;
};
