/*
 * Checks ResizeBitmap, StretchDraw and StretchDrawExtended for each resampler kind. The tests
 * cover flat and finely patterned pictures, where samples fall, alpha-weighted colour and blending
 * with master alpha. They also cover clipping, source rectangles past the picture, degenerate
 * sizes and drawing onto itself. Output must be identical for every work split and for both filter
 * paths. Many checks compare one call with a result built from simpler calls rather than with
 * fixed values.
 */
#include "core/pixel/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/core/pixel/pixel_test_util.h"

using namespace pixel_test;

namespace {

// kFilters leaves out nearest, which picks pixels instead of averaging them and so cannot pass the
// smoothing checks.
const TResamplerKind kAllKinds[] = {TResamplerKind::rkNearest, TResamplerKind::rkLinear, TResamplerKind::rkCubic,
                                    TResamplerKind::rkLanczos, TResamplerKind::rkGaussian};
const TResamplerKind kFilters[] = {TResamplerKind::rkLinear, TResamplerKind::rkCubic, TResamplerKind::rkLanczos,
                                   TResamplerKind::rkGaussian};

TEST(Resample, UniformPictureStaysUniformAtEveryScale) {
  const TColor32 colours[] = {0xFF336699u, 0x80C08040u, 0x00FFFFFFu};
  // Sizes include 1 × 1 and extreme aspect ratios, both up and down. The colours include alpha 128
  // and a fully transparent white, whose colour must survive too.
  const QSize sizes[] = {{5, 3}, {1, 1}, {100, 61}, {37, 60}, {200, 7}, {3, 400}};
  for (TResamplerKind k : kAllKinds)
    for (TColor32 c : colours)
      for (QSize s : sizes) {
        const TBitmap32 out = ResizeBitmap(Filled(37, 23, c), s.width(), s.height(), k);
        ASSERT_EQ(out.Width(), s.width());
        ASSERT_EQ(out.Height(), s.height());
        for (int y = 0; y < out.Height(); ++y)
          for (int x = 0; x < out.Width(); ++x)
            ASSERT_EQ(out.Pixel(x, y), c) << int(k) << " " << std::hex << c << std::dec << " " << s.width() << "x"
                                          << s.height() << " at " << x << "," << y;
      }
}

TEST(Resample, FineCheckerboardShrinksToGrey) {
  const TBitmap32 checker = Checker(240, 180);
  // Integer, non-integer and extreme factors; 0.02 shrinks the checkerboard to 4 × 3.
  const double factors[] = {0.5, 0.37, 1.0 / 3, 0.1, 0.02};
  for (TResamplerKind k : kFilters)
    for (double f : factors) {
      const int w = std::max(1, int(240 * f)), h = std::max(1, int(180 * f));
      const TBitmap32 out = ResizeBitmap(checker, w, h, k);
      // Twice the distance from mid grey. The border is looser: extending
      // the edge pixel cannot continue the pattern.
      int worstInside = 0, worstBorder = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const TColor32 p = out.Pixel(x, y);
          ASSERT_EQ(AlphaOf(p), 255);
          ASSERT_TRUE(RedOf(p) == GreenOf(p) && GreenOf(p) == BlueOf(p));
          // d = |2R − 255| is 1 for both 127 and 128, so a limit of 3 allows R from 126 to 129.
          const int d = std::abs(2 * int(RedOf(p)) - 255);
          if (x == 0 || y == 0 || x == w - 1 || y == h - 1) worstBorder = std::max(worstBorder, d);
          else worstInside = std::max(worstInside, d);
        }
      EXPECT_LE(worstInside, 3) << "kind " << int(k) << " factor " << f;
      // At the border, d up to 20 allows R from 118 to 137.
      EXPECT_LE(worstBorder, 2 * 10) << "kind " << int(k) << " factor " << f;
    }
  // Picking pixels aliases: a halved checkerboard is all one colour.
  const TBitmap32 nearest = ResizeBitmap(checker, 120, 90, TResamplerKind::rkNearest);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(nearest.Pixel(x, y), nearest.Pixel(0, 0));
}

TEST(Resample, UnscaledAxesAreCopiedExactly) {
  const TBitmap32 src = Noise(29, 17, 5);
  for (TResamplerKind k : kAllKinds) {
    // At the same size, every kind must return the picture unchanged.
    EXPECT_TRUE(ResizeBitmap(src, 29, 17, k) == src) << int(k);
    // Only the height changes: each column is filtered on its own.
    const TBitmap32 tall = ResizeBitmap(src, 29, 40, k);
    // Matching a lone column shows there is no horizontal mixing when only the height changes.
    const TBitmap32 column = ResizeBitmap(src.Copy(QRect(11, 0, 1, 17)), 1, 40, k);
    for (int y = 0; y < 40; ++y) ASSERT_EQ(tall.Pixel(11, y), column.Pixel(0, y)) << int(k) << " " << y;
  }
}

TEST(Resample, LinearSamplesAtPixelCentres) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, 0xFF000000u);
  src.SetPixel(1, 0, 0xFFFFFFFFu);
  const TBitmap32 out = ResizeBitmap(src, 4, 1, TResamplerKind::rkLinear);
  // Output pixel x samples source position (x + 0.5) · 2/4 − 0.5. At 0.25 that gives 0.25 × 255 =
  // 63.75, which rounds to 64. At 0.75 it gives 191.25, which rounds to 191. Positions outside
  // 0..1 take the edge pixels, 0 and 255.
  const int expect[] = {0, 64, 191, 255};  // centres at -0.25, 0.25, 0.75, 1.25 source pixels
  for (int x = 0; x < 4; ++x) EXPECT_EQ(RedOf(out.Pixel(x, 0)), expect[x]) << x;
}

TEST(Resample, TransparentColourDoesNotBleed) {
  // Opaque white next to transparent black: every visible result pixel is
  // white, whatever the kernel, up or down.
  TBitmap32 src(40, 30);
  src.FillRect(QRect(0, 0, 17, 30), 0xFFFFFFFFu);
  for (TResamplerKind k : kAllKinds)
    for (QSize s : {QSize(13, 9), QSize(97, 71)}) {
      // 13 × 9 shrinks and 97 × 71 enlarges the 40 × 30 picture.
      const TBitmap32 out = ResizeBitmap(src, s.width(), s.height(), k);
      bool sawEdge = false;
      for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
          const TColor32 p = out.Pixel(x, y);
          // Colour is weighted by alpha, so transparent black adds only transparency, never
          // darkness.
          if (AlphaOf(p) > 0) {
            ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu) << int(k) << " at " << x << "," << y;
          }
          sawEdge |= AlphaOf(p) > 0 && AlphaOf(p) < 255;
        }
      // Nearest only copies source pixels, so it makes no partly transparent ones.
      if (k != TResamplerKind::rkNearest) {
        EXPECT_TRUE(sawEdge) << int(k);
      }
    }
}

TEST(Resample, GreyPictureWithZeroAlphaKeepsItsGrey) {
  // A mask stored as grey pixels with alpha 0 is scaled on its grey.
  TBitmap32 mask(50, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) mask.SetPixel(x, y, (x < 25 ? 0x40u : 0xC0u) * 0x010101u);
  const TBitmap32 small = ResizeBitmap(mask, 10, 10, TResamplerKind::rkLinear);
  // Although every alpha is 0, the channels are still averaged, so the halves keep their greys and
  // the middle column lands between them.
  EXPECT_EQ(small.Pixel(0, 5), 0x404040u);
  EXPECT_EQ(small.Pixel(9, 5), 0xC0C0C0u);
  EXPECT_EQ(AlphaOf(small.Pixel(4, 5)), 0);
  EXPECT_GT(BlueOf(small.Pixel(5, 5)), 0x40);
  EXPECT_LT(BlueOf(small.Pixel(5, 5)), 0xC0);
}

TEST(Resample, BlendMatchesBlendPixelWithMasterAlpha) {
  const TBitmap32 src = Noise(23, 19, 9);
  const TBitmap32 ground = Noise(41, 33, 10);
  for (TResamplerKind k : kAllKinds)
    for (uint8_t ma : {uint8_t(255), uint8_t(100)}) {
      const TBitmap32 scaled = ResizeBitmap(src, 41, 33, k);
      TBitmap32 blended = ground;
      TBitmap32 s = src;
      s.DrawMode = TDrawMode::dmBlend;
      s.MasterAlpha = ma;
      // A blend draw must equal resizing first and then blending each pixel with the master alpha.
      StretchDraw(blended, blended.BoundsRect(), s, s.BoundsRect(), k);
      for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 41; ++x)
          ASSERT_EQ(blended.Pixel(x, y), BlendPixel(scaled.Pixel(x, y), ground.Pixel(x, y), ma))
              << int(k) << " " << int(ma) << " at " << x << "," << y;
      // Opaque mode ignores the master alpha and copies alpha too.
      TBitmap32 copied = ground;
      s.DrawMode = TDrawMode::dmOpaque;
      StretchDraw(copied, copied.BoundsRect(), s, s.BoundsRect(), k);
      EXPECT_TRUE(copied == scaled) << int(k);
    }
}

TEST(Resample, ClippedDrawEqualsPartOfFullDraw) {
  const TBitmap32 src = Noise(31, 27, 11);
  struct Case {
    QRect dstRect;
    QRect srcRect;
  };
  // Each target rectangle sticks out of the 50 × 40 canvas.
  const Case cases[] = {
      {QRect(-20, -10, 80, 60), QRect(0, 0, 31, 27)},   // upscale, sticking out top-left
      {QRect(30, 25, 45, 41), QRect(3, 2, 20, 20)},     // part of the source, sticking out bottom-right
      {QRect(-7, 5, 20, 12), QRect(0, 0, 31, 27)},      // shrink
  };
  for (TResamplerKind k : kAllKinds)
    for (const Case& c : cases) {
      // The same draw onto a canvas big enough to hold all of dstRect.
      TBitmap32 big = Filled(300, 300, 0xFF102030u);
      // Moving by 100 puts all of dstRect inside the 300 × 300 canvas. Its 50 × 40 window at
      // 100,100 is what the small canvas must hold, so clipping may not move where samples fall.
      StretchDraw(big, c.dstRect.translated(100, 100), src, c.srcRect, k);
      TBitmap32 small = Filled(50, 40, 0xFF102030u);
      StretchDraw(small, c.dstRect, src, c.srcRect, k);
      EXPECT_TRUE(small == big.Copy(QRect(100, 100, 50, 40))) << int(k) << " " << c.dstRect.x();
    }
}

TEST(Resample, SourceRectBeyondPictureLeavesThoseTargetsAlone) {
  const TBitmap32 red = Filled(10, 10, 0xFFFF0000u);
  for (TResamplerKind k : kAllKinds) {
    TBitmap32 dst = Filled(40, 20, 0xFFBFBFBFu);
    // 20 source columns go onto 40 target columns, a scale of 2. Source x below 0 maps to target x
    // below 20, which keeps its grey.
    StretchDraw(dst, dst.BoundsRect(), red, QRect(-10, 0, 20, 10), k);  // the left half has no source
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(dst.Pixel(x, y), x < 20 ? 0xFFBFBFBFu : 0xFFFF0000u) << int(k);
  }
}

// The picture with its edge pixels repeated `m` more times on every side.
TBitmap32 EdgeRepeated(const TBitmap32& src, int m) {
  // Each pixel takes the source pixel at its own position clamped into the picture, so corner
  // pixels fill the corner blocks.
  TBitmap32 out(src.Width() + 2 * m, src.Height() + 2 * m);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x)
      out.SetPixel(x, y, src.Pixel(std::clamp(x - m, 0, src.Width() - 1), std::clamp(y - m, 0, src.Height() - 1)));
  return out;
}

TEST(Resample, ExtendedDrawGoesOnWithTheEdgePixels) {
  // A draw whose source rectangle reaches past the picture on every side
  // comes out as the draw of the picture with its edges repeated, over all of
  // the area asked for: no pixel beyond the picture fades into what the
  // destination held. Inside the picture it is StretchDraw's own draw.
  constexpr int kM = 12;
  const struct {
    const char* name;
    QRect srcRect;  // of the 20 x 16 picture
    QRect dstRect;
    QRect area;
  } cases[] = {
      {"enlarged", QRect(-3, -2, 26, 20), QRect(0, 0, 60, 45), QRect(0, 0, 60, 45)},
      {"shrunk", QRect(-5, -4, 30, 24), QRect(1, 2, 13, 11), QRect(0, 0, 60, 45)},
      {"unscaled, part of the area", QRect(-4, -3, 28, 22), QRect(0, 0, 28, 22), QRect(2, 1, 30, 17)},
      {"wide, unscaled height", QRect(-6, 0, 32, 16), QRect(0, 3, 45, 16), QRect(0, 0, 60, 45)},
  };
  for (bool opaque : {true, false}) {
    // Noise once opaque and once translucent. The 12-pixel margin is more than the 6 pixels by
    // which any srcRect below reaches past the 20 × 16 picture.
    const TBitmap32 src = Noise(20, 16, 7, opaque), repeated = EdgeRepeated(src, kM);
    for (TResamplerKind k : kAllKinds)
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", kind " << int(k) << (opaque ? ", opaque" : ", translucent"));
        TBitmap32 got = Filled(60, 45, 0xFF000000u);
        StretchDrawExtended(got, c.dstRect, src, c.srcRect, c.area, k);
        TBitmap32 want = Filled(60, 45, 0xFF000000u);
        // Wanted result: the same draw from the edge-repeated picture, with srcRect moved by the
        // margin.
        StretchDraw(want, c.dstRect, repeated, c.srcRect.translated(kM, kM), k);
        TBitmap32 plain = Filled(60, 45, 0xFF000000u);
        StretchDraw(plain, c.dstRect, src, c.srcRect, k);
        // Only area ∩ dstRect may change; every other pixel must keep the black ground.
        const QRect drawn = c.area & c.dstRect;
        for (int y = 0; y < 45; ++y)
          for (int x = 0; x < 60; ++x) {
            if (!drawn.contains(x, y)) {
              ASSERT_EQ(got.Pixel(x, y), 0xFF000000u) << x << ", " << y;
              continue;
            }
            // Folding the taps onto the edge sums in another order than
            // reading repeated pixels: a level apart at most.
            ASSERT_LE(ChannelDiff(got.Pixel(x, y), want.Pixel(x, y)), 1)
                << x << ", " << y << ": " << std::hex << got.Pixel(x, y) << " against " << want.Pixel(x, y);
            // Wherever the plain StretchDraw wrote something, the extended draw must match it
            // exactly.
            if (plain.Pixel(x, y) != 0xFF000000u) {
              ASSERT_EQ(got.Pixel(x, y), plain.Pixel(x, y)) << x << ", " << y;
            }
          }
      }
  }
}

TEST(Resample, DegenerateSizes) {
  const TBitmap32 src = Noise(8, 8, 2);
  // Zero or negative sizes, and a 70000 × 70000 target, give an empty picture.
  EXPECT_TRUE(ResizeBitmap(src, 0, 5, TResamplerKind::rkLinear).Empty());
  EXPECT_TRUE(ResizeBitmap(src, -3, 5, TResamplerKind::rkLinear).Empty());
  EXPECT_TRUE(ResizeBitmap(src, 70000, 70000, TResamplerKind::rkLinear).Empty());
  // An empty source still yields the size asked for, filled with 0.
  const TBitmap32 fromEmpty = ResizeBitmap(TBitmap32(), 4, 3, TResamplerKind::rkCubic);
  EXPECT_EQ(fromEmpty.Width(), 4);
  EXPECT_EQ(fromEmpty.Pixel(3, 2), 0u);
  TBitmap32 dst = Filled(6, 6, 0xFF00FF00u);
  const TBitmap32 before = dst;
  // A zero-width target, a target off the canvas and a source rectangle outside the picture each
  // leave dst as it was.
  StretchDraw(dst, QRect(0, 0, 0, 6), src, src.BoundsRect(), TResamplerKind::rkLinear);
  StretchDraw(dst, QRect(10, 10, 5, 5), src, src.BoundsRect(), TResamplerKind::rkLinear);
  StretchDraw(dst, dst.BoundsRect(), src, QRect(20, 20, 4, 4), TResamplerKind::rkLinear);
  EXPECT_TRUE(dst == before);
}

TEST(Resample, DrawOntoItself) {
  TBitmap32 b = Noise(20, 20, 4);
  const TBitmap32 expect = [&] {
    TBitmap32 e = b;
    // The expected result is drawn from a separate copy of the source.
    StretchDraw(e, QRect(0, 0, 10, 10), TBitmap32(b), b.BoundsRect(), TResamplerKind::rkLinear);
    return e;
  }();
  // Drawing b onto itself must read the source as it was before any writing, matching the copy.
  StretchDraw(b, QRect(0, 0, 10, 10), b, b.BoundsRect(), TResamplerKind::rkLinear);
  EXPECT_TRUE(b == expect);
}

TEST(Resample, SameResultWithAnyNumberOfThreadsAndEitherPath) {
  const TBitmap32 src = Noise(613, 411, 12);
  // A shrink, an enlargement and a small square target.
  const QSize sizes[] = {{250, 190}, {1000, 700}, {48, 48}};
  for (TResamplerKind k : {TResamplerKind::rkLanczos, TResamplerKind::rkLinear, TResamplerKind::rkNearest})
    for (QSize s : sizes) {
      TBitmap32 ref;
      {
        TScopedWorkSplit one(1);
        // One part gives the reference; afterwards 0 restores the automatic split.
        ref = ResizeBitmap(src, s.width(), s.height(), k);
      }
      for (bool banded : {false, true})
        for (int parts : {3, 8, 0}) {
          // The helper forces the banded path; the results must agree bit for bit with the
          // reference.
          TScopedBandedFilter path(banded);
          TScopedWorkSplit split(parts);
          EXPECT_TRUE(ResizeBitmap(src, s.width(), s.height(), k) == ref) << int(k) << " " << parts << " " << banded;
        }
    }
}

TEST(Resample, WholePictureOverloadUsesItsResampler) {
  TBitmap32 src = Checker(64, 64);
  src.Resampler = TResamplerKind::rkLinear;
  TBitmap32 dst(16, 16);
  // Without rectangles or a kind, the whole source is drawn onto the whole target with
  // src.Resampler.
  StretchDraw(dst, dst.BoundsRect(), src);
  EXPECT_TRUE(dst == ResizeBitmap(src, 16, 16, TResamplerKind::rkLinear));
}

}  // namespace
