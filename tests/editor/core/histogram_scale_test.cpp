// The histogram window's arithmetic: counts of a known picture, bar heights,
// the peak cut and the level under the mouse.
#include "editor/core/histogram_scale.h"

#include <gtest/gtest.h>

namespace {

// Every level is zero except the listed ones; a repeated level keeps its last count.
THistogram HistOf(std::initializer_list<std::pair<int, int>> counts) {
  THistogram h{};
  for (auto [v, n] : counts) h[size_t(v)] = n;
  return h;
}

// Channel 0 is luminance, (61 R + 174 G + 21 B) >> 8. The rows show that channels 1, 2 and 3 count
// red, green and blue.
TEST(Histogram, CountsOfAKnownPicture) {
  TBitmap32 b(2, 2);
  b.SetPixel(0, 0, Color32(255, 0, 0));    // luminance 255*61 >> 8 = 60
  b.SetPixel(1, 0, Color32(0, 255, 0));    // 255*174 >> 8 = 173
  b.SetPixel(0, 1, Color32(10, 10, 10));   // a grey is its own luminance
  b.SetPixel(1, 1, Color32(10, 200, 90));  // (610 + 34800 + 1890) >> 8 = 145
  struct Row {
    uint8_t channel;
    THistogram expected;
  } rows[] = {
      {0, HistOf({{60, 1}, {173, 1}, {10, 1}, {145, 1}})},
      {1, HistOf({{255, 1}, {0, 1}, {10, 2}})},
      {2, HistOf({{0, 1}, {255, 1}, {10, 1}, {200, 1}})},
      {3, HistOf({{0, 2}, {10, 1}, {90, 1}})},
  };
  for (const Row& r : rows) {
    THistogram h;
    CalcHistogram(b, h, r.channel);
    EXPECT_EQ(h, r.expected) << int(r.channel);
  }
}

// The scale is 1.2 times the tallest count left once the peaks are cut, and 1 for an empty
// histogram. In the wide-peak row, levels 100..108 hold 300 of 1000 (30 %). Level 200 holds 450
// and is cut too, so 250 is the tallest left.
TEST(Histogram, PeakScale) {
  struct Row {
    const char* name;
    THistogram hist;
    double scale;
  } rows[] = {
      // 40 % at 0: levels 0..8 are cut; the tallest left is 290.
      {"a peak at black", HistOf({{0, 400}, {50, 100}, {120, 200}, {121, 10}, {200, 290}}), 1.2 * 290},
      // 30 % spread over 9 neighbouring levels still counts as a peak.
      {"a wide peak", HistOf({{100, 100}, {104, 100}, {108, 100}, {30, 250}, {200, 450}}), 1.2 * 250},
      {"no window reaches 30 %", HistOf({{10, 25}, {60, 25}, {110, 25}, {160, 25}}), 1.2 * 25},
      {"everything in peaks leaves the least scale", HistOf({{5, 50}, {250, 50}}), 1.2},
      {"an empty histogram", THistogram{}, 1},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(HistogramPeakScale(r.hist), r.scale) << r.name;
}

// The full height is 114. Uncut bars are scaled by the maximum count; cut bars are scaled by the
// peak scale and capped at the full height. So 400 / 348 * 114 = 131 becomes 114, and 290 / 348 *
// 114 = 95.
TEST(Histogram, BarHeights) {
  struct Row {
    const char* name;
    int count, max;
    double scale;
    bool cut;
    int expected;
  } rows[] = {
      {"the tallest bar fills the height", 400, 400, 348, false, 114},
      {"others in proportion", 290, 400, 348, false, 82},  // 290 / 400 * 114 = 82.65
      {"cut: a cut peak reaches the top row", 400, 400, 348, true, 114},
      {"cut: the tallest left bar reaches 1/1.2", 290, 400, 348, true, 95},
      {"cut: others scaled to it", 200, 400, 348, true, 65},  // 200 / 348 * 114 = 65.5
      {"an empty level", 0, 400, 348, false, 0},
      {"an empty histogram draws nothing", 0, 0, 1, false, 0},
      {"an empty histogram draws nothing (cut)", 0, 0, 1, true, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(HistogramBarHeight(r.count, r.max, r.scale, r.cut, 114), r.expected) << r.name;
}

// Mouse positions outside 0..255 are clamped to the nearest level.
TEST(Histogram, MouseLevelIsKeptInRange) {
  struct Row {
    int x, level;
  } rows[] = {{-7, 0}, {0, 0}, {10, 10}, {255, 255}, {256, 255}, {400, 255}};
  for (const Row& r : rows) EXPECT_EQ(HistogramLevelAt(r.x), r.level) << r.x;
}

}  // namespace
