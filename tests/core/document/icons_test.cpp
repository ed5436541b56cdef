// Round head icons, their masks and the letterboxed thumbnails.

#include <gtest/gtest.h>

#include "core/document/icons.h"
#include "core/settings/appconsts.h"

namespace {

// Every pixel names its own coordinates, so a copied region can be recognised.
TColor32 CodeOf(int x, int y) {
  // The three channel values hold the low byte of x, the low byte of y, and the high bits of both
  // (x's in the low nibble, y's in the high one), so every point with both coordinates below 4096
  // gets its own colour; (300, 5), for example, gives 44, 5 and 1.
  return Color32(static_cast<uint8_t>(x & 255), static_cast<uint8_t>(y & 255),
                 static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)));
}
TBitmap32 CodedPicture(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, CodeOf(x, y));
  return b;
}

// The mask is cleared to opaque white first, so only its alpha can change. Down the middle column,
// alpha rises from 0 at the edge through 0x1C and 0x71 to full on the fourth row, and the corner
// stays fully transparent.
TEST(RoundMask, ThreePixelSoftEdge) {
  TBitmap32 m(255, 255);
  m.Clear(0xFFFFFFFF);
  BuildRoundMask(m);
  struct TCase {
    int x, y;
    TColor32 pixel;
  };
  const TCase cases[] = {{127, 0, 0x00FFFFFF}, {127, 1, 0x1CFFFFFF}, {127, 2, 0x71FFFFFF},
                         {127, 3, 0xFFFFFFFF}, {127, 127, 0xFFFFFFFF}, {0, 0, 0x00FFFFFF}};
  for (const TCase& c : cases) EXPECT_EQ(m.Pixel(c.x, c.y), c.pixel) << c.x << "," << c.y;

  // The ready-made masks take the two icon sizes. The checked corners are transparent and the
  // inner points opaque.
  EXPECT_EQ(RoundMaskSmall().Width(), IconSmallSize);
  EXPECT_EQ(RoundMaskLarge().Height(), IconLargeSize);
  EXPECT_EQ(AlphaOf(RoundMaskLarge().Pixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(RoundMaskLarge().Pixel(24, 24)), 255);
  EXPECT_EQ(AlphaOf(RoundMaskSmall().Pixel(31, 31)), 0);
  EXPECT_EQ(AlphaOf(RoundMaskSmall().Pixel(16, 16)), 255);
}

// 64 is neither ready-made size, so the mask must be built for any size. The colour 0x336699
// survives even where alpha drops to 0, and the top-middle and left-middle alphas match, so the
// disc is symmetric.
TEST(RoundMask, IconsOfAnySizeTakeTheMaskAlphaAndKeepTheirColours) {
  for (int size : {IconSmallSize, IconLargeSize, 64}) {
    SCOPED_TRACE(size);
    TBitmap32 icon(size, size);
    icon.Clear(0xFF336699);
    ApplyRoundMask(icon);
    EXPECT_EQ(icon.Pixel(0, 0) & 0x00FFFFFF, 0x336699u);
    EXPECT_EQ(AlphaOf(icon.Pixel(0, 0)), 0);
    EXPECT_EQ(AlphaOf(icon.Pixel(size / 2, size / 2)), 255);
    EXPECT_EQ(AlphaOf(icon.Pixel(size / 2, 0)), AlphaOf(icon.Pixel(0, size / 2)));
  }
}

TEST(RoundIcon, HeadRegionIsSquaredGrownAndFitted) {
  struct TCase {
    const char* name;
    int w, h;
    TFloatRect head;  // fractions of the picture
    QRect region;     // expected source square
  };
  // In the third case the head spans (160, 40)-(180, 120) in pixels, so its square is 80 wide
  // around x = 170. The expected 60-pixel square ends at x = 200, the picture's right edge.
  const TCase cases[] = {
      // 100 x 60 at (50, 80): square (50, 60)-(150, 160), grown to (17, 27)-(183, 193).
      {"head that fits", 300, 300, {50 / 300.f, 80 / 300.f, 150 / 300.f, 140 / 300.f}, QRect(17, 27, 166, 166)},
      // No head: (0, -15)-(120, 105), grown to (-40, -55)-(160, 145), shrunk by 55.
      {"whole photo", 120, 90, {-1, -1, -1, -1}, QRect(15, 0, 90, 90)},
      // A tall head near the right edge: squared sideways, then shrunk to fit.
      {"tall head at the edge", 200, 200, {0.8f, 0.2f, 0.9f, 0.6f}, QRect(140, 50, 60, 60)},
  };
  // The icon is made at the region's own width, so there is no scaling and icon pixel (px, py)
  // must carry the code of source pixel (left + px, top + py). The points checked are the centre
  // and the middles of the left, right and top edges, and alpha is masked off because the round
  // mask changes it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap32 src = CodedPicture(c.w, c.h);
    TBitmap32 icon;
    // An icon the size of the region copies it pixel for pixel.
    MakeRoundIcon(src, icon, c.region.width(), c.head);
    ASSERT_EQ(icon.Width(), c.region.width());
    EXPECT_EQ(icon.DrawMode, TDrawMode::dmBlend);
    const int n = c.region.width();
    for (QPoint p : {QPoint(n / 2, n / 2), QPoint(0, n / 2), QPoint(n - 1, n / 2), QPoint(n / 2, 0)}) {
      EXPECT_EQ(icon.Pixel(p.x(), p.y()) & 0x00FFFFFF,
                CodeOf(c.region.left() + p.x(), c.region.top() + p.y()) & 0x00FFFFFF)
          << p.x() << "," << p.y();
    }
    EXPECT_EQ(AlphaOf(icon.Pixel(0, 0)), 0);
    EXPECT_EQ(AlphaOf(icon.Pixel(n / 2, n / 2)), 255);
  }
}

// A picture with no pixels still gives an icon of the asked size, an opaque grey disc.
TEST(RoundIcon, EmptyPictureGivesAGreyDisc) {
  TBitmap32 icon;
  MakeRoundIcon(TBitmap32(), icon, 32, {-1, -1, -1, -1});
  ASSERT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Pixel(16, 16), 0xFFBFBFBFu);
}

// The picture is scaled to fit 48 x 48 and centred. 200 x 100 becomes 48 x 24 at y = (48 - 24) / 2
// = 12, 100 x 200 becomes 24 x 48 at x = 12, and a square fills the icon. Every other pixel is
// grey with zero alpha.
TEST(FitIcon, PictureIsLetterboxedOnTransparentGrey) {
  struct TCase {
    int w, h;
    QRect target;
  };
  const TCase cases[] = {{200, 100, QRect(0, 12, 48, 24)}, {100, 200, QRect(12, 0, 24, 48)},
                         {50, 50, QRect(0, 0, 48, 48)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TBitmap32 src(c.w, c.h);
    src.Clear(0xFF20A040);
    TBitmap32 icon;
    MakeFitIcon(src, icon, 48, 48);
    ASSERT_EQ(icon.Width(), 48);
    EXPECT_EQ(icon.DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(src.DrawMode, TDrawMode::dmOpaque);  // restored
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const TColor32 expect = c.target.contains(x, y) ? 0xFF20A040 : 0x00C0C0C0;
        ASSERT_EQ(icon.Pixel(x, y), expect) << x << "," << y;
      }
  }
  // An empty source gives only the transparent grey background.
  TBitmap32 icon;
  MakeFitIcon(TBitmap32(), icon, 32, 32);
  EXPECT_EQ(icon.Pixel(5, 5), 0x00C0C0C0u);
}

}  // namespace
