/*
 * Checks that DecodeTIFFStream reads back TIFF files built by WriteTiff from a TTiffSpec. It
 * covers exact round trips for RGBA and RGB data, premultiplied alpha being divided out, grey
 * data, and a bottom-first row order. It also checks that damaged input throws EImageError while
 * the target bitmap stays as it was. WithTiffSize builds some of that damaged input by patching
 * the width and length entries of an otherwise good little-endian file.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/image/tiff_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// One source image goes through three layouts. The 3-sample case compares against an opaque copy,
// because a file without an alpha sample must decode with alpha 255.
TEST(TiffCodec, StraightAlphaAndPlainRgbReadExactly) {
  const TBitmap32 src = Varied(13, 7);
  TBitmap32 opaque = src;
  opaque.SetAlpha(255);
  struct TCase {
    const char* name;
    int samples;
    uint16_t compression;
    const TBitmap32* expected;
  } cases[] = {
      {"rgba", 4, COMPRESSION_NONE, &src},
      {"rgba lzw", 4, COMPRESSION_LZW, &src},
      {"rgb deflate", 3, COMPRESSION_ADOBE_DEFLATE, &opaque},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTiffSpec s;
    s.width = 13;
    s.height = 7;
    s.samples = c.samples;
    s.compression = c.compression;
    s.data = Interleaved(src, c.samples);
    TBitmap32 b;
    DecodeTIFFStream(b, WriteTiff(s));
    // No compression, LZW and Deflate are all lossless, so not a single channel may differ.
    EXPECT_EQ(MaxChannelDiff(*c.expected, b), 0);
  }
}

// Premultiplied colours are divided by alpha. Red is 100 * 255 / 128 = 199.2, green 50 * 255 / 128
// = 99.6 and blue 25 * 255 / 128 = 49.8, so each is checked within 1.
TEST(TiffCodec, AssociatedAlphaIsDividedOut) {
  TTiffSpec s;
  s.width = 3;
  s.height = 1;
  s.samples = 4;
  s.extra = EXTRASAMPLE_ASSOCALPHA;
  // Premultiplied: (200, 100, 50) at alpha 128; white at 255; anything at 0.
  s.data = {100, 50, 25, 128, 255, 255, 255, 255, 0, 0, 0, 0};
  TBitmap32 b;
  DecodeTIFFStream(b, WriteTiff(s));
  const TColor32 p = b.Pixel(0, 0);
  EXPECT_NEAR(RedOf(p), 199, 1);
  EXPECT_NEAR(GreenOf(p), 100, 1);
  EXPECT_NEAR(BlueOf(p), 50, 1);
  EXPECT_EQ(AlphaOf(p), 128);
  EXPECT_EQ(b.Pixel(1, 0), Color32(255, 255, 255));
  // At alpha 0 no colour can be recovered, so only the alpha is checked.
  EXPECT_EQ(AlphaOf(b.Pixel(2, 0)), 0);
}

TEST(TiffCodec, GreyAndOrientationComeOutUpright) {
  TTiffSpec s;
  s.width = 2;
  s.height = 2;
  s.samples = 1;
  s.orientation = ORIENTATION_BOTLEFT;  // first stored row is the bottom one
  s.data = {10, 20, 30, 40};
  TBitmap32 b;
  DecodeTIFFStream(b, WriteTiff(s));
  // The stored rows are {10, 20} at the bottom and {30, 40} at the top, so top-left reads 30 and
  // bottom-right 20. Each grey sample fills all three channels.
  EXPECT_EQ(b.Pixel(0, 0), Color32(30, 30, 30));
  EXPECT_EQ(b.Pixel(1, 1), Color32(20, 20, 20));
}

// The first directory's width and length entries replaced (little-endian file).
QByteArray WithTiffSize(QByteArray t, uint32_t w, uint32_t h) {
  // Reads a little-endian 16-bit value at a byte offset.
  auto u16 = [&](qsizetype at) { return uint32_t(uint8_t(t[at])) | (uint32_t(uint8_t(t[at + 1])) << 8); };
  // Header bytes 4 to 7 hold the offset of the first directory.
  const uint32_t ifd = u16(4) | (u16(6) << 16);
  const uint32_t n = u16(ifd);
  for (uint32_t i = 0; i < n; ++i) {
    // Each directory entry is 12 bytes and follows the 2-byte entry count.
    const qsizetype e = ifd + 2 + 12 * i;
    const uint32_t tag = u16(e), type = u16(e + 2);
    // Tags 256 and 257 are the TIFF ImageWidth and ImageLength. 0xFFFFFFFF marks any other tag,
    // which is left alone.
    const uint32_t v = tag == 256 ? w : (tag == 257 ? h : 0xFFFFFFFF);
    if (v == 0xFFFFFFFF) continue;
    // A SHORT (type 3) cannot hold 100000, so the entry becomes a LONG (type 4). A smaller value
    // still fits a SHORT, because its low two bytes come first.
    if (type == 3 && v > 0xFFFF) t[e + 2] = 4;  // make it a LONG to hold the value
    for (int k = 0; k < 4; ++k) t[e + 8 + k] = char(v >> (8 * k));
  }
  return t;
}

TEST(TiffCodec, BrokenDataThrowsAndLeavesTheBitmap) {
  TTiffSpec s;
  s.width = 16;
  s.height = 16;
  s.data = Interleaved(PhotoLike(16, 16), 3);
  const QByteArray good = WriteTiff(s);
  ASSERT_FALSE(good.isEmpty());
  // WithTiffSize reads and writes little-endian only, which the "II" byte order guarantees.
  ASSERT_EQ(good.left(2), QByteArray("II"));
  struct TCase {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"zero bytes", QByteArray()},
      {"not a tiff", QByteArray("GIF89a, certainly not a TIFF file")},
      {"header only", good.left(8)},
      {"cut in the data", good.left(good.size() / 3)},
      {"huge dimensions", WithTiffSize(good, 100000, 100000)},
      {"lying header", WithTiffSize(good, 6000, 6000)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The bitmap is filled beforehand so that any write by a failed decode shows up in the
    // comparison.
    TBitmap32 b(2, 2);
    b.Clear(0xFF778899u);
    const TBitmap32 before = b;
    EXPECT_THROW(DecodeTIFFStream(b, c.bytes), EImageError);
    EXPECT_TRUE(b == before);
  }
}

}  // namespace
