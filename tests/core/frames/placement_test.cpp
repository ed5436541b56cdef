// Tracks and the placement of frames along them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/frames/albo_maket.h"
#include "core/frames/curve.h"

namespace {

using Row = std::array<double, 4>;  // x, y, level, kind

TPline Knots(std::initializer_list<std::pair<double, double>> pts) {
  TPline p(2);
  for (auto [x, y] : pts) p.AddVertex({x, y});
  return p;
}

void AddTrack(TAlboMaket& m, std::initializer_list<std::pair<double, double>> pts, uint8_t level = 1,
              TCurveKind kind = TCurveKind::ckSimple) {
  m.AddTrack(Knots(pts));
  m.Track.back().SetLevel(level);
  m.Track.back().SetKind(kind);
}

std::vector<Row> Rows(const TAlboMaket& m) {
  std::vector<Row> out;
  for (int i = 0; i < m.FrCoord.Count(); ++i) {
    const double* v = m.FrCoord.GetVertex(i);
    out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

// On a 2000 x 1000 canvas: track A straight from (0, 500) to (1000, 500),
// length 1000; track B from (0, 750) to (500, 750), length 500.
TAlboMaket TwoTracks() {
  TAlboMaket m;
  m.SetSize(2000, 1000);
  AddTrack(m, {{-1, 0}, {0, 0}});
  AddTrack(m, {{-1, -0.5}, {-0.5, -0.5}});
  return m;
}

}  // namespace

TEST(Curve, PointAngle) {
  constexpr float pi = std::numbers::pi_v<float>;
  struct Case {
    float dx, dy, angle;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, pi / 2}, Case{-1, 0, pi}, Case{0, -1, 3 * pi / 2},
                        Case{1, -1, 2 * pi - pi / 4}, Case{1, 1, pi / 4}, Case{-1, 1, 3 * pi / 4},
                        Case{-1, -1, 5 * pi / 4}}) {
    EXPECT_NEAR(PointAngle(c.dx, c.dy), c.angle, 1e-6) << c.dx << "," << c.dy;
  }
}

TEST(Curve, TraceOfOneSegment) {
  TCurveObject t(Knots({{-1, 1}, {1, -1}}), 200, 100);
  // (0, 0) to (200, 100): Trunc(223.6 / 5) = 44 steps, so 45 points.
  ASSERT_EQ(t.count(), 45);
  EXPECT_EQ(t.CurvePath().front(), QPoint(0, 0));
  EXPECT_EQ(t.CurvePath().back(), QPoint(200, 100));
  EXPECT_NEAR(t.Length(), std::hypot(200.0, 100.0), 2.0);  // integer points zigzag a little

  t.SetSize(100, 50);  // a new canvas size retraces
  EXPECT_EQ(t.CurvePath().back(), QPoint(100, 50));
  EXPECT_EQ(t.count(), 23);

  TCurveObject one(Knots({{0, 0}}), 200, 100);
  EXPECT_EQ(one.count(), 0);
  EXPECT_EQ(one.Length(), 0);
  TCurveObject tiny(Knots({{0, 0}, {0.05, 0}}), 200, 100);  // 5 pixels: a straight line, 2 points
  EXPECT_EQ(tiny.count(), 2);
}

TEST(Curve, SmoothCurveThroughKnots) {
  // Three knots: the path is both segments, the middle knot recorded twice, and
  // the curve bends smoothly through it (its control points lie on a line
  // perpendicular to the bisector, here horizontal).
  const std::vector<QPoint> knots = {{0, 100}, {100, 0}, {200, 100}};
  const std::vector<QPoint> path = DrawSmoothCurve(knots);
  const int c = 141 / 5;  // |(0,100)-(100,0)| = 141.4
  ASSERT_EQ(path.size(), size_t(2 * (c + 1)));
  EXPECT_EQ(path[c], QPoint(100, 0));
  EXPECT_EQ(path[c + 1], QPoint(100, 0));
  TBezierPoint a{0, 100, 0, 100, 0, 100}, mid{100, 0}, b{200, 100, 200, 100, 200, 100};
  CalcControlPoints(a, mid, b);
  EXPECT_NEAR(mid.yl, 0, 1e-4);
  EXPECT_NEAR(mid.yr, 0, 1e-4);
  EXPECT_NEAR(mid.xl, 100 - 141.42f * 0.3f, 1e-2);
  EXPECT_NEAR(mid.xr, 100 + 141.42f * 0.3f, 1e-2);
  // Symmetric knots give a symmetric path.
  for (size_t i = 0; i < path.size(); ++i) {
    const QPoint p = path[i], q = path[path.size() - 1 - i];
    EXPECT_EQ(p.x() + q.x(), 200);
    EXPECT_EQ(p.y(), q.y());
  }
}

TEST(Placement, SpacingAndGivingBack) {
  struct Case {
    const char* what;
    int count;
    bool onlyA;
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {"5 frames: 3 + 2", 5, false, {{0, 500, 1, 0}, {500, 500, 1, 0}, {1000, 500, 1, 0}, {0, 750, 1, 0}, {500, 750, 1, 0}}},
      {"4 frames: the later track gives one back and keeps its middle",
       4,
       false,
       {{0, 500, 1, 0}, {500, 500, 1, 0}, {1000, 500, 1, 0}, {250, 750, 1, 0}}},
      {"1 frame on one track: its middle point", 1, true, {{500, 500, 1, 0}}},
      {"3 frames on one track", 3, true, {{0, 500, 1, 0}, {500, 500, 1, 0}, {1000, 500, 1, 0}}},
      {"6 frames on one track", 6, true,
       {{0, 500, 1, 0}, {200, 500, 1, 0}, {400, 500, 1, 0}, {600, 500, 1, 0}, {800, 500, 1, 0}, {1000, 500, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAlboMaket m = TwoTracks();
    if (c.onlyA) m.Track.pop_back();
    ASSERT_DOUBLE_EQ(m.Track[0].Length(), 1000);
    m.SetFramePlaces(c.count, 1);
    EXPECT_EQ(Rows(m), c.rows);
  }
}

TEST(Placement, SpecialTracks) {
  // A level with only a one-for-all track: one place in the middle, whatever the count.
  for (int count : {1, 7, 500}) {
    TAlboMaket m;
    m.SetSize(2000, 1000);
    AddTrack(m, {{-1, 0}, {0, 0}}, 2, TCurveKind::ckOneForAll);
    m.SetFramePlaces(count, 2);
    EXPECT_EQ(Rows(m), (std::vector<Row>{{500, 500, 2, 1}})) << count;
  }
  // A path of two points (one short straight segment) takes rows at its ends only.
  TAlboMaket m;
  m.SetSize(2000, 1000);
  AddTrack(m, {{-1, 0}, {-0.995, 0}});
  ASSERT_EQ(m.Track[0].count(), 2);
  m.SetFramePlaces(3, 1);
  EXPECT_EQ(Rows(m), (std::vector<Row>{{0, 500, 1, 0}, {5, 500, 1, 0}}));

  // A track of one knot has no path: it is given a place but shows no row, so
  // the level ends one short. Other levels are left alone.
  TAlboMaket n = TwoTracks();
  AddTrack(n, {{0.5, 0.5}});
  AddTrack(n, {{0, 0.9}, {0.5, 0.9}}, 0);
  n.SetFramePlaces(5, 1);
  EXPECT_EQ(Rows(n), (std::vector<Row>{{0, 500, 1, 0}, {500, 500, 1, 0}, {1000, 500, 1, 0}, {250, 750, 1, 0}}));

  // Every track of zero length (a canvas of 0 x 0): no place.
  TAlboMaket z;
  AddTrack(z, {{-1, 0}, {1, 0}});
  z.SetFramePlaces(4, 1);
  EXPECT_EQ(z.FrCoord.Count(), 0);
}

TEST(Placement, CountsOutsideTheUsualRange) {
  // A negative count gives back every place of the simple tracks; user tracks
  // and the one-for-all track keep theirs.
  TAlboMaket m = TwoTracks();
  AddTrack(m, {{0, 0}, {0.5, 0}}, 1, TCurveKind::ckUser2);
  AddTrack(m, {{0, -0.5}, {0.2, -0.5}}, 1, TCurveKind::ckOneForAll);
  m.SetFramePlaces(-3, 1);
  // (The user track got one place with the first, coarsest step.)
  const std::vector<Row> rows = Rows(m);
  EXPECT_EQ(rows, (std::vector<Row>{{1250, 500, 1, 3}, {1100, 750, 1, 1}}));

  // A huge count is placed up to the per-level limit, promptly.
  TAlboMaket h = TwoTracks();
  h.SetFramePlaces(0x7FFFFFFF, 1);
  EXPECT_EQ(h.FrCoord.Count(), kMaxFramesPerLevel);
}

TEST(Placement, AllLevelsInOrderAndTheOneForAllRow) {
  TAlboMaket m;
  m.SetSize(2000, 1000);
  AddTrack(m, {{-1, 0}, {0, 0}}, 1);
  AddTrack(m, {{-1, 0.5}, {0, 0.5}}, 0);
  AddTrack(m, {{0, -0.5}, {0.5, -0.5}}, 1, TCurveKind::ckOneForAll);
  m.FrameCounts = {2, 3, 0, 0, 0};
  m.RecalcAllCurves();
  const std::vector<Row> rows = Rows(m);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (Row{0, 250, 0, 0}));
  EXPECT_EQ(rows[1], (Row{1000, 250, 0, 0}));
  EXPECT_EQ(rows[2][2], 1);
  EXPECT_EQ(m.O2A_Number(), 4);
  EXPECT_EQ(rows[4], (Row{1250, 750, 1, 1}));

  m.Track.pop_back();
  m.RecalcAllCurves();
  EXPECT_EQ(m.O2A_Number(), -1);

  // A new canvas size moves the places.
  m.SetSize(1000, 500);
  m.RecalcAllCurves();
  EXPECT_EQ(Rows(m)[1], (Row{500, 125, 0, 0}));
}

// A level whose only track with a length is the one-for-all track, beside a
// simple track of no length, asked for more frames than it has tracks: no
// finer step ever gives more places, and the search must still end.
TEST(Placement, NoGrowingTrackEndsTheSearch) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> simple;
  };
  const Case cases[] = {
      {"simple track without knots", {}},
      {"simple track of one knot", {{0.2, 0.2}}},
      {"simple track of two equal knots", {{0.2, 0.2}, {0.2, 0.2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAlboMaket m;
    m.SetSize(2000, 1000);
    AddTrack(m, {{-1, 0}, {0, 0}}, 1, TCurveKind::ckOneForAll);
    TPline knots(2);
    for (auto [x, y] : c.simple) knots.AddVertex({x, y});
    m.AddTrack(knots);
    m.Track.back().SetLevel(1);
    m.SetFramePlaces(25, 1);
    // The one-for-all row in the middle of its track; the empty track shows none.
    const std::vector<Row> rows = Rows(m);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{500, 500, 1, 1}));
    EXPECT_LE(rows.size(), 2u);
  }
}

// A simple track far shorter than the one-for-all track still gets every
// frame asked for, without trying each finer step in turn.
TEST(Placement, ShortSimpleTrackBesideALongOneForAllTrack) {
  TAlboMaket m;
  m.SetSize(20000, 10000);
  AddTrack(m, {{-1, 0}, {1, 0}}, 1, TCurveKind::ckOneForAll);  // 20000 pixels
  AddTrack(m, {{-1, 0.5}, {-0.9995, 0.5}});                  // 5 pixels
  m.SetFramePlaces(kMaxFramesPerLevel, 1);
  EXPECT_EQ(m.FrCoord.Count(), 3);  // a path of two points shows its two ends, and the one-for-all row
}
