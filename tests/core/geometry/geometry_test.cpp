#include <gtest/gtest.h>

#include <QPolygon>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/geometry/geometry.h"

namespace {

constexpr double pi = std::numbers::pi;

TEST(Geometry, VectorAngle) {
  struct Row {
    double x, y, angle;
  };
  const Row rows[] = {
      {1, 0, 0},
      {0, 1, pi / 2},
      {-1, 0, pi},
      {0, -1, 3 * pi / 2},
      {1, -1, 7 * pi / 4},
      {1, 2, std::atan2(2, 1)},
      {-1, 2, std::atan2(2, -1)},
      {-1, -2, std::atan2(-2, -1) + 2 * pi},
      {1, -2, std::atan2(-2, 1) + 2 * pi},
      {3, 3, pi / 4},
      {-1e-9, -1, std::atan2(-1, -1e-9) + 2 * pi},
      // No direction at all: no turn rather than NaN.
      {0, 0, 0},
  };
  for (const Row& r : rows) EXPECT_NEAR(VectorAngle(r.x, r.y), r.angle, 1e-12) << r.x << "," << r.y;
  // Just below the positive X axis the angle stays below a full turn.
  const double a = VectorAngle(1, -1e-300);
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 2 * pi);
}

TEST(Geometry, LineThroughPointsIsNormalised) {
  const TLine2D h = LineThroughPoints({0, 1}, {1, 1});
  EXPECT_EQ(h.A, 0);
  EXPECT_EQ(h.B, 1);
  EXPECT_EQ(h.C, -1);

  const QPointF pairs[][2] = {{{2, 3}, {5, 7}}, {{5, 7}, {2, 3}}, {{0, 0}, {1, 1}}, {{-3, 4}, {-3, -8}}};
  for (const auto& pr : pairs) {
    const TLine2D l = LineThroughPoints(pr[0], pr[1]);
    EXPECT_NEAR(l.A * l.A + l.B * l.B, 1, 1e-12);
    EXPECT_LE(l.C, 0);
    for (const QPointF& p : pr) EXPECT_NEAR(l.A * p.x() + l.B * p.y() + l.C, 0, 1e-12);
  }
  // One point defines no line: a null line, not NaN, and clipping refuses it.
  const TLine2D none = LineThroughPoints({4, 4}, {4, 4});
  EXPECT_EQ(none.A, 0);
  EXPECT_EQ(none.B, 0);
  EXPECT_EQ(none.C, 0);
  EXPECT_FALSE(ClipLineToRect(none, MakeRect2D(0, 0, 10, 10)).has_value());
}

TEST(Geometry, MakeRect2DOrders) {
  struct Row {
    double x1, y1, x2, y2, l, t, r, b;
  };
  const Row rows[] = {{1, 2, 3, 4, 1, 2, 3, 4}, {3, 2, 1, 4, 1, 2, 3, 4}, {1, 4, 3, 2, 1, 2, 3, 4},
                      {3, 4, 1, 2, 1, 2, 3, 4}};
  for (const Row& r : rows) {
    const TRect2D rc = MakeRect2D(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(rc.Left, r.l);
    EXPECT_EQ(rc.Top, r.t);
    EXPECT_EQ(rc.Right, r.r);
    EXPECT_EQ(rc.Bottom, r.b);
  }
  double a = 1, b = 2;
  SwapDouble(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST(Geometry, ClipLineToRect) {
  struct Row {
    const char* name;
    QPointF p1, p2;
    TRect2D rect;
    TSegment2D expect;
  };
  const Row rows[] = {
      {"diagonal", {0, 0}, {1, 1}, MakeRect2D(0, 0, 10, 20), {0, 0, 10, 10}},
      {"diagonal reversed", {7, 7}, {3, 3}, MakeRect2D(0, 0, 10, 20), {0, 0, 10, 10}},
      {"horizontal", {-5, 4}, {-1, 4}, MakeRect2D(0, 0, 10, 20), {0, 4, 10, 4}},
      {"vertical", {3, 100}, {3, 101}, MakeRect2D(0, 0, 10, 20), {3, 0, 3, 20}},
      {"falling", {0, 10}, {10, 0}, MakeRect2D(0, 0, 10, 10), {0, 10, 10, 0}},
      {"steep", {5, 0}, {6, 20}, MakeRect2D(0, 0, 10, 20), {5, 0, 6, 20}},
      // A line that misses the rectangle still gives two points, outside it.
      {"missing", {20, 0}, {30, 10}, MakeRect2D(0, 0, 10, 10), {10, -10, 20, 0}},
  };
  for (const Row& r : rows) {
    const auto s = ClipLineToRect(LineThroughPoints(r.p1, r.p2), r.rect);
    ASSERT_TRUE(s.has_value()) << r.name;
    EXPECT_NEAR(s->X1, r.expect.X1, 1e-9) << r.name;
    EXPECT_NEAR(s->Y1, r.expect.Y1, 1e-9) << r.name;
    EXPECT_NEAR(s->X2, r.expect.X2, 1e-9) << r.name;
    EXPECT_NEAR(s->Y2, r.expect.Y2, 1e-9) << r.name;
  }
  EXPECT_FALSE(ClipLineToRect({1e-21, -1e-21, -1}, MakeRect2D(0, 0, 1, 1)).has_value());
  EXPECT_FALSE(ClipLineToRect({std::nan(""), 1, 0}, MakeRect2D(0, 0, 1, 1)).has_value());
}

TEST(Geometry, PtInPolygon) {
  const QPolygon square({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)});
  // A notch cut in from the top between x 4 and 6, down to y 6.
  const QPolygon notched({QPoint(0, 0), QPoint(4, 0), QPoint(4, 6), QPoint(6, 6), QPoint(6, 0), QPoint(10, 0),
                          QPoint(10, 10), QPoint(0, 10)});
  // The square traced twice overlaps itself: even-odd makes it empty.
  QPolygon twice = square;
  twice += square;
  // The right edge crosses row 1 at x 0.5, half a pixel left of its lower
  // end; MulDiv rounds that offset away from zero, to x 0, so (0, 1) is not
  // left of the edge and counts as outside.
  const QPolygon slanted({QPoint(0, 0), QPoint(1, 2), QPoint(-4, 2)});
  struct Row {
    const char* name;
    const QPolygon* poly;
    QPoint p;
    bool inside;
  };
  const Row rows[] = {
      {"centre", &square, {5, 5}, true},      {"top edge", &square, {5, 0}, true},
      {"bottom edge", &square, {5, 10}, false}, {"left edge", &square, {0, 5}, true},
      {"right edge", &square, {10, 5}, false}, {"top-left corner", &square, {0, 0}, true},
      {"left of it", &square, {-1, 5}, false}, {"above it", &square, {5, -1}, false},
      {"in the notch", &notched, {5, 3}, false}, {"below the notch", &notched, {5, 8}, true},
      {"beside the notch", &notched, {2, 3}, true}, {"traced twice", &twice, {5, 5}, false},
      {"MulDiv rounding", &slanted, {0, 1}, false}, {"inside slanted", &slanted, {-1, 1}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(PtInPolygon(r.p, *r.poly), r.inside) << r.name;

  EXPECT_FALSE(PtInPolygon(QPoint(0, 0), std::span<const QPoint>()));
  const QPoint single[] = {{0, 0}};
  EXPECT_FALSE(PtInPolygon(QPoint(0, 0), single));
}

TEST(Geometry, PtInPolygonFixedPointUsesFullRange) {
  // Fixed-point contours reach the whole int32 range: the products of
  // differences need more than 64 bits.
  const int32_t lo = std::numeric_limits<int32_t>::min() + 1, hi = std::numeric_limits<int32_t>::max();
  const TFixedPoint diamond[] = {{0, lo}, {hi, 0}, {0, hi}, {lo, 0}};
  EXPECT_TRUE(PtInPolygon(TFixedPoint{0, 0}, diamond));
  EXPECT_TRUE(PtInPolygon(TFixedPoint{hi / 2 - 2, hi / 2 - 2}, diamond));
  EXPECT_FALSE(PtInPolygon(TFixedPoint{hi / 2 + 2, hi / 2 + 2}, diamond));
  EXPECT_FALSE(PtInPolygon(TFixedPoint{lo / 2 - 2, hi / 2 + 2}, diamond));

  const TFixedPoint square[] = {FixedPoint(0, 0), FixedPoint(10, 0), FixedPoint(10, 10), FixedPoint(0, 10)};
  EXPECT_TRUE(PtInPolygon(FixedPoint(5, 0), square));
  EXPECT_FALSE(PtInPolygon(FixedPoint(5, 10), square));
}

TEST(Geometry, BezierToPolylineFlattens) {
  const TArrayOfFixedPoint untouched = {{1, 2}, {3, 4}};
  for (int n : {0, 1, 3, 5, 6, 8}) {
    TArrayOfFixedPoint ctrl(n, FixedPoint(1, 1));
    TArrayOfFixedPoint result = untouched;
    BezierToPolyline(ctrl, result);
    EXPECT_EQ(result, untouched) << n << " control points";
  }

  struct Row {
    const char* name;
    TArrayOfFixedPoint ctrl, expect;
  };
  const Row rows[] = {
      // Evenly spaced on a line: flat at once, only the end is added.
      {"flat", {{7, 0}, FixedPoint(1, 1), FixedPoint(2, 2), FixedPoint(3, 3)}, {{7, 0}, FixedPoint(3, 3)}},
      {"two flat segments",
       {FixedPoint(0, 0), FixedPoint(1, 0), FixedPoint(2, 0), FixedPoint(3, 0), FixedPoint(3, 1), FixedPoint(3, 2),
        FixedPoint(3, 3)},
       {FixedPoint(0, 0), FixedPoint(3, 0), FixedPoint(3, 3)}},
      // On a line but unevenly parametrised: split until each piece is flat;
      // the ends are the curve at t = 1/8, 1/4, 1/2, 3/4, 7/8 and 1.
      {"uneven",
       {FixedPoint(0, 0), FixedPoint(0, 0), FixedPoint(1, 0), FixedPoint(1, 0)},
       {{0, 0}, {2816, 0}, {10240, 0}, {32768, 0}, {55296, 0}, {62720, 0}, {65536, 0}}},
  };
  for (const Row& r : rows) {
    TArrayOfFixedPoint result;
    BezierToPolyline(r.ctrl, result);
    EXPECT_EQ(result, r.expect) << r.name;
  }
}

TEST(Geometry, BezierToPolylineStaysOnTheCurve) {
  const TFixedPoint ctrl[] = {FixedPoint(10, 80), FixedPoint(40, -30), FixedPoint(90, 150), FixedPoint(120, 20)};
  TArrayOfFixedPoint result;
  BezierToPolyline(ctrl, result);
  ASSERT_GT(result.size(), 16u);
  EXPECT_EQ(result.front(), ctrl[0]);
  EXPECT_EQ(result.back(), ctrl[3]);
  // Every point is on the curve: its distance to a dense sampling is tiny.
  auto at = [&](double t) {
    const double u = 1 - t;
    auto c = [&](int i) { return QPointF(FixedToDouble(ctrl[i].X), FixedToDouble(ctrl[i].Y)); };
    return u * u * u * c(0) + 3 * u * u * t * c(1) + 3 * u * t * t * c(2) + t * t * t * c(3);
  };
  for (const TFixedPoint& p : result) {
    double best = 1e9;
    for (int i = 0; i <= 20000; ++i) {
      const QPointF q = at(i / 20000.0) - QPointF(FixedToDouble(p.X), FixedToDouble(p.Y));
      best = std::min(best, std::hypot(q.x(), q.y()));
    }
    EXPECT_LT(best, 0.01);
  }
}

TEST(Geometry, EllipseToPolyline) {
  TArrayOfFixedPoint one;
  EllipseToPolyline({10, 10, 10.4f, 10.3f}, one);
  EXPECT_EQ(one, (TArrayOfFixedPoint{FixedPoint(10, 10)}));

  struct Row {
    TFloatRect rect;
    size_t count;
  };
  // Counts follow from splitting each quarter until it is flat to 0.05 pixels.
  const Row rows[] = {{{0, 0, 0.6f, 0.6f}, 17}, {{0, 0, 2, 2}, 33}, {{0, 0, 20, 20}, 65},
                      {{10, 20, 110, 70}, 129}, {{0, 0, 200, 200}, 257}};
  for (const Row& r : rows) {
    const TFloatRect& rc = r.rect;
    TArrayOfFixedPoint pts;
    EllipseToPolyline(rc, pts);
    ASSERT_EQ(pts.size(), r.count) << rc.Right;
    const double cx = (rc.Left + rc.Right) / 2.0, cy = (rc.Top + rc.Bottom) / 2.0;
    const double rx = (rc.Right - rc.Left) / 2.0, ry = (rc.Bottom - rc.Top) / 2.0;
    // Closed, starting at the right middle, then top, left, bottom middles.
    EXPECT_EQ(pts.front(), FixedPoint(rc.Right, cy));
    EXPECT_EQ(pts.back(), FixedPoint(rc.Right, cy));
    const size_t q = (r.count - 1) / 4;
    EXPECT_EQ(pts[q], FixedPoint(cx, rc.Top));
    EXPECT_EQ(pts[2 * q], FixedPoint(rc.Left, cy));
    EXPECT_EQ(pts[3 * q], FixedPoint(cx, rc.Bottom));
    // Every point lies on the ellipse (the cubic arcs are good to 0.03%).
    for (const TFixedPoint& p : pts) {
      const double dx = (FixedToDouble(p.X) - cx) / rx, dy = (FixedToDouble(p.Y) - cy) / ry;
      EXPECT_NEAR(std::hypot(dx, dy), 1.0, 0.001);
    }
  }

  // A rectangle with no width is a vertical stroke; nothing breaks.
  TArrayOfFixedPoint line;
  EllipseToPolyline({5, 0, 5, 40}, line);
  ASSERT_GT(line.size(), 2u);
  for (const TFixedPoint& p : line) EXPECT_EQ(p.X, FixedPoint(5, 0).X);
  TArrayOfFixedPoint nan;
  const float qnan = std::numeric_limits<float>::quiet_NaN();
  EllipseToPolyline({qnan, 0, 10, 10}, nan);
  EXPECT_FALSE(nan.empty());
}

}  // namespace
