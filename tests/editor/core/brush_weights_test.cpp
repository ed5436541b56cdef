// The brush profile: values worked by hand for a few sizes, hardnesses,
// exposures and scales, and the paint tile built from it.
#include <gtest/gtest.h>

#include "editor/core/brush_weights.h"

namespace {

// Each row builds a profile and reads one pixel. Here d is the distance from the centre (H, H),
// rounded, and c = 100 * (H - d) / H. Pixels with c above 100 - hardness are core and carry the
// exposure: as is for Tone, times 2.55 for Brush and Sponge. Rim pixels carry sqrt(c / (100 -
// hardness)) of the core, and Sponge rims are further divided by 4.5. For example, soft d=1:
// sqrt(95/98) * 252.45 = 248.6, which gives 249.
TEST(BrushWeight, KnownValues) {
  struct Row {
    const char* what;
    int size, exposure, hardness;
    TWeightScale scale;
    int x, y;
    int weight;
  };
  // Size 10: H = 5. Hardness 20: the rim spans c <= 80, i.e. d = 1..5.
  const Row rows[] = {
      {"size 2: the centre pixel is core", 2, 20, 20, TWeightScale::Brush, 1, 1, 51},
      {"size 2: the others lie on the rim edge", 2, 20, 20, TWeightScale::Brush, 0, 1, 0},
      {"size 2: corner", 2, 20, 20, TWeightScale::Brush, 0, 0, 0},
      {"tone core is exposure * 100 / 100", 10, 20, 20, TWeightScale::Tone, 5, 5, 20},
      {"tone d=1: c=80 is the rim's inner edge", 10, 20, 20, TWeightScale::Tone, 6, 5, 20},
      {"tone d=2: sqrt(60/80)*20 = 17.3", 10, 20, 20, TWeightScale::Tone, 7, 5, 17},
      {"tone d=3: sqrt(40/80)*20 = 14.1", 10, 20, 20, TWeightScale::Tone, 5, 2, 14},
      {"tone d=4: sqrt(20/80)*20 = 10", 10, 20, 20, TWeightScale::Tone, 5, 9, 10},
      {"tone diagonal 4.24 rounds to 4", 10, 20, 20, TWeightScale::Tone, 8, 8, 10},
      {"tone d=5 is the circle: 0", 10, 20, 20, TWeightScale::Tone, 5, 0, 0},
      {"tone corner outside the circle", 10, 20, 20, TWeightScale::Tone, 0, 0, 0},
      {"brush d=2: sqrt(0.75)*51 = 44.2", 10, 20, 20, TWeightScale::Brush, 3, 5, 44},
      {"brush core 20 * 2.55 = 51", 10, 20, 20, TWeightScale::Brush, 5, 5, 51},
      {"sponge core is not divided", 10, 20, 20, TWeightScale::Sponge, 5, 5, 51},
      {"sponge rim inner edge 51 / 4.5 = 11.3", 10, 20, 20, TWeightScale::Sponge, 5, 4, 11},
      {"sponge d=2: 44.17 / 4.5 = 9.8", 10, 20, 20, TWeightScale::Sponge, 5, 3, 10},
      // Hardness 99: only c <= 1 is rim, so inside the circle all is core.
      {"hard: core 50 * 2.55 = 127.5 rounds to even", 40, 50, 99, TWeightScale::Brush, 20, 20, 128},
      {"hard: d=19 is still core", 40, 50, 99, TWeightScale::Brush, 1, 20, 128},
      {"hard: d=20 gives rim sqrt(0) = 0", 40, 50, 99, TWeightScale::Brush, 0, 20, 0},
      // Hardness 2: the rim spans c <= 98, a falloff over almost the whole radius.
      {"soft: d=1 of H=20 is c=95, rim sqrt(95/98)*252.45", 40, 99, 2, TWeightScale::Brush, 21, 20, 249},
      {"soft: d=10 is c=50, rim sqrt(50/98)*252.45", 40, 99, 2, TWeightScale::Brush, 30, 20, 180},
      {"out-of-range levels are clamped to 99", 10, 500, 500, TWeightScale::Tone, 5, 5, 99},
  };
  // A wrong Size() ends the test before At reads a pixel the profile may not have.
  for (const Row& r : rows) {
    TBrushWeight w;
    w.Build(r.size, r.exposure, r.hardness, r.scale);
    ASSERT_EQ(w.Size(), r.size) << r.what;
    EXPECT_EQ(w.At(r.x, r.y), r.weight) << r.what;
  }
}

// An odd size 31 with a centre at h is checked for point symmetry about (h, h) and mirror symmetry
// across the diagonal.
TEST(BrushWeight, ProfileIsSymmetricAndFallsOffFromTheCentre) {
  TBrushWeight w;
  w.Build(31, 60, 30, TWeightScale::Brush);
  const int h = HalfBrushSize(31);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 31; ++x) {
      // The mirror of x through the centre is 2h - x. The guard skips pixels whose mirror would
      // fall past the last row or column.
      const int mx = 2 * h - x, my = 2 * h - y;
      if (mx < 31 && my < 31) {
        ASSERT_EQ(w.At(x, y), w.At(mx, my)) << x << "," << y;
      }
      ASSERT_EQ(w.At(x, y), w.At(y, x)) << x << "," << y;
    }
  // Walking right along the centre row, the weight never rises.
  for (int x = h; x + 1 < 31; ++x) EXPECT_GE(w.At(x, h), w.At(x + 1, h)) << x;
}

// The tile keeps the colour's RGB in every pixel inside the circle and puts the profile weight in
// the alpha byte: 51 is 0x33 and 44 is 0x2C. Outside the circle, the whole pixel, colour included,
// is zero.
TEST(BrushWeight, PaintTileCarriesTheWeightAsAlpha) {
  const TBitmap32 tile = BuildPaintTile(10, 20, 20, 0xFF123456u);
  ASSERT_EQ(tile.Width(), 10);
  EXPECT_EQ(tile.Pixel(5, 5), 0x33123456u);  // core weight 51
  EXPECT_EQ(tile.Pixel(3, 5), 0x2C123456u);  // d=2: 44
  EXPECT_EQ(tile.Pixel(0, 0), 0u);           // outside the circle
}

}  // namespace
