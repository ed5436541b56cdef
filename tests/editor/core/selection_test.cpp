// The selection model: merging and inverting contours, the point test, the
// coverage rasteriser, the paint mask and filling with the background colour.
#include "editor/core/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

TFixedPoint Fx(double x, double y) { return FixedPoint(x, y); }

// A closed rectangle contour in pixel units.
TContour Rect(double l, double t, double r, double b) {
  return {Fx(l, t), Fx(r, t), Fx(r, b), Fx(l, b), Fx(l, t)};
}

// The selected area in pixels, from its even-odd coverage over a 100 x 100 picture.
double Area(const TContours& contours) {
  const TAlphaMask cover = PolygonCoverage(100, 100, ToPolyContours(contours), TPolyFillMode::pfAlternate);
  double sum = 0;
  for (uint8_t c : cover.alpha) sum += c / 255.0;
  return sum;
}

// The selection after adding `shapes` one by one, each merged with `type`.
TSelection Build(std::initializer_list<std::pair<TContour, TClipType>> shapes) {
  TSelection s;
  bool first = true;
  for (const auto& [shape, type] : shapes) {
    if (!first) s.NewContour();
    s.LastContour() = shape;
    EXPECT_TRUE(s.MergeSelection(type));
    first = false;
  }
  return s;
}

TEST(Selection, MergeAddsAndCutsOut) {
  constexpr auto U = TClipType::ctUnion;
  constexpr auto D = TClipType::ctDifference;
  struct Row {
    const char* name;
    TSelection sel;
    double area;
    size_t contours;
  } rows[] = {
      {"one square", Build({{Rect(10, 10, 30, 30), U}}), 400, 1},
      {"overlapping squares join", Build({{Rect(10, 10, 30, 30), U}, {Rect(20, 20, 40, 40), U}}), 700, 1},
      {"apart squares stay two", Build({{Rect(10, 10, 30, 30), U}, {Rect(50, 50, 70, 70), U}}), 800, 2},
      {"a square inside adds nothing", Build({{Rect(10, 10, 50, 50), U}, {Rect(20, 20, 30, 30), U}}), 1600, 1},
      {"a cut inside leaves a hole", Build({{Rect(10, 10, 50, 50), U}, {Rect(20, 20, 30, 30), D}}), 1500, 2},
      {"a cut across splits in two", Build({{Rect(10, 10, 50, 20), U}, {Rect(25, 0, 35, 30), D}}), 300, 2},
      {"a cut over everything leaves nothing", Build({{Rect(10, 10, 30, 30), U}, {Rect(0, 0, 60, 60), D}}), 0, 1},
      {"a hole filled again", Build({{Rect(10, 10, 50, 50), U}, {Rect(20, 20, 30, 30), D}, {Rect(15, 15, 35, 35), U}}),
       1600, 1},
      {"a click (five equal points) adds nothing",
       Build({{Rect(10, 10, 30, 30), U}, {Rect(40, 40, 40, 40), U}}), 400, 1},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(Area(r.sel.Contours()), r.area, 1e-9) << r.name;
    EXPECT_EQ(r.sel.Contours().size(), r.contours) << r.name;
    for (const TContour& c : r.sel.Contours()) {
      if (!c.empty()) {
        EXPECT_EQ(c.front(), c.back()) << r.name << ": result contours are closed";
      }
    }
  }
}

TEST(Selection, PointTestIsEvenOdd) {
  const TSelection holed =
      Build({{Rect(10, 10, 50, 50), TClipType::ctUnion}, {Rect(20, 20, 30, 30), TClipType::ctDifference}});
  struct Row {
    double x, y;
    bool inside;
  } rows[] = {{15, 15, true}, {25, 25, false}, {45, 45, true}, {5, 5, false}, {60, 20, false}};
  for (const Row& r : rows) EXPECT_EQ(holed.PointInSelection(Fx(r.x, r.y)), r.inside) << r.x << "," << r.y;

  // Two overlapping contours that were never merged: the overlap is outside.
  TSelection raw;
  raw.SetContours({Rect(10, 10, 30, 30), Rect(20, 20, 40, 40)});
  EXPECT_FALSE(raw.PointInSelection(Fx(25, 25)));
  EXPECT_TRUE(raw.PointInSelection(Fx(15, 15)));
}

TEST(Selection, InvertWithinThePicture) {
  struct Row {
    const char* name;
    TContours src;
    double area;
  } rows[] = {
      {"a square", {Rect(10, 10, 30, 30)}, 10000 - 400},
      {"nothing selected gives the picture", {}, 10000},
      {"the whole picture gives nothing", {Rect(0, 0, 100, 100)}, 0},
      {"more than the picture gives nothing", {Rect(-10, -10, 120, 120)}, 0},
      {"a square half outside", {Rect(90, 40, 110, 60)}, 10000 - 200},
  };
  for (const Row& r : rows) {
    bool ok = false;
    const TContours inv = InvertContours(r.src, 100, 100, &ok);
    EXPECT_TRUE(ok) << r.name;
    EXPECT_NEAR(Area(inv), r.area, 1e-9) << r.name;
  }
  // Inverting a selection in place: Ctrl+I on the whole picture leaves none.
  TSelection all;
  all.LastContour() = Rect(0, 0, 100, 100);
  all.SetContours(InvertContours(all.Contours(), 100, 100));
  EXPECT_FALSE(all.HasSelection());
}

TEST(Selection, HasSelection) {
  TSelection s;
  EXPECT_FALSE(s.HasSelection()) << "new";
  s.StartRect(QPoint(5, 5));
  EXPECT_FALSE(s.HasSelection()) << "a click: five equal points";
  s.UpdateSelectionShape(QPoint(5, 5), QPoint(9, 12), TSelKind::skRect);
  EXPECT_TRUE(s.HasSelection()) << "dragged";
  EXPECT_EQ(s.LastContour(), Rect(5, 5, 9, 12));
  s.NewContour();
  EXPECT_TRUE(s.HasSelection()) << "a second contour, even empty";
  s.DropLastContour();
  EXPECT_EQ(s.Contours().size(), 1u) << "dropping the open contour keeps the finished one";
  EXPECT_TRUE(s.HasSelection());
  s.DropLastContour();
  EXPECT_FALSE(s.HasSelection());
  EXPECT_EQ(s.Contours().size(), 1u);
}

TEST(Selection, OvalShapeAndBounds) {
  TSelection s;
  s.UpdateSelectionShape(QPoint(10, 20), QPoint(50, 40), TSelKind::skOval);
  EXPECT_NEAR(Area(s.Contours()), std::numbers::pi * 20 * 10, 3.0);
  EXPECT_EQ(s.Bounds(), QRect(10, 20, 40, 20));
  // Dragged up and to the left: the same oval.
  TSelection back;
  back.UpdateSelectionShape(QPoint(50, 40), QPoint(10, 20), TSelKind::skOval);
  EXPECT_NEAR(Area(back.Contours()), Area(s.Contours()), 1e-9);

  s.Offset(-3, 4);
  EXPECT_EQ(s.Bounds(), QRect(7, 24, 40, 20));
  TSelection frac;
  frac.SetContours({Rect(2.5, 3.25, 7.5, 8.75)});
  EXPECT_EQ(frac.Bounds(), QRect(2, 3, 6, 6)) << "rounded outward";
}

TEST(Selection, PaintMaskShutsOutEverythingTheInverseTouches) {
  TSelection s;
  s.SetContours({Rect(10.5, 10, 20, 20)});
  const auto m = MaskOutsideSelection(s, 30, 30);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->width, 30);
  ASSERT_EQ(m->height, 30);
  struct Row {
    int x, y, expected;
  } rows[] = {
      {15, 15, 255}, {11, 10, 255}, {19, 19, 255},  // inside
      {10, 15, 0},                                   // half covered: the inverse touches it
      {20, 15, 0}, {15, 9, 0}, {0, 0, 0},            // outside
  };
  for (const Row& r : rows) EXPECT_EQ(m->At(r.x, r.y), r.expected) << r.x << "," << r.y;

  // A selection of the whole picture (or more) leaves everything paintable.
  TSelection all;
  all.SetContours({Rect(-5, -5, 40, 40)});
  const auto full = MaskOutsideSelection(all, 30, 30);
  ASSERT_TRUE(full);
  EXPECT_EQ(std::count(full->alpha.begin(), full->alpha.end(), 255), 900);
  // Without a selection there is no mask: nothing is shut out.
  EXPECT_FALSE(MaskOutsideSelection(TSelection(), 30, 30));
}

TEST(Selection, FillReplacesStrongCoverageAndBlendsWeak) {
  TBitmap32 picture(20, 20);
  picture.Clear(0xFFFFFFFFu);
  TSelection s;
  // Two pieces over rows 2..11: column 4 covered 0.5 and column 5 whole; column
  // 9 covered 0.95, columns 10..14 whole and column 15 0.05.
  s.SetContours({Rect(4.5, 2, 6, 12), Rect(9.05, 2, 15.05, 12)});
  ASSERT_TRUE(s.MergeSelection(TClipType::ctUnion));
  ASSERT_EQ(s.Contours().size(), 2u);
  const QRect changed = FillSelection(picture, s, 0xFF000000u);
  EXPECT_EQ(changed, QRect(4, 2, 12, 10));
  struct Row {
    int x, y;
    TColor32 expected;
  } rows[] = {
      {5, 5, 0xFF000000u},                      // inside: replaced
      {12, 5, 0xFF000000u},
      {7, 5, 0xFFFFFFFFu},                      // between the pieces: untouched
      {9, 5, 0xFF000000u},                      // 0.95 -> 242 > 229: replaced outright
      {4, 5, BlendPixel(0x80000000u, 0xFFFFFFFFu)},  // 0.5 -> 128: blended
      {15, 5, BlendPixel(0x0D000000u, 0xFFFFFFFFu)}, // 0.05 -> 13: blended
      {3, 5, 0xFFFFFFFFu},                      // no coverage: untouched
      {12, 12, 0xFFFFFFFFu},
  };
  for (const Row& r : rows) EXPECT_EQ(picture.Pixel(r.x, r.y), r.expected) << r.x << "," << r.y;
}

TEST(Selection, FillStaysOnThePicture) {
  TBitmap32 picture(20, 20);
  picture.Clear(0xFFFFFFFFu);
  TSelection s;
  s.SetContours({Rect(-5, 15, 8, 40)});
  EXPECT_EQ(FillSelection(picture, s, 0xFF102030u), QRect(0, 15, 8, 5));
  EXPECT_EQ(picture.Pixel(0, 19), 0xFF102030u);
  EXPECT_EQ(picture.Pixel(8, 19), 0xFFFFFFFFu);
  TSelection away;
  away.SetContours({Rect(30, 30, 40, 40)});
  EXPECT_TRUE(FillSelection(picture, away, 0xFF102030u).isEmpty());
}

TEST(Selection, FreeHandClosesNearItsStartAtAnyZoom) {
  struct Row {
    double dx, dy, scale;
    bool closes;
  } rows[] = {
      {5, 5, 1, true},      // under six screen pixels
      {6, 0, 1, false},     // six is not under six
      {0.7, 0.7, 8, true},  // at 800 % six screen pixels are 0.75 picture pixels
      {1, 0, 8, false},
      {20, 20, 0.25, true},  // at 25 % they are 24 picture pixels
      {0, 0, 0, false},      // no zoom, no closing
  };
  for (const Row& r : rows)
    EXPECT_EQ(NearContourStart(Fx(10, 10), Fx(10 + r.dx, 10 + r.dy), r.scale), r.closes)
        << r.dx << "," << r.dy << " at " << r.scale;
}

}  // namespace
