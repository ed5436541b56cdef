/*
 * Checks antialiased polygon filling. PolygonCoverage gives each pixel its covered area as alpha 0
 * to 255, and FillPolygonAA blends a colour through that same coverage. The tests cover exact and
 * partly covered pixels, the even-odd and winding rules, clipping to the canvas, degenerate or
 * non-finite shapes, and equal output for any number of threads.
 */
#include "core/pixel/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/core/pixel/pixel_test_util.h"

using namespace pixel_test;

namespace {

// Corners go left-top, right-top, right-bottom, left-bottom; reversing them turns the winding the
// other way, which only the winding rule can tell apart.
std::vector<QPointF> Rect(double l, double t, double r, double b, bool clockwise = true) {
  std::vector<QPointF> p = {{l, t}, {r, t}, {r, b}, {l, b}};
  if (!clockwise) std::reverse(p.begin(), p.end());
  return p;
}

TEST(Polygon, PixelAlignedRectangleIsExact) {
  for (TPolyFillMode mode : {TPolyFillMode::pfAlternate, TPolyFillMode::pfWinding})
    for (bool cw : {true, false}) {
      // Edges on pixel borders cover each pixel wholly or not at all, whatever the direction or
      // the fill rule.
      const TAlphaMask m = PolygonCoverage(12, 12, {Rect(2, 3, 7, 9, cw)}, mode);
      ASSERT_EQ(m.width, 12);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
          const bool inside = x >= 2 && x < 7 && y >= 3 && y < 9;
          ASSERT_EQ(m.At(x, y), inside ? 255 : 0) << x << "," << y;
        }
      TBitmap32 b(12, 12);
      // On transparent black, an opaque colour comes out exactly where the mask is 255, and 0
      // stays everywhere else.
      FillPolygonAA(b, {Rect(2, 3, 7, 9, cw)}, 0xFFFF0000u, mode);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(b.Pixel(x, y), m.At(x, y) ? 0xFFFF0000u : 0u);
    }
}

TEST(Polygon, PartlyCoveredPixels) {
  const TAlphaMask m = PolygonCoverage(8, 8, {Rect(2.5, 1, 6, 4.5)}, TPolyFillMode::pfWinding);
  struct Case {
    int x, y, expect;
  };
  // Covered area times 255, rounded. Pixel (2,2) spans x 2..3 but the rectangle starts at 2.5, so
  // half of 255, 127.5, gives 128. (3,4) is cut at y 4.5, also half. (2,4) is cut both ways: 0.25
  // × 255 = 63.75 gives 64. Column 6 and row 5 begin at the right and bottom edges and get 0.
  const Case cases[] = {{2, 2, 128}, {3, 2, 255}, {3, 4, 128}, {2, 4, 64}, {1, 2, 0}, {6, 2, 0}, {3, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(m.At(c.x, c.y), c.expect) << c.x << "," << c.y;
  // A right triangle: the pixels its diagonal cuts corner to corner are half
  // covered, and the total is its area.
  const TAlphaMask t = PolygonCoverage(12, 12, {{{0, 0}, {10, 0}, {0, 10}}}, TPolyFillMode::pfAlternate);
  double total = 0;
  for (uint8_t a : t.alpha) total += a / 255.0;
  // The triangle's area is 10 × 10 / 2 = 50 pixels.
  EXPECT_NEAR(total, 50.0, 0.2);
  // Pixel (x, 9 − x) spans x..x+1 and 9−x..10−x. The hypotenuse x + y = 10 runs through its
  // corners (x, 10−x) and (x+1, 9−x), so exactly half of it lies inside.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(t.At(x, 9 - x), 128) << x;
  EXPECT_EQ(t.At(3, 3), 255);
  EXPECT_EQ(t.At(8, 8), 0);
}

TEST(Polygon, FillRules) {
  // A pentagram: its inner pentagon is wound twice.
  std::vector<QPointF> star;
  for (int i = 0; i < 5; ++i) {
    // Each next vertex is 144 degrees further round from the top, so the five edges cross and
    // enclose an inner pentagon that is wound twice.
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.emplace_back(50 + 45 * std::cos(a), 50 + 45 * std::sin(a));
  }
  struct Case {
    const char* name;
    TPolyContours shape;
    TPolyFillMode mode;
    QPoint probe;
    int expect;
  };
  // Even-odd fills where the crossing count is odd, winding where the signed count is nonzero. The
  // inner pentagon and a square nested the same way count 2. A square nested the opposite way
  // counts 0.
  const Case cases[] = {
      {"star centre, even-odd", {star}, TPolyFillMode::pfAlternate, {50, 52}, 0},
      {"star centre, winding", {star}, TPolyFillMode::pfWinding, {50, 52}, 255},
      {"star tip, even-odd", {star}, TPolyFillMode::pfAlternate, {50, 12}, 255},
      {"star tip, winding", {star}, TPolyFillMode::pfWinding, {50, 12}, 255},
      {"outside the star", {star}, TPolyFillMode::pfWinding, {20, 80}, 0},
      {"nested same way, even-odd", {Rect(10, 10, 90, 90), Rect(30, 30, 70, 70)}, TPolyFillMode::pfAlternate, {50, 50}, 0},
      {"nested same way, winding", {Rect(10, 10, 90, 90), Rect(30, 30, 70, 70)}, TPolyFillMode::pfWinding, {50, 50}, 255},
      {"nested opposite, winding", {Rect(10, 10, 90, 90), Rect(30, 30, 70, 70, false)}, TPolyFillMode::pfWinding, {50, 50}, 0},
      {"ring, even-odd", {Rect(10, 10, 90, 90), Rect(30, 30, 70, 70)}, TPolyFillMode::pfAlternate, {20, 50}, 255},
  };
  for (const Case& c : cases) {
    const TAlphaMask m = PolygonCoverage(100, 100, c.shape, c.mode);
    EXPECT_EQ(m.At(c.probe.x(), c.probe.y()), c.expect) << c.name;
  }
}

TEST(Polygon, BlendsWithCoverage) {
  const TColor32 colour = 0x80FF0000u;
  TBitmap32 b = Filled(8, 8, 0xFFFFFFFFu);
  FillPolygonAA(b, {Rect(2.5, 1, 6, 4.5)}, colour, TPolyFillMode::pfWinding);
  // Coverage goes in as BlendPixel's weight: full, half and quarter, at the same three pixels as
  // the coverage test above.
  EXPECT_EQ(b.Pixel(3, 2), BlendPixel(colour, 0xFFFFFFFFu, 255));
  EXPECT_EQ(b.Pixel(2, 2), BlendPixel(colour, 0xFFFFFFFFu, 128));
  EXPECT_EQ(b.Pixel(2, 4), BlendPixel(colour, 0xFFFFFFFFu, 64));
  EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFFFFu);
  // Opaque black on transparent: alpha is the coverage.
  std::vector<QPointF> blob;
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * std::numbers::pi * i / 40;
    // A 40-vertex outline with five lobes from the sine term gives many partly covered pixels
    // along slanted edges.
    blob.emplace_back(30 + 20 * std::cos(a) * (1 + 0.3 * std::sin(5 * a)), 30 + 20 * std::sin(a));
  }
  TBitmap32 t(60, 60);
  FillPolygonAA(t, {blob}, 0xFF000000u, TPolyFillMode::pfWinding);
  const TAlphaMask m = PolygonCoverage(60, 60, {blob}, TPolyFillMode::pfWinding);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(AlphaOf(t.Pixel(x, y)), m.At(x, y));
}

TEST(Polygon, ClippedToTheCanvas) {
  // A shape sticking out on every side gives the same pixels as the middle of
  // a canvas large enough to hold it.
  const TPolyContours inSmall = {{{-20.25, 5.5}, {30.75, -10.125}, {45.5, 40.5}, {5.125, 25.875}}};
  TPolyContours inBig = inSmall;
  for (QPointF& p : inBig[0]) p += QPointF(50, 50);
  const TAlphaMask small = PolygonCoverage(20, 20, inSmall, TPolyFillMode::pfWinding);
  const TAlphaMask big = PolygonCoverage(150, 150, inBig, TPolyFillMode::pfWinding);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(small.At(x, y), big.At(x + 50, y + 50)) << x << "," << y;
}

TEST(Polygon, DegenerateInput) {
  TBitmap32 b = Filled(10, 10, 0xFF00FF00u);
  const TBitmap32 before = b;
  FillPolygonAA(b, {}, 0xFFFF0000u, TPolyFillMode::pfWinding);
  // An empty contour, a single point and a two-point line enclose no area.
  FillPolygonAA(b, {{}, {{1, 1}}, {{1, 1}, {8, 8}}}, 0xFFFF0000u, TPolyFillMode::pfWinding);
  // A NaN or infinite vertex must leave the picture untouched instead of filling anything.
  FillPolygonAA(b, {{{0, 0}, {std::nan(""), 5}, {10, 10}, {0, 10}}}, 0xFFFF0000u, TPolyFillMode::pfWinding);
  FillPolygonAA(b, {{{0, 0}, {INFINITY, 5}, {10, 10}}}, 0xFFFF0000u, TPolyFillMode::pfAlternate);
  // A colour with alpha 0 changes nothing even where the coverage is full.
  FillPolygonAA(b, {Rect(1, 1, 9, 9)}, 0x00FF0000u, TPolyFillMode::pfWinding);  // transparent colour
  FillPolygonAA(b, {Rect(20, 20, 30, 30)}, 0xFFFF0000u, TPolyFillMode::pfWinding);
  EXPECT_TRUE(b == before);
  // A canvas of zero width yields an empty mask.
  EXPECT_EQ(PolygonCoverage(0, 5, {Rect(0, 0, 1, 1)}, TPolyFillMode::pfWinding).alpha.size(), 0u);
}

TEST(Polygon, SameResultWithAnyNumberOfThreads) {
  TPolyContours shape(1);
  uint32_t s = 99;
  for (int i = 0; i < 300; ++i) {
    s = s * 1664525u + 1013904223u;
    // 300 pseudo-random vertices over 0..399.9 by 0..299.9 form one contour that crosses itself
    // many times, so many edges meet each row.
    shape[0].emplace_back((s >> 8) % 4000 / 10.0, (s >> 20) % 3000 / 10.0);
  }
  for (TPolyFillMode mode : {TPolyFillMode::pfAlternate, TPolyFillMode::pfWinding}) {
    TAlphaMask ref;
    {
      TScopedWorkSplit one(1);
      // One part gives the reference; afterwards 0 is the automatic split.
      ref = PolygonCoverage(400, 300, shape, mode);
    }
    for (int parts : {3, 7, 0}) {
      TScopedWorkSplit split(parts);
      EXPECT_TRUE(PolygonCoverage(400, 300, shape, mode).alpha == ref.alpha) << parts;
    }
  }
}

}  // namespace
