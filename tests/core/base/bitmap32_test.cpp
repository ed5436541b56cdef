/*
 * Tests TBitmap32: new and resized bitmaps are zeroed and capped in size, quarter turns and flips
 * move pixels exactly, blending is straight source-over with a master alpha, drawing clips in both
 * source and blend modes, and a QImage view writes into the bitmap's own pixels. Numbered gives
 * every pixel a distinct value, so each move can be checked by position.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "core/base/bitmap32.h"

namespace {

// Each pixel holds its row-major index under opaque alpha; in a 3×2 bitmap, (2,1) holds
// 0xFF000005.
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y * w + x));
  return b;
}

TEST(Bitmap32, NewAndResizedAreZeroAndCapped) {
  TBitmap32 b(3, 2);
  // Filling first with a nonzero value means the zeros read below must come from SetSize itself.
  b.Clear(0xFFFFFFFFu);
  ASSERT_TRUE(b.SetSize(4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Pixel(x, y), 0u);
  // A size for overwriting keeps the cap, and a later SetSize still zeroes.
  ASSERT_TRUE(b.SetSizeForOverwrite(5, 3));
  EXPECT_EQ(b.Width(), 5);
  b.Clear(0xFF123456u);
  ASSERT_TRUE(b.SetSize(5, 3));
  EXPECT_EQ(b.Pixel(4, 2), 0u);
  // A refused size leaves the bitmap empty rather than keeping the old 5×3 pixels.
  EXPECT_FALSE(b.SetSizeForOverwrite(100000, 100000));
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.SetSize(100000, 100000));
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.SetSize(-1, 5));
  // 900 million pixels is refused and 70 million allowed, so the cap lies between them.
  EXPECT_FALSE(BitmapSizeAllowed(30000, 30000));
  EXPECT_TRUE(BitmapSizeAllowed(10000, 7000));
}

TEST(Bitmap32, QuarterTurnsAreExact) {
  const TBitmap32 src = Numbered(3, 2);
  TBitmap32 cw = src;
  cw.Rotate90();
  ASSERT_EQ(cw.Width(), 2);
  ASSERT_EQ(cw.Height(), 3);
  // Clockwise: the old bottom-left pixel comes to the top-left.
  EXPECT_EQ(cw.Pixel(0, 0), src.Pixel(0, 1));
  EXPECT_EQ(cw.Pixel(1, 0), src.Pixel(0, 0));
  EXPECT_EQ(cw.Pixel(0, 2), src.Pixel(2, 1));
  TBitmap32 ccw = src;
  ccw.Rotate270();
  EXPECT_EQ(ccw.Pixel(0, 0), src.Pixel(2, 0));
  EXPECT_EQ(ccw.Pixel(1, 2), src.Pixel(0, 1));
  TBitmap32 back = cw;
  back.Rotate270();
  // Rotate270 undoes Rotate90 exactly, compared whole with operator==.
  EXPECT_EQ(back, src);
  TBitmap32 half = src;
  half.Rotate180();
  EXPECT_EQ(half.Pixel(0, 0), src.Pixel(2, 1));
  TBitmap32 twice = src;
  twice.Rotate90();
  twice.Rotate90();
  EXPECT_EQ(twice, half);
  TBitmap32 flip = src;
  flip.FlipHorz();
  flip.FlipVert();
  EXPECT_EQ(flip, half);
}

TEST(Bitmap32, BlendIsStraightSourceOver) {
  struct Row {
    TColor32 src, dst;
    uint8_t master;
    TColor32 expected;
  };
  // Half red over opaque blue gives red 0xFF·0x80/0xFF = 0x80 and blue 0xFF·(1−0x80/0xFF) = 0x7F;
  // an opaque source at master 128 gives the same, so the master alpha scales the source alpha.
  const Row rows[] = {
      {0xFF102030u, 0xFFFFFFFFu, 255, 0xFF102030u},  // opaque source replaces
      {0x00102030u, 0x80FFFFFFu, 255, 0x80FFFFFFu},  // transparent source keeps
      {0x80FF0000u, 0x00000000u, 255, 0x80FF0000u},  // over nothing: colour kept, alpha computed
      {0x80FF0000u, 0xFF0000FFu, 255, 0xFF80007Fu},  // half red over blue
      {0xFFFF0000u, 0xFF0000FFu, 128, 0xFF80007Fu},  // master alpha halves the source
      {0x80FFFFFFu, 0x80000000u, 255, 0xC0AAAAAAu},  // alpha = a + b(1-a)
  };
  for (const Row& r : rows) EXPECT_EQ(BlendPixel(r.src, r.dst, r.master), r.expected) << std::hex << r.src << " over " << r.dst;
}

TEST(Bitmap32, DrawClipsAndUsesSourceMode) {
  TBitmap32 dst(4, 4);
  dst.Clear(0xFF0000FFu);
  TBitmap32 src(3, 3);
  src.Clear(0x80FF0000u);
  TBitmap32 opaque = src;
  // Source mode copies pixels, alpha included, without blending; at (-1,2) the 3×3 source covers
  // only columns 0–1 and rows 2–3, so (2,2) and (0,1) stay blue.
  dst.Draw(-1, 2, opaque);  // partly outside on the left and bottom
  EXPECT_EQ(dst.Pixel(0, 2), 0x80FF0000u);
  EXPECT_EQ(dst.Pixel(1, 3), 0x80FF0000u);
  EXPECT_EQ(dst.Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(dst.Pixel(0, 1), 0xFF0000FFu);
  src.DrawMode = TDrawMode::dmBlend;
  // The 5×5 rect from (1,1) is clipped to the source, leaving 2×2 placed at (2,0).
  dst.Draw(QPoint(2, 0).x(), 0, QRect(1, 1, 5, 5), src);
  EXPECT_EQ(dst.Pixel(2, 0), BlendPixel(0x80FF0000u, 0xFF0000FFu));
  EXPECT_EQ(dst.Pixel(3, 1), BlendPixel(0x80FF0000u, 0xFF0000FFu));
  EXPECT_EQ(dst.Pixel(2, 2), 0xFF0000FFu);  // the source rect had only two rows left
}

TEST(Bitmap32, ImageViewSharesPixels) {
  TBitmap32 b(10, 10);
  {
    // The scope ends the painter before pixels are read back.
    QImage view = b.ImageView();
    QPainter p(&view);
    p.fillRect(QRect(2, 3, 4, 5), QColor(10, 20, 30));
  }
  // QColor(10,20,30) reads back as 0xFF0A141E: alpha on top, then red, green, blue.
  EXPECT_EQ(b.Pixel(2, 3), 0xFF0A141Eu);
  EXPECT_EQ(b.Pixel(1, 3), 0u);
  EXPECT_EQ(TBitmap32::FromQImage(b.ToQImage()), b);
}

}  // namespace
