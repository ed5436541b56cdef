/*
 * These tests check the BMP reader and writer, `DecodeBMPStream` and `EncodeBMPStream`. A 32-bit
 * image written and read back keeps every channel, alpha included. The decoder reads the common
 * header sizes, bit depths, bit-field masks and RLE8/RLE4 streams, which are built with `MakeBmp`
 * from a `TBmpSpec`. Each malformed input throws `EImageError` and leaves the target bitmap
 * exactly as it was. A bad height gets its own message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/binstream.h"
#include "core/image/bmp_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// Each int is truncated to one byte, so values above 127 are stored as their low eight bits.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

constexpr TColor32 kRed = Color32(255, 0, 0), kGreen = Color32(0, 255, 0), kBlue = Color32(0, 0, 255),
                   kWhite = Color32(255, 255, 255), kBlack = Color32(0, 0, 0);

TEST(BmpCodec, RoundTripKeepsAlphaExactly) {
  const TBitmap32 src = Varied(29, 17);
  QByteArray bytes;
  // The third argument is passed through and plays no part in the checks here.
  EncodeBMPStream(src, bytes, 300);
  TBitmap32 back;
  DecodeBMPStream(back, bytes);
  EXPECT_EQ(MaxChannelDiff(src, back), 0);
  // A 32-bit, bottom-up file with a version-4 header naming the alpha mask.
  TBinReader r(bytes);
  // The file header is 14 bytes, so the info header size is read at offset 14.
  r.Seek(14);
  EXPECT_EQ(r.ReadUInt32(), 108u);
  r.Seek(28);
  EXPECT_EQ(r.ReadUInt16(), 32);
  // The masks follow the 40 basic header bytes that end at offset 54, and the fourth mask, at 54 +
  // 12, is alpha.
  r.Seek(54 + 12);
  EXPECT_EQ(r.ReadUInt32(), 0xFF000000u);
  // Pixels start right after the headers, at 14 + 108 = 122.
  r.Seek(122);
  EXPECT_EQ(r.ReadUInt32(), src.Pixel(0, 16));  // first stored row is the bottom one
}

TEST(BmpCodec, ReadsTheCommonLayouts) {
  struct TCase {
    const char* name;
    TBmpSpec spec;
    std::vector<TColor32> top;  // expected top row
  };
  std::vector<TCase> cases;
  {
    TBmpSpec s;  // 24-bit, bottom-up, rows padded to 4 bytes
    s.width = 3;
    s.height = 2;
    // Three 3-byte pixels make 9 bytes, padded to 12. The bytes are stored blue, green, red, so 0,
    // 0, 255 is red.
    s.pixels = Bytes({0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0,    // bottom: black white black
                      0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0});  // top: red green blue
    cases.push_back({"24-bit bottom-up", s, {kRed, kGreen, kBlue}});
    // A negative height makes the first stored row the top one.
    s.height = -2;
    cases.push_back({"24-bit top-down", s, {kBlack, kWhite, kBlack}});
    // The 12-byte core header holds only width, height, planes and bit count.
    s.headerSize = 12;
    s.height = 2;
    cases.push_back({"core header", s, {kRed, kGreen, kBlue}});
  }
  {
    TBmpSpec s;  // 8-bit with a short palette
    s.width = 3;
    s.height = 1;
    s.bpp = 8;
    s.palette = {kRed, kGreen, kBlue};
    // Indices 2, 0, 1 pick blue, red and green, plus one padding byte.
    s.pixels = Bytes({2, 0, 1, 0});
    cases.push_back({"8-bit", s, {kBlue, kRed, kGreen}});
  }
  {
    TBmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bpp = 4;
    s.palette = {kBlack, kWhite, kRed, kGreen};
    // The high nibble comes first: 0x23 gives indices 2 and 3, and 0x10 gives 1.
    s.pixels = Bytes({0x23, 0x10, 0, 0});
    cases.push_back({"4-bit", s, {kRed, kGreen, kWhite}});
  }
  {
    TBmpSpec s;
    s.width = 10;
    s.height = 1;
    s.bpp = 1;
    s.palette = {kBlack, kWhite};
    // The most significant bit comes first: 0xA0 is 10100000 for pixels 0 to 7, and 0x40 gives 0
    // then 1 for pixels 8 and 9.
    s.pixels = Bytes({0xA0, 0x40, 0, 0});
    cases.push_back({"1-bit", s, {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}});
  }
  {
    TBmpSpec s;  // 16-bit 5-6-5 bit fields
    s.width = 2;
    s.height = 1;
    s.bpp = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    // Little-endian words 0xF800 and 0x07E0 fill the red and green masks exactly.
    s.pixels = Bytes({0x00, 0xF8, 0xE0, 0x07});
    cases.push_back({"16-bit 565", s, {kRed, kGreen}});
  }
  {
    TBmpSpec s;  // 16-bit plain: 5-5-5
    s.width = 2;
    s.height = 1;
    s.bpp = 16;
    // Without masks, 16 bits mean 5-5-5: 0x001F is blue and 0x7C00 is red.
    s.pixels = Bytes({0x1F, 0x00, 0x00, 0x7C});
    cases.push_back({"16-bit 555", s, {kBlue, kRed}});
  }
  {
    TBmpSpec s;  // 32-bit plain with an unused (zero) fourth byte: opaque
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    s.pixels = Bytes({0, 0, 255, 0, 255, 0, 0, 0});
    cases.push_back({"32-bit, no alpha", s, {kRed, kBlue}});
    s.pixels = Bytes({0, 0, 255, 128, 255, 0, 0, 0});  // as this program always wrote them
    // Once a fourth byte is non-zero, a zero fourth byte is kept as alpha 0 instead of being made
    // opaque.
    cases.push_back({"32-bit with alpha", s, {Color32(255, 0, 0, 128), Color32(0, 0, 255, 0)}});
  }
  {
    TBmpSpec s;  // version-5 header, alpha in the bit fields
    s.headerSize = 124;
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    s.compression = 3;
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // R, G, B in another order
    // The first pixel reads as 0x400000FF, which is red 255 with alpha 64.
    s.pixels = Bytes({255, 0, 0, 64, 0, 0, 255, 255});
    cases.push_back({"v5 bit fields", s, {Color32(255, 0, 0, 64), kBlue}});
  }
  {
    TBmpSpec s;  // RLE8: a run, a literal run, end of line, a move, end of picture
    s.width = 5;
    s.height = 2;
    s.bpp = 8;
    s.compression = 1;
    s.palette = {kBlack, kRed, kGreen, kBlue};
    // Bytes 3, 1 give three reds. The literal 2, 3, 2 plus a pad byte gives green and blue, and
    // its third pixel would fall past the width of 5. Then come 0, 0 for end of line and 0, 2, 1,
    // 0 to move one right. 2, 2 gives two greens and 0, 1 ends the picture. Skipped pixels stay 0.
    s.pixels = Bytes({3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1});
    // bottom row: red red red green blue; top row: skips one pixel, then two greens
    cases.push_back({"rle8", s, {0, Color32(0, 255, 0), Color32(0, 255, 0), 0, 0}});
  }
  {
    TBmpSpec s;  // RLE4: runs alternate the two nibbles
    s.width = 4;
    s.height = 1;
    s.bpp = 4;
    s.compression = 2;
    s.palette = {kBlack, kRed, kGreen};
    // A run of 4 with 0x12 alternates index 1 and index 2.
    s.pixels = Bytes({4, 0x12, 0, 1});
    cases.push_back({"rle4", s, {kRed, kGreen, kRed, kGreen}});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b;
    DecodeBMPStream(b, MakeBmp(c.spec));
    ASSERT_EQ(b.Width(), int(c.top.size()));
    for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(b.Pixel(x, 0), c.top[size_t(x)]) << "x " << x;
  }
}

TEST(BmpCodec, RleBottomRowIsTheFirstCoded) {
  TBmpSpec s;
  s.width = 5;
  s.height = 2;
  s.bpp = 8;
  s.compression = 1;
  s.palette = {kBlack, kRed, kGreen, kBlue};
  s.pixels = Bytes({3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 1});
  TBitmap32 b;
  DecodeBMPStream(b, MakeBmp(s));
  const TColor32 expected[5] = {kRed, kRed, kRed, kGreen, kBlue};
  // The first coded row lands in bitmap row 1, the bottom one.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Pixel(x, 1), expected[x]);
}

TEST(BmpCodec, BrokenDataThrowsAndLeavesTheBitmap) {
  QByteArray good;
  EncodeBMPStream(PhotoLike(8, 8), good);
  auto withSize = [&](int w, int h) {
    QByteArray b = good;
    for (int i = 0; i < 4; ++i) {
      // Width sits at offset 18 and height at 22, both little-endian.
      b[18 + i] = char(w >> (8 * i));
      b[22 + i] = char(h >> (8 * i));
    }
    return b;
  };
  QByteArray badBpp = good;
  // The bit count at offset 28 is set to a value the decoder does not accept.
  badBpp[28] = 7;
  TBmpSpec rleTopDown;
  rleTopDown.width = 2;
  // RLE with a negative (top-down) height is refused.
  rleTopDown.height = -2;
  rleTopDown.bpp = 8;
  rleTopDown.compression = 1;
  rleTopDown.palette = {kBlack};
  rleTopDown.pixels = Bytes({0, 1});
  TBmpSpec rleShort = rleTopDown;
  rleShort.height = 2;
  // A run of two is followed by an escape that is cut off before its second byte.
  rleShort.pixels = Bytes({2, 0, 0});
  TBmpSpec noPalette;
  noPalette.width = 2;
  noPalette.height = 1;
  noPalette.bpp = 8;
  // An 8-bit image with no palette entries at all.
  noPalette.pixels = Bytes({0, 0, 0, 0});
  struct TCase {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"zero bytes", QByteArray()},
      {"not a bmp", QByteArray("GIF89a, certainly not a bitmap file")},
      {"signature only", good.left(2)},
      {"cut in the header", good.left(30)},
      {"cut in the pixels", good.left(good.size() - 5)},
      {"huge dimensions", withSize(100000, 100000)},
      {"lying header", withSize(6000, 6000)},
      {"zero width", withSize(0, 8)},
      {"unknown bit count", badBpp},
      {"top-down rle", MakeBmp(rleTopDown)},
      {"rle cut short", MakeBmp(rleShort)},
      {"palette missing", MakeBmp(noPalette)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b(2, 2);
    b.Clear(0xFF112233u);
    const TBitmap32 before = b;
    EXPECT_THROW(DecodeBMPStream(b, c.bytes), EImageError);
    // Decoding must fail before the target bitmap is changed.
    EXPECT_TRUE(b == before);
  }
}

TEST(BmpCodec, ABadHeightIsRefusedWithItsOwnReason) {
  QByteArray good;
  EncodeBMPStream(PhotoLike(8, 8), good);
  const struct {
    int32_t height;
    QString message;
  } cases[] = {
      {0, QStringLiteral("Изображение BMP повреждено: высота равна нулю")},
      {INT32_MIN, QStringLiteral("Изображение BMP повреждено: высота -2147483648 вне допустимых пределов")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    QByteArray b = good;
    // Writes the height little-endian through `uint32_t`, so negative heights keep their
    // two's-complement bytes. INT32_MIN is the one negative height whose magnitude does not fit in
    // int32.
    for (int i = 0; i < 4; ++i) b[22 + i] = char(uint32_t(c.height) >> (8 * i));
    TBitmap32 bitmap;
    try {
      DecodeBMPStream(bitmap, b);
      ADD_FAILURE() << "accepted";
    } catch (const EImageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message.toStdString());
    }
  }
}

}  // namespace
