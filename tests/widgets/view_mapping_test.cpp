// Where the picture lies in a view and how points map both ways, in every
// scale mode, with scroll bars, offsets and zooming about a point.

#include <gtest/gtest.h>

#include "widgets/view_mapping.h"

namespace {

// Assigns each public field directly, so a row states only what it tests; scale, offset and
// scroll-bar extent default to 1, the origin and 0 (no bars).
TViewMapping Make(TScaleMode mode, QSize bitmap, QSize control, double scale = 1, QPointF offset = {}, int bars = 0) {
  TViewMapping m;
  m.Mode = mode;
  m.BitmapSize = bitmap;
  m.ControlSize = control;
  m.Scale = scale;
  m.Offset = offset;
  m.ScrollBarExtent = bars;
  return m;
}

// Uses an absolute tolerance of 1e-9, so results like 400/801 need no exact float equality; `what`
// tells which of two checks in one row failed.
void ExpectPoint(QPointF got, QPointF want, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
  EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
}

void ExpectRect(const QRectF& got, const QRectF& want, const char* what) {
  EXPECT_NEAR(got.left(), want.left(), 1e-9) << what;
  EXPECT_NEAR(got.top(), want.top(), 1e-9) << what;
  EXPECT_NEAR(got.width(), want.width(), 1e-9) << what;
  EXPECT_NEAR(got.height(), want.height(), 1e-9) << what;
}

// Each row gives the expected effective scale, the picture's rectangle in control coordinates,
// which bars show, and the viewport left after the bars.
TEST(ViewMapping, PictureLayoutInEveryMode) {
  struct Row {
    const char* name;
    TViewMapping m;
    double scale;
    QRectF picture;
    bool horzBar, vertBar;
    QSize viewport;
  };
  // Width limits here: 400/801 is below 300/401, so the picture is 400 wide and 401 * odd (about
  // 200.25) high, centred vertically.
  const double odd = 400.0 / 801;  // a 801 x 401 picture fitted into 400 x 300
  // Traced: at scale 2 the 600 x 400 picture overflows 400 x 300, so both 15-pixel bars show and
  // the viewport is 385 x 285. An x offset of -1000 clamps to -(600 - 385) = -215 and a positive y
  // clamps to 0. A 100-high picture in 95 needs a vertical bar, which leaves 95 < 100 in width, so
  // the horizontal bar follows. In Fit mode, 1000 x 10 in 100 x 100 takes min(0.1, 10) = 0.1,
  // giving a 1-high picture at (100 - 1) / 2 = 49.5.
  const Row rows[] = {
      {"fit enlarges, centred vertically", Make(TScaleMode::Fit, {200, 100}, {400, 400}), 2, {0, 100, 400, 200},
       false, false, {400, 400}},
      {"shrink never enlarges", Make(TScaleMode::Shrink, {200, 100}, {400, 400}), 1, {100, 150, 200, 100}, false,
       false, {400, 400}},
      {"shrink of an odd size", Make(TScaleMode::Shrink, {801, 401}, {400, 300}), odd,
       {0, (300 - 401 * odd) / 2, 400, 401 * odd}, false, false, {400, 300}},
      {"fit ignores scroll bars", Make(TScaleMode::Fit, {1000, 10}, {100, 100}, 1, {}, 15), 0.1, {0, 49.5, 100, 1},
       false, false, {100, 100}},
      {"scale smaller than the view is centred", Make(TScaleMode::Scale, {300, 200}, {400, 300}, 0.5, {-40, -40}, 15),
       0.5, {125, 100, 150, 100}, false, false, {400, 300}},
      {"scale larger than the view starts at the offset", Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}, 15),
       2, {-50, -30, 600, 400}, true, true, {385, 285}},
      {"offsets are kept inside the picture", Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-1000, 20}, 15), 2,
       {-215, 0, 600, 400}, true, true, {385, 285}},
      {"a vertical bar brings the horizontal one", Make(TScaleMode::Scale, {100, 100}, {110, 95}, 1, {}, 15), 1,
       {0, 0, 100, 100}, true, true, {95, 80}},
      {"just fitting needs no bar", Make(TScaleMode::Scale, {100, 100}, {110, 105}, 1, {}, 15), 1, {5, 2.5, 100, 100},
       false, false, {110, 105}},
      {"without scroll bars the viewport is the control", Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}),
       2, {-50, -30, 600, 400}, false, false, {400, 300}},
  };
  // SCOPED_TRACE labels every failure in this iteration with the row's name.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(r.m.EffectiveScale(), r.scale, 1e-12);
    EXPECT_EQ(r.m.HorzScrollBar(), r.horzBar);
    EXPECT_EQ(r.m.VertScrollBar(), r.vertBar);
    EXPECT_EQ(r.m.Viewport(), r.viewport);
    ExpectRect(r.m.PictureRect(), r.picture, "picture");
  }
}

TEST(ViewMapping, EmptyPictureOrControlShowsNothing) {
  EXPECT_TRUE(Make(TScaleMode::Fit, {0, 0}, {100, 100}).PictureRect().isEmpty());
  EXPECT_EQ(Make(TScaleMode::Fit, {100, 50}, {0, 0}).EffectiveScale(), 0);
  // A zero scale maps every control point to the bitmap's origin instead of dividing by it.
  ExpectPoint(Make(TScaleMode::Fit, {100, 50}, {0, 0}).ControlToBitmap({10, 10}), {0, 0}, "zero scale");
}

TEST(ViewMapping, PointsAndRectanglesMapBothWays) {
  // Origin (-50, -30) at scale 2: bitmap (10.5, 7.25) maps to (-50 + 21, -30 + 14.5) = (-29,
  // -15.5).
  const TViewMapping scrolled = Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}, 15);
  const TViewMapping odd = Make(TScaleMode::Shrink, {801, 401}, {400, 300});
  // `top` is the vertical centring gap of the Shrink layout checked above.
  const double s = 400.0 / 801, top = (300 - 401 * s) / 2;
  struct Row {
    const char* name;
    const TViewMapping* m;
    QPointF bitmap, control;
  };
  const Row rows[] = {
      {"scrolled origin", &scrolled, {0, 0}, {-50, -30}},
      {"scrolled fractional", &scrolled, {10.5, 7.25}, {-29, -15.5}},
      {"scrolled control origin", &scrolled, {25, 15}, {0, 0}},
      {"odd size top-left", &odd, {0, 0}, {0, top}},
      {"odd size bottom-right", &odd, {801, 401}, {400, top + 401 * s}},
      {"odd size centre", &odd, {400.5, 200.5}, {200, 150}},
  };
  // Each pair is checked in both directions, so the two mappings must be exact inverses.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ExpectPoint(r.m->BitmapToControl(r.bitmap), r.control, "to control");
    ExpectPoint(r.m->ControlToBitmap(r.control), r.bitmap, "to bitmap");
  }
  // Left -50 + 2 * 10 = -30, top -30 + 2 * 20 = 10, and the size doubles to 60 x 80.
  ExpectRect(scrolled.BitmapToControl(QRectF(10, 20, 30, 40)), {-30, 10, 60, 80}, "rect to control");
  ExpectRect(scrolled.ControlToBitmap(QRectF(-30, 10, 60, 80)), {10, 20, 30, 40}, "rect to bitmap");
}

TEST(ViewMapping, PixelUnderTheMouseIsTheOneUnderThePixelCentre) {
  const TViewMapping m = Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}, 15);
  struct Row {
    QPointF control;
    QPoint pixel;
  };
  // Control pixel x shows bitmap x (x + 0.5 + 50) / 2, so 0 and 1 share a pixel and 2 starts the next.
  const Row rows[] = {{{0, 0}, {25, 15}}, {{1, 1}, {25, 15}}, {{2, 0}, {26, 15}}, {{1.9, 2.2}, {25, 16}},
                      {{-51, -31}, {-1, -1}}};
  // The control point is first reduced to its pixel: x 1.9 counts as 1, giving (1 + 0.5 + 50) / 2
  // = 25.75, so 25; y 2.2 gives (2 + 0.5 + 30) / 2 = 16.25, so 16. For (-51, -31) both give -0.25,
  // so the result is floored to -1, not truncated to 0.
  for (const Row& r : rows) EXPECT_EQ(m.BitmapPixelAt(r.control), r.pixel) << r.control.x() << "," << r.control.y();
}

TEST(ViewMapping, ZoomAboutAPointKeepsItsBitmapPoint) {
  const TViewMapping scrolled = Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}, 15);
  const TViewMapping fitted = Make(TScaleMode::Fit, {200, 100}, {400, 400}, 1, {}, 15);
  struct Row {
    const char* name;
    const TViewMapping* m;
    double scale;
    QPointF about;
    QPointF origin;
    bool pointKept;
  };
  // Traced: (100, 50) shows bitmap (75, 40); at scale 4 the origin is 100 - 4 * 75 = -200 and 50 -
  // 4 * 40 = -110. At 0.5 the picture is smaller than the view and is centred instead. At 1.5 the
  // origin computed from (380, 280) is positive and clamps to 0.
  const Row rows[] = {
      {"zoom in about a point", &scrolled, 4, {100, 50}, {-200, -110}, true},
      {"zoom in about the corner", &scrolled, 2.5, {0, 0}, {-62.5, -37.5}, true},
      {"zoom out below the view centres", &scrolled, 0.5, {100, 50}, {125, 100}, false},
      {"zoom clamped at the picture's edge", &scrolled, 1.5, {380, 280}, {0, 0}, false},
      {"from fit mode", &fitted, 4, {200, 200}, {-200, 0}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TViewMapping z = r.m->ZoomedAbout(r.scale, r.about);
    // Zooming always switches to Scale mode, even from Fit.
    EXPECT_EQ(z.Mode, TScaleMode::Scale);
    EXPECT_DOUBLE_EQ(z.EffectiveScale(), r.scale);
    ExpectPoint(z.Origin(), r.origin, "origin");
    // Only rows flagged pointKept check that the bitmap point under `about` is the same before and
    // after.
    if (r.pointKept) ExpectPoint(z.ControlToBitmap(r.about), r.m->ControlToBitmap(r.about), "kept point");
  }
}

TEST(ViewMapping, CentringAndScrollingStayInsideThePicture) {
  const TViewMapping m = Make(TScaleMode::Scale, {300, 200}, {400, 300}, 2, {-50, -30}, 15);
  // Centring uses the 385 x 285 viewport, not the control: 192.5 - 300 = -107.5 and 142.5 - 200 =
  // -57.5.
  ExpectPoint(m.CenteredOn({150, 100}).Origin(), {-107.5, -57.5}, "centre");
  ExpectPoint(m.CenteredOn({0, 0}).Origin(), {0, 0}, "top-left corner");
  ExpectPoint(m.CenteredOn({300, 200}).Origin(), {-215, -115}, "bottom-right corner");
  // A positive scroll moves the origin left or up, and the result clamps to the ranges 215 and
  // 115.
  ExpectPoint(m.Scrolled(10, -5).Origin(), {-60, -25}, "scroll");
  ExpectPoint(m.Scrolled(1000, 1000).Origin(), {-215, -115}, "scroll past the end");
  // An axis smaller than the view stays centred whatever the scroll.
  const TViewMapping small = Make(TScaleMode::Scale, {300, 200}, {400, 300}, 0.5);
  ExpectPoint(small.Scrolled(10, 10).Origin(), {125, 100}, "small picture");
  EXPECT_EQ(m.HorzRange(), 215);
  EXPECT_EQ(m.VertRange(), 115);
  // Positions are the negated origin, 50 and 30.
  EXPECT_EQ(m.HorzPosition(), 50);
  EXPECT_EQ(m.VertPosition(), 30);
  EXPECT_EQ(small.HorzRange(), 0);
}

TEST(ViewMapping, HandScrollingKeepsTheGrabbedPointUnderTheMouse) {
  // The owners' hand scrolling: note the bitmap point under the mouse at the
  // press, and after each move scroll by Trunc((start - now) * scale).
  TViewMapping m = Make(TScaleMode::Scale, {1000, 800}, {400, 300}, 1.5, {-300, -200}, 0);
  // With no bar extent the viewport is the whole 400 x 300 control.
  const QPointF press(120, 90);
  const QPointF grabbed = m.ControlToBitmap(press);
  const QPointF moves[] = {{150, 100}, {100, 40}, {20, 280}};
  for (const QPointF& to : moves) {
    const QPointF now = m.ControlToBitmap(to);
    // Each move scrolls from the point fixed at the press, so truncation errors do not pile up
    // over moves.
    m = m.Scrolled(static_cast<int>((grabbed.x() - now.x()) * 1.5), static_cast<int>((grabbed.y() - now.y()) * 1.5));
    const QPointF after = m.ControlToBitmap(to);
    // Truncating to whole control pixels leaves an error under one pixel, which is 1 / 1.5 in
    // bitmap units at this scale.
    EXPECT_NEAR(after.x(), grabbed.x(), 1 / 1.5);
    EXPECT_NEAR(after.y(), grabbed.y(), 1 / 1.5);
  }
}

}  // namespace
