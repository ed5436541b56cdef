// The starting corpus of the picture fuzz targets (fuzz/corpus/image_*): small valid
// pictures of every layout the readers handle. The committed seeds must all
// decode; the disabled test below writes them afresh:
//   test_core_image --gtest_also_run_disabled_tests --gtest_filter=FuzzSeeds.DISABLED_Write
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <functional>
#include <map>

#include "core/image/bmp_codec.h"
#include "core/image/exif_thumb.h"
#include "core/image/jpeg_codec.h"
#include "core/image/pcx_codec.h"
#include "core/image/png_codec.h"
#include "core/image/tiff_codec.h"
#include "image_test_util.h"
#include "tests/support/test_env.h"

using namespace imgtest;

namespace {

using TSeeds = std::vector<std::pair<QString, QByteArray>>;

// Builds a byte array from a literal list, one byte per int; each value is cut to a char, so the
// lists below keep to 0..255.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

TSeeds JpegSeeds() {
  TSeeds s;
  QByteArray b;
  EncodeJPEGStream(PhotoLike(16, 16), b, 75);
  s.push_back({"baseline_420.jpg", b});
  // 17 × 9 is a multiple of 8 in neither direction, so the encoder has to fill partial blocks at
  // the right and bottom edges.
  EncodeJPEGStream(PhotoLike(17, 9), b, 95);
  s.push_back({"baseline_444.jpg", b});
  // One sample per colour space, which EncodeWithLibjpeg repeats over every pixel; grey is passed
  // by address as a one-component sample.
  const uint8_t rgb[3] = {200, 100, 50}, grey = 90, cmyk[4] = {200, 100, 50, 128};
  // The only seed that asks libjpeg for progressive scans.
  s.push_back({"progressive.jpg", EncodeWithLibjpeg(16, 8, JCS_RGB, 3, rgb, JCS_YCbCr, false, true)});
  s.push_back({"grey.jpg", EncodeWithLibjpeg(8, 8, JCS_GRAYSCALE, 1, &grey, JCS_GRAYSCALE, false)});
  // The three four-component seeds differ only in whether an Adobe marker is written and whether
  // libjpeg stores the CMYK input as is or as YCCK.
  s.push_back({"cmyk_adobe.jpg", EncodeWithLibjpeg(8, 8, JCS_CMYK, 4, cmyk, JCS_CMYK, true)});
  s.push_back({"cmyk_plain.jpg", EncodeWithLibjpeg(8, 8, JCS_CMYK, 4, cmyk, JCS_CMYK, false)});
  s.push_back({"ycck.jpg", EncodeWithLibjpeg(8, 8, JCS_CMYK, 4, cmyk, JCS_YCCK, true)});
  return s;
}

TSeeds PngSeeds() {
  TSeeds s;
  QByteArray b;
  EncodePNGStream(Varied(8, 8), b);
  s.push_back({"rgba.png", b});
  // Four palette entries but only three tRNS alphas: in PNG the entries past the tRNS list stay
  // opaque, so index 3 is the one opaque colour. Each row lists one palette index per pixel.
  TPngSpec p;
  p.width = 4;
  p.height = 2;
  p.colorType = PNG_COLOR_TYPE_PALETTE;
  p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  p.trnsAlpha = {0, 85, 170};
  p.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  s.push_back({"palette_trns.png", WritePng(p)});
  // Resetting to a fresh spec drops the palette and tRNS of the case before; without it they would
  // be written into the grey file as well.
  p = TPngSpec();
  p.width = 4;
  p.height = 1;
  p.colorType = PNG_COLOR_TYPE_GRAY;
  // At 2 bits a sample the four pixels fill exactly one byte of row data; greyKey makes grey level
  // 1 the transparent value through a tRNS chunk.
  p.bitDepth = 2;
  p.greyKey = true;
  p.greyKeyValue = 1;
  p.rows = {{0x1B}};
  s.push_back({"grey2_key.png", WritePng(p)});
  p = TPngSpec();
  p.width = 2;
  p.height = 1;
  // Sixteen-bit samples: the single row carries 12 bytes, six per pixel, each sample two bytes
  // with the high byte first as PNG stores them.
  p.bitDepth = 16;
  p.rows = {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF}};
  s.push_back({"rgb16.png", WritePng(p)});
  p = TPngSpec();
  p.width = 9;
  p.height = 9;
  p.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  // Adam7 interlacing, with the rows still given whole; the writer splits them into passes.
  p.interlaced = true;
  for (int y = 0; y < 9; ++y) {
    std::vector<png_byte> row;
    // Each pixel is a grey and an alpha byte: grey rises with x by 20 up to 160, alpha with y by
    // 25 up to 200, so neither wraps.
    for (int x = 0; x < 9; ++x) row.insert(row.end(), {png_byte(x * 20), png_byte(y * 25)});
    p.rows.push_back(row);
  }
  s.push_back({"grey_alpha_interlaced.png", WritePng(p)});
  return s;
}

TSeeds BmpSeeds() {
  TSeeds s;
  QByteArray b;
  EncodeBMPStream(Varied(5, 3), b);
  s.push_back({"ours_v4_32.bmp", b});
  // Hand-built files: m is reused, so each later case changes only what differs from the one
  // before it.
  TBmpSpec m;
  m.width = 3;
  m.height = 2;
  // Two rows of three 24-bit pixels: 9 bytes each, padded to the 4-byte row boundary BMP requires,
  // so 12 bytes a row and 24 in all.
  m.pixels = Bytes({0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0});
  s.push_back({"rgb24.bmp", MakeBmp(m)});
  // A negative height stores the rows top-down.
  m.height = -2;
  s.push_back({"rgb24_topdown.bmp", MakeBmp(m)});
  // The 12-byte core header holds width and height as unsigned 16-bit fields, so the height has to
  // go back to 2 for this case.
  m.headerSize = 12;
  m.height = 2;
  s.push_back({"core24.bmp", MakeBmp(m)});
  m = TBmpSpec();
  m.width = 3;
  m.height = 1;
  m.bpp = 8;
  m.palette = {Color32(255, 0, 0), Color32(0, 255, 0), Color32(0, 0, 255)};
  // Three one-byte indices plus one pad byte fill the 4-byte row.
  m.pixels = Bytes({2, 0, 1, 0});
  s.push_back({"pal8.bmp", MakeBmp(m)});
  m.bpp = 4;
  // At 4 bits three pixels take two bytes, padded to 4; the three-entry palette from pal8 stays.
  m.pixels = Bytes({0x21, 0x00, 0, 0});
  s.push_back({"pal4.bmp", MakeBmp(m)});
  m.width = 10;
  // At 1 bit ten pixels need two bytes, again padded to 4; the palette is swapped for two entries.
  m.bpp = 1;
  m.palette = {Color32(0, 0, 0), Color32(255, 255, 255)};
  m.pixels = Bytes({0xA0, 0x40, 0, 0});
  s.push_back({"pal1.bmp", MakeBmp(m)});
  m = TBmpSpec();
  m.width = 2;
  m.height = 1;
  m.bpp = 16;
  // Compression 3 is BI_BITFIELDS; with the 40-byte header MakeBmp writes the three masks right
  // after the header.
  m.compression = 3;
  m.masks = {0xF800, 0x07E0, 0x001F};
  m.pixels = Bytes({0x00, 0xF8, 0xE0, 0x07});
  s.push_back({"bitfields565.bmp", MakeBmp(m)});
  m = TBmpSpec();
  // A 124-byte V5 header carries all four masks, alpha included, inside the header itself.
  m.headerSize = 124;
  m.width = 2;
  m.height = 1;
  m.bpp = 32;
  m.compression = 3;
  m.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
  m.pixels = Bytes({255, 0, 0, 64, 0, 0, 255, 255});
  s.push_back({"v5_alpha.bmp", MakeBmp(m)});
  m = TBmpSpec();
  m.width = 5;
  m.height = 2;
  m.bpp = 8;
  // Compression 1 is RLE8, so pixels holds the encoded stream, not raw indices.
  m.compression = 1;
  m.palette = {Color32(0, 0, 0), Color32(255, 0, 0), Color32(0, 255, 0), Color32(0, 0, 255)};
  m.pixels = Bytes({3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1});
  s.push_back({"rle8.bmp", MakeBmp(m)});
  m.width = 4;
  m.height = 1;
  m.bpp = 4;
  // Compression 2 is RLE4; the four-colour palette of the RLE8 case stays.
  m.compression = 2;
  m.pixels = Bytes({4, 0x12, 0, 3, 0x12, 0x30, 0, 1});
  s.push_back({"rle4.bmp", MakeBmp(m)});
  return s;
}

// Writes a 128-byte PCX header: manufacturer byte, version 5, encoding, bits per pixel, the
// inclusive maximum x and y, plane count and bytes per line, with the 16-colour palette at offsets
// 16..63 filled in steps of 5. Only the low byte of each size is set, so widths and heights stay
// within 256; the minimum x and y stay 0.
QByteArray PcxHeader(int bpp, int planes, int w, int h, int bytesPerLine, int encoding = 1) {
  QByteArray hd(128, '\0');
  hd[0] = 0x0A;
  hd[1] = 5;
  hd[2] = char(encoding);
  hd[3] = char(bpp);
  hd[8] = char(w - 1);
  hd[10] = char(h - 1);
  hd[65] = char(planes);
  hd[66] = char(bytesPerLine);
  for (int i = 0; i < 48; ++i) hd[16 + i] = char(i * 5);
  return hd;
}

TSeeds PcxSeeds() {
  TSeeds s;
  QByteArray b;
  EncodePCXStream(Varied(7, 4), b);
  s.push_back({"ours_rgb24.pcx", b});
  // 8 bits on one plane, 3 × 2 pixels with 4 bytes per line, so each line carries padding past its
  // three pixels; the run-length data is followed by the 768-byte 256-colour palette.
  QByteArray f = PcxHeader(8, 1, 3, 2, 4);
  f += Bytes({1, 2, 0xC5, 3, 0, 0x0C});
  QByteArray pal(768, '\0');
  for (int i = 0; i < 768; ++i) pal[i] = char(i * 7);
  s.push_back({"pal256.pcx", f + pal});
  s.push_back({"grey256.pcx", PcxHeader(8, 1, 2, 1, 2) + Bytes({10, 0xC1, 200})});
  // For the 1-bit and 2-bit layouts bytes per line is 2, which rounds each line, or each plane's
  // line, up to an even byte count.
  s.push_back({"mono.pcx", PcxHeader(1, 1, 10, 1, 2) + Bytes({0xA0, 0x40})});
  s.push_back({"ega4planes.pcx", PcxHeader(1, 4, 2, 1, 2) + Bytes({0x80, 0, 0x40, 0, 0x80, 0, 0x40, 0})});
  s.push_back({"cga2bit.pcx", PcxHeader(2, 1, 4, 1, 2) + Bytes({0x1B, 0})});
  // Encoding 0: the four planes of the single pixel are stored raw, each padded to 2 bytes per
  // line.
  s.push_back({"rgba_raw.pcx", PcxHeader(8, 4, 1, 1, 2, 0) + Bytes({10, 0, 20, 0, 30, 0, 40, 0})});
  return s;
}

TSeeds TiffSeeds() {
  TSeeds s;
  // One row per TIFF seed; extra reaches the file only when samples is 4, since WriteTiff writes
  // the extra-samples tag just then.
  struct TCase {
    const char* name;
    int samples;
    uint16_t compression, extra, orientation;
  } cases[] = {
      {"rgb.tif", 3, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA, ORIENTATION_TOPLEFT},
      {"rgba_lzw.tif", 4, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA, ORIENTATION_TOPLEFT},
      {"rgba_assoc_packbits.tif", 4, COMPRESSION_PACKBITS, EXTRASAMPLE_ASSOCALPHA, ORIENTATION_TOPLEFT},
      {"rgb_deflate.tif", 3, COMPRESSION_ADOBE_DEFLATE, EXTRASAMPLE_UNASSALPHA, ORIENTATION_TOPLEFT},
      {"grey_botleft.tif", 1, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA, ORIENTATION_BOTLEFT},
  };
  for (const TCase& c : cases) {
    TTiffSpec t;
    t.width = 5;
    t.height = 4;
    t.samples = c.samples;
    t.compression = c.compression;
    t.extra = c.extra;
    t.orientation = c.orientation;
    // Interleaved turns the 5 × 4 picture into 1, 3 or 4 bytes a pixel, the grey case keeping only
    // red; with 2 rows a strip each seed is stored as two strips.
    t.data = Interleaved(Varied(5, 4), c.samples);
    s.push_back({c.name, WriteTiff(t)});
  }
  return s;
}

TSeeds ExifSeeds() {
  TSeeds s;
  QByteArray thumb;
  EncodeJPEGStream(PhotoLike(32, 24), thumb, 50);
  // Each spec gives the orientation, the pixel width and height recorded in the EXIF block, and
  // the thumbnail bytes; the recorded sizes need not match the 16 × 16 picture actually encoded.
  s.push_back({"thumb_orient6.jpg", JpegWithExif(PhotoLike(16, 16), {6, 4000, 3000, thumb})});
  s.push_back({"thumb_square.jpg", JpegWithExif(PhotoLike(16, 16), {1, 3000, 3000, thumb})});
  // An empty thumbnail leaves no thumbnail data in the block; the decode below only asks for the
  // EXIF block itself.
  s.push_back({"no_thumb.jpg", JpegWithExif(PhotoLike(16, 16), {3, 3000, 2000, QByteArray()})});
  return s;
}

// Pairs a corpus folder's seed generator with a decode step that only has to succeed or throw; the
// decoded bitmap is discarded.
struct TKind {
  TSeeds (*seeds)();
  std::function<void(const QByteArray&)> decode;  // throws when the file is no good
};

// Built once on first call; std::map keeps the folder names sorted, so both tests walk the kinds
// in the same order.
const std::map<QString, TKind>& Kinds() {
  static const std::map<QString, TKind> kinds = {
      {"image_jpeg", {JpegSeeds, [](const QByteArray& b) { TBitmap32 x; DecodeJPEGStream(x, b); }}},
      {"image_png", {PngSeeds, [](const QByteArray& b) { TBitmap32 x; DecodePNGStream(x, b); }}},
      {"image_bmp", {BmpSeeds, [](const QByteArray& b) { TBitmap32 x; DecodeBMPStream(x, b); }}},
      {"image_pcx", {PcxSeeds, [](const QByteArray& b) { TBitmap32 x; DecodePCXStream(x, b); }}},
      {"image_tiff", {TiffSeeds, [](const QByteArray& b) { TBitmap32 x; DecodeTIFFStream(x, b); }}},
      {"image_exif", {ExifSeeds, [](const QByteArray& b) {
                        // The EXIF reader takes a device, so the bytes are wrapped in a read-only
                        // buffer, and a false result is turned into an exception to match the
                        // other decoders.
                        QBuffer buf;
                        buf.setData(b);
                        buf.open(QIODevice::ReadOnly);
                        TExifInfo info;
                        if (!ReadExifInfo(buf, info)) throw EImageError("no EXIF data");
                      }}},
  };
  return kinds;
}

// Corpus folders sit two levels above the test data path; cleanPath folds away the ".." parts.
QString CorpusDir(const QString& name) {
  return QDir::cleanPath(albumora::test::TestDataPath(QStringLiteral("../../fuzz/corpus/")) + QLatin1Char('/') + name);
}

TEST(FuzzSeeds, CommittedSeedsAreValidPictures) {
  // EXPECT rather than ASSERT, so an empty or bad folder is reported and the other kinds are still
  // checked.
  for (const auto& [name, kind] : Kinds()) {
    const QDir dir(CorpusDir(name));
    const QStringList files = dir.entryList(QDir::Files);
    EXPECT_FALSE(files.isEmpty()) << name.toStdString();
    for (const QString& f : files) {
      SCOPED_TRACE((name + QLatin1Char('/') + f).toStdString());
      const QByteArray bytes = ReadFile(dir.filePath(f));
      EXPECT_LT(bytes.size(), 4096);  // small seeds keep the fuzzers quick
      EXPECT_NO_THROW(kind.decode(bytes));
    }
  }
}

// Regenerates every corpus folder, creating it if needed; each seed must decode before it is
// written, and an ASSERT failure stops the run at the first bad one. Files already in a folder
// that are no longer produced are left in place.
TEST(FuzzSeeds, DISABLED_Write) {
  for (const auto& [name, kind] : Kinds()) {
    const QString dir = CorpusDir(name);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const auto& [file, bytes] : kind.seeds()) {
      ASSERT_NO_THROW(kind.decode(bytes)) << file.toStdString();
      WriteFile(dir + QLatin1Char('/') + file, bytes);
    }
  }
}

}  // namespace
