// Stream helpers of the frame files: strings, JPEG blocks, PNG and BMP images
// inside streams, and the mask operations.

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/frames/bmp_stream.h"
#include "core/frames/frame_mask.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_error.h"
#include "frame_fixtures.h"

namespace {

// A minimal PNG of 8-bit samples, built by hand so that every colour type and
// transparency form can be tried. `rows` holds the raw samples without filter bytes.
QByteArray MakePng(int width, int height, int colorType, const QByteArray& rows, const QByteArray& plte = {},
                   const QByteArray& trns = {}) {
  // The eight-byte PNG signature; every chunk after it is a big-endian length, a four-letter type,
  // the data, then a CRC-32 of type and data.
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const char* type, const QByteArray& data) {
    QByteArray c;
    // The length goes out big-endian, most significant byte first, so the 13-byte IHDR gets 00 00
    // 00 0D.
    for (int i = 3; i >= 0; --i) c.append(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
    QByteArray body = QByteArray(type, 4) + data;
    c += body;
    // zlib's crc32, seeded with 0, covers the type and the data but not the length, as PNG
    // requires; with a wrong CRC a checking decoder would refuse the chunk before the transparency
    // logic is reached.
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size());
    for (int i = 3; i >= 0; --i) c.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
    out += c;
  };
  QByteArray ihdr;
  for (uint32_t v : {uint32_t(width), uint32_t(height)})
    for (int i = 3; i >= 0; --i) ihdr.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  // After width and height come bit depth 8, the colour type, then compression, filter and
  // interlace method all 0 (deflate, adaptive filters, no interlacing), 13 bytes in all.
  ihdr.append(char(8)).append(char(colorType)).append(char(0)).append(char(0)).append(char(0));
  chunk("IHDR", ihdr);
  // PLTE and tRNS have to precede IDAT; an empty argument leaves that chunk out.
  if (!plte.isEmpty()) chunk("PLTE", plte);
  if (!trns.isEmpty()) chunk("tRNS", trns);
  // Rows are split evenly by height, so `rows` must hold `height` rows of equal length: a 2 x 1
  // RGB image gives 6 bytes per row.
  const int rowBytes = static_cast<int>(rows.size() / height);
  QByteArray raw;
  // Filter byte 0 (None) in front of each row lets the samples through as they are.
  for (int y = 0; y < height; ++y) raw.append(char(0)).append(rows.mid(y * rowBytes, rowBytes));
  // compressBound gives the worst-case deflate size; compress writes the real size back into len,
  // and the resize trims to it.
  uLongf len = compressBound(raw.size());
  QByteArray z(static_cast<qsizetype>(len), '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()), raw.size());
  z.resize(static_cast<qsizetype>(len));
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

// Each int is cut to its low byte by the char cast, so 0xFD becomes the byte FD.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(static_cast<char>(x));
  return b;
}

}  // namespace

// A string is a 32-bit count then that many UTF-16 units; "Имя" is 3 units, 6 bytes.
TEST(FrameStream, StringsCountFirstAndNonPositiveCountsReadEmpty) {
  TBinWriter w;
  WriteStr(w, QString());
  WriteStr(w, QStringLiteral("Имя"));
  EXPECT_EQ(w.Size(), 4 + 4 + 6);  // the empty string is its count alone
  TBinReader r(w.Bytes());
  EXPECT_EQ(ReadStr(r), QString());
  EXPECT_EQ(ReadStr(r), QStringLiteral("Имя"));

  // The 'x', 0 after the count form one UTF-16 unit that must stay unread.
  QByteArray neg = Bytes({0xFD, 0xFF, 0xFF, 0xFF, 'x', 0});  // -3
  TBinReader rn(neg);
  EXPECT_EQ(ReadStr(rn), QString());
  EXPECT_EQ(rn.Position(), 4);  // nothing after the count is consumed

  QByteArray huge = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'x', 0});  // 2^31 - 1 units promised, 1 present
  TBinReader rh(huge);
  // The count is far beyond the two bytes left, so the read has to throw EStreamError rather than
  // return a partial string.
  EXPECT_THROW(ReadStr(rh), EStreamError);
}

// A JPEG block is a 64-bit count followed by that many JPEG bytes; an empty bitmap writes the
// count 0 alone, 8 bytes.
TEST(FrameStream, JpegBlocks) {
  TBitmap32 pic(12, 8);
  pic.Clear(Color32(200, 100, 50));
  TBitmap32 none;
  TBinWriter w;
  WriteJPEGBlock(w, none);
  EXPECT_EQ(w.Size(), 8);
  WriteJPEGBlock(w, pic);

  TBinReader r(w.Bytes());
  // Prefilled so that a read leaving it alone can be told from one that clears it.
  TBitmap32 keep(3, 3);
  keep.Clear(0x12345678);
  const TBitmap32 before = keep;
  ReadJPEGBlock(r, keep);  // count 0: untouched
  EXPECT_EQ(keep, before);
  ReadJPEGBlock(r, keep);
  EXPECT_EQ(keep.Width(), 12);
  EXPECT_EQ(keep.Height(), 8);
  // JPEG is lossy, so the red channel of an inner pixel is allowed 4 levels either way of 200.
  EXPECT_NEAR(RedOf(keep.Pixel(5, 5)), 200, 4);
  EXPECT_TRUE(r.AtEnd());

  struct Bad {
    const char* what;
    int64_t count;
  };
  // Negative, beyond the data (2^40) and beyond the 32-bit range (2^31): each count must throw and
  // leave the bitmap as it was.
  for (const Bad& b : {Bad{"negative", -5}, Bad{"past the end", int64_t(1) << 40}, Bad{"2^31", int64_t(1) << 31}}) {
    SCOPED_TRACE(b.what);
    // mid(8) drops the empty block, putting the picture block's count at offset 0.
    QByteArray bytes = w.Bytes().mid(8);
    fixtures::PutInt64(bytes, 0, b.count);
    TBinReader rb(bytes);
    TBitmap32 t = before;
    EXPECT_THROW(ReadJPEGBlock(rb, t), EStreamError);
    EXPECT_EQ(t, before);
  }
  // Garbage that is not a JPEG: the decoder refuses it, the bitmap is kept.
  TBinWriter g;
  // The count matches the six bytes, so the failure comes from decoding, EImageError instead of
  // EStreamError.
  g.WriteInt64(6);
  g.WriteBytes(QByteArray("abcdef"));
  TBinReader rg(g.Bytes());
  TBitmap32 t = before;
  EXPECT_THROW(ReadJPEGBlock(rg, t), EImageError);
  EXPECT_EQ(t, before);
}

TEST(FrameStream, PngRoundTripIsSelfDelimiting) {
  TBitmap32 pic(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) pic.SetPixel(x, y, Color32(x * 50, y * 60, 7, (x + y) * 30));
  TBinWriter w;
  SavePNGWithAlpha(pic, w);
  const int64_t pngLen = w.Size();
  w.WriteInt32(0x11223344);  // the next field right behind the image

  TBinReader r(w.Bytes());
  // LoadPNGWithAlpha reads from the same reader afterwards, so ScanPNG must leave the position at
  // the image's start while measuring it up to its IEND.
  EXPECT_EQ(ScanPNG(r).length, pngLen);
  TBitmap32 back;
  bool alpha = false;
  LoadPNGWithAlpha(back, r, alpha);
  EXPECT_TRUE(alpha);
  EXPECT_EQ(back, pic);  // colours of transparent pixels included
  EXPECT_EQ(r.ReadInt32(), 0x11223344);
}

// Colour types 0, 2, 3 and 4 of PNG; expected pixels are 0xAARRGGBB, so the RGB tRNS of 16-bit
// samples 10, 20, 30 clears only the first pixel, 0x000A141E, and the palette alphas 0, 128, 255
// give 00, 80 and FF.
TEST(FrameStream, PngTransparencyForms) {
  struct Case {
    const char* what;
    QByteArray png;
    bool alphaUsed;
    std::vector<TColor32> pixels;  // expected, left to right
  };
  const std::vector<Case> cases = {
      {"grey, no transparency", MakePng(2, 1, 0, Bytes({0, 200})), false, {0xFF000000u, 0xFFC8C8C8u}},
      {"RGB with one transparent colour", MakePng(2, 1, 2, Bytes({10, 20, 30, 40, 50, 60}), {}, Bytes({0, 10, 0, 20, 0, 30})),
       true, {0x000A141Eu, 0xFF28323Cu}},
      {"palette with graded transparency", MakePng(3, 1, 3, Bytes({0, 1, 2}), Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255}),
                                                   Bytes({0, 128, 255})),
       true, {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu}},
      {"grey with alpha", MakePng(2, 1, 4, Bytes({100, 0, 200, 77})), true, {0x00646464u, 0x4DC8C8C8u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBinReader r(c.png);
    TBitmap32 b;
    // Starting from the opposite of the expected flag shows that the load sets it both ways.
    bool alpha = !c.alphaUsed;
    LoadPNGWithAlpha(b, r, alpha);
    EXPECT_EQ(alpha, c.alphaUsed);
    ASSERT_EQ(b.Width(), static_cast<int>(c.pixels.size()));
    for (size_t x = 0; x < c.pixels.size(); ++x) EXPECT_EQ(b.Pixel(int(x), 0), c.pixels[x]) << "pixel " << x;
  }
}

TEST(FrameStream, BrokenPngsFailWithoutTouchingTheBitmap) {
  // A 2 x 2 RGBA image (colour type 6, 8 bytes per row) with every sample 90, damaged in one place
  // per case.
  const QByteArray good = MakePng(2, 2, 6, QByteArray(16, char(90)));
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // IEND is 12 bytes: 4 length, 4 type, no data, 4 CRC.
  QByteArray noEnd = good.left(good.size() - 12);
  QByteArray longChunk = good;
  // Offset 33 is 8 signature bytes plus the 25-byte IHDR chunk (4 + 4 + 13 + 4), the length field
  // of IDAT.
  fixtures::PutInt32(longChunk, 33, 0x7FFFFFF0);  // first chunk after IHDR claims 2 GB
  QByteArray hugeSize = good;
  // Offset 16 is the top byte of the width (8 signature, 4 length, 4 type), making it 0x7F000002.
  hugeSize[16] = char(0x7F);  // width ~ 2^31
  QByteArray badSig = good;
  badSig[1] = 'Q';
  for (const Case& c : {Case{"no IEND", noEnd}, Case{"chunk longer than the data", longChunk},
                        Case{"over the pixel cap", hugeSize}, Case{"no signature", badSig},
                        Case{"empty", QByteArray()}}) {
    SCOPED_TRACE(c.what);
    // Prefilled with a known pixel so that any write before the failure would show.
    TBitmap32 b(1, 1);
    b.Clear(0xAABBCCDD);
    TBinReader r(c.bytes);
    bool alpha = false;
    EXPECT_ANY_THROW(LoadPNGWithAlpha(b, r, alpha));
    EXPECT_EQ(b.Pixel(0, 0), 0xAABBCCDDu);
  }
}

// Three images back to back and an int after them: each read must stop at its own image's end, or
// 42 would not follow.
TEST(FrameStream, BmpImagesRoundTripAndDelimitThemselves) {
  const TAlboFrame f = fixtures::SmallFrame(7, 5);  // odd widths exercise the row padding
  TBinWriter w;
  WriteMaskBMP(w, f.MaskBMP);
  WriteBitmapBMP(w, f.Frame, 32);
  WriteBitmapBMP(w, f.Frame, 24);
  w.WriteInt32(42);

  TBinReader r(w.Bytes());
  TMask8 m;
  ReadMaskBMP(r, m);
  EXPECT_EQ(m, f.MaskBMP);
  TBitmap32 b32, b24;
  ReadBitmapBMP(r, b32);
  EXPECT_EQ(b32, f.Frame);
  ReadBitmapBMP(r, b24);
  // A 24-bit image has no alpha channel, so it comes back with alpha 255 everywhere.
  TBitmap32 opaque = f.Frame;
  opaque.SetAlpha(255);
  EXPECT_EQ(b24, opaque);
  EXPECT_EQ(r.ReadInt32(), 42);

  // A 24-bit image where the mask belongs is skipped and gives no mask.
  TBinReader r2(w.Bytes());
  TBitmap32 skip;
  // After the mask's image the reader stands at the 32-bit picture; ReadMaskBMP turns that into an
  // empty mask, dropping m2's 2 x 2 size.
  ReadBitmapBMP(r2, skip);  // past the mask
  TMask8 m2;
  m2.SetSize(2, 2);
  ReadMaskBMP(r2, m2);
  EXPECT_TRUE(m2.Empty());
}

// Offsets are BMP header fields: file size at 2, pixel data offset at 10, width at 18, height at
// 22.
TEST(FrameStream, BrokenBmpsFail) {
  const TAlboFrame f = fixtures::SmallFrame(6, 4);
  struct Case {
    const char* what;
    qsizetype pos;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"file size past the end", 2, 1 << 30},  {"file size below the headers", 2, 20},
      {"width 2^31 - 1", 18, 0x7FFFFFFF},      {"height -2^31", 22, INT32_MIN},
      {"pixel offset past the end", 10, 1 << 20}, {"height 99999", 22, 99999}};
  // The same damage is tried on a mask and on a 32-bit picture; only the mask read must throw
  // EStreamError in particular, and both keep their 1-wide target.
  for (bool mask : {true, false}) {
    TBinWriter w;
    if (mask)
      WriteMaskBMP(w, f.MaskBMP);
    else
      WriteBitmapBMP(w, f.Frame, 32);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mask ? " (mask)" : " (picture)"));
      QByteArray bad = w.Bytes();
      fixtures::PutInt32(bad, c.pos, c.value);
      TBinReader r(bad);
      TBitmap32 b(1, 1);
      TMask8 m;
      m.SetSize(1, 1);
      if (mask) {
        EXPECT_THROW(ReadMaskBMP(r, m), EStreamError);
        EXPECT_EQ(m.Width(), 1);
      } else {
        EXPECT_ANY_THROW(ReadBitmapBMP(r, b));
        EXPECT_EQ(b.Width(), 1);
      }
    }
  }
}

TEST(FrameMask, OperationsNeedMatchingSizes) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0x80102030);
  b.SetPixel(1, 0, 0xFF405060);
  TMask8 m;
  m.SetSize(2, 1);
  m.SetValue(0, 0, 0);
  m.SetValue(1, 0, 200);

  TBitmap32 t = b;
  // Alpha becomes 255 minus the mask: 255 - 0 = FF, 255 - 200 = 55 = 0x37.
  EXPECT_TRUE(MaskToAlpha(t, m));
  EXPECT_EQ(t.Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(t.Pixel(1, 0), 0x37405060u);

  t = b;
  // min(0x80, 255) keeps 0x80; min(0xFF, 55) gives 0x37.
  EXPECT_TRUE(ApplyMaskToAlpha(t, m, 0));  // alpha := min(alpha, 255 - mask)
  EXPECT_EQ(t.Pixel(0, 0), 0x80102030u);
  EXPECT_EQ(t.Pixel(1, 0), 0x37405060u);

  TBitmap32 grey;
  MaskToBitmap(m, grey);
  // The mask value goes into all three colour channels with alpha 0: 200 becomes 0x00C8C8C8.
  EXPECT_EQ(grey.Pixel(1, 0), 0x00C8C8C8u);
  TMask8 back;
  back.SetSize(2, 1);
  // back is sized 2 x 1 first, since BitmapToMask fails on mismatched sizes, as the last block
  // checks.
  EXPECT_TRUE(BitmapToMask(grey, back));
  EXPECT_EQ(back, m);

  TBitmap32 src(2, 1);
  src.Clear(0x11FFFFFF);
  t = b;
  EXPECT_TRUE(CopyAlpha(t, src));
  // Only the alpha 0x11 comes from src; the colour stays t's own.
  EXPECT_EQ(t.Pixel(1, 0), 0x11405060u);

  // Mismatched sizes change nothing.
  TMask8 other;
  other.SetSize(3, 1);
  TBitmap32 wide(3, 1);
  t = b;
  // Each call meets a 3-wide partner, returns false and must leave t equal to b.
  EXPECT_FALSE(MaskToAlpha(t, other));
  EXPECT_FALSE(ApplyMaskToAlpha(t, other));
  EXPECT_FALSE(CopyAlpha(t, wide));
  EXPECT_FALSE(BitmapToMask(t, other));
  EXPECT_EQ(t, b);
}
