// The magic wand: the 4-connected region within a luminance tolerance.
#include "editor/core/magic_wand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A picture from rows of characters: '#' black, '.' white, digits greys 0..9 x 10.
TBitmap32 Picture(const std::vector<std::string>& rows) {
  TBitmap32 b(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      const int v = c == '#' ? 0 : (c == '.' ? 255 : (c - '0') * 10);
      b.SetPixel(x, y, Color32(uint8_t(v), uint8_t(v), uint8_t(v)));
    }
  return b;
}

// The painted cells of a mask as rows of 'X' and '.'.
std::vector<std::string> Painted(const TBitmap32& mask, TColor32 colour) {
  std::vector<std::string> rows;
  for (int y = 0; y < mask.Height(); ++y) {
    std::string r;
    for (int x = 0; x < mask.Width(); ++x) r += mask.Pixel(x, y) == colour ? 'X' : '.';
    rows.push_back(r);
  }
  return rows;
}

constexpr TColor32 kPaint = 0xFF00FF00u;

TEST(MagicWand, FillsTheFourConnectedRegion) {
  const TBitmap32 twoTone = Picture({
      "##..#",
      "#...#",
      "##.#.",
      "...#.",
      "#....",
  });
  struct Row {
    const char* name;
    const TBitmap32* src;
    QPoint seed;
    float tolerance;
    std::vector<std::string> expected;
  } rows[] = {
      {"black from the corner", &twoTone, {0, 0}, 0, {"XX...", "X....", "XX...", ".....", "....."}},
      // (3,2) touches the black at (4,1) only at a corner: not followed.
      {"the black pair on the right", &twoTone, {3, 3}, 0, {".....", ".....", "...X.", "...X.", "....."}},
      {"white reaches round the black", &twoTone, {2, 0}, 0, {"..XX.", ".XXX.", "..X.X", "XXX.X", ".XXXX"}},
      {"a tolerance of 1 takes everything", &twoTone, {0, 0}, 1, {"XXXXX", "XXXXX", "XXXXX", "XXXXX", "XXXXX"}},
  };
  for (const Row& r : rows) {
    TBitmap32 mask(r.src->Width(), r.src->Height());
    const int painted = MagicWandFill(*r.src, mask, r.seed, r.tolerance, kPaint);
    EXPECT_EQ(Painted(mask, kPaint), r.expected) << r.name;
    int expectedCount = 0;
    for (const std::string& s : r.expected) expectedCount += int(std::count(s.begin(), s.end(), 'X'));
    EXPECT_EQ(painted, expectedCount) << r.name;
  }
}

TEST(MagicWand, ToleranceIsOnLuminance) {
  // Greys 50, 60, 70 in a row: 10 levels apart is 10/255 = 0.0392 of luminance.
  const TBitmap32 ramp = Picture({"5677"});
  struct Row {
    float tolerance;
    std::string expected;
  } rows[] = {{0.0f, "X..."}, {0.039f, "X..."}, {0.04f, "XX.."}, {0.08f, "XXXX"}};
  for (const Row& r : rows) {
    TBitmap32 mask(4, 1);
    MagicWandFill(ramp, mask, {0, 0}, r.tolerance, kPaint);
    EXPECT_EQ(Painted(mask, kPaint)[0], r.expected) << r.tolerance;
  }
  EXPECT_FLOAT_EQ(WandLuminance(Color32(255, 0, 0)), 0.299f);
  EXPECT_FLOAT_EQ(WandLuminance(Color32(0, 255, 0)), 0.587f);
  EXPECT_FLOAT_EQ(WandLuminance(Color32(0, 0, 255)), 0.114f);
}

TEST(MagicWand, SeedOutsideOrMismatchedMaskPaintsNothing) {
  const TBitmap32 src = Picture({"##", "##"});
  struct Row {
    QPoint seed;
    int maskW, maskH;
  } rows[] = {{{-1, 0}, 2, 2}, {{0, 2}, 2, 2}, {{2, 0}, 2, 2}, {{0, 0}, 3, 2}};
  for (const Row& r : rows) {
    TBitmap32 mask(r.maskW, r.maskH);
    EXPECT_EQ(MagicWandFill(src, mask, r.seed, 1, kPaint), 0);
    for (int y = 0; y < r.maskH; ++y)
      for (int x = 0; x < r.maskW; ++x) EXPECT_EQ(mask.Pixel(x, y), 0u);
  }
}

}  // namespace
