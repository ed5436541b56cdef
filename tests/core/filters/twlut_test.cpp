/*
 * Tests a lookup table that keeps one 256-entry byte table per channel. Each builder reshapes a
 * table's current entries, so successive builds compose. The tables are then applied to single
 * bytes, packed 32-bit colours, bitmaps and QImages, in that order of test. Channels outside the
 * table range give a null table, or pass the value through unchanged.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/filters/twlut.h"

namespace {

TEST(TWLUT, ChannelCountAddsIdentityTablesAndDropsTheHighest) {
  TTWLUT lut(2);
  EXPECT_EQ(lut.ChCount(), 2);
  ASSERT_NE(lut.GetChLUT(1), nullptr);
  EXPECT_EQ(*lut.GetChLUT(1), IdentityTable());
  EXPECT_EQ(lut.GetChLUT(2), nullptr);
  EXPECT_EQ(lut.GetChLUT(-1), nullptr);

  (*lut.GetChLUT(1))[10] = 99;
  lut.SetChCount(1);
  EXPECT_EQ(lut.GetChLUT(1), nullptr);
  lut.SetChCount(2);
  EXPECT_EQ((*lut.GetChLUT(1))[10], 10);  // a re-added table starts as the identity

  // Each pair is the requested count, then the count that results: requests above 5 are capped at
  // 5, and negatives give 0.
  const int counts[][2] = {{7, 5}, {-3, 0}, {5, 5}, {0, 0}};
  for (const auto& c : counts) {
    lut.SetChCount(c[0]);
    EXPECT_EQ(lut.ChCount(), c[1]) << c[0];
  }
}

TEST(TWLUT, HeadAreaDarkeningTable) {
  // The manual head-area dialog: 3 tables, levels 0/128/255 -> 0..191.
  TTWLUT lut(3);
  lut.LevelsLUT(-1, 0, 128, 255, 0, 191);
  // The points lie on a line of slope 191/255, rounded: 64 gives 47.9, so 48, and 192 gives 143.8,
  // so 144.
  const int points[][2] = {{0, 0}, {64, 48}, {128, 96}, {192, 144}, {255, 191}};
  for (int ch = 0; ch < 3; ++ch)
    for (const auto& p : points) EXPECT_EQ(lut.LUT(ch, uint8_t(p[0])), p[1]) << ch << " " << p[0];
  // Colour bytes go through tables 0..2; the alpha byte has no table and stays.
  EXPECT_EQ(lut.LUT(TColor32(0x80FFFFFF)), 0x80BFBFBFu);
  // Here 0x80 maps to 0x60 (128 to 96), and 0x40 maps to 0x30 (64 to 48).
  EXPECT_EQ(lut.LUT(TColor32(0x00804000)), 0x00603000u);
  EXPECT_EQ(lut.LUT(7, 200), 200);   // no such table: the value itself
  EXPECT_EQ(lut.LUT(-1, 200), 200);
}

TEST(TWLUT, BuildersTransformTheCurrentEntries) {
  struct Row {
    const char* name;
    void (*build)(TTWLUT&);
    std::vector<std::pair<int, int>> ch0, ch1;  // points of tables 0 and 1
  };
  const Row rows[] = {
      {"levels twice composes",
       [](TTWLUT& l) {
         // Applying it twice maps 255 to 191 and then to 143, and 128 to 96 and then to 72.
         l.LevelsLUT(0, 0, 128, 255, 0, 191);
         l.LevelsLUT(0, 0, 128, 255, 0, 191);
       },
       {{255, 143}, {128, 72}, {0, 0}},
       {{255, 255}}},
      {"gamma 2 on one channel", [](TTWLUT& l) { l.GammaLUT(1, 2.0f); }, {{64, 64}}, {{64, 128}, {255, 255}, {0, 0}}},
      {"gamma then identity", [](TTWLUT& l) {
         // Gamma 0.5 gives 128 as 255·(128/255)^2 = 64.3, so 64; the identity call then resets
         // table 1 only.
         l.GammaLUT(-1, 0.5f);
         l.IdentityLUT(1);
       },
       {{128, 64}, {255, 255}},
       {{128, 128}}},
      {"gamma 0 and negative leave the tables", [](TTWLUT& l) {
         l.GammaLUT(-1, 0.0f);
         l.GammaLUT(-1, -2.0f);
       },
       {{1, 1}, {254, 254}},
       {{100, 100}}},
      {"out-of-range channel does nothing", [](TTWLUT& l) { l.LevelsLUT(2, 0, 1, 2, 255, 255); }, {{9, 9}}, {{9, 9}}},
  };
  for (const Row& r : rows) {
    TTWLUT lut(2);
    r.build(lut);
    for (auto [i, v] : r.ch0) EXPECT_EQ(lut.LUT(0, uint8_t(i)), v) << r.name << " ch0 " << i;
    for (auto [i, v] : r.ch1) EXPECT_EQ(lut.LUT(1, uint8_t(i)), v) << r.name << " ch1 " << i;
  }
}

TEST(TWLUT, PicturesGoThroughTheFourColourTables) {
  // Five tables are built, but only the four colour bytes use tables 0 to 3.
  TTWLUT lut(5);
  for (int ch = 0; ch < 5; ++ch)
    for (int i = 0; i < 256; ++i) (*lut.GetChLUT(ch))[i] = uint8_t(255 - i);
  TBitmap32 b(300, 300);  // large enough to be split into bands
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) b.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(x ^ y)));
  TBitmap32 expected = b;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) expected.SetPixel(x, y, ~b.Pixel(x, y));
  lut.LUT(&b);
  EXPECT_EQ(b, expected);
  // Passing a null pointer checks only that the call returns without a crash.
  lut.LUT(static_cast<TBitmap32*>(nullptr));

  // A picture of another format is made 32-bit first.
  TTWLUT red(3);
  red.LevelsLUT(2, 0, 128, 255, 0, 0);  // table 2 = red byte: everything to 0
  QImage img(4, 3, QImage::Format_RGB888);
  img.fill(QColor(200, 100, 50));
  red.LUT(&img);
  EXPECT_EQ(img.format(), QImage::Format_ARGB32);
  // The result shows ARGB32 byte order: table 2 is red, so 200 becomes 0, while green 0x64 and
  // blue 0x32 stay.
  EXPECT_EQ(img.pixel(3, 2), 0xFF006432u);
  red.LUT(static_cast<QImage*>(nullptr));
}

}  // namespace
