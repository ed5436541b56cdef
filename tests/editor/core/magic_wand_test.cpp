// The magic wand: the 4-connected region within a luminance tolerance.
#include "editor/core/magic_wand.h"

#include <gtest/gtest.h>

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

// The marks as rows of 'X' (marked) and '.'.
std::vector<std::string> Marked(const std::vector<uint8_t>& marks, int w) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < marks.size(); i += size_t(w)) {
    std::string r;
    for (int x = 0; x < w; ++x) r += marks[i + size_t(x)] == 255 ? 'X' : (marks[i + size_t(x)] == 0 ? '.' : '?');
    rows.push_back(r);
  }
  return rows;
}

TEST(MagicWand, ReachesTheFourConnectedRegion) {
  const TBitmap32 twoTone = Picture({
      "##..#",
      "#...#",
      "##.#.",
      "...#.",
      "#....",
  });
  const QRect all = twoTone.BoundsRect();
  struct Row {
    const char* name;
    QRect area;
    QPoint seed;
    float tolerance;
    std::vector<std::string> expected;
    QRect bounds;
  } rows[] = {
      {"black from the corner", all, {0, 0}, 0, {"XX...", "X....", "XX...", ".....", "....."}, QRect(0, 0, 2, 3)},
      // (3,2) touches the black at (4,1) only at a corner: not followed.
      {"the black pair on the right", all, {3, 3}, 0, {".....", ".....", "...X.", "...X.", "....."},
       QRect(3, 2, 1, 2)},
      {"white reaches round the black", all, {2, 0}, 0, {"..XX.", ".XXX.", "..X.X", "XXX.X", ".XXXX"},
       QRect(0, 0, 5, 5)},
      {"a tolerance of 1 takes everything", all, {0, 0}, 1, {"XXXXX", "XXXXX", "XXXXX", "XXXXX", "XXXXX"}, all},
      // Within the top right 3 x 3 the white (4,2) is joined to the start
      // pixel only through (4,3), which lies outside the area.
      {"only within the area", QRect(2, 0, 3, 3), {2, 0}, 0, {"XX.", "XX.", "X.."}, QRect(0, 0, 2, 3)},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> marks;
    const QRect bounds = MagicWandFill(twoTone, r.area, r.seed, r.tolerance, marks);
    EXPECT_EQ(Marked(marks, r.area.width()), r.expected) << r.name;
    EXPECT_EQ(bounds, r.bounds) << r.name;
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
    std::vector<uint8_t> marks;
    MagicWandFill(ramp, ramp.BoundsRect(), {0, 0}, r.tolerance, marks);
    EXPECT_EQ(Marked(marks, 4)[0], r.expected) << r.tolerance;
  }
  EXPECT_FLOAT_EQ(WandLuminance(Color32(255, 0, 0)), 0.299f);
  EXPECT_FLOAT_EQ(WandLuminance(Color32(0, 255, 0)), 0.587f);
  EXPECT_FLOAT_EQ(WandLuminance(Color32(0, 0, 255)), 0.114f);
  EXPECT_TRUE(ColorInTolerance(Color32(60, 60, 60), 0.04f, WandLuminance(Color32(50, 50, 50))));
  EXPECT_FALSE(ColorInTolerance(Color32(60, 60, 60), 0.039f, WandLuminance(Color32(50, 50, 50))));
}

TEST(MagicWand, SeedOutsideTheAreaReachesNothing) {
  const TBitmap32 src = Picture({"##", "##"});
  struct Row {
    QRect area;
    QPoint seed;
  } rows[] = {{src.BoundsRect(), {-1, 0}},
              {src.BoundsRect(), {0, 2}},
              {src.BoundsRect(), {2, 0}},
              {QRect(1, 0, 1, 2), {0, 0}},
              {QRect(5, 5, 3, 3), {6, 6}}};  // an area off the picture
  for (const Row& r : rows) {
    std::vector<uint8_t> marks{1, 2, 3};
    EXPECT_TRUE(MagicWandFill(src, r.area, r.seed, 1, marks).isEmpty());
    EXPECT_TRUE(marks.empty());
  }
}

}  // namespace
