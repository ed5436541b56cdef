/*
 * Turns the knots of a track into a traced point path. Each inner knot gets two control points
 * from its neighbours, each pair of consecutive knots becomes a cubic Bezier segment sampled about
 * every 5 pixels, and the segments are appended in order. TCurveObject maps its normalised knots
 * onto the Width x Height canvas and keeps the trace in fPath, which Recalc rebuilds when the size
 * changes. Length sums that trace. Callers that edit Points must call Recalc themselves, as
 * nothing else retraces.
 */
#include "core/frames/curve.h"

#include <cmath>
#include <numbers>

#include "core/base/numeric.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// With BezierTension 30 this is 0.3: each control arm is 30% of the distance to the neighbouring
// knot.
constexpr float kTension = BezierTension / 100.0f;

float Distance(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }
}  // namespace

// Takes atan of the absolute slope and picks the quadrant from the signs, so the result lies in
// [0, 2 pi). For example dx = -1, dy = 1 gives e = pi/4 and returns 3 pi/4, while dx = 1, dy = -1
// returns 7 pi/4. A zero vector gives 0.
float PointAngle(float dx, float dy) {
  if (dx == 0) {
    if (dy == 0) return 0;
    return dy > 0 ? kPi / 2 : 3 * kPi / 2;
  }
  const float e = std::atan(std::fabs(dy) / std::fabs(dx));
  if (dx > 0 && dy >= 0) return e;
  if (dx < 0 && dy >= 0) return kPi - e;
  if (dx < 0) return kPi + e;
  return 2 * kPi - e;
}

void CalcControlPoints(const TBezierPoint& prev, TBezierPoint& cur, const TBezierPoint& next) {
  const float pdx = float(prev.x - cur.x), pdy = float(prev.y - cur.y);
  const float ndx = float(next.x - cur.x), ndy = float(next.y - cur.y);
  const float thetaP = PointAngle(pdx, pdy);
  const float thetaN = PointAngle(ndx, ndy);
  const float dp = Distance(pdx, pdy);
  const float dn = Distance(ndx, ndy);
  // The arms run perpendicular to the mean of the two directions, and the side follows which angle
  // is larger. With prev to the left (thetaP = pi) and next to the right (thetaN = 0), m = pi/2
  // and theta = pi.
  const float m = (thetaP + thetaN) / 2;
  const float theta = thetaP > thetaN ? m + kPi / 2 : m - kPi / 2;
  // The incoming arm points along theta with length dp x 0.3, and the outgoing arm points the
  // opposite way with length dn x 0.3. With prev 10 px left and next 20 px right, the arms end 3
  // px left and 6 px right of the knot.
  cur.xl = float(cur.x) + dp * kTension * std::cos(theta);
  cur.yl = float(cur.y) + dp * kTension * std::sin(theta);
  cur.xr = float(cur.x) + dn * kTension * std::cos(theta + kPi);
  cur.yr = float(cur.y) + dn * kTension * std::sin(theta + kPi);
}

void EvalBezier(const TBezierPoint& p0, const TBezierPoint& p1, float t, float& x, float& y) {
  const float t2 = t * t, t3 = t2 * t;
  // These are the cubic Bernstein weights. At t = 0 all the weight is on p0 and at t = 1 on p1, so
  // each segment passes through both knots.
  const float w0 = 1 - 3 * t + 3 * t2 - t3;
  const float w1 = 3 * t - 6 * t2 + 3 * t3;
  const float w2 = 3 * t2 - 3 * t3;
  const float w3 = t3;
  x = w0 * float(p0.x) + w1 * p0.xr + w2 * p1.xl + w3 * float(p1.x);
  y = w0 * float(p0.y) + w1 * p0.yr + w2 * p1.yl + w3 * float(p1.y);
}

void DrawBezierSegment(const TBezierPoint& p0, const TBezierPoint& p1, std::vector<QPoint>& path) {
  // c is the truncated segment length over 5. A 23 px segment gives c = 4 and inner points at t =
  // 0.25, 0.5 and 0.75. Below 10 px, c is at most 1 and only the two knots are added.
  const int c = Trunc(Distance(float(p0.x - p1.x), float(p0.y - p1.y)) / 5);
  // Each segment appends both of its knots, so a knot shared by two segments appears twice in the
  // path and adds 0 to Length.
  path.emplace_back(p0.x, p0.y);
  for (int i = 1; i < c; ++i) {
    const float t = float(i) / float(c);
    float x, y;
    EvalBezier(p0, p1, t, x, y);
    path.emplace_back(Round(x), Round(y));
  }
  path.emplace_back(p1.x, p1.y);
}

std::vector<QPoint> DrawSmoothCurve(const std::vector<QPoint>& knots) {
  std::vector<QPoint> path;
  const int n = static_cast<int>(knots.size());
  if (n <= 0) return path;
  std::vector<TBezierPoint> k(n);
  for (int j = 0; j < n; ++j) {
    k[j].x = knots[j].x();
    k[j].y = knots[j].y();
    // End knots keep their controls on the knot itself, because only inner knots get control
    // points below.
    k[j].xl = k[j].xr = float(k[j].x);
    k[j].yl = k[j].yr = float(k[j].y);
  }
  // With a single knot no segment is drawn and the path stays empty.
  for (int j = 1; j < n - 1; ++j) CalcControlPoints(k[j - 1], k[j], k[j + 1]);
  for (int j = 1; j < n; ++j) DrawBezierSegment(k[j - 1], k[j], path);
  return path;
}

TCurveObject::TCurveObject(TPline knots, int width, int height)
    : Points(std::move(knots)), aWidth(width), aHeight(height) {
  Recalc();
}

void TCurveObject::SetWidth(int v) { SetSize(v, aHeight); }
void TCurveObject::SetHeight(int v) { SetSize(aWidth, v); }

void TCurveObject::SetSize(int width, int height) {
  if (width == aWidth && height == aHeight) return;
  aWidth = width;
  aHeight = height;
  Recalc();
}

void TCurveObject::Recalc() {
  fPath.clear();
  const int n = Points.Count();
  // A single knot traces nothing: the path needs a segment.
  if (n < 2) return;
  std::vector<QPoint> knots;
  knots.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double* v = Points.GetVertex(i);
    // Maps x from -1..1 to 0..Width and flips y. With Width 200 and Height 100, the knot (0.5,
    // 0.5) becomes (150, 25).
    knots.emplace_back(Trunc((v[0] + 1) / 2 * aWidth), Trunc((1 - v[1]) / 2 * aHeight));
  }
  fPath = DrawSmoothCurve(knots);
}

double TCurveObject::Length() const {
  if (fPath.size() < 2) return 0;
  double len = 0;
  for (size_t i = 1; i < fPath.size(); ++i) {
    const double dx = fPath[i].x() - fPath[i - 1].x();
    const double dy = fPath[i].y() - fPath[i - 1].y();
    len += std::sqrt(dx * dx + dy * dy);
  }
  return len;
}
