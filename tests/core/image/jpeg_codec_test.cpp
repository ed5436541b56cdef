/*
 * Tests of the JPEG codec: round trips through EncodeJPEGStream and DecodeJPEGStream, scaled,
 * top-rows and region decodes checked against a whole decode of the same bytes, colour conversion
 * of files written straight with libjpeg, and the handling of cut, lying or broken data. Helpers
 * here patch bytes of an encoded file or build a progressive file directly with libjpeg, so the
 * decoder meets layouts the codec's own encoder does not write. Most tests compare one decode path
 * with another rather than with fixed pixels. The broken-input tests also check that the target
 * bitmap or output buffer keeps what it held before the call.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <algorithm>
#include <cstdlib>

#include "core/image/jpeg_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// Byte offset of the first start-of-frame marker (FF C0 / FF C2).
qsizetype FindSof(const QByteArray& j) {
  // Starts at 2 to step over the FF D8 start-of-image marker, and stops one byte before the end so
  // that j[i + 1] stays in range.
  for (qsizetype i = 2; i + 1 < j.size(); ++i)
    if (uint8_t(j[i]) == 0xFF && (uint8_t(j[i + 1]) == 0xC0 || uint8_t(j[i + 1]) == 0xC2)) return i;
  // -1 when neither a baseline nor a progressive frame marker is present.
  return -1;
}

// Returns a copy of `j` whose frame header claims another size while the scan data stays that of
// the original picture. After FF Cx come a two-byte length and a one-byte precision, so the height
// sits at sof+5..6 and the width at sof+7..8, each big-endian. For example, h = 6000 is 0x1770,
// written as 0x17 then 0x70.
QByteArray WithSofSize(QByteArray j, int w, int h) {
  const qsizetype sof = FindSof(j);
  j[sof + 5] = char(h >> 8);
  j[sof + 6] = char(h);
  j[sof + 7] = char(w >> 8);
  j[sof + 8] = char(w);
  return j;
}

// Quality 100 must stay within a mean colour error of 1.0 and quality 75 within 3.0, on an
// odd-sized picture whose width and height are not multiples of the block size.
TEST(JpegCodec, RoundTripKeepsThePictureWithinTolerance) {
  const TBitmap32 src = PhotoLike(67, 45);
  struct TCase {
    int quality;
    double maxMean;
  } cases[] = {{100, 1.0}, {75, 3.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.quality);
    QByteArray bytes;
    EncodeJPEGStream(src, bytes, c.quality);
    ASSERT_GT(bytes.size(), 100);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 1]), 0xD9);  // exactly the JPEG data, end marker last
    TBitmap32 back;
    DecodeJPEGStream(back, bytes);
    ASSERT_EQ(back.Width(), 67);
    ASSERT_EQ(back.Height(), 45);
    EXPECT_TRUE(AllOpaque(back));
    EXPECT_LT(MeanColourDiff(src, back), c.maxMean);
  }
}

TEST(JpegCodec, EncoderDropsAlphaAndWritesTheDensity) {
  TBitmap32 src = PhotoLike(16, 16);
  src.SetAlpha(0);  // colour must survive although fully transparent
  for (int dpi : {300, 150}) {
    QByteArray bytes;
    EncodeJPEGStream(src, bytes, 90, dpi);
    // The APP0 segment follows FF D8 with FF E0 and a two-byte length, so its identifier sits at
    // bytes 6..10. The units byte is at 13 (1 means dots per inch), and the X and Y densities are
    // big-endian at 14..15 and 16..17.
    ASSERT_EQ(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
    EXPECT_EQ(uint8_t(bytes[13]), 1);  // dots per inch
    EXPECT_EQ((uint8_t(bytes[14]) << 8) | uint8_t(bytes[15]), dpi);
    EXPECT_EQ((uint8_t(bytes[16]) << 8) | uint8_t(bytes[17]), dpi);
    TBitmap32 back;
    DecodeJPEGStream(back, bytes);
    EXPECT_TRUE(AllOpaque(back));
    EXPECT_LT(MeanColourDiff(src, back), 2.0);
  }
}

// The output buffer starts with known bytes, so the test can show that a refused encode leaves it
// as it was.
TEST(JpegCodec, EmptyBitmapIsNotEncoded) {
  QByteArray bytes("keep");
  try {
    EncodeJPEGStream(TBitmap32(), bytes, 100);
    FAIL() << "no exception";
  } catch (const EImageError& e) {
    EXPECT_EQ(std::string(e.what()), "Нет изображения для сохранения");
  }
  EXPECT_EQ(bytes, QByteArray("keep"));
}

TEST(JpegCodec, ScaledDecodeGivesLibjpegSizes) {
  const TBitmap32 src = PhotoLike(101, 75);
  QByteArray bytes;
  EncodeJPEGStream(src, bytes, 90);
  struct TCase {
    int scale, w, h;
  } cases[] = {{0, 101, 75}, {1, 51, 38}, {2, 26, 19}, {3, 13, 10}, {7, 13, 10}, {-1, 101, 75}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.scale);
    TBitmap32 b;
    DecodeJPEGScaled(b, bytes, c.scale);
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(b.Height(), c.h);
    int w = 0, h = 0;
    JPEGScaledSize(101, 75, c.scale, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_TRUE(AllOpaque(b));
  }
  // A reduced decode still shows the picture: its middle pixel matches the
  // full decode's middle.
  TBitmap32 full, eighth;
  DecodeJPEGScaled(full, bytes, 0);
  DecodeJPEGScaled(eighth, bytes, 3);
  // The full decode's middle (50, 37) lands at (6, 4) in the eighth-size picture, since 50/8 and
  // 37/8 round down to those, so both sample the same part of the picture.
  const TColor32 a = full.Pixel(50, 37), b = eighth.Pixel(6, 4);
  EXPECT_NEAR(RedOf(a), RedOf(b), 12);
  EXPECT_NEAR(GreenOf(a), GreenOf(b), 12);
  EXPECT_NEAR(BlueOf(a), BlueOf(b), 12);
}

TEST(JpegCodec, ScaleIndexForTheNeededSize) {
  struct TCase {
    int w, h, needW, needH, expected;
  } cases[] = {
      {4000, 3000, 1000, 750, 2}, {4000, 3000, 1001, 750, 1}, {4000, 3000, 10, 10, 3},
      {4000, 3000, 2000, 1501, 0}, {101, 75, 13, 10, 3},      {101, 75, 14, 10, 2},
      {100, 100, 200, 200, 0},
  };
  // The expected index is the largest reduction whose size still reaches the needed size in both
  // directions, and 3 at most. For 4000x3000, a quarter is 1000x750, so a need of 1000x750 gives
  // 2, while 1001 wide falls back to half (1). A need of 2000x1501 is already beyond half (1500
  // high), so it gives 0. For 101x75, an eighth is 13x10, so 14 wide gives a quarter. A need
  // larger than the picture gives 0, so the decoder never enlarges.
  for (const TCase& c : cases)
    EXPECT_EQ(JPEGScaleIndexFor(c.w, c.h, c.needW, c.needH), c.expected) << c.needW << "x" << c.needH;
}

TEST(JpegCodec, ReadSizeFromTheHeaderOnly) {
  QByteArray bytes;
  EncodeJPEGStream(PhotoLike(33, 17), bytes, 75);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadJPEGSize(bytes, w, h));
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 17);
  // The markers up to the first scan are enough.
  ASSERT_TRUE(ReadJPEGSize(bytes.left(bytes.indexOf(QByteArray("\xFF\xDA", 2)) + 16), w, h));
  EXPECT_EQ(w, 33);
  EXPECT_FALSE(ReadJPEGSize(QByteArray("not a jpeg at all"), w, h));
  EXPECT_FALSE(ReadJPEGSize(QByteArray(), w, h));
}

// The top rows decoded alone are those of the whole decode at every scale,
// also when the count cuts a block row or passes the bottom.
TEST(JpegCodec, TheTopRowsAloneAreThoseOfTheWholeDecode) {
  QByteArray bytes;
  EncodeJPEGStream(PhotoLike(203, 157), bytes, 90);
  for (int scale = 0; scale <= 3; ++scale) {
    TBitmap32 whole;
    DecodeJPEGScaled(whole, bytes, scale);
    const int h = whole.Height();
    // The counts cover a block row cut part way (9), the middle, one short of the bottom, exactly
    // the bottom and past it. The returned value is the whole height in every case.
    for (const int rows : {0, 1, 9, h / 2, h - 1, h, h + 5}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", rows " << rows);
      TBitmap32 top;
      EXPECT_EQ(DecodeJPEGStreamRows(top, bytes, scale, rows), h);
      ASSERT_EQ(top.Width(), whole.Width());
      // A count of 0 still yields one row, and a count past the bottom yields h rows.
      ASSERT_EQ(top.Height(), std::clamp(rows, 1, h));
      for (int y = 0; y < top.Height(); ++y)
        ASSERT_TRUE(std::equal(top.ScanLine(y), top.ScanLine(y) + top.Width(), whole.ScanLine(y))) << y;
    }
  }
}

// A progressive JPEG of `b` with every component at full resolution.
QByteArray ProgressiveFullColour(const TBitmap32& b) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = JDIMENSION(b.Width());
  c.image_height = JDIMENSION(b.Height());
  // The encoder reads each scanline as four bytes a pixel in B, G, R, A order, so bitmap rows can
  // be handed over without conversion.
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  // Sampling factor 1 on every component turns off chroma subsampling, which jpeg_set_defaults
  // would otherwise set, giving 4:4:4.
  for (int k = 0; k < c.num_components; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // jpeg_write_scanlines takes non-const rows, so the const scanline is cast. The encoder only
    // reads the row.
    JSAMPROW r = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(b.ScanLine(int(c.next_scanline))));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  QByteArray out(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(size));
  // jpeg_mem_dest allocates the output with malloc, so it is freed with std::free once the bytes
  // are copied into the QByteArray.
  std::free(buf);
  return out;
}

// A region decoded alone gives the pixels of the whole decode about it, at
// their places, the rest zero; only a baseline file at full colour resolution
// skips columns, the others decode whole rows.
TEST(JpegCodec, ARegionDecodedAloneIsThatOfTheWholeDecode) {
  const TBitmap32 src = PhotoLike(203, 157);
  QByteArray fullColour, subsampled;
  EncodeJPEGStream(src, fullColour, 100);  // 4:4:4, as photos are stored
  EncodeJPEGStream(src, subsampled, 75);   // 4:2:0
  struct TFile {
    const char* name;
    QByteArray bytes;
    bool cropped;
  } files[] = {{"baseline 4:4:4", fullColour, true},
               {"baseline 4:2:0", subsampled, false},
               {"progressive 4:4:4", ProgressiveFullColour(src), false}};
  for (const TFile& file : files) {
    for (int scale = 0; scale <= 3; ++scale) {
      TBitmap32 whole;
      DecodeJPEGScaled(whole, file.bytes, scale);
      const int w = whole.Width(), h = whole.Height();
      // Single pixels at both corners and the middle, an inner block, a strip on the right edge,
      // the bottom half, one full-height column, and everything but a one-pixel border.
      const QRect regions[] = {
          QRect(0, 0, 1, 1),          QRect(w - 1, h - 1, 1, 1),     QRect(w / 2, h / 2, 1, 1),
          QRect(w / 3, h / 4, w / 3, h / 2), QRect(w - 5, 3, 5, h - 3), QRect(0, h / 2, w, h - h / 2),
          QRect(w / 2, 0, 1, h),      QRect(1, 1, w - 2, h - 2),
      };
      for (const QRect& region : regions) {
        SCOPED_TRACE(testing::Message() << file.name << ", scale " << scale << ", region " << region.x() << ","
                                        << region.y() << " " << region.width() << "x" << region.height());
        TBitmap32 part;
        QRect exact;
        // The return value is the whole decode's height, but the bitmap stops at the region's
        // bottom, because rows below it are not decoded.
        EXPECT_EQ(DecodeJPEGStreamRegion(part, file.bytes, scale, region, exact), h);
        ASSERT_EQ(part.Width(), w);
        ASSERT_EQ(part.Height(), region.y() + region.height());
        EXPECT_TRUE(exact.contains(region));
        EXPECT_TRUE(QRect(0, 0, w, part.Height()).contains(exact));
        // Files that cannot skip columns must report every column and every row from the top down
        // to the region's bottom as decoded.
        if (!file.cropped) {
          EXPECT_EQ(exact, QRect(0, 0, w, part.Height()));
        }
        for (int y = 0; y < part.Height(); ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(part.Pixel(x, y), exact.contains(x, y) ? whole.Pixel(x, y) : TColor32(0)) << x << "," << y;
      }
      // Far from the edges the columns and rows about a small region alone
      // are decoded.
      if (file.cropped && w >= 100) {
        TBitmap32 part;
        QRect exact;
        DecodeJPEGStreamRegion(part, file.bytes, scale, QRect(w / 2, h / 2, 1, 1), exact);
        EXPECT_LT(exact.width(), w / 2) << file.name << ", scale " << scale;
        EXPECT_GT(exact.top(), 0) << file.name << ", scale " << scale;
      }
    }
  }
}

TEST(JpegCodec, CmykAndYcckBecomeRgb) {
  struct TCase {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
    uint8_t sample[4];
    uint8_t r, g, b;
  } cases[] = {
      // Adobe files store the channels inverted: R = K * C / 255 on the stored bytes.
      {"adobe cmyk", JCS_CMYK, true, {200, 100, 50, 255}, 200, 100, 50},
      {"adobe cmyk with black", JCS_CMYK, true, {200, 100, 50, 128}, 100, 50, 25},
      {"ycck", JCS_YCCK, true, {200, 100, 50, 255}, 200, 100, 50},
      {"ycck with black", JCS_YCCK, true, {240, 60, 120, 170}, 160, 40, 80},
      // Without the Adobe marker the bytes are ink amounts.
      {"plain cmyk", JCS_CMYK, false, {55, 155, 205, 0}, 200, 100, 50},
  };
  // Worked cases: with Adobe inversion, 200 * 128 / 255 gives about 100, 100 * 128 / 255 about 50
  // and 50 * 128 / 255 about 25. For YCCK stored from CMYK 240, 60, 120, 170, the factor is
  // 170/255, which gives 160, 40 and 80. Plain ink amounts give 255 - 55 = 200, 255 - 155 = 100
  // and 255 - 205 = 50.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The sample is always handed over as CMYK, and `stored` chooses the colour space written into
    // the file, so the YCCK cases must be converted back before the CMYK rule applies.
    const QByteArray bytes = EncodeWithLibjpeg(24, 16, JCS_CMYK, 4, c.sample, c.stored, c.adobe);
    TBitmap32 b;
    DecodeJPEGScaled(b, bytes, 0);
    ASSERT_EQ(b.Width(), 24);
    const TColor32 p = b.Pixel(12, 8);
    EXPECT_NEAR(RedOf(p), c.r, 4);
    EXPECT_NEAR(GreenOf(p), c.g, 4);
    EXPECT_NEAR(BlueOf(p), c.b, 4);
    EXPECT_EQ(AlphaOf(p), 255);
    TBitmap32 half;
    // The half-size decode must apply the same colour conversion as the full one.
    DecodeJPEGScaled(half, bytes, 1);
    EXPECT_EQ(half.Width(), 12);
    EXPECT_NEAR(RedOf(half.Pixel(6, 4)), c.r, 4);
  }
}

TEST(JpegCodec, GreyPicturesAreOpaqueGrey) {
  const uint8_t grey = 137;
  const QByteArray bytes = EncodeWithLibjpeg(10, 10, JCS_GRAYSCALE, 1, &grey, JCS_GRAYSCALE, false);
  TBitmap32 b;
  DecodeJPEGStream(b, bytes);
  const TColor32 p = b.Pixel(5, 5);
  EXPECT_NEAR(RedOf(p), grey, 1);
  EXPECT_EQ(RedOf(p), GreenOf(p));
  EXPECT_EQ(RedOf(p), BlueOf(p));
  EXPECT_TRUE(AllOpaque(b));
}

TEST(JpegCodec, DataCutShortInThePictureStillDecodes) {
  const TBitmap32 src = PhotoLike(64, 64);
  QByteArray bytes;
  EncodeJPEGStream(src, bytes, 90);
  TBitmap32 b;
  // Keeping 60% of the bytes leaves the headers and the upper rows. Only the top 8 rows, one block
  // row, are compared with the source.
  DecodeJPEGScaled(b, bytes.left(bytes.size() * 6 / 10), 0);
  ASSERT_EQ(b.Width(), 64);
  ASSERT_EQ(b.Height(), 64);
  // The rows that were there are right.
  EXPECT_LT(MeanColourDiff(src.Copy(QRect(0, 0, 64, 8)), b.Copy(QRect(0, 0, 64, 8))), 2.0);
}

TEST(JpegCodec, DataEndingEarlyIsRefusedWhenAskedAndHarmlessWarningsAreNot) {
  const TBitmap32 src = PhotoLike(64, 64);
  QByteArray whole;
  EncodeJPEGStream(src, whole, 90);
  // Junk between the tables and the frame header: libjpeg warns of
  // extraneous bytes before a marker and reads on.
  QByteArray extraneous = whole;
  // Three bytes are inserted just before the frame header, where libjpeg warns of extraneous bytes
  // and reads on, so the data stays complete.
  extraneous.insert(FindSof(whole), QByteArray("\x12\x34\x56", 3));
  struct TCase {
    const char* name;
    QByteArray bytes;
    bool whole;  // the picture is all there
  } cases[] = {
      {"complete", whole, true},
      {"extraneous bytes before a marker", extraneous, true},
      {"no end-of-image marker after complete data", whole.left(whole.size() - 2), true},
      {"cut in the picture data", whole.left(whole.size() * 6 / 10), false},
      {"cut a few bytes into the picture data", whole.left(whole.indexOf(QByteArray("\xFF\xDA", 2)) + 40), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filling, as before, gives a picture in every case.
    TBitmap32 filled;
    EXPECT_NO_THROW(DecodeJPEGScaled(filled, c.bytes, 0, TJpegCutShort::Fill));
    EXPECT_EQ(filled.Width(), 64);
    // A 3x3 bitmap in a known colour shows whether a refused decode touched the target.
    TBitmap32 b(3, 3);
    b.Clear(0xFF123456u);
    const TBitmap32 before = b;
    if (c.whole) {
      EXPECT_NO_THROW(DecodeJPEGScaled(b, c.bytes, 0, TJpegCutShort::Refuse));
      // For complete data, Refuse must give exactly the picture that Fill gives. This includes
      // data missing only the final FF D9.
      EXPECT_TRUE(b == filled);
    } else {
      try {
        DecodeJPEGScaled(b, c.bytes, 0, TJpegCutShort::Refuse);
        ADD_FAILURE() << "no exception";
      } catch (const EJpegCutShort& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kJpegCutShortText);
      }
      // When refused, the exception carries exactly kJpegCutShortText and the bitmap is left
      // untouched.
      EXPECT_TRUE(b == before);
    }
  }
}

TEST(JpegCodec, BrokenDataThrowsAndLeavesTheBitmap) {
  QByteArray good;
  EncodeJPEGStream(PhotoLike(16, 16), good, 90);
  // What libjpeg refuses is told in our words with the library's own text
  // after them; what we refuse, in our words alone.
  const std::string library = "Изображение JPEG не читается: ";
  struct TCase {
    const char* name;
    QByteArray bytes;
    std::string message;  // the whole of it, or what the library's text follows
    bool libraryText;
  } cases[] = {
      {"zero bytes", QByteArray(), "Нет данных изображения JPEG", false},
      {"not a jpeg", QByteArray("GIF89a and some more bytes"), library, true},
      {"cut in the header", good.left(FindSof(good) + 4), library, true},
      {"only the start marker", good.left(2), library, true},
      {"huge dimensions", WithSofSize(good, 65000, 65000), "Изображение JPEG слишком велико: 65000 x 65000 точек",
       false},
      {"zero width", WithSofSize(good, 0, 16), library, true},
      {"lying header", WithSofSize(good, 6000, 6000),
       "Изображение JPEG повреждено: для 6000 x 6000 точек слишком мало данных", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b(3, 3);
    b.Clear(0xFF123456u);
    const TBitmap32 before = b;
    try {
      DecodeJPEGScaled(b, c.bytes, 0);
      ADD_FAILURE() << "no exception";
    } catch (const EImageError& e) {
      const std::string said = e.what();
      if (c.libraryText) {
        EXPECT_EQ(said.substr(0, c.message.size()), c.message);
        EXPECT_GT(said.size(), c.message.size());
      } else {
        EXPECT_EQ(said, c.message);
      }
    }
    EXPECT_TRUE(b == before);
  }
}

// Encoding band by band while the decode goes on gives what decoding and
// then encoding give: the same picture and the same bytes, for every kind
// of file the decoder takes (the tall one spans many bands of rows), and the
// same refusal for a broken one.
TEST(JpegCodec, EncodingWhileDecodingGivesTheSameBytes) {
  const uint8_t cmyk[4] = {200, 100, 50, 255};
  const uint8_t grey = 90;
  QByteArray tall, wide, cut;
  EncodeJPEGStream(PhotoLike(37, 301), tall, 92);
  EncodeJPEGStream(PhotoLike(250, 20), wide, 100);
  EncodeJPEGStream(PhotoLike(64, 64), cut, 90);
  struct TCase {
    const char* name;
    QByteArray bytes;
    int quality;
  } cases[] = {
      {"tall 4:2:0", tall, 100},
      {"wide 4:4:4", wide, 75},
      {"adobe cmyk", EncodeWithLibjpeg(24, 40, JCS_CMYK, 4, cmyk, JCS_CMYK, true), 100},
      {"grey", EncodeWithLibjpeg(10, 33, JCS_GRAYSCALE, 1, &grey, JCS_GRAYSCALE, false), 100},
      {"cut short in the picture", cut.left(cut.size() * 6 / 10), 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 decoded;
    DecodeJPEGScaled(decoded, c.bytes, 0);
    QByteArray expected;
    // The reference is a whole decode followed by a separate encode at the same quality and 300
    // dpi. DecodeAndEncodeJPEG must match both the bitmap and every byte.
    EncodeJPEGStream(decoded, expected, c.quality, 300);
    TBitmap32 b;
    QByteArray encoded;
    DecodeAndEncodeJPEG(b, c.bytes, encoded, c.quality, 300);
    EXPECT_TRUE(b == decoded);
    EXPECT_EQ(encoded, expected);
  }
  QByteArray good;
  EncodeJPEGStream(PhotoLike(16, 16), good, 90);
  // An empty buffer, a file cut inside the frame header and a lying header must all throw, keeping
  // the bitmap's 3x3 size and the buffer's earlier bytes.
  for (const QByteArray& broken : {QByteArray(), good.left(FindSof(good) + 4), WithSofSize(good, 6000, 6000)}) {
    TBitmap32 b(3, 3);
    QByteArray encoded("kept");
    EXPECT_THROW(DecodeAndEncodeJPEG(b, broken, encoded, 100, 300), EImageError);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(encoded, "kept");
  }
}

TEST(JpegCodec, LoadJpegFileReportsAMissingFile) {
  TBitmap32 b;
  EXPECT_THROW(LoadJPEGFile(b, QStringLiteral("/nonexistent/folder/photo.jpg")), EImageError);
}

}  // namespace
