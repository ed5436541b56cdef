// Dotted lines: the pattern walks one entry per pixel (or per Step), carries on
// across lines, skips transparent entries and stays inside the clip.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <vector>

#include "widgets/stipple.h"

namespace {

constexpr TColor32 A = 0xFFFF0000u, B = 0xFF00FF00u, C = 0xFF0000FFu, W = 0xFFFFFFFFu;

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(W);
  return img;
}

std::vector<TColor32> Row(const QImage& img, int y, int from, int to) {
  std::vector<TColor32> out;
  for (int x = from; x <= to; ++x) out.push_back(img.pixel(x, y));
  return out;
}

TEST(Stipple, PatternWalksAlongAndAcrossLines) {
  struct Case {
    const char* name;
    std::vector<TColor32> pattern;
    double step;
    std::vector<TColor32> first, second;  // pixels of two lines drawn one after the other
  };
  const Case cases[] = {
      {"one entry per pixel", {A, B, C}, 1.0, {A, B, C, A}, {B, C, A, B}},
      {"half steps", {A, B, C}, 0.5, {A, A, B, B}, {C, C, A, A}},
      {"transparent entries leave the pixel", {A, 0x00000000u}, 1.0, {A, W, A, W}, {A, W, A, W}},
  };
  for (const Case& c : cases) {
    QImage img = White(8, 2);
    TStipple s(c.pattern, c.step);
    s.Line(img, {0, 0}, {3, 0}, img.rect());
    s.Line(img, {3, 1}, {0, 1}, img.rect());  // drawn right to left
    EXPECT_EQ(Row(img, 0, 0, 3), c.first) << c.name;
    std::vector<TColor32> second = Row(img, 1, 0, 3);
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(second, c.second) << c.name;
  }
}

TEST(Stipple, ClipAndDiagonals) {
  QImage img = White(6, 6);
  TStipple s({A});
  s.Line(img, {-2, -2}, {7, 7}, QRect(1, 1, 3, 3));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(img.pixel(i, i), (i >= 1 && i <= 3) ? A : W) << i;
  EXPECT_EQ(img.pixel(2, 1), W);
}

TEST(Stipple, OutlinesDrawEachPixelOnce) {
  // Half-transparent black: a pixel drawn twice would come out darker.
  QImage img = White(8, 6);
  TStipple s({0x80000000u});
  s.FrameRect(img, QRect(1, 1, 5, 4), img.rect());
  int border = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool onBorder = x >= 1 && x <= 5 && y >= 1 && y <= 4 && (x == 1 || x == 5 || y == 1 || y == 4);
      const int red = qRed(img.pixel(x, y));
      if (onBorder) {
        ++border;
        EXPECT_NEAR(red, 127, 1) << x << "," << y;
      } else {
        EXPECT_EQ(red, 255) << x << "," << y;
      }
    }
  EXPECT_EQ(border, 14);
  // A closed polyline walks the pattern once round: 14 pixels of A, B alternate.
  QImage ring = White(8, 6);
  TStipple t({A, B});
  const QPoint corners[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  t.Polyline(ring, corners, true, ring.rect());
  EXPECT_EQ(Row(ring, 1, 1, 5), (std::vector<TColor32>{A, B, A, B, A}));
  EXPECT_EQ(ring.pixel(5, 2), B);
  EXPECT_EQ(ring.pixel(1, 2), B);  // the last pixel before closing
  EXPECT_EQ(t.Counter, 0);         // 14 entries of a 2-entry pattern
}

}  // namespace
