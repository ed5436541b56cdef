// The liquify brush profile, the displacement field and the render.
#include <gtest/gtest.h>

#include "editor/core/liquify.h"

namespace {

TEST(Liquify, Profiles) {
  struct Row {
    const char* what;
    float value;
    float expected;
  };
  // The feather row at 0.9 matches (1 - 0.9) / 0.3. Pinch 1 stays 1 inside the circle, and pinch
  // -1 is non-zero only at r = 0.
  const Row rows[] = {
      {"pinch outside the unit circle", PinchProfile(0.3f, 1.0f), 0.0f},
      {"pinch 1 is flat", PinchProfile(1.0f, 0.7f), 1.0f},
      {"pinch -1 only at the centre", PinchProfile(-1.0f, 0.0f), 1.0f},
      {"pinch -1 elsewhere", PinchProfile(-1.0f, 0.01f), 0.0f},
      {"pinch 0 is 1 - r", PinchProfile(0.0f, 0.25f), 0.75f},
      // e = 1 / 0.7: |1 - 0.9^e|^0.7 = 0.1397^0.7 = 0.2522
      {"pinch 0.3 at 0.9", PinchProfile(0.3f, 0.9f), 0.2522f},
      {"pinch 0.3 at the centre", PinchProfile(0.3f, 0.0f), 1.0f},
      {"feather 0.3 inside is 1", FeatherProfile(0.3f, 0.5f), 1.0f},
      {"feather 0.3 at 0.9", FeatherProfile(0.3f, 0.9f), 0.3333f},
      {"no feather", FeatherProfile(0.0f, 0.99f), 1.0f},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.value, r.expected, 1e-4) << r.what;

  // Weight depends only on the distance from the centre and multiplies the pinch and feather
  // profiles. The point (0.8, 0.8) lies at 1.13, outside the circle, so it gets 0.
  TGenericBrush b;
  b.SetPressure(2.0f);  // kept at 1
  b.SetPinch(0.3f);
  b.SetFeather(0.3f);
  EXPECT_EQ(b.Pressure(), 1.0f);
  EXPECT_NEAR(b.Weight(0.0f, 0.0f), 1.0f, 1e-6);
  EXPECT_NEAR(b.Weight(0.9f, 0.0f), 0.2522f * 0.3333f, 1e-4);
  EXPECT_NEAR(b.Weight(0.0f, -0.9f), b.Weight(0.9f, 0.0f), 1e-6);
  EXPECT_EQ(b.Weight(0.8f, 0.8f), 0.0f);
}

// Vectors are fixed point with 65536 to a pixel. Half a cell between (10, 10) and (11, 10) gives
// (65536 + 131072) / 2 = 98304 and -65536 / 2 = -32768.
TEST(Liquify, FieldIsSparseAndSamplesBilinearlyWithItsEdgeExtended) {
  TVectorField f;
  f.Reset(200, 100);
  EXPECT_EQ(f.At(150, 50), (TFixedVector{0, 0}));
  f.Set(10, 10, {65536, -65536});
  f.Set(11, 10, {131072, 0});
  EXPECT_EQ(f.Sample(10 * 65536, 10 * 65536), (TFixedVector{65536, -65536}));
  EXPECT_EQ(f.Sample(10 * 65536 + 32768, 10 * 65536), (TFixedVector{98304, -32768}));
  f.Set(0, 0, {7, 9});
  EXPECT_EQ(f.Sample(-5 * 65536, -3 * 65536), (TFixedVector{7, 9})) << "outside reads the edge";
  EXPECT_EQ(f.At(-1, -1), (TFixedVector{7, 9}));
}

TBitmap32 Edge(int w, int h, int edgeX) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, x < edgeX ? 0xFF000000u : 0xFFFFFFFFu);
  return b;
}

TEST(Liquify, DraggingRightPushesTheContentRight) {
  TBitmap32 pic = Edge(40, 40, 20);
  const TBitmap32 snap = pic;
  TLiquify lq;
  // The brush is 21 cells with pressure 99. The centre cell holds 0.99 * 65536 = 64880.6, rounded
  // to 64881.
  lq.PrepareLiquify(40, 40, 21, 99);
  // The centre cell's weight is the pressure 0.99.
  EXPECT_EQ(lq.BrushCell(10, 10), (TFixedVector{64881, 64881}));
  // The returned rectangle is the 21 x 21 brush square around (20, 20), from 10 to 30.
  EXPECT_EQ(lq.Dab(pic, snap, QPoint(18, 20), QPoint(20, 20), nullptr), QRect(10, 10, 21, 21));
  // Drag of 2 to the right: the backward vector (-2 px) averaged with 0 is -1 px.
  EXPECT_EQ(lq.LastDelta(), (TFixedVector{-65536, 0}));
  // Pixel (20, 20) now shows the snapshot at x = 20 - 0.99: almost black.
  EXPECT_EQ(lq.Field().At(20, 20), (TFixedVector{-64881, 0}));
  // Sampling at x = 19.01 takes 0.01 of the white at 20: 255 * 0.01 = 2.55, giving 2.
  EXPECT_EQ(pic.Pixel(20, 20), 0xFF020202u);
  // Pixels beyond the brush keep their colour.
  EXPECT_EQ(pic.Pixel(35, 20), 0xFFFFFFFFu);
  EXPECT_EQ(pic.Pixel(5, 20), 0xFF000000u);
}

// Dabs running past every side sample only the one-colour picture, since the field and the
// snapshot read their edge beyond the border.
TEST(Liquify, WarpsAlongTheBorderPullInTheBorderNotTransparency) {
  TBitmap32 pic(30, 30);
  pic.Clear(0xFF4080C0u);
  const TBitmap32 snap = pic;
  TLiquify lq;
  lq.PrepareLiquify(30, 30, 24, 99);
  QPoint prev(0, 0);
  for (QPoint p : {QPoint(6, 3), QPoint(12, 0), QPoint(20, 4), QPoint(29, 29), QPoint(0, 29)}) {
    lq.Dab(pic, snap, prev, p, nullptr);
    prev = p;
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(pic.Pixel(x, y), 0xFF4080C0u) << x << "," << y;
}

// The selection is all zero, so the render leaves every pixel as in the snapshot.
TEST(Liquify, SelectionLimitsTheRender) {
  TBitmap32 pic = Edge(40, 40, 20);
  const TBitmap32 snap = pic;
  TSelectionCoverage sel;
  sel.width = sel.height = 40;
  sel.alpha.assign(1600, 0);
  TLiquify lq;
  lq.PrepareLiquify(40, 40, 21, 99);
  lq.Dab(pic, snap, QPoint(18, 20), QPoint(20, 20), &sel);
  EXPECT_EQ(pic, snap);
}

}  // namespace
