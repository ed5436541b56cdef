/*
 * Checks gmGimpGaussianBlur on small known pictures. Flat colours stay flat, and a zero, negative
 * or NaN radius does nothing. A dot and a line show the kernel's shape, reach and weights, and
 * transparent pixels lend no colour to visible ones. The result must be the same for any work
 * split and for the banded path.
 */
#include "core/pixel/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/pixel/pixel_test_util.h"

using namespace pixel_test;

namespace {

TEST(GaussianBlur, UniformPictureStaysUniform) {
  const TColor32 colours[] = {0xFF336699u, 0x80C08040u, 0x00FFFFFFu, 0x01020304u};
  const double radii[] = {0.5, 1, 2.5, 5, 40};
  for (TColor32 c : colours)
    for (double r : radii) {
      TBitmap32 b = Filled(37, 23, c);
      // Radius 40 is wider than the 37 x 23 picture, so taps fall past every side, yet the colour
      // must come back unchanged, alpha 0 and alpha 1 included.
      gmGimpGaussianBlur(b, r);
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), c) << std::hex << c << " r=" << r;
    }
}

TEST(GaussianBlur, NonPositiveRadiusChangesNothing) {
  for (double r : {0.0, -3.0, std::nan("")}) {
    TBitmap32 b = Noise(9, 7, 1);
    const TBitmap32 before = b;
    gmGimpGaussianBlur(b, r);
    EXPECT_TRUE(b == before) << r;
  }
}

TEST(GaussianBlur, DotSpreadsSymmetricallyKeepingColourAndAlphaSum) {
  TBitmap32 b(31, 31);  // transparent black
  // A single opaque red dot on transparent black, at the exact centre of the picture, so every
  // symmetry below must hold bit for bit.
  b.SetPixel(15, 15, 0xFFFF0000u);
  gmGimpGaussianBlur(b, 4);
  int64_t alphaSum = 0;
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 31; ++x) {
      const TColor32 p = b.Pixel(x, y);
      alphaSum += AlphaOf(p);
      // Mirror images across both axes and the diagonal are the same.
      EXPECT_EQ(p, b.Pixel(30 - x, y));
      EXPECT_EQ(p, b.Pixel(x, 30 - y));
      EXPECT_EQ(p, b.Pixel(y, x));
      // The transparent black around the dot must not darken it.
      if (AlphaOf(p) > 0) {
        // Colour is averaged weighted by alpha, so every visible pixel keeps pure red instead of
        // mixing in the surrounding black.
        EXPECT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
      }
    }
  EXPECT_LT(AlphaOf(b.Pixel(15, 15)), 255);
  EXPECT_GT(AlphaOf(b.Pixel(18, 15)), 0);
  // Radius 5 reaches 6 pixels in the test below; likewise radius 4 reaches 5, so 7 away is zero
  // while 3 away is not.
  EXPECT_EQ(AlphaOf(b.Pixel(15 + 7, 15)), 0);  // beyond the reach of radius 4
  // The 6 percent allows for the kernel's cut-off tail and for rounding each alpha.
  EXPECT_NEAR(double(alphaSum), 255.0, 255.0 * 0.06);
}

TEST(GaussianBlur, RadiusDefinesSigma) {
  // A full-width opaque line: its vertical profile is the 1-D kernel.
  const double radius = 5;
  TBitmap32 b(40, 41);
  b.FillRect(QRect(0, 20, 40, 1), 0xFF000000u);
  gmGimpGaussianBlur(b, radius);
  const double sigma = GaussianBlurSigma(radius);
  // At d = 6 the weight exp(-d²/2σ²) is exp(-ln 255) = 1/255 of the centre; the kernel stops
  // there, and the 13 taps from -6 to 6 are normalised to sum to one.
  EXPECT_NEAR(sigma, 6.0 / std::sqrt(2 * std::log(255.0)), 1e-12);
  double norm = 0;
  for (int d = -6; d <= 6; ++d) norm += std::exp(-0.5 * d * d / (sigma * sigma));
  for (int d = -8; d <= 8; ++d) {
    const double expect = std::abs(d) <= 6 ? 255.0 * std::exp(-0.5 * d * d / (sigma * sigma)) / norm : 0.0;
    // A margin of 0.51 lets each level round to the nearest integer.
    EXPECT_NEAR(AlphaOf(b.Pixel(20, 20 + d)), expect, 0.51) << d;
  }
}

TEST(GaussianBlur, WhiteSquareEdgeIsNotDarkened) {
  // The ground is transparent, once black and once magenta, so any colour leaking from it into the
  // white would show.
  for (TColor32 ground : {0x00000000u, 0x00FF00FFu}) {
    TBitmap32 b = Filled(60, 60, ground);
    b.FillRect(QRect(15, 15, 30, 30), 0xFFFFFFFFu);
    gmGimpGaussianBlur(b, 3);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const TColor32 p = b.Pixel(x, y);
        if (AlphaOf(p) > 0) {
          ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
        }
      }
    EXPECT_EQ(b.Pixel(30, 30), 0xFFFFFFFFu);                      // deep inside
    EXPECT_EQ(AlphaOf(b.Pixel(2, 2)), 0);                          // far outside
    // Pixel 15 lies just inside the edge and 14 just outside; the symmetric kernel gives 14 what
    // it takes from 15, so their alphas add up to 255.
    EXPECT_NEAR(AlphaOf(b.Pixel(15, 30)) + AlphaOf(b.Pixel(14, 30)), 255, 2);  // edge shares its alpha
    EXPECT_GT(AlphaOf(b.Pixel(14, 30)), 60);
  }
}

TEST(GaussianBlur, SameResultWithAnyNumberOfThreadsAndEitherPath) {
  const TBitmap32 src = Noise(301, 257, 7);
  TBitmap32 ref = src;
  {
    TScopedWorkSplit one(1);
    // One part gives the reference; leaving the block sets 0 again, the automatic split.
    gmGimpGaussianBlur(ref, 6);
  }
  for (bool banded : {false, true})
    for (int parts : {2, 7, 0}) {
      TScopedBandedFilter path(banded);
      TScopedWorkSplit split(parts);
      TBitmap32 b = src;
      gmGimpGaussianBlur(b, 6);
      EXPECT_TRUE(b == ref) << parts << " " << banded;
    }
}

TEST(GaussianBlur, KeepsDrawSettings) {
  TBitmap32 b = Noise(5, 5, 3);
  b.DrawMode = TDrawMode::dmBlend;
  b.MasterAlpha = 77;
  b.Resampler = TResamplerKind::rkLanczos;
  gmGimpGaussianBlur(b, 2);
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(b.MasterAlpha, 77);
  EXPECT_EQ(b.Resampler, TResamplerKind::rkLanczos);
}

}  // namespace
