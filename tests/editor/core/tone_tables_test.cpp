// The editor's tone tables: their end points and a few values worked by hand.
#include <gtest/gtest.h>

#include "editor/core/tone_tables.h"

namespace {

TEST(ToneTables, KnownValues) {
  // Builds the tables that GammaLUT, BrightnessLUT, ContrastLUT and IdentityLUT hand out, so it
  // has to run before any of them is read.
  InitEditorToneTables();
  struct Row {
    const char* name;
    const uint8_t* table;
    int index;
    int value;
  };
  // Each row reads one entry of one table indexed 0 to 255. For contrast 50 at index 150 the slope
  // is tan(3pi/8) = 2.414, so 127 + 23 * 2.414 = 182.5 rounds to 183. Brightness 500 acts as 100
  // and takes 10 to 110.
  const Row rows[] = {
      {"gamma 0 is the identity", GammaLUT(0), 128, 128},
      {"gamma -100 has exponent 5", GammaLUT(-100), 128, 8},      // 255 * (128/255)^5 = 8.12
      {"gamma +100 has exponent 0.2", GammaLUT(100), 1, 84},      // 255 * (1/255)^0.2 = 84.3
      {"gamma keeps black", GammaLUT(100), 0, 0},
      {"gamma keeps white", GammaLUT(-100), 255, 255},
      {"brightness shifts", BrightnessLUT(30), 100, 130},
      {"brightness clamps high", BrightnessLUT(100), 200, 255},
      {"brightness clamps low", BrightnessLUT(-100), 50, 0},
      {"contrast 0 is the identity", ContrastLUT(0), 77, 77},
      {"contrast -100 is flat at the pivot", ContrastLUT(-100), 250, 127},
      {"contrast 50 steepens about the pivot", ContrastLUT(50), 150, 183},  // tan(3pi/8) = 2.414
      {"contrast keeps the pivot", ContrastLUT(50), 127, 127},
      {"contrast 100 is a step (below)", ContrastLUT(100), 127, 0},
      {"contrast 100 is a step (above)", ContrastLUT(100), 128, 255},
      {"identity", IdentityLUT(), 200, 200},
      {"levels outside the range are clamped", BrightnessLUT(500), 10, 110},
  };
  for (const Row& r : rows) EXPECT_EQ(r.table[r.index], r.value) << r.name;
}

TEST(ToneTables, EveryGammaCurveRisesFromBlackToWhite) {
  InitEditorToneTables();
  // Every level from -100 to +100 is checked, 0 included, for fixed end points and a curve that
  // never falls.
  for (int n = -100; n <= 100; ++n) {
    const uint8_t* g = GammaLUT(n);
    EXPECT_EQ(g[0], 0) << n;
    EXPECT_EQ(g[255], 255) << n;
    // ASSERT stops the inner loop at the first drop, so one bad curve reports once and not 255
    // times.
    for (int i = 1; i < 256; ++i) ASSERT_GE(g[i], g[i - 1]) << n << " at " << i;
  }
}

}  // namespace
