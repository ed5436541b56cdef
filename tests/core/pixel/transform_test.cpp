/*
 * Checks that turning and transformed drawing of 32-bit bitmaps give exact, predictable pixels.
 * Quarter turns must equal the lossless Rotate methods, and other angles must give rounded output
 * sizes, transparent corners and fringe-free edges. DrawTransformed must match plain Draw for
 * whole-pixel shifts and must match BlendPixel applied to a RotateBitmap result. It must also
 * filter when shrinking, leave the target untouched for transforms it cannot use, and give the
 * same result with any work split. Most checks loop over the resampler kinds in kAllKinds, so each
 * rule must hold for every filter, not just one.
 */
#include "core/pixel/transform.h"

#include <gtest/gtest.h>

#include "tests/core/pixel/pixel_test_util.h"

using namespace pixel_test;

namespace {

// Every resampler kind; tests that loop over this list demand identical behaviour from all five
// filters.
const TResamplerKind kAllKinds[] = {TResamplerKind::rkNearest, TResamplerKind::rkLinear, TResamplerKind::rkCubic,
                                    TResamplerKind::rkLanczos, TResamplerKind::rkGaussian};

// Noise whose alpha is never 0 (a fully transparent pixel has no colour to
// keep once premultiplied).
TBitmap32 VisibleNoise(int w, int h, uint32_t seed) {
  // Setting bit 24 makes an alpha of 0 into 1 and leaves odd alphas and all colour channels as
  // they are.
  TBitmap32 b = Noise(w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, b.Pixel(x, y) | 0x01000000u);
  return b;
}

// An angle that reduces modulo 360 to a quarter turn must skip resampling entirely: the result
// equals a lossless Rotate call bit for bit, for every kind, and the draw settings of the source
// survive.
TEST(Transform, QuarterTurnsAreExactPixelMoves) {
  TBitmap32 src = Noise(7, 4, 3);
  src.DrawMode = TDrawMode::dmBlend;
  src.MasterAlpha = 9;
  struct Case {
    int angle;
    void (TBitmap32::*turn)();
  };
  // A positive angle turns counter-clockwise, so +90 equals Rotate270. The angles -270 and 450 (90
  // + 360) are the same turn, and nullptr means the result must equal an unchanged copy (0 and
  // 360).
  const Case cases[] = {{90, &TBitmap32::Rotate270}, {-270, &TBitmap32::Rotate270}, {450, &TBitmap32::Rotate270},
                        {180, &TBitmap32::Rotate180}, {-180, &TBitmap32::Rotate180}, {270, &TBitmap32::Rotate90},
                        {-90, &TBitmap32::Rotate90},  {0, nullptr},                  {360, nullptr}};
  for (TResamplerKind k : kAllKinds)
    for (const Case& c : cases) {
      TBitmap32 expect = src;
      // Calls the member function through the pointer in the table on the copy, turning it in
      // place.
      if (c.turn) (expect.*c.turn)();
      const TBitmap32 got = RotateBitmap(src, c.angle, k);
      EXPECT_TRUE(got == expect) << c.angle << " kind " << int(k);
      EXPECT_EQ(got.DrawMode, TDrawMode::dmBlend);
      EXPECT_EQ(got.MasterAlpha, 9);
    }
  // Counter-clockwise: the top-right pixel comes to the top-left.
  EXPECT_EQ(RotateBitmap(src, 90, TResamplerKind::rkLinear).Pixel(0, 0), src.Pixel(6, 0));
}

// Output sizes are the rotated bounding box rounded to the nearest pixel. For 100x50 at -30 the
// width is 100·0.866 + 50·0.5 = 111.6, giving 112, and the height is 100·0.5 + 50·0.866 = 93.3,
// giving 93. At 45 the size is 106.07, giving 106.
TEST(Transform, RotatedSizes) {
  struct Case {
    QSize src;
    double angle;
    QSize expect;
  };
  const Case cases[] = {{{100, 50}, 45, {106, 106}}, {{100, 50}, 90, {50, 100}}, {{100, 50}, -30, {112, 93}},
                        {{100, 50}, 180, {100, 50}}, {{1, 1}, 7, {1, 1}},        {{2000, 1000}, 7, {2107, 1236}}};
  for (const Case& c : cases) EXPECT_EQ(RotationFor(c.src, c.angle).size, c.expect) << c.angle;
  // The point given to RotatedBounds is the centre of the box. Turned 90, the 100x50 box becomes
  // 50x100 around (10, 20), so left = 10 - 25 = -15 and top = 20 - 50 = -30.
  const QRectF box = RotatedBounds(QPointF(10, 20), QSizeF(100, 50), 90);
  EXPECT_DOUBLE_EQ(box.left(), -15);
  EXPECT_DOUBLE_EQ(box.top(), -30);
  EXPECT_DOUBLE_EQ(box.width(), 50);
  EXPECT_DOUBLE_EQ(box.height(), 100);
  // The picture's centre goes to the centre of the turned box.
  const TRotation r = RotationFor(QSize(100, 50), 33);
  const QPointF c = r.srcToDst.map(QPointF(50, 25));
  EXPECT_NEAR(c.x(), r.size.width() / 2.0, 1e-9);
  EXPECT_NEAR(c.y(), r.size.height() / 2.0, 1e-9);
}

TEST(Transform, FortyFiveDegreesGrowsAndLeavesCornersTransparent) {
  const TBitmap32 src = Filled(100, 50, 0xFF2080C0u);
  for (TResamplerKind k : kAllKinds) {
    // The turned 100x50 picture is 106x106, with its centre at (53, 53).
    const TBitmap32 out = RotateBitmap(src, 45, k);
    ASSERT_EQ(out.Width(), 106);
    ASSERT_EQ(out.Height(), 106);
    // The four corners and (20, 20) lie outside the turned rectangle and must stay fully
    // transparent (value 0).
    for (QPoint p : {QPoint(0, 0), QPoint(105, 0), QPoint(0, 105), QPoint(105, 105), QPoint(20, 20)})
      EXPECT_EQ(out.Pixel(p.x(), p.y()), 0u) << int(k) << " " << p.x() << "," << p.y();
    EXPECT_EQ(out.Pixel(53, 53), 0xFF2080C0u) << int(k);
    EXPECT_EQ(out.Pixel(30, 60), 0xFF2080C0u) << int(k);
    int partial = 0;
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) {
        const TColor32 p = out.Pixel(x, y);
        if (AlphaOf(p) == 0) continue;
        // Edge pixels keep the exact unpremultiplied colour and differ only in alpha, so partial
        // coverage never darkens the colour.
        ASSERT_EQ(p & 0xFFFFFFu, 0x2080C0u) << int(k) << " " << x << "," << y;  // no dark fringe
        partial += AlphaOf(p) < 255;
      }
    // Nearest sampling covers a pixel fully or not at all; every other kind must produce many
    // partly covered edge pixels.
    if (k == TResamplerKind::rkNearest) {
      EXPECT_EQ(partial, 0);
    } else {
      EXPECT_GT(partial, 100) << int(k);  // anti-aliased edges
    }
  }
}

TEST(Transform, PositiveAnglesTurnCounterClockwise) {
  TBitmap32 src = Filled(60, 60, 0xFF0000FFu);
  src.FillRect(QRect(50, 0, 10, 60), 0xFFFF0000u);  // red right edge
  const TBitmap32 out = RotateBitmap(src, 45, TResamplerKind::rkLinear);
  // The turned 60x60 picture is 85 pixels wide (84.85 rounded), so c = 42.
  const int c = out.Width() / 2;
  // The red band about 25 pixels right of the centre, turned 45 degrees counter-clockwise, lands
  // about 17.7 pixels right of and above the centre. The point below and to the right comes from
  // the bottom middle, which stays blue.
  EXPECT_EQ(out.Pixel(c + 17, c - 17), 0xFFFF0000u);  // the right edge moved up
  EXPECT_EQ(out.Pixel(c + 17, c + 17), 0xFF0000FFu);
}

// With an identity or whole-pixel translation, DrawTransformed must give exactly what Draw gives,
// in both modes and with master alpha. Gaussian is left out of this list. The shift (10, 9) pushes
// the 13x11 picture past the 20x16 ground on both axes (23 > 20, 20 > 16), so clipping is compared
// as well.
TEST(Transform, IdentityAndWholePixelShiftsMatchDraw) {
  const TBitmap32 src = VisibleNoise(13, 11, 4);
  const TBitmap32 ground = Noise(20, 16, 5);
  const TResamplerKind interpolating[] = {TResamplerKind::rkNearest, TResamplerKind::rkLinear,
                                          TResamplerKind::rkCubic, TResamplerKind::rkLanczos};
  for (TResamplerKind k : interpolating)
    for (TDrawMode mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend})
      for (QPoint shift : {QPoint(0, 0), QPoint(5, -3), QPoint(10, 9)}) {
        TBitmap32 s = src;
        s.DrawMode = mode;
        s.MasterAlpha = 140;
        TBitmap32 expect = ground;
        expect.Draw(shift.x(), shift.y(), s);
        TBitmap32 got = ground;
        DrawTransformed(got, s, QTransform::fromTranslate(shift.x(), shift.y()), k);
        EXPECT_TRUE(got == expect) << int(k) << " mode " << int(mode) << " shift " << shift.x();
      }
}

// Drawing the turned picture in blend mode must equal BlendPixel of the separately turned picture
// over the ground, with the same master alpha, at every pixel.
TEST(Transform, BlendMatchesBlendPixelOfTheTurnedPicture) {
  TBitmap32 src = Noise(40, 30, 6);
  const TRotation rot = RotationFor(QSize(40, 30), 20);
  const TBitmap32 ground = Noise(rot.size.width(), rot.size.height(), 7);
  for (TResamplerKind k : kAllKinds) {
    // The turned copy is made while the source is still in opaque mode. The mode is reset to
    // opaque at the end of each loop pass, so every kind's RotateBitmap sees the same source.
    const TBitmap32 turned = RotateBitmap(src, 20, k);
    src.DrawMode = TDrawMode::dmBlend;
    src.MasterAlpha = 100;
    TBitmap32 got = ground;
    DrawTransformed(got, src, rot.srcToDst, k);
    for (int y = 0; y < got.Height(); ++y)
      for (int x = 0; x < got.Width(); ++x)
        ASSERT_EQ(got.Pixel(x, y), BlendPixel(turned.Pixel(x, y), ground.Pixel(x, y), 100))
            << int(k) << " " << x << "," << y;
    src.DrawMode = TDrawMode::dmOpaque;
  }
}

// In opaque mode, a destination pixel takes the source value, alpha included, only where its
// centre maps onto the picture. Every other pixel keeps the green ground.
TEST(Transform, OpaqueModeReplacesCoveredPixelsOnly) {
  TBitmap32 src = Filled(40, 20, 0x80FF0000u);  // opaque mode carries alpha as it is
  const TRotation rot = RotationFor(QSize(40, 20), 45);
  for (TResamplerKind k : kAllKinds) {
    TBitmap32 dst = Filled(rot.size.width(), rot.size.height(), 0xFF00FF00u);
    DrawTransformed(dst, src, rot.srcToDst, k);
    int replaced = 0;
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x) {
        const TColor32 p = dst.Pixel(x, y);
        ASSERT_TRUE(p == 0x80FF0000u || p == 0xFF00FF00u) << int(k) << " " << x << "," << y;
        // Replaced exactly where the pixel's centre falls on the picture.
        const QPointF c = rot.srcToDst.inverted().map(QPointF(x + 0.5, y + 0.5));
        const bool inside = c.x() >= 0 && c.y() >= 0 && c.x() < 40 && c.y() < 20;
        // Centres whose source coordinate falls within 1e-6 of a whole pixel line on either axis
        // are not checked. There, inside or outside depends on rounding of the inverse map.
        if (std::abs(c.x() - std::nearbyint(c.x())) > 1e-6 && std::abs(c.y() - std::nearbyint(c.y())) > 1e-6) {
          EXPECT_EQ(p == 0x80FF0000u, inside) << int(k) << " " << x << "," << y;
        }
        replaced += p == 0x80FF0000u;
      }
    // The picture covers 40 × 20 = 800 pixels; the tolerance allows for edge pixels decided by
    // where their centres fall.
    EXPECT_NEAR(replaced, 800, 30) << int(k);  // the picture's area
  }
}

// Scaling by 0.25 maps each target pixel onto a 4x4 block of the checker. The filtering kinds must
// average that block to about half red (127.5 ± 4) rather than pick single source pixels. Two
// border pixels on each side are not checked.
TEST(Transform, ShrinkingTransformFilters) {
  const TBitmap32 checker = Checker(200, 200);
  for (TResamplerKind k : {TResamplerKind::rkLinear, TResamplerKind::rkCubic, TResamplerKind::rkLanczos}) {
    TBitmap32 dst(50, 50);
    DrawTransformed(dst, checker, QTransform::fromScale(0.25, 0.25), k);
    for (int y = 2; y < 48; ++y)
      for (int x = 2; x < 48; ++x) ASSERT_NEAR(RedOf(dst.Pixel(x, y)), 127.5, 4) << int(k) << " " << x << "," << y;
  }
}

TEST(Transform, UnusableTransformsDrawNothing) {
  const TBitmap32 src = Noise(8, 8, 1);
  TBitmap32 dst = Filled(10, 10, 0xFF123456u);
  const TBitmap32 before = dst;
  // All four linear coefficients are zero, so the determinant is 0 and there is no inverse; only
  // the translation (1, 1) remains.
  DrawTransformed(dst, src, QTransform(0, 0, 0, 0, 1, 1), TResamplerKind::rkLinear);                // singular
  // The nonzero third-column terms (0.01) make the transform projective.
  DrawTransformed(dst, src, QTransform(1, 0, 0.01, 0, 1, 0.01, 0, 0, 1), TResamplerKind::rkLinear);  // projective
  // The 8x8 picture shifted by (50, 50) lies wholly beyond the 10x10 target.
  DrawTransformed(dst, src, QTransform::fromTranslate(50, 50), TResamplerKind::rkLanczos);          // outside
  EXPECT_TRUE(dst == before);
  EXPECT_TRUE(RotateBitmap(TBitmap32(), 30, TResamplerKind::rkLinear).Empty());
}

// TScopedWorkSplit sets how many parts the work is split into for its scope. Results with 3 parts
// and with 0 must equal the single-part reference bit for bit.
TEST(Transform, SameResultWithAnyNumberOfThreads) {
  const TBitmap32 src = Noise(500, 300, 8);
  for (TResamplerKind k : {TResamplerKind::rkLinear, TResamplerKind::rkLanczos}) {
    TBitmap32 ref;
    {
      TScopedWorkSplit one(1);
      ref = RotateBitmap(src, 7, k);
    }
    for (int parts : {3, 0}) {
      TScopedWorkSplit split(parts);
      EXPECT_TRUE(RotateBitmap(src, 7, k) == ref) << int(k) << " " << parts;
    }
  }
}

}  // namespace
