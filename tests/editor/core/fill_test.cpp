// The fill: the 4-connected area within the tolerance, the soft edge and the
// selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/core/fill.h"
#include "editor/core/magic_wand.h"

namespace {

// All three colours are opaque, so ToText can tell a blended pixel from a clean one.
constexpr TColor32 kDark = 0xFF202020u;
constexpr TColor32 kLight = 0xFFE0E0E0u;
constexpr TColor32 kRed = 0xFFFF0000u;

// Rows of '#' (dark) and '.' (light).
TBitmap32 FromText(const std::vector<const char*>& rows) {
  // The width is taken from the first row, so all rows must be the same length.
  TBitmap32 b(int(strlen(rows[0])), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, rows[size_t(y)][x] == '#' ? kDark : kLight);
  return b;
}

// The picture as text again: 'R' where the fill colour landed.
std::vector<std::string> ToText(const TBitmap32& b) {
  std::vector<std::string> out;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      // '?' marks any other colour, such as a soft-edge blend, so a stray change shows up in the
      // expected text.
      row += c == kRed ? 'R' : (c == kDark ? '#' : (c == kLight ? '.' : '?'));
    }
    out.push_back(row);
  }
  return out;
}

// Column 2 and row 2 wall off a 2x2 light pocket at the top left. The light area on the right
// winds around the column 4 wall to the bottom row.
const std::vector<const char*> kPicture = {
    "..#...",
    "..#.#.",
    "###.#.",
    "....#.",
    "#.#...",
};

TEST(Fill, FillsExactlyTheFourConnectedArea) {
  struct Row {
    const char* what;
    QPoint seed;
    int tolerance;
    std::vector<std::string> expected;
    QRect changed;
  };
  // FloodFillAt returns the bounding rectangle of the pixels it changed. Pixel (2, 4) is dark with
  // only light 4-neighbours, so it fills alone.
  const Row rows[] = {
      {"the top-left pocket; a diagonal is not followed", QPoint(0, 0), 0,
       {"RR#...", "RR#.#.", "###.#.", "....#.", "#.#..."}, QRect(0, 0, 2, 2)},
      {"the large light area", QPoint(5, 0), 0,
       {"..#RRR", "..#R#R", "###R#R", "RRRR#R", "#R#RRR"}, QRect(0, 0, 6, 5)},
      {"a single dark pixel", QPoint(2, 4), 0,
       {"..#...", "..#.#.", "###.#.", "....#.", "#.R..."}, QRect(2, 4, 1, 1)},
      {"the largest tolerance (a third) still stops at tones 0.75 apart", QPoint(0, 0), 99,
       {"RR#...", "RR#.#.", "###.#.", "....#.", "#.#..."}, QRect(0, 0, 2, 2)},
  };
  for (const Row& r : rows) {
    TBitmap32 pic = FromText(kPicture);
    TFillParams p;
    p.seed = r.seed;
    // FillTolerance maps the 0..99 control to a luminance difference; 99 gives a third, from the
    // test below.
    p.tolerance = FillTolerance(r.tolerance);
    p.color = kRed;
    EXPECT_EQ(FloodFillAt(pic, p), r.changed) << r.what;
    EXPECT_EQ(ToText(pic), r.expected) << r.what;
  }
}

TEST(Fill, ToleranceComparesLuminance) {
  // Luminance of (0, 100, 0) is 0.2302, of (100, 0, 0) 0.1173: 0.113 apart.
  EXPECT_NEAR(WandLuminance(Color32(0, 100, 0)), 0.2302f, 1e-4);
  EXPECT_NEAR(FillTolerance(99), 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(FillTolerance(34), 0.1145f, 1e-4);
  // FillTolerance(33) is 0.1111 and FillTolerance(34) is 0.1145, against a difference of 0.2302 -
  // 0.1173 = 0.1129, so only 34 reaches the red pixel.
  for (int tol : {33, 34}) {
    TBitmap32 pic(2, 1);
    pic.SetPixel(0, 0, Color32(0, 100, 0));
    pic.SetPixel(1, 0, Color32(100, 0, 0));
    TFillParams p;
    p.seed = QPoint(0, 0);
    p.tolerance = FillTolerance(tol);
    p.color = kRed;
    FloodFillAt(pic, p);
    EXPECT_EQ(pic.Pixel(1, 0) == kRed, tol == 34) << tol;
  }
}

TEST(Fill, SoftEdgeFadesOverOnePixelEachSide) {
  // Left three columns dark, the rest light; fill the dark part.
  TBitmap32 pic = FromText({"###...", "###...", "###...", "###...", "###..."});
  TFillParams p;
  p.seed = QPoint(0, 2);
  p.color = kRed;
  p.antiAlias = true;
  // The changed rectangle takes in column 3, outside the dark area, because the soft edge spills
  // one pixel out.
  EXPECT_EQ(FloodFillAt(pic, p), QRect(0, 0, 4, 5));
  // Inside: solid. Last filled column: (5 * 3 + 8) * 255 / 32 = 183.
  // First outside column: 3 * 3 * 255 / 32 = 71. Beyond: untouched.
  EXPECT_EQ(pic.Pixel(0, 2), kRed);
  EXPECT_EQ(pic.Pixel(1, 0), kRed) << "the picture's border stays solid";
  // Red at 183 over 0x20: (255*183 + 32*72) / 255 = 192.0, 32*72 / 255 = 9.0.
  EXPECT_EQ(pic.Pixel(2, 2), Color32(192, 9, 9));
  // Red at 71 over 0xE0: (255*71 + 224*184) / 255 = 232.6, 224*184 / 255 = 161.6.
  EXPECT_EQ(pic.Pixel(3, 2), Color32(233, 162, 162));
  // Two columns out, the soft edge no longer reaches.
  EXPECT_EQ(pic.Pixel(4, 2), kLight);
}

TEST(Fill, SelectionConfinesTheFillAndASeedOutsideDoesNothing) {
  TSelectionCoverage sel;
  sel.width = 6;
  sel.height = 5;
  sel.alpha.assign(30, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 3; x < 6; ++x) sel.alpha[size_t(y * 6 + x)] = 255;  // columns 3..5 of rows 0..2
  struct Row {
    QPoint seed;
    std::vector<std::string> expected;
  };
  // The selection covers columns 3..5 of rows 0..2. The first seed fills only that part of the
  // light area, the second lies in an unselected pixel and the third lies outside the picture, so
  // neither changes anything.
  const Row rows[] = {
      {QPoint(5, 0), {"..#RRR", "..#R#R", "###R#R", "....#.", "#.#..."}},
      {QPoint(0, 0), {"..#...", "..#.#.", "###.#.", "....#.", "#.#..."}},
      {QPoint(9, 9), {"..#...", "..#.#.", "###.#.", "....#.", "#.#..."}},
  };
  for (const Row& r : rows) {
    TBitmap32 pic = FromText(kPicture);
    TFillParams p;
    p.seed = r.seed;
    p.color = kRed;
    p.selection = &sel;
    FloodFillAt(pic, p);
    EXPECT_EQ(ToText(pic), r.expected) << r.seed.x() << "," << r.seed.y();
  }
}

}  // namespace
