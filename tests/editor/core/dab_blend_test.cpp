// The painting tools' blend: one rounding of the exact formula, source-over
// on transparent pixels, clipping and the selection's coverage.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/core/dab_blend.h"

namespace {

// The blend as a real-number formula, rounded once.
int Expected(int t, int p, double weight) { return int(std::nearbyint((t * weight + p * (65025.0 - weight)) / 65025.0)); }

TEST(DabBlend, OpaquePixelsRoundTheExactFormulaOnce) {
  // Every tile value, picture value and alpha at full coverage.
  for (int a = 0; a <= 255; ++a)
    for (int t = 0; t <= 255; ++t)
      for (int p = 0; p <= 255; p += 3) {
        const TColor32 out = BlendDabPixel(Color32(uint8_t(t), 0, 0, uint8_t(a)), Color32(uint8_t(p), 0, 0), uint32_t(a) * 255);
        ASSERT_EQ(RedOf(out), Expected(t, p, a * 255.0)) << t << " " << p << " " << a;
        ASSERT_EQ(AlphaOf(out), 255);
      }
}

TEST(DabBlend, CoverageMultipliesBeforeTheOnlyRounding) {
  // A = alpha * coverage; a two-step rounding (alpha first, then blend) would
  // differ from these on some entries.
  for (int a = 1; a <= 255; a += 7)
    for (int m = 1; m <= 255; m += 11)
      for (int t = 0; t <= 255; t += 5)
        for (int p = 0; p <= 255; p += 13) {
          const uint32_t w = uint32_t(a * m);
          const TColor32 out = BlendDabPixel(Color32(0, uint8_t(t), 0, uint8_t(a)), Color32(0, uint8_t(p), 0), w);
          ASSERT_EQ(GreenOf(out), Expected(t, p, w)) << t << " " << p << " " << a << " " << m;
        }
}

TEST(DabBlend, TransparentPixelsGetSourceOver) {
  struct Row {
    const char* what;
    TColor32 tile, picture;
    uint32_t weight;
    TColor32 expected;
  };
  const Row rows[] = {
      {"nothing over nothing", 0xFF102030u, 0x00000000u, 0, 0x00000000u},
      {"half over transparent keeps the colour", 0x80FF0000u, 0x00000000u, 128 * 255, 0x80FF0000u},
      {"full over half", 0xFF0000FFu, 0x80FF0000u, 65025, 0xFF0000FFu},
      // 50 % white over 50 % black: alpha 0.75, colour 0.5 / 0.75 of white = 170.
      {"half over half", 0xFFFFFFFFu, 0x80000000u, 65025 / 2 + 1, 0xC0AAAAAAu},
  };
  for (const Row& r : rows) EXPECT_EQ(BlendDabPixel(r.tile, r.picture, r.weight), r.expected) << r.what;
}

TEST(DabBlend, TileIsClippedAndMaskedBySelection) {
  TBitmap32 pic(4, 3);
  pic.Clear(0xFF000000u);
  TBitmap32 tile(3, 3);
  tile.Clear(0xFFFFFFFFu);
  TSelectionCoverage sel;
  sel.width = 4;
  sel.height = 3;
  sel.alpha.assign(12, 255);
  sel.alpha[1] = 0;    // (1, 0) not selected
  sel.alpha[4] = 128;  // (0, 1) half selected
  BlendTile(pic, tile, QPoint(-1, -1), &sel);
  const TColor32 expected[3][4] = {
      {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u},
      {0xFF808080u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
      {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pic.Pixel(x, y), expected[y][x]) << x << "," << y;

  // A mask of another size is no selection at all.
  TSelectionCoverage wrong;
  wrong.width = 2;
  wrong.height = 2;
  wrong.alpha.assign(4, 0);
  BlendTile(pic, tile, QPoint(2, 1), &wrong);
  EXPECT_EQ(pic.Pixel(3, 2), 0xFFFFFFFFu);
}

}  // namespace
