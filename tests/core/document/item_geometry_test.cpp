// Angles, colour tables and the geometry of items on a canvas.

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/image_item.h"
#include "core/document/person.h"
#include "core/document/primitive.h"
#include "core/document/text_item.h"

namespace {

// Only magnitudes above 3600 are reduced, by a remainder that keeps the sign of the input: -3605
// gives -5, while ±3600 stays as it is. 2^40 checks that a 64-bit input still reduces into the
// 32-bit result.
TEST(ItemAngle, MagnitudesAbove3600KeepTheSignedRemainder) {
  struct TCase {
    int64_t in;
    int32_t out;
  };
  const TCase cases[] = {{3601, 1}, {-3605, -5}, {3600, 3600}, {-3600, -3600}, {7300, 100},
                         {359, 359}, {-90, -90}, {int64_t(1) << 40, int32_t((int64_t(1) << 40) % 3600)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalizeItemAngle(c.in), c.out);
  }
  // A text's angle setter applies the same reduction.
  TalbText t;
  t.SetAngle(3601);
  EXPECT_EQ(t.Angle(), 1);
}

// The shift is the channel's correction plus the brightness. Red moves by 10 + 5 = 15, so 250
// clamps to 255; green moves by -15, so 0 clamps to 0 and 20 gives 5; blue moves by 5.
TEST(ItemColourTables, EachChannelShiftsByItsCorrectionPlusBrightnessAndClamps) {
  TTWLUTArray r{}, g{}, b{};
  RebuildLUTs(10, -20, 0, 5, r, g, b);
  EXPECT_EQ(r[0], 15);
  EXPECT_EQ(r[250], 255);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[20], 5);
  EXPECT_EQ(b[100], 105);
  // Values from damaged files must not overflow.
  RebuildLUTs(INT32_MAX, INT32_MIN, 0, 0, r, g, b);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(g[255], 0);
  EXPECT_EQ(b[9], 9);
  // Here blue's shift is INT32_MIN + INT32_MAX = -1, so 255 gives 254. This shows the sums are
  // formed without wrapping before clamping.
  RebuildLUTs(INT32_MAX, 0, INT32_MIN, INT32_MAX, r, g, b);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(g[0], 255);
  EXPECT_EQ(b[255], 254);

  // The setters rebuild the tables. Red 100 gives r[0] = 100, and blue -100 gives b[255] = 155.
  // After brightness is clamped to kCorrectionLimit, green (correction 0) reads 100 at index 0.
  TalbPerson p(QString{});
  p.SetRGBBright(100, 0, -100, 0);
  EXPECT_EQ(p.RLut()[0], 100);
  EXPECT_EQ(p.BLut()[255], 155);
  p.SetBright(1000);  // outside the dialogs' range
  EXPECT_EQ(p.Bright(), kCorrectionLimit);
  EXPECT_EQ(p.GLut()[0], 100);
}

// Whole turns must return the point exactly, not just nearly. Taken relative to the centre, (-50,
// -25) turns 90 degrees into (-25, 50): counter-clockwise on a canvas whose y grows downward. 270
// equals -90.
TEST(RotatePoints, WholeTurnsLeavePointsAndQuarterTurnGoesCounterClockwise) {
  const TFloatPoint c{100, 100};
  const TFloatPoint topLeft{50, 75};  // of a 100 x 50 box centred at c
  for (int a : {0, 360, -720}) {
    TFloatPoint p = topLeft;
    RotatePoints(&p, 1, a, c);
    EXPECT_EQ(p, topLeft) << a;
  }
  struct TCase {
    int angle;
    float x, y;
  };
  const TCase cases[] = {{90, 75, 150}, {180, 150, 125}, {-90, 125, 50}, {270, 125, 50}};
  for (const TCase& tc : cases) {
    TFloatPoint p = topLeft;
    RotatePoints(&p, 1, tc.angle, c);
    EXPECT_NEAR(p.X, tc.x, 1e-4) << tc.angle;
    EXPECT_NEAR(p.Y, tc.y, 1e-4) << tc.angle;
  }
}

// Item X and Y run from -1 to 1, with Y pointing up. X = 0.5 on 800 maps to 800 * 1.5 / 2 = 600,
// and Y = 0.5 on 600 maps to 600 * 0.5 / 2 = 150. The rect is that centre plus or minus half the
// ready picture's size times the scale.
TEST(ItemGeometry, FrameRectsOfPersonsGraphicsAndTexts) {
  const int cw = 800, ch = 600;

  TalbPerson p(QString{});
  p.X = 0.5;
  p.Y = 0.5;
  p.ReadyWithText.SetSize(100, 60);
  TFloatPoint centre;
  EXPECT_EQ(p.GetFrameRect(cw, ch, centre, 1.0), (TIntRect{550, 120, 650, 180}));
  EXPECT_EQ(centre, (TFloatPoint{600, 150}));
  // Half sizes scaled: 100 * 0.25 / 2 = 12.5 and 7.5, rounded half to even.
  EXPECT_EQ(p.GetFrameRect(cw, ch, centre, 0.25), (TIntRect{588, 142, 612, 158}));

  // Graphic sizes are fractions of the full -1..1 span: 0.5 * 800 / 2 = 200 wide and 1.0 * 600 / 2
  // = 300 high, around (400, 300).
  TalbImage g;
  g.X = 0;
  g.Y = 0;
  g.SetSize(0.5, 1.0);  // a quarter of the page wide, half of it high
  EXPECT_EQ(g.GetFrameRect(cw, ch, centre), (TIntRect{300, 150, 500, 450}));

  TalbText t;
  t.X = -1;
  t.Y = 1;
  t.ReadyBMP.SetSize(40, 20);
  EXPECT_EQ(t.GetFrameRect(cw, ch, centre), (TIntRect{-20, -10, 20, 10}));
}

// The 100 x 50 frame sits at (100, 100). Turned 90 degrees, corner offset (-50, -25) becomes (-25,
// 50), giving (75, 150), and (50, 25) becomes (25, -50), giving (125, 50).
TEST(ItemGeometry, CornersTurnWithTheItemAngleOrTheGivenOne) {
  TalbPerson p(QString{});
  p.X = 0;
  p.Y = 0;
  p.ReadyWithText.SetSize(100, 50);
  p.SetAngle(90);
  TFloatPoint lt, lb, rt, rb;
  p.GetFrameCoords(lt, lb, rt, rb, 200, 200, 1.0);
  EXPECT_NEAR(lt.X, 75, 1e-4);
  EXPECT_NEAR(lt.Y, 150, 1e-4);
  EXPECT_NEAR(rb.X, 125, 1e-4);
  EXPECT_NEAR(rb.Y, 50, 1e-4);
  // The one-for-all vignette turns by the project's angle instead.
  p.GetFrameCoordsO2A(lt, lb, rt, rb, 200, 200, 0, 2.0);
  EXPECT_EQ(lt, (TFloatPoint{0, 50}));
  EXPECT_EQ(lb, (TFloatPoint{0, 150}));
  EXPECT_EQ(rt, (TFloatPoint{200, 50}));
  EXPECT_EQ(rb, (TFloatPoint{200, 150}));
}

// Bounds are the centre plus or minus half the size. Because Y points up, Top (0.625) is above
// Bottom (0.375). On 400 x 400 they map to x 150..250 and y (1 - 0.625) * 200 = 75 through 125.
TEST(ItemGeometry, GraphicLocationIsTheBoxOfTheTurnedLayer) {
  TalbImage g;
  g.X = 0;
  g.Y = 0.5;
  g.SetSize(0.5, 0.25);
  const TFloatRect b = g.Bounds();
  EXPECT_FLOAT_EQ(b.Left, -0.25f);
  EXPECT_FLOAT_EQ(b.Top, 0.625f);
  EXPECT_FLOAT_EQ(b.Right, 0.25f);
  EXPECT_FLOAT_EQ(b.Bottom, 0.375f);

  TFloatRect r = g.GetLocation(400, 400);
  EXPECT_FLOAT_EQ(r.Left, 150);
  EXPECT_FLOAT_EQ(r.Top, 75);
  EXPECT_FLOAT_EQ(r.Right, 250);
  EXPECT_FLOAT_EQ(r.Bottom, 125);

  g.SetAngle(90);  // 100 x 50 turned: 50 x 100 about (200, 100)
  r = g.GetLocation(400, 400);
  EXPECT_NEAR(r.Left, 175, 1e-3);
  EXPECT_NEAR(r.Top, 50, 1e-3);
  EXPECT_NEAR(r.Right, 225, 1e-3);
  EXPECT_NEAR(r.Bottom, 150, 1e-3);

  // At 45 degrees the half-width of the box around a 100 x 50 layer is (50 + 25) / sqrt 2, about
  // 53.03.
  g.SetAngle(45);
  r = g.GetLocation(400, 400);
  const float half = static_cast<float>(75 / std::sqrt(2.0));  // (50 + 25) / sqrt 2
  EXPECT_NEAR(r.Left, 200 - half, 1e-3);
  EXPECT_NEAR(r.Bottom, 100 + half, 1e-3);
}

}  // namespace
