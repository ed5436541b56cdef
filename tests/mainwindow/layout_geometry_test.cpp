// The arithmetic of the layout canvas and its fields: points turned into a
// layer's frame, the corner zones of the hover test, grid snapping, anchor
// points and the values the numeric fields accept.

#include <gtest/gtest.h>

#include <QLocale>

#include "mainwindow/tabs/layout/layout_geometry.h"
#include "widgets/value_edit.h"

TEST(LayoutGeometry, PointsTurnBackIntoTheLayersFrame) {
  struct TCase {
    QPoint p;
    QPointF c;
    int angle;
    QPoint expect;
  };
  const TCase cases[] = {
      {{110, 50}, {100, 50}, 0, {110, 50}},
      {{110, 50}, {100, 50}, 360, {110, 50}},
      {{110, 50}, {100, 50}, -720, {110, 50}},
      // A layer turned 90 degrees counter-clockwise: what shows above the
      // centre lay to its right before the turn.
      {{100, 40}, {100, 50}, 90, {110, 50}},
      {{110, 50}, {100, 50}, 90, {100, 60}},
      {{100, 40}, {100, 50}, -90, {90, 50}},
      {{90, 50}, {100, 50}, 180, {110, 50}},
      // 45 degrees, rounded to whole pixels: (7.07, -7.07) turned back.
      {{107, 43}, {100, 50}, 45, {110, 50}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RotatePointAround(c.p, c.c, c.angle), c.expect) << c.p.x() << "," << c.p.y() << " @" << c.angle;
}

TEST(LayoutGeometry, CornersTurnAboutTheirCentroid) {
  TFloatPoint lt{0, 0}, lb{0, 10}, rt{20, 0}, rb{20, 10};
  RotateCorners(lt, lb, rt, rb, 0);
  EXPECT_EQ(rt, (TFloatPoint{20, 0}));
  RotateCorners(lt, lb, rt, rb, 90);
  // Centre (10, 5); counter-clockwise on screen: the right-top corner goes to the left-top.
  EXPECT_NEAR(rt.X, 5, 1e-4);
  EXPECT_NEAR(rt.Y, -5, 1e-4);
  EXPECT_NEAR(lb.X, 15, 1e-4);
  EXPECT_NEAR(lb.Y, 15, 1e-4);
}

TEST(LayoutGeometry, HoverZonesAroundTheCorners) {
  // A frame 100..200 x 100..160 (right and bottom exclusive: the last pixels
  // are 199 and 159).
  const TIntRect frame{100, 100, 200, 160};
  struct TCase {
    QPoint q;
    double scale;
    bool text;
    int mode;
  };
  const TCase cases[] = {
      {{150, 130}, 1, false, dmMove},        // inside
      {{20, 20}, 1, false, dmNone},          // far outside
      {{93, 93}, 1, false, dmRotateTL},      // outside, 7 from the corner: turn
      {{206, 93}, 1, false, dmRotateTR},
      {{93, 166}, 1, false, dmRotateBL},
      {{206, 166}, 1, false, dmRotateBR},
      {{102, 102}, 1, false, dmSizeTL},      // the inner square resizes
      {{197, 102}, 1, false, dmSizeTR},
      {{102, 157}, 1, false, dmSizeBL},
      {{197, 157}, 1, false, dmSizeBR},
      {{95, 95}, 1, false, dmSizeTL},        // the resize square reaches outside too
      {{108, 108}, 1, false, dmMove},        // inside, beyond the resize square
      {{111, 111}, 1, false, dmMove},
      {{89, 100}, 1, false, dmNone},         // 11 pixels off: no zone
      // Texts: inside always moves, outside near a corner turns; never resize.
      {{102, 102}, 1, true, dmMove},
      {{96, 96}, 1, true, dmRotateTL},
      {{197, 157}, 1, true, dmMove},
      // At twice the zoom the zones are half as many page pixels.
      {{96, 96}, 2, false, dmRotateTL},      // 4 off: within Round(10 / 2) = 5, beyond Round(5 / 2) = 2
      {{94, 94}, 2, false, dmNone},          // 6 off: beyond Round(10 / 2) = 5
      {{101, 101}, 2, false, dmSizeTL},      // 1 in: within Round(5 / 2) = 2
      {{103, 103}, 2, false, dmMove},
      // Zoomed out the zones grow.
      {{85, 85}, 0.5, false, dmRotateTL},    // 15 off: within 20
      {{108, 108}, 0.5, false, dmSizeTL},    // 8 in: within 10
  };
  for (const TCase& c : cases)
    EXPECT_EQ(HoverDragMode(c.q, frame, c.scale, c.text), c.mode)
        << c.q.x() << "," << c.q.y() << " scale " << c.scale << (c.text ? " text" : "");
}

TEST(LayoutGeometry, CursorsOfTheDragModes) {
  EXPECT_EQ(CursorOfDragMode(dmNone), 111);
  EXPECT_EQ(CursorOfDragMode(dmMove), 112);
  for (int m = dmSizeTL; m <= dmSizeBR; ++m) EXPECT_EQ(CursorOfDragMode(m), 113);
  for (int m = dmRotateTL; m <= dmRotateBR; ++m) EXPECT_EQ(CursorOfDragMode(m), 114);
}

TEST(LayoutGeometry, GridSnapsTheDisplacementHalvesToEven) {
  struct TCase {
    int d, grid, expect;
  };
  const TCase cases[] = {{149, 100, 100}, {151, 100, 200}, {150, 100, 200}, {250, 100, 200}, {-149, 100, -100},
                         {-150, 100, -200}, {49, 100, 0},   {7, 5, 5},       {0, 100, 0},     {37, 0, 37}};
  for (const TCase& c : cases) EXPECT_EQ(SnapToGrid(c.d, c.grid), c.expect) << c.d << " / " << c.grid;
}

TEST(LayoutGeometry, AnchorPointsAndBoundsAgree) {
  const QRectF r(QPointF(10, 20), QPointF(110, 80));
  const QPointF expect[9] = {{10, 20}, {60, 20}, {110, 20}, {110, 50}, {110, 80},
                             {60, 80}, {10, 80}, {10, 50}, {60, 50}};
  for (int a = 1; a <= 9; ++a) {
    EXPECT_EQ(AnchorPoint(r, a), expect[a - 1]) << a;
    // Putting the anchor back where it was gives the same rectangle.
    EXPECT_EQ(BoundsAtAnchor(a, expect[a - 1].x(), expect[a - 1].y(), r.width(), r.height()), r) << a;
  }
  // Anchor 5 (bottom-right) at (300, 400): the right edge lies at 300.
  EXPECT_EQ(BoundsAtAnchor(5, 300, 400, 100, 60), QRectF(QPointF(200, 340), QPointF(300, 400)));
}

TEST(LayoutGeometry, FieldValues) {
  struct TAngle {
    int in, out;
  };
  for (const TAngle& a : {TAngle{200, -160}, TAngle{-540, -180}, TAngle{190, -170}, TAngle{180, 180},
                          TAngle{-180, -180}, TAngle{540, 180}, TAngle{-190, 170}, TAngle{3610, 10}, TAngle{0, 0}})
    EXPECT_EQ(AngleIn180(a.in), a.out) << a.in;

  struct TPercent {
    int in, shown, alpha;
  };
  for (const TPercent& p : {TPercent{150, 100, 255}, TPercent{-5, 0, 0}, TPercent{50, 50, 128}, TPercent{100, 100, 255},
                            TPercent{1, 1, 3}})
    EXPECT_EQ(ClampPercent(p.in), p.shown) << p.in;
  EXPECT_EQ(PercentToAlpha(150), 255);
  EXPECT_EQ(PercentToAlpha(-5), 0);
  EXPECT_EQ(PercentToAlpha(50), 128);
  // Shown and read back, every opacity byte lands within one step.
  for (int alpha = 0; alpha <= 255; ++alpha) EXPECT_LE(std::abs(PercentToAlpha(AlphaToPercent(alpha)) - alpha), 2);
}

TEST(LayoutGeometry, ValueKeys) {
  const QChar sep = QLocale().decimalPoint().front();
  for (QChar c : {QChar(u'+'), QChar(u'-'), QChar(u'0'), QChar(u'9'), sep, QChar(8), QChar(3), QChar(22)})
    EXPECT_TRUE(IsValueKey(c)) << int(c.unicode());
  for (QChar c : {QChar(u'a'), QChar(u'Я'), QChar(u' '), QChar(13), QChar(u'e')})
    EXPECT_FALSE(IsValueKey(c)) << int(c.unicode());
}
