// The caption renderer is checked by geometry and effects (sizes, margins,
// where ink of each colour lies), not by glyph pixels: glyph shapes belong to
// the font engine. Heights use Liberation Sans, the metric twin of Arial that
// fontconfig substitutes: cap height 1409 and cell 1854 + 434 font units.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "core/text/efont_text.h"

namespace {

constexpr double kCapPerCell = 1409.0 / (1854 + 434);

using TPixelTest = std::function<bool(TColor32)>;

bool Ink(TColor32 c) { return AlphaOf(c) > 127; }
bool Dark(TColor32 c) { return AlphaOf(c) > 127 && RedOf(c) < 90 && GreenOf(c) < 90 && BlueOf(c) < 90; }
bool Reddish(TColor32 c) { return AlphaOf(c) > 100 && RedOf(c) > 150 && GreenOf(c) < 90 && BlueOf(c) < 90; }
bool Greenish(TColor32 c) { return AlphaOf(c) > 40 && GreenOf(c) > 150 && RedOf(c) < 90 && BlueOf(c) < 90; }

struct TInk {
  QRect box;              // bounding box of the matching pixels (null when none)
  double cx = 0, cy = 0;  // their centroid
  int count = 0;
};

TInk Measure(const TBitmap32& b, const TPixelTest& test, QRect region = QRect()) {
  if (region.isNull()) region = b.BoundsRect();
  region &= b.BoundsRect();
  TInk ink;
  double sx = 0, sy = 0;
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, bt = INT_MIN;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (test(b.Pixel(x, y))) {
        ++ink.count;
        sx += x;
        sy += y;
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        bt = std::max(bt, y);
      }
  if (ink.count) {
    ink.box = QRect(QPoint(l, t), QPoint(r, bt));
    ink.cx = sx / ink.count;
    ink.cy = sy / ink.count;
  }
  return ink;
}

bool AllTransparent(const TBitmap32& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (AlphaOf(b.Pixel(x, y)) != 0) return false;
  return true;
}

TEFont Upright() {
  TEFont f;  // Arial 5 mm, black
  f.Italic = false;
  return f;
}

TBitmap32 Render(const QString& text, const TEFont& f, double arc = 0, double dpi = 300, int ss = 1) {
  TBitmap32 b;
  EXPECT_TRUE(RenderEFontText(b, text, f, arc, dpi, ss)) << text.toStdString();
  return b;
}

TEST(EFontText, ArialResolvesToItsMetricTwin) {
  EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "Liberation Sans");
}

TEST(EFontText, CellHeightFromMillimetres) {
  struct Row {
    double mm, dpi;
    int ss;
    int64_t px;
  };
  const Row rows[] = {{5, 300, 2, 118}, {5, 300, 1, 59},  {5, 200, 2, 79},   {10, 300, 1, 118},
                      {5, 300, 0, 59},  {0, 300, 1, 0},   {-3, 300, 1, 0},   {5, 0, 1, 0},
                      {std::nan(""), 300, 1, 0},          {0.01, 300, 1, 0}};
  for (const Row& r : rows) EXPECT_EQ(EFontCellHeightPx(r.mm, r.dpi, r.ss), r.px) << r.mm << " mm " << r.dpi;
}

TEST(EFontText, SizeInMillimetresGivesCapHeight) {
  struct Row {
    double mm, dpi;
    int ss;
  };
  const Row rows[] = {{5, 300, 1}, {10, 300, 1}, {5, 300, 2}, {5, 200, 2}, {3, 300, 3}};
  for (const Row& r : rows) {
    TEFont f = Upright();
    f.Size = r.mm;
    const TBitmap32 b = Render("H", f, 0, r.dpi, r.ss);
    const TInk ink = Measure(b, Ink);
    const double cap = double(EFontCellHeightPx(r.mm, r.dpi, r.ss)) * kCapPerCell / r.ss;
    EXPECT_NEAR(ink.box.height(), cap, 1.5) << r.mm << " mm at " << r.dpi << " ss " << r.ss;
    // The picture holds the ink and one pixel more, nothing else.
    EXPECT_GE(b.Height(), ink.box.height());
    EXPECT_LE(b.Height(), ink.box.height() + 2);
  }
}

TEST(EFontText, LinesStackOneCellApart) {
  const double cell = 59, cap = cell * kCapPerCell;
  struct Row {
    const char* text;
    double inkHeight;
  };
  const Row rows[] = {{"H\r\nH", cell + cap}, {"H\nH", cell + cap},         {"H\rH", cell + cap},
                      {"H\r\n\r\nH", 2 * cell + cap}, {"H\r\nH\r\nH", 2 * cell + cap}};
  for (const Row& r : rows)
    EXPECT_NEAR(Measure(Render(r.text, Upright()), Ink).box.height(), r.inkHeight, 1.5) << r.text;

  // A final line break adds no empty line: the block height matters when the
  // text bends over a circle, and the pictures are the same.
  for (double arc : {0.0, -0.4, 0.4})
    EXPECT_TRUE(Render("HH\r\nH\r\n", Upright(), arc) == Render("HH\r\nH", Upright(), arc)) << arc;
}

TEST(EFontText, AlignmentPlacesShorterLines) {
  struct Row {
    TTextAlign align;
    double (*line2Edge)(const QRect& l1, const QRect& l2);  // expected 0
  };
  const Row rows[] = {
      {TTextAlign::taLeft, [](const QRect& a, const QRect& b) { return double(b.left() - a.left()); }},
      {TTextAlign::taCenter,
       [](const QRect& a, const QRect& b) { return (b.left() + b.right() - a.left() - a.right()) / 2.0; }},
      {TTextAlign::taRight, [](const QRect& a, const QRect& b) { return double(b.right() - a.right()); }},
  };
  for (const Row& r : rows) {
    TEFont f = Upright();
    f.TextAlign = r.align;
    const TBitmap32 b = Render("HHHHHH\r\nHH", f);
    const int split = 47;  // between the first line's baseline (36) and the second's cap top (59)
    const QRect l1 = Measure(b, Ink, QRect(0, 0, b.Width(), split)).box;
    const QRect l2 = Measure(b, Ink, QRect(0, split, b.Width(), b.Height() - split)).box;
    ASSERT_FALSE(l2.isNull());
    EXPECT_LT(l2.width(), l1.width() / 2);
    EXPECT_NEAR(r.line2Edge(l1, l2), 0, 1.0) << int(r.align);
  }
}

TEST(EFontText, ArcBendsTheBaseline) {
  const QString text = "HHHHHHHHHHHH";
  auto ends = [](const TBitmap32& b) {
    const int fifth = b.Width() / 5;
    const double left = Measure(b, Ink, QRect(0, 0, fifth, b.Height())).cy;
    const double mid = Measure(b, Ink, QRect(2 * fifth, 0, fifth, b.Height())).cy;
    const double right = Measure(b, Ink, QRect(4 * fifth, 0, b.Width() - 4 * fifth, b.Height())).cy;
    return std::pair{left - mid, right - mid};  // negative: the ends are higher
  };
  struct Row {
    double arc;
    int sign;  // of the ends' offset from the middle
  };
  const Row rows[] = {{0.25, -1}, {0.6, -1}, {-0.25, 1}, {-0.6, 1}, {0, 0}};
  for (const Row& r : rows) {
    const auto [l, rt] = ends(Render(text, Upright(), r.arc));
    if (r.sign == 0) {
      EXPECT_NEAR(l, 0, 1) << r.arc;
      EXPECT_NEAR(rt, 0, 1) << r.arc;
    } else {
      EXPECT_GT(l * r.sign, 10) << r.arc;
      EXPECT_GT(rt * r.sign, 10) << r.arc;
      EXPECT_NEAR(l, rt, 3) << r.arc;  // symmetric
    }
  }

  // A full bend closes the text into a ring: about as high as wide.
  const TBitmap32 ring = Render(text, Upright(), 1);
  EXPECT_NEAR(double(ring.Height()) / ring.Width(), 1.0, 0.1);
  // Bends beyond a full circle are clamped.
  EXPECT_TRUE(Render(text, Upright(), 1.5) == ring);
  EXPECT_TRUE(Render(text, Upright(), -3) == Render(text, Upright(), -1));
  EXPECT_TRUE(Render(text, Upright(), std::nan("")) == Render(text, Upright(), 0));
}

TEST(EFontText, UnderlineFollowsTheArc) {
  // Only spaces: the underline is the only ink. Bent, it must be an arc (its
  // middle lower than its ends for a positive bend), not a straight chord.
  TEFont f = Upright();
  f.UnderLine = true;
  const QString text = "                    ";
  const TBitmap32 straight = Render(text, f);
  ASSERT_GT(Measure(straight, Ink).count, 0);
  const TBitmap32 b = Render(text, f, 0.3);
  const int w = b.Width();
  const TInk mid = Measure(b, Ink, QRect(w / 2 - 1, 0, 3, b.Height()));
  const TInk left = Measure(b, Ink, QRect(w / 10, 0, 3, b.Height()));
  const TInk right = Measure(b, Ink, QRect(w - w / 10 - 3, 0, 3, b.Height()));
  ASSERT_GT(mid.count, 0);
  EXPECT_GT(mid.cy - left.cy, 5);
  EXPECT_GT(mid.cy - right.cy, 5);
  // Still a thin line in the middle, as thick as the straight underline.
  EXPECT_LE(mid.box.height(), straight.Height() + 1);
}

TEST(EFontText, ShadowMarginsAndPlace) {
  TEFont base = Upright();
  base.ShadColor = 0x0000FF;  // red as a Windows colour value
  const TBitmap32 plain = Render("H", base);
  const QRect text0 = Measure(plain, Dark).box;
  struct Row {
    int dist;
    bool blur;
    int grow;         // extra width and height
    QPoint textMove;  // where the text lies compared with no shadow
  };
  const Row rows[] = {{5, false, 5, {0, 0}}, {-5, false, 5, {5, 5}}, {4, true, 16, {0, 0}}, {-4, true, 16, {16, 16}}};
  for (const Row& r : rows) {
    TEFont f = base;
    f.Shadow = true;
    f.ShadDist = r.dist;
    f.ShadBlur = r.blur;
    const TBitmap32 b = Render("H", f);
    EXPECT_EQ(b.Width(), plain.Width() + r.grow) << r.dist;
    EXPECT_EQ(b.Height(), plain.Height() + r.grow) << r.dist;
    const QRect text = Measure(b, Dark).box;
    EXPECT_NEAR(text.left(), text0.left() + r.textMove.x(), 1) << r.dist;
    EXPECT_NEAR(text.top(), text0.top() + r.textMove.y(), 1) << r.dist;
    // The shadow is the text's shape moved by the distance: its far edges lie
    // that far beyond the text's (the near ones hide under the text).
    const QRect shadow = Measure(b, Reddish).box;
    ASSERT_FALSE(shadow.isNull()) << r.dist;
    if (r.dist > 0) {
      EXPECT_NEAR(shadow.right(), text.right() + r.dist, 2) << r.dist;
      EXPECT_NEAR(shadow.bottom(), text.bottom() + r.dist, 2) << r.dist;
    } else {
      EXPECT_NEAR(shadow.left(), text.left() + r.dist, 2) << r.dist;
      EXPECT_NEAR(shadow.top(), text.top() + r.dist, 2) << r.dist;
    }
  }
}

TEST(EFontText, GlowSurroundsTheGlyphs) {
  TEFont f = Upright();
  const TBitmap32 plain = Render("H", f);
  const QRect text0 = Measure(plain, Dark).box;
  f.Glow = true;
  f.GlowDist = 4;
  f.GlowColor = 0x00FF00;
  const TBitmap32 b = Render("H", f);
  EXPECT_EQ(b.Width(), plain.Width() + 24);
  EXPECT_EQ(b.Height(), plain.Height() + 24);
  const QRect text = Measure(b, Dark).box;
  EXPECT_NEAR(text.left(), text0.left() + 12, 1);
  EXPECT_NEAR(text.top(), text0.top() + 12, 1);

  // Glow ink 3 pixels out on all four sides of the glyphs' ink...
  const int cx = text.center().x(), cy = text.center().y();
  EXPECT_TRUE(Greenish(b.Pixel(text.left() - 3, cy)));
  EXPECT_TRUE(Greenish(b.Pixel(text.right() + 3, cy)));
  EXPECT_TRUE(Greenish(b.Pixel(text.left() + 2, text.top() - 3)));  // above the left stem
  EXPECT_TRUE(Greenish(b.Pixel(text.left() + 2, text.bottom() + 3)));
  // ...fading out before the picture's edge.
  EXPECT_LT(AlphaOf(b.Pixel(1, cy)), 20);
  EXPECT_LT(AlphaOf(b.Pixel(cx, b.Height() - 2)), 20);
}

TEST(EFontText, GlowReachGrowsWithDistance) {
  // The glow is the outline grown by the distance, then blurred by the same
  // radius: its visible reach beyond the glyphs grows one for one.
  auto reach = [](int dist) {
    TEFont f = Upright();
    f.Glow = true;
    f.GlowDist = dist;
    f.GlowColor = 0x00FF00;
    const TBitmap32 b = Render("H", f);
    const QRect text = Measure(b, Dark).box, glow = Measure(b, Greenish).box;
    return std::array{text.left() - glow.left(), glow.right() - text.right(), text.top() - glow.top(),
                      glow.bottom() - text.bottom()};
  };
  const auto r2 = reach(2), r8 = reach(8);
  for (int side = 0; side < 4; ++side) {
    EXPECT_GT(r2[side], 2) << side;
    EXPECT_NEAR(r8[side] - r2[side], 6, 1) << side;
  }
}

TEST(EFontText, PaintOrderShadowGlowText) {
  TEFont f = Upright();
  f.Size = 10;
  f.Shadow = true;
  f.ShadDist = 12;
  f.ShadColor = 0x0000FF;
  f.Glow = true;
  f.GlowDist = 3;
  f.GlowColor = 0x00FF00;
  const TBitmap32 b = Render("I", f);
  const TInk text = Measure(b, Dark);
  const int y = text.box.center().y();
  // Inside the stem: the text; just beside it: the glow (over the shadow's
  // start); further right, beyond glow: the shadow, moved and blurred with it.
  EXPECT_TRUE(Dark(b.Pixel(text.box.center().x(), y)));
  EXPECT_TRUE(Greenish(b.Pixel(text.box.right() + 2, y)));
  EXPECT_TRUE(Reddish(b.Pixel(text.box.right() + 12, y)));
}

TEST(EFontText, SupersamplingShrinksTheCanvas) {
  TEFont f = Upright();
  f.Shadow = true;
  f.ShadDist = 5;
  for (int ss : {2, 3}) {
    const TBitmap32 big = Render("Ab\r\ncd", f, 0.2, 300.0 * ss, 1);
    const TBitmap32 small = Render("Ab\r\ncd", f, 0.2, 300, ss);
    EXPECT_EQ(small.Width(), big.Width() / ss) << ss;
    EXPECT_EQ(small.Height(), big.Height() / ss) << ss;
  }
  // No supersampling below 1.
  for (int ss : {0, -3}) EXPECT_TRUE(Render("Ab", f, 0, 300, ss) == Render("Ab", f, 0, 300, 1)) << ss;
  // The glyphs keep their size in millimetres.
  const double h1 = Measure(Render("H", Upright(), 0, 300, 1), Ink).box.height();
  const double h3 = Measure(Render("H", Upright(), 0, 300, 3), Ink).box.height();
  EXPECT_NEAR(h3, h1, 1.0);
}

TEST(EFontText, NothingToDrawAndTooLarge) {
  struct Row {
    const char* name;
    QString text;
    double size, dpi;
    int ss;
    int shadow;   // 0 for none
    bool result;  // false: refused
    int w, h;
  };
  const double nan = std::nan("");
  const Row rows[] = {
      {"empty", "", 5, 300, 1, 0, true, 1, 1},
      {"empty supersampled", "", 5, 300, 2, 0, true, 0, 0},
      {"empty with shadow", "", 5, 300, 1, 5, true, 6, 6},
      {"only spaces", "   \r\n ", 5, 300, 1, 0, true, 1, 1},
      {"zero size", "Text", 0, 300, 1, 0, true, 1, 1},
      {"negative size", "Text", -4, 300, 1, 0, true, 1, 1},
      {"NaN size", "Text", nan, 300, 1, 0, true, 1, 1},
      {"zero dpi", "Text", 5, 0, 1, 0, true, 1, 1},
      {"huge size", "Text", 1e7, 300, 1, 0, false, 0, 0},
      {"huge size, not too huge", "Text", 2000, 300, 1, 0, false, 0, 0},
      {"huge supersampling", "Text", 5, 300, 1000000, 0, false, 0, 0},
  };
  for (const Row& r : rows) {
    TEFont f = Upright();
    f.Size = r.size;
    f.Shadow = r.shadow != 0;
    f.ShadDist = r.shadow;
    TBitmap32 b(3, 3);
    EXPECT_EQ(RenderEFontText(b, r.text, f, -0.5, r.dpi, r.ss), r.result) << r.name;
    EXPECT_EQ(b.Width(), r.w) << r.name;
    EXPECT_EQ(b.Height(), r.h) << r.name;
    EXPECT_TRUE(AllTransparent(b)) << r.name;
  }
}

TEST(EFontText, EffectDistancesAreBounded) {
  // Bogus stored distances neither overflow the margins nor make a canvas of
  // that size: they act as the largest distance, 250 pixels.
  struct Row {
    bool glow;
    int dist, bound;
  };
  const Row rows[] = {{false, INT_MAX, 250}, {false, INT_MIN, -250}, {true, INT_MAX, 250}, {true, 100000, 250}};
  for (const Row& r : rows) {
    TEFont f = Upright();
    f.Shadow = !r.glow;
    f.Glow = r.glow;
    (r.glow ? f.GlowDist : f.ShadDist) = r.dist;
    const TBitmap32 huge = Render("I", f, 0, 100);
    (r.glow ? f.GlowDist : f.ShadDist) = r.bound;
    EXPECT_TRUE(huge == Render("I", f, 0, 100)) << r.dist;
    EXPECT_LT(huge.Width(), 1600) << r.dist;
  }
}

TEST(EFontText, AmpersandsAreDrawnAsTheyAre) {
  const double plain = Measure(Render("AB", Upright()), Ink).box.width();
  const double amp = Measure(Render("A&B", Upright()), Ink).box.width();
  EXPECT_GT(amp - plain, 0.4 * 59 / 1.117);  // about an ampersand's advance (0.67 em)
}

TEST(EFontText, ColoursAndDrawSettings) {
  struct Row {
    TColor color;
    TColor32 expect;
  };
  const Row rows[] = {{0x0000FF, 0xFFFF0000}, {0xFF0000, 0xFF0000FF}, {0x123456, 0xFF563412},
                      {TColor(0x80000008), WinColorToColor32(TColor(0x80000008))}};
  for (const Row& r : rows) {
    TEFont f = Upright();
    f.Size = 10;
    f.Color = r.color;
    TBitmap32 b;
    b.MasterAlpha = 77;
    ASSERT_TRUE(RenderEFontText(b, "I", f, 0, 300, 1));
    // The middle of the stem is fully covered.
    const TInk ink = Measure(b, Ink);
    EXPECT_EQ(b.Pixel(ink.box.center().x(), ink.box.center().y()), r.expect) << std::hex << r.color;
    EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(b.Resampler, TResamplerKind::rkLinear);
    EXPECT_EQ(b.MasterAlpha, 77);
  }
}

TEST(EFontText, SameResultFromSeveralThreads) {
  TEFont f;
  f.Shadow = true;
  f.ShadBlur = true;
  f.Glow = true;
  const QString texts[] = {"Иванов Петя\r\n5 \"А\"", "Сидорова Маша", "Учитель\r\nматематики", "Директор"};
  std::vector<TBitmap32> serial, parallel(4);
  for (const QString& t : texts) serial.push_back(Render(t, f, 0.2, 200, 2));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { RenderEFontText(parallel[i], texts[i], f, 0.2, 200, 2); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(parallel[i] == serial[i]) << i;
}

}  // namespace
