#include "core/geometry/geometry.h"

#include <cmath>
#include <numbers>

#include "core/geometry/pline.h"

void SwapDouble(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

double VectorAngle(double x, double y) {
  constexpr double pi = std::numbers::pi;
  if (x == 0 && y == 0) return 0;  // no direction; callers rotating by it see no turn
  // The base angle comes from the arctangent of the ratio of magnitude <= 1,
  // which stays accurate near both axes.
  double b;
  if (std::fabs(x) >= std::fabs(y)) {
    b = std::atan(y / x);
  } else {
    const double t = std::atan(x / y);
    if (t > 0)
      b = pi / 2 - t;
    else if (t < 0)
      b = -pi / 2 - t;
    else
      b = y > 0 ? pi / 2 : -pi / 2;
  }
  double a;
  if (x < 0)
    a = b + pi;
  else if (b < 0)
    a = b + 2 * pi;
  else
    a = b;
  // A tiny negative base angle can round up to a full turn.
  return a >= 2 * pi ? 0 : a;
}

TLine2D LineThroughPoints(QPointF p1, QPointF p2) {
  const double a = p2.y() - p1.y();
  const double b = p1.x() - p2.x();
  const double c = p1.y() * p2.x() - p2.y() * p1.x();
  double n = std::sqrt(a * a + b * b);
  if (!(n > 0) || !std::isfinite(n) || !std::isfinite(c)) return {};  // no line through one point
  if (c >= 0) n = -n;
  return {a / n, b / n, c / n};
}

TRect2D MakeRect2D(double x1, double y1, double x2, double y2) {
  TRect2D r{x1, y1, x2, y2};
  if (r.Left > r.Right) SwapDouble(r.Left, r.Right);
  if (r.Top > r.Bottom) SwapDouble(r.Top, r.Bottom);
  return r;
}

std::optional<TSegment2D> ClipLineToRect(const TLine2D& line, const TRect2D& rect) {
  constexpr double eps = 1e-20;
  const double a = line.A, b = line.B, c = line.C;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return std::nullopt;
  const bool aZero = std::fabs(a) <= eps, bZero = std::fabs(b) <= eps;
  if (aZero && bZero) return std::nullopt;
  if (aZero) return TSegment2D{rect.Left, -c / b, rect.Right, -c / b};
  if (bZero) return TSegment2D{-c / a, rect.Top, -c / a, rect.Bottom};
  // The crossings with the four border lines sorted by x: for a line through
  // the rectangle the middle two are where it enters and leaves it.
  TPline pts(2);
  pts.AddVertex({-(c + b * rect.Top) / a, rect.Top});
  pts.AddVertex({rect.Left, -(c + a * rect.Left) / b});
  pts.AddVertex({rect.Right, -(c + a * rect.Right) / b});
  pts.AddVertex({-(c + b * rect.Bottom) / a, rect.Bottom});
  pts.Sort(CompareByAxis, {1.0});
  const double* p = pts.GetVertex(1);
  const double* q = pts.GetVertex(2);
  return TSegment2D{p[0], p[1], q[0], q[1]};
}

namespace {

// a * b / c rounded to the nearest integer, halves away from zero. Exact for
// differences of int32 values (products below 2^66). c must not be 0.
__int128 MulDivRound(__int128 a, __int128 b, __int128 c) {
  const __int128 num = a * b;
  __int128 q = num / c;
  const __int128 r = num % c;
  const __int128 absR = r < 0 ? -r : r;
  const __int128 absC = c < 0 ? -c : c;
  if (2 * absR >= absC) q += ((num < 0) != (c < 0)) ? -1 : 1;
  return q;
}

template <class TPt>
bool PointInPolygonImpl(int64_t px, int64_t py, std::span<const TPt> points, auto getX, auto getY) {
  bool inside = false;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const TPt& cur = points[i];
    const TPt& prev = points[i == 0 ? n - 1 : i - 1];
    const int64_t cx = getX(cur), cy = getY(cur), qx = getX(prev), qy = getY(prev);
    // The edge straddles the point's row (so qy != cy), and the point lies
    // left of where the edge crosses that row.
    if ((py >= cy) != (py >= qy) && __int128(px - cx) < MulDivRound(qx - cx, py - cy, qy - cy)) inside = !inside;
  }
  return inside;
}

}  // namespace

bool PtInPolygon(QPoint p, std::span<const QPoint> points) {
  return PointInPolygonImpl(p.x(), p.y(), points, [](const QPoint& q) { return int64_t(q.x()); },
                            [](const QPoint& q) { return int64_t(q.y()); });
}

bool PtInPolygon(TFixedPoint p, std::span<const TFixedPoint> points) {
  return PointInPolygonImpl(p.X, p.Y, points, [](const TFixedPoint& q) { return int64_t(q.X); },
                            [](const TFixedPoint& q) { return int64_t(q.Y); });
}

namespace {

struct TFlatPt {
  float x, y;
};

// Halving stops here in any case: float rounding on large coordinates could
// otherwise keep a piece from ever passing the flatness test. Valid 16.16
// input is flat long before (second differences shrink fourfold per level).
constexpr int kMaxBezierDepth = 20;

void FlattenCubic(TFlatPt p0, TFlatPt p1, TFlatPt p2, TFlatPt p3, int depth, TArrayOfFixedPoint& out) {
  const float dev = std::fabs(p0.x + p2.x - 2 * p1.x) + std::fabs(p1.x + p3.x - 2 * p2.x) +
                    std::fabs(p0.y + p2.y - 2 * p1.y) + std::fabs(p1.y + p3.y - 2 * p2.y);
  if (dev < 0.05f || depth >= kMaxBezierDepth || !std::isfinite(dev)) {
    out.push_back({Round(double(p3.x) * 65536.0), Round(double(p3.y) * 65536.0)});
    return;
  }
  auto mid = [](TFlatPt a, TFlatPt b) { return TFlatPt{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const TFlatPt p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
  const TFlatPt p012 = mid(p01, p12), p123 = mid(p12, p23);
  const TFlatPt p0123 = mid(p012, p123);
  FlattenCubic(p0, p01, p012, p0123, depth + 1, out);
  FlattenCubic(p0123, p123, p23, p3, depth + 1, out);
}

}  // namespace

void BezierToPolyline(std::span<const TFixedPoint> points, TArrayOfFixedPoint& result) {
  if (points.size() < 4 || (points.size() - 1) % 3 != 0) return;
  TArrayOfFixedPoint out;
  out.reserve(128);
  out.push_back(points[0]);
  auto toFloat = [](const TFixedPoint& p) {
    return TFlatPt{static_cast<float>(p.X) / 65536.0f, static_cast<float>(p.Y) / 65536.0f};
  };
  for (size_t k = 0; k + 3 < points.size(); k += 3)
    FlattenCubic(toFloat(points[k]), toFloat(points[k + 1]), toFloat(points[k + 2]), toFloat(points[k + 3]), 0,
                 out);
  result = std::move(out);
}

void EllipseToPolyline(const TFloatRect& rect, TArrayOfFixedPoint& result) {
  const double l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  if (std::fabs(l - r) <= 0.5 && std::fabs(t - b) <= 0.5) {
    result.assign(1, FixedPoint(l, t));
    return;
  }
  // Half the control-arm factor of a quarter circle, 4/3 (sqrt 2 - 1), kept
  // as a single like the rectangle.
  const double k = 0.2761423749f;
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double kx = k * (r - l), ky = k * (b - t);
  const TFixedPoint cp[13] = {
      FixedPoint(r, cy),      FixedPoint(r, cy - ky),  FixedPoint(cx + kx, t), FixedPoint(cx, t),
      FixedPoint(cx - kx, t), FixedPoint(l, cy - ky),  FixedPoint(l, cy),      FixedPoint(l, cy + ky),
      FixedPoint(cx - kx, b), FixedPoint(cx, b),       FixedPoint(cx + kx, b), FixedPoint(r, cy + ky),
      FixedPoint(r, cy)};
  BezierToPolyline(cp, result);
}
