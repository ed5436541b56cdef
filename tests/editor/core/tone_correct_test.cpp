// Tone and colour corrections: the dialog tables, their preview, the black,
// white and median points, and the automatic corrections on small pictures.
#include "editor/core/tone_correct.h"

#include <gtest/gtest.h>

#include "editor/core/tone_tables.h"

namespace {

class ToneCorrectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitEditorToneTables(); }
};

// A picture of the given pixels in one row.
TBitmap32 Row(std::initializer_list<TColor32> pixels) {
  TBitmap32 b(int(pixels.size()), 1);
  int x = 0;
  for (TColor32 c : pixels) b.SetPixel(x++, 0, c);
  return b;
}

TColor32 Grey(int v) { return Color32(uint8_t(v), uint8_t(v), uint8_t(v)); }

TEST_F(ToneCorrectTest, DialogTablesAtSeveralLevels) {
  // Every value goes through brightness, contrast about 127 and the gamma curve
  // of level +1: Round(255 (v / 255)^0.992), which gives 101 for 100, 128 for
  // 127, 183 for 183, 63 for 62, 228 for 228 and 61 for 60.
  struct Row {
    const char* name;
    TCorrectionLevels levels;
    const TTWLUTArray TEditorLUTs::*table;
    int index;
    int expected;
  } rows[] = {
      {"no levels: the gamma curve alone", {}, &TEditorLUTs::R, 100, 101},
      {"brightness +100 shifts before the curve", {100, 0, 0, 0, 0, 0}, &TEditorLUTs::G, 0, 101},
      {"brightness +100, 128 + 100", {100, 0, 0, 0, 0, 0}, &TEditorLUTs::G, 128, 228},
      {"brightness +100 clamps at white", {100, 0, 0, 0, 0, 0}, &TEditorLUTs::B, 200, 255},
      {"contrast -100 flattens to the pivot", {0, -100, 0, 0, 0, 0}, &TEditorLUTs::R, 3, 128},
      {"contrast -100 flattens to the pivot (white)", {0, -100, 0, 0, 0, 0}, &TEditorLUTs::R, 255, 128},
      {"contrast +100 sends the pivot to black", {0, 100, 0, 0, 0, 0}, &TEditorLUTs::R, 127, 0},
      {"contrast +100 sends values above it to white", {0, 100, 0, 0, 0, 0}, &TEditorLUTs::R, 128, 255},
      {"contrast +50: slope tan(3 pi / 8)", {0, 50, 0, 0, 0, 0}, &TEditorLUTs::R, 150, 183},
      {"contrast +50 below the pivot", {0, 50, 0, 0, 0, 0}, &TEditorLUTs::R, 100, 63},
      {"red +20 adds after the curve", {0, 50, 0, 20, 0, 0}, &TEditorLUTs::R, 150, 203},
      {"green -30 subtracts after the curve", {0, 0, 0, 0, -30, 0}, &TEditorLUTs::G, 60, 31},
      {"blue -100 clamps at black", {0, 0, 0, 0, 0, -100}, &TEditorLUTs::B, 60, 0},
      {"saturation -100 lowers by 127", {0, 0, -100, 0, 0, 0}, &TEditorLUTs::S, 200, 73},
      {"saturation -100 floors at 0", {0, 0, -100, 0, 0, 0}, &TEditorLUTs::S, 100, 0},
      {"saturation +100 sets 255", {0, 0, 100, 0, 0, 0}, &TEditorLUTs::S, 0, 255},
      {"saturation +50: Trunc(0.5 * 255) = 127", {0, 0, 50, 0, 0, 0}, &TEditorLUTs::S, 10, 137},
      {"saturation -33: Trunc(-0.33 * 127) = -41", {0, 0, -33, 0, 0, 0}, &TEditorLUTs::S, 100, 59},
      {"saturation leaves the colour tables alone", {0, 0, 80, 0, 0, 0}, &TEditorLUTs::R, 100, 101},
  };
  for (const Row& r : rows) {
    TEditorLUTs luts;
    BuildCorrectionLUTs(r.levels, luts);
    EXPECT_EQ((luts.*r.table)[r.index], r.expected) << r.name;
  }
}

TEST_F(ToneCorrectTest, TablesRebuildOnlyWhenALevelChanges) {
  TCorrectionTables t;
  // A first dialog opens with zero levels, which equal the last ones: the
  // tables stay the identity.
  EXPECT_FALSE(t.Recalc({}));
  EXPECT_EQ(t.LUTs().R[100], 100);
  EXPECT_EQ(t.LastGammaLevel(), 0);

  EXPECT_TRUE(t.Recalc({10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.LUTs().R[100], 111);  // gamma(110) = 111
  EXPECT_EQ(t.LastGammaLevel(), 1);
  EXPECT_FALSE(t.Recalc({10, 0, 0, 0, 0, 0}));

  // The next opening: zero levels differ from the last build, so the tables
  // become the gamma curve alone; then the zeros are taken as the last levels.
  EXPECT_TRUE(t.Recalc({}));
  EXPECT_EQ(t.LUTs().R[100], 101);
  t.ResetToIdentity();
  t.SetLastLevels({});
  EXPECT_FALSE(t.Recalc({}));
  EXPECT_EQ(t.LUTs().R[100], 100);
}

TEST_F(ToneCorrectTest, PreviewShowsWhatApplyingWillDoAndKeepsAlpha) {
  TEditorLUTs luts;
  BuildCorrectionLUTs({20, 30, -40, 5, -5, 10}, luts);
  const TBitmap32 src = Row({Color32(200, 40, 40, 128), Color32(10, 120, 240), Grey(90), Color32(0, 0, 0, 0)});
  TBitmap32 preview;
  PreviewCorrection(src, src.BoundsRect(), luts, preview);
  TBitmap32 applied = src;
  ApplyCorrection(applied, luts);
  ASSERT_EQ(preview.Width(), 4);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(preview.Pixel(x, 0) & 0xFFFFFFu, applied.Pixel(x, 0) & 0xFFFFFFu) << x;
    EXPECT_EQ(AlphaOf(preview.Pixel(x, 0)), AlphaOf(src.Pixel(x, 0))) << "the preview keeps alpha";
    EXPECT_EQ(AlphaOf(applied.Pixel(x, 0)), 255) << "the applied correction is opaque";
  }
  // A part of the picture previews as that part.
  PreviewCorrection(src, QRect(1, 0, 2, 1), luts, preview);
  ASSERT_EQ(preview.Width(), 2);
  EXPECT_EQ(preview.Pixel(0, 0) & 0xFFFFFFu, applied.Pixel(1, 0) & 0xFFFFFFu);
}

TEST_F(ToneCorrectTest, IdentityTablesLeaveThePictureButMakeItOpaque) {
  TBitmap32 picture = Row({Color32(200, 40, 40, 128), Color32(10, 120, 240)});
  ApplyCorrection(picture, TEditorLUTs());
  EXPECT_EQ(picture.Pixel(0, 0), Color32(200, 40, 40));
  EXPECT_EQ(picture.Pixel(1, 0), Color32(10, 120, 240));
}

THistogram HistOf(std::initializer_list<std::pair<int, int>> counts) {
  THistogram h{};
  for (auto [v, n] : counts) h[size_t(v)] = n;
  return h;
}

TEST(AutoPoints, BlackAndWhitePoints) {
  struct Row {
    const char* name;
    THistogram hist;
    int black, white;
  } rows[] = {
      // 10 % at 40 and at 200: the four-bin windows reach them from outside.
      {"spread", HistOf({{40, 100}, {90, 300}, {120, 200}, {160, 300}, {200, 100}}), 37, 203},
      {"flat grey", HistOf({{128, 1000}}), 125, 131},
      {"black only", HistOf({{0, 50}}), 0, 4},
      {"white only", HistOf({{255, 50}}), 251, 255},
      {"a sprinkle below 0.4 % is ignored", HistOf({{5, 3}, {100, 997}}), 97, 103},
      {"no pixels", THistogram{}, 251, 255},
  };
  for (const Row& r : rows) {
    const TLevelPoints p = AutoLevelPoints(r.hist);
    EXPECT_EQ(p.Black, r.black) << r.name;
    EXPECT_EQ(p.White, r.white) << r.name;
  }
}

TEST(AutoPoints, LowMedianHigh) {
  struct Row {
    const char* name;
    THistogram hist;
    int low, median, high;
  } rows[] = {
      {"two pixels: the smaller is low and median", HistOf({{50, 1}, {200, 1}}), 50, 50, 200},
      {"flat grey: high falls back to low + 2", HistOf({{128, 1000}}), 128, 128, 130},
      {"0.2 % tails are cut", HistOf({{10, 1}, {60, 499}, {100, 499}, {250, 1}}), 60, 60, 100},
      {"median of a spread", HistOf({{20, 100}, {80, 300}, {150, 300}, {220, 300}}), 20, 150, 220},
  };
  for (const Row& r : rows) {
    const TColourPoints p = AutoColourPoints(r.hist);
    EXPECT_EQ(p.Low, r.low) << r.name;
    EXPECT_EQ(p.Median, r.median) << r.name;
    EXPECT_EQ(p.High, r.high) << r.name;
  }
}

TEST(AutoCorrection, TablesOnSmallPictures) {
  // Red 40 for 10 %, 200 for 10 %, 120 for the rest; green and blue a constant 90.
  TBitmap32 spread(10, 1);
  for (int x = 0; x < 10; ++x) spread.SetPixel(x, 0, Color32(x == 0 ? 40 : (x == 9 ? 200 : 120), 90, 90));
  TBitmap32 greys = Row({Grey(50), Grey(50), Grey(200), Grey(200)});
  TBitmap32 flat(8, 8);
  flat.Clear(Grey(128));

  struct Row {
    const char* name;
    const TBitmap32* picture;
    TAutoCorrection kind;
    int channel;  // 0 red, 1 green, 2 blue
    int index, expected;
  } rows[] = {
      // Levels 37..203: (v - 37) * 255 / 166.
      {"levels stretch red", &spread, TAutoCorrection::acLevels, 0, 40, 5},
      {"levels stretch red (middle)", &spread, TAutoCorrection::acLevels, 0, 120, 128},
      {"levels stretch red (top)", &spread, TAutoCorrection::acLevels, 0, 200, 250},
      // A constant channel: points 87..93, so its value stays in the middle.
      {"levels keep a constant channel grey", &spread, TAutoCorrection::acLevels, 1, 90, 128},
      // Contrast works on the luminance, the same table for every channel: 47..203.
      {"contrast, dark grey", &greys, TAutoCorrection::acContrast, 0, 50, 5},
      {"contrast, light grey", &greys, TAutoCorrection::acContrast, 2, 200, 250},
      // Auto colour on red: low 40, median 120, high 200.
      {"colour moves the median to the middle", &spread, TAutoCorrection::acColour, 0, 120, 128},
      {"colour sends low to black", &spread, TAutoCorrection::acColour, 0, 40, 0},
      {"colour sends high to white", &spread, TAutoCorrection::acColour, 0, 200, 255},
      {"colour between low and median", &spread, TAutoCorrection::acColour, 0, 80, 64},
      // A flat channel (median = low) keeps its grey instead of turning black.
      {"colour keeps a constant channel grey", &spread, TAutoCorrection::acColour, 1, 90, 128},
      {"colour keeps a flat grey picture grey", &flat, TAutoCorrection::acColour, 0, 128, 128},
      // Two greys, half each: the median sits on the low point, so the channel
      // is stretched between its black and white points (47..203) instead.
      {"colour on two greys", &greys, TAutoCorrection::acColour, 0, 50, 5},
  };
  for (const Row& r : rows) {
    TTWLUTArray t[3];
    ASSERT_TRUE(AutoCorrectionLUTs(*r.picture, r.kind, t[0], t[1], t[2])) << r.name;
    EXPECT_EQ(t[r.channel][size_t(r.index)], r.expected) << r.name;
  }
}

TEST(AutoCorrection, NearlyFlatChannelDoesNotTurnBlack) {
  // 60 % at 128 and 40 % at 129: the median sits on the low point.
  TBitmap32 picture(10, 1);
  for (int x = 0; x < 10; ++x) picture.SetPixel(x, 0, Grey(x < 6 ? 128 : 129));
  ASSERT_TRUE(ApplyAutoCorrection(picture, TAutoCorrection::acColour));
  // Stretched between 125 and 132: 128 -> 109, 129 -> 146.
  EXPECT_EQ(picture.Pixel(0, 0), Grey(109));
  EXPECT_EQ(picture.Pixel(9, 0), Grey(146));
}

TEST(AutoCorrection, ApplyingChangesThePictureAndEmptyPicturesNothing) {
  TBitmap32 picture = Row({Color32(50, 50, 50, 7), Grey(200)});
  ASSERT_TRUE(ApplyAutoCorrection(picture, TAutoCorrection::acContrast));
  EXPECT_EQ(picture.Pixel(0, 0), Grey(5));
  EXPECT_EQ(picture.Pixel(1, 0), Grey(250));

  TBitmap32 empty;
  TTWLUTArray r = IdentityTable(), g = r, b = r;
  r[3] = 77;
  for (TAutoCorrection kind : {TAutoCorrection::acContrast, TAutoCorrection::acLevels, TAutoCorrection::acColour}) {
    EXPECT_FALSE(AutoCorrectionLUTs(empty, kind, r, g, b));
    EXPECT_FALSE(ApplyAutoCorrection(empty, kind));
  }
  EXPECT_EQ(r[3], 77) << "the tables are left alone";
}

TEST(Sharpen, InnerPixelsSharpenedBorderKept) {
  TBitmap32 picture(5, 5);
  picture.Clear(Color32(100, 100, 100, 128));
  picture.SetPixel(2, 2, Color32(120, 120, 120, 128));
  SharpenPicture(picture);
  // (16 * 120 - 8 * 100) / 8 = 140; a neighbour: (1600 - 700 - 120) / 8 = 97.
  EXPECT_EQ(picture.Pixel(2, 2), Color32(140, 140, 140));
  EXPECT_EQ(picture.Pixel(1, 1), Color32(97, 97, 97));
  EXPECT_EQ(picture.Pixel(3, 2), Color32(97, 97, 97));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(picture.Pixel(i, 0), Color32(100, 100, 100, 128));
    EXPECT_EQ(picture.Pixel(0, i), Color32(100, 100, 100, 128));
    EXPECT_EQ(picture.Pixel(i, 4), Color32(100, 100, 100, 128));
    EXPECT_EQ(picture.Pixel(4, i), Color32(100, 100, 100, 128));
  }
}

}  // namespace
