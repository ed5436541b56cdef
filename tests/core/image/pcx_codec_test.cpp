/*
 * Tests of the PCX codec: a round trip through EncodePCXStream and DecodePCXStream, decodes of
 * hand-built files in 8-bit palette, grey, 1-bit, 16-colour planar and raw RGBA plane layouts, and
 * refusals of broken data. Header builds the 128-byte file header, and Bytes turns a list of ints
 * into raw data, so each case spells out its run-length coding byte by byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/image/pcx_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// Builds a 128-byte header with 0x0A at 0, version 5 at 1, the encoding (1 run-length, 0 raw) at 2
// and the bits a plane at 3. The right and bottom bounds are stored as w - 1 and h - 1,
// little-endian at 8..11, and the left and top bounds stay 0. The plane count goes at 65 and the
// bytes a line for each plane at 66..67.
QByteArray Header(int bpp, int planes, int w, int h, int bytesPerLine, int encoding = 1) {
  QByteArray hd(128, '\0');
  hd[0] = 0x0A;
  hd[1] = 5;
  hd[2] = char(encoding);
  hd[3] = char(bpp);
  hd[8] = char((w - 1) & 255);
  hd[9] = char((w - 1) >> 8);
  hd[10] = char((h - 1) & 255);
  hd[11] = char((h - 1) >> 8);
  hd[65] = char(planes);
  hd[66] = char(bytesPerLine & 255);
  hd[67] = char(bytesPerLine >> 8);
  return hd;
}

QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

TEST(PcxCodec, RoundTripKeepsTheColours) {
  // Odd width (padded lines), long runs, and values that must be coded as runs.
  TBitmap32 src = Varied(151, 9);
  // Bytes with both top bits set (0xC0 and above) are run counts in PCX, so red 0xC5 on row 2 and
  // reds 0xC0..0xFF on row 3 can only be stored as runs.
  for (int x = 0; x < 151; ++x) {
    src.SetPixel(x, 2, Color32(0xC5, 0xFF, 0x10));
    src.SetPixel(x, 3, Color32(uint8_t(0xC0 + (x & 63)), 0, uint8_t(x)));
  }
  QByteArray bytes;
  EncodePCXStream(src, bytes, 300);
  // The horizontal resolution is little-endian at bytes 12..13.
  EXPECT_EQ(uint8_t(bytes[12]) | (uint8_t(bytes[13]) << 8), 300);
  TBitmap32 back;
  DecodePCXStream(back, bytes);
  TBitmap32 opaque = src;
  opaque.SetAlpha(255);  // PCX has no alpha
  EXPECT_EQ(MaxChannelDiff(opaque, back), 0);
  // The file must be smaller than twice the header plus raw RGB data (128 + 151 * 9 * 3 * 2).
  EXPECT_LT(bytes.size(), 128 + 151 * 9 * 3 * 2);
}

TEST(PcxCodec, ReadsPaletteAndPlanarLayouts) {
  struct TCase {
    const char* name;
    QByteArray file;
    std::vector<TColor32> row0, row1;
  };
  std::vector<TCase> cases;
  {
    // 8-bit with the palette at the end; a run crosses the line end.
    QByteArray f = Header(8, 1, 3, 2, 4);
    f += Bytes({1, 2, 0xC5, 3, 0});  // row 0: 1 2 3 (pad 3), row 1: 3 3 3 (pad 0)
    // The 0x0C byte marks a 256-entry RGB palette of 768 bytes at the end of the file, and entry n
    // starts at byte 3n.
    f += char(0x0C);
    QByteArray pal(768, '\0');
    pal[3] = char(255);      // 1: red
    pal[7] = char(255);      // 2: green
    pal[11] = char(255);     // 3: blue
    f += pal;
    const TColor32 r = Color32(255, 0, 0), g = Color32(0, 255, 0), b = Color32(0, 0, 255);
    cases.push_back({"8-bit palette", f, {r, g, b}, {b, b, b}});
  }
  {
    QByteArray f = Header(8, 1, 2, 1, 2);  // no palette at the end: grey
    f += Bytes({10, 0xC1, 200});  // a value with both top bits set goes as a run
    cases.push_back({"8-bit grey", f, {Color32(10, 10, 10), Color32(200, 200, 200)}, {}});
  }
  {
    // One plane, 10 pixels, 2 bytes a line, with set bits white and the most significant bit
    // first. 0xA0 (1010 0000) gives white, black, white and five blacks, and 0x40 (0100 0000)
    // gives black and white.
    QByteArray f = Header(1, 1, 10, 1, 2);
    f += Bytes({0xA0, 0x40});
    const TColor32 w = Color32(255, 255, 255), k = Color32(0, 0, 0);
    cases.push_back({"1-bit", f, {w, k, w, k, k, k, k, k, k, w}, {}});
  }
  {
    // 16 colours in four bit planes, the palette in the header.
    QByteArray f = Header(1, 4, 2, 1, 2);
    // The header palette starts at byte 16, three bytes an entry, so entry 5 is 16 + 15 and the
    // blue of entry 10 is 16 + 30 + 2.
    f[16 + 3 * 5] = char(11);
    f[16 + 3 * 5 + 1] = char(22);
    f[16 + 3 * 5 + 2] = char(33);
    f[16 + 3 * 10 + 2] = char(99);
    // pixel 0 = 5 (planes 0 and 2), pixel 1 = 10 (planes 1 and 3)
    f += Bytes({0x80, 0, 0x40, 0, 0x80, 0, 0x40, 0});
    cases.push_back({"4 planes", f, {Color32(11, 22, 33), Color32(0, 0, 99)}, {}});
  }
  {
    QByteArray f = Header(8, 4, 1, 1, 2, 0);  // raw RGBA planes
    // Unencoded, each plane line is 2 bytes (one pixel and a pad byte), with the planes in R, G,
    // B, A order.
    f += Bytes({10, 0, 20, 0, 30, 0, 40, 0});
    cases.push_back({"rgba planes", f, {Color32(10, 20, 30, 40)}, {}});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b;
    DecodePCXStream(b, c.file);
    ASSERT_EQ(b.Width(), int(c.row0.size()));
    for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(b.Pixel(x, 0), c.row0[size_t(x)]) << x;
    for (size_t x = 0; x < c.row1.size(); ++x) EXPECT_EQ(b.Pixel(int(x), 1), c.row1[x]) << x;
  }
}

TEST(PcxCodec, BrokenDataThrowsAndLeavesTheBitmap) {
  QByteArray good;
  EncodePCXStream(PhotoLike(8, 8), good);
  // Rewrites the bounds and sets the bytes a line to xmax + 2, enough for the width xmax + 1,
  // while the pixel data stays that of the 8x8 file.
  auto withMax = [&](int xmax, int ymax) {
    QByteArray b = good;
    b[8] = char(xmax & 255);
    b[9] = char(xmax >> 8);
    b[10] = char(ymax & 255);
    b[11] = char(ymax >> 8);
    b[66] = char((xmax + 2) & 255);
    b[67] = char((xmax + 2) >> 8);
    return b;
  };
  QByteArray shortLines = good;
  // Two bytes a line cannot hold the 8-pixel-wide picture.
  shortLines[66] = 2;
  QByteArray badPlanes = good;
  // Two planes of 8 bits match none of the accepted layouts.
  badPlanes[65] = 2;
  struct TCase {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"zero bytes", QByteArray()},
      {"not a pcx", QByteArray(200, 'x')},
      {"header only", good.left(128)},
      {"cut in the data", good.left(good.size() - 10)},
      {"huge dimensions", withMax(65535, 65535)},
      {"lying header", withMax(5999, 5999)},
      {"lines shorter than the picture", shortLines},
      {"unsupported planes", badPlanes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b(2, 2);
    b.Clear(0xFF445566u);
    const TBitmap32 before = b;
    EXPECT_THROW(DecodePCXStream(b, c.bytes), EImageError);
    EXPECT_TRUE(b == before);
  }
}

}  // namespace
