/*
 * Tests of the PNG codec: an exact round trip with alpha, decodes of files written by libpng in
 * palette, grey, 16-bit, grey-with-alpha and interlaced layouts, each expected to come out as
 * 8-bit RGBA, and refusals of broken input that must leave the target bitmap unchanged.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <vector>

#include "core/image/png_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// The IHDR of `png` with another size, its checksum made right again.
QByteArray WithIhdrSize(QByteArray png, uint32_t w, uint32_t h) {
  // Writes a 32-bit value big-endian, as PNG stores its integers.
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
  };
  // After the 8-byte signature come the IHDR length and type, so the width is at 16 and the height
  // at 20. The CRC covers the type and the 13 data bytes, which is 17 bytes from offset 12, and is
  // stored at 29.
  put(16, w);
  put(20, h);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
  put(29, uint32_t(crc));
  return png;
}

TEST(PngCodec, RoundTripIsExactWithAlpha) {
  const TBitmap32 src = Varied(37, 23);
  QByteArray bytes;
  EncodePNGStream(src, bytes);
  TBitmap32 back;
  DecodePNGStream(back, bytes);
  EXPECT_EQ(MaxChannelDiff(src, back), 0);
}

TEST(PngCodec, PaletteTransparencyBecomesGradedAlpha) {
  TPngSpec s;
  s.width = 4;
  s.height = 2;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  // A tRNS shorter than the palette leaves the remaining entries opaque, so index 3 gets alpha
  // 255.
  s.trnsAlpha = {0, 85, 170};  // the fourth entry stays opaque
  s.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  TBitmap32 b;
  DecodePNGStream(b, WritePng(s));
  ASSERT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Pixel(0, 0), Color32(255, 0, 0, 0));
  EXPECT_EQ(b.Pixel(1, 0), Color32(0, 255, 0, 85));
  EXPECT_EQ(b.Pixel(2, 0), Color32(0, 0, 255, 170));
  EXPECT_EQ(b.Pixel(3, 0), Color32(10, 20, 30, 255));
  EXPECT_EQ(b.Pixel(0, 1), Color32(10, 20, 30, 255));
}

TEST(PngCodec, OtherLayoutsAreExpanded) {
  struct TCase {
    const char* name;
    TPngSpec spec;
    std::vector<TColor32> firstRow;
  };
  std::vector<TCase> cases;
  {
    TPngSpec s;  // grey with a colour key
    s.width = 3;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.greyKey = true;
    s.greyKeyValue = 50;
    s.rows = {{0, 50, 200}};
    // Only the grey level equal to the key turns fully transparent.
    cases.push_back({"grey key", s, {Color32(0, 0, 0), Color32(50, 50, 50, 0), Color32(200, 200, 200)}});
  }
  {
    TPngSpec s;  // 2-bit grey
    s.width = 4;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 2;
    // 0x1B is 00 01 10 11, so the four pixels are levels 0 to 3, each scaled by 85 to 8 bits.
    s.rows = {{0x1B}};  // 0, 1, 2, 3
    cases.push_back({"2-bit grey", s, {Color32(0, 0, 0), Color32(85, 85, 85), Color32(170, 170, 170), Color32(255, 255, 255)}});
  }
  {
    TPngSpec s;  // 16-bit RGB, big-endian samples
    s.width = 2;
    s.height = 1;
    s.bitDepth = 16;
    // Each 16-bit sample is reduced to 8 bits: 0xFFFF gives 255, 0x8080 gives 128 and 0x1234 gives
    // 0x12.
    s.rows = {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF}};
    cases.push_back({"16-bit rgb", s, {Color32(255, 128, 0), Color32(0x12, 0, 0xFF)}});
  }
  {
    TPngSpec s;  // grey with alpha
    s.width = 2;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.rows = {{10, 20, 250, 255}};
    cases.push_back({"grey alpha", s, {Color32(10, 10, 10, 20), Color32(250, 250, 250, 255)}});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b;
    DecodePNGStream(b, WritePng(c.spec));
    ASSERT_EQ(b.Width(), int(c.firstRow.size()));
    for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(b.Pixel(x, 0), c.firstRow[size_t(x)]) << x;
  }
}

TEST(PngCodec, InterlacedFilesDecodeWhole) {
  const TBitmap32 src = Varied(19, 13);
  TPngSpec s;
  s.width = 19;
  s.height = 13;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The rows are given whole, and libpng spreads them over the seven interlace passes when
  // writing.
  s.interlaced = true;
  for (int y = 0; y < 13; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < 19; ++x) {
      const TColor32 p = src.Pixel(x, y);
      row.insert(row.end(), {RedOf(p), GreenOf(p), BlueOf(p), AlphaOf(p)});
    }
    s.rows.push_back(row);
  }
  TBitmap32 b;
  DecodePNGStream(b, WritePng(s));
  EXPECT_EQ(MaxChannelDiff(src, b), 0);
}

TEST(PngCodec, BrokenDataThrowsAndLeavesTheBitmap) {
  QByteArray good;
  EncodePNGStream(PhotoLike(16, 16), good);
  QByteArray badCrc = good;
  // Flips bits in the first byte of the IHDR checksum, so the header no longer matches its CRC.
  badCrc[29] = char(badCrc[29] ^ 0x55);
  struct TCase {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"zero bytes", QByteArray()},
      {"not a png", QByteArray("GIF89a, certainly not a PNG file")},
      {"signature only", good.left(8)},
      {"cut in the header", good.left(20)},
      {"cut in the data", good.left(good.size() / 2)},
      {"broken header checksum", badCrc},
      {"huge dimensions", WithIhdrSize(good, 100000, 100000)},
      {"zero width", WithIhdrSize(good, 0, 16)},
      {"lying header", WithIhdrSize(good, 6000, 6000)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b(2, 2);
    b.Clear(0xFF654321u);
    const TBitmap32 before = b;
    EXPECT_THROW(DecodePNGStream(b, c.bytes), EImageError);
    EXPECT_TRUE(b == before);
  }
}

TEST(PngCodec, EmptyBitmapIsNotEncoded) {
  QByteArray out;
  EXPECT_THROW(EncodePNGStream(TBitmap32(), out), EImageError);
}

}  // namespace
