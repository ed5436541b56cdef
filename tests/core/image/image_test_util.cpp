/*
 * Helpers for the image tests: picture generators, bitmap comparisons, whole-file reads and writes
 * that throw std::runtime_error, and writers that build files through libjpeg, libpng, libtiff and
 * libexif, or by hand for BMP. The generators are deterministic, so the same arguments give the
 * same pixels and the same seed files. The library writers produce layouts the project's own
 * encoders never write, and the tests feed their output to the project's decoders.
 */
#include "image_test_util.h"

#include <libexif/exif-data.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/base/binstream.h"
#include "core/image/jpeg_codec.h"

namespace imgtest {

// Smooth gradients with a bright disc, plus small noise from a linear congruential generator
// started from the seed, so JPEG sees a photographic picture that still repeats for a given seed.
TBitmap32 PhotoLike(int width, int height, uint32_t seed) {
  TBitmap32 b(width, height);
  uint32_t s = seed * 2654435761u + 12345u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      // The top byte of the state mod 7, less 3, gives noise from −3 to +3.
      const int noise = static_cast<int>((s >> 24) % 7) - 3;
      const double fx = double(x) / width, fy = double(y) / height;
      const double d = std::hypot(fx - 0.5, fy - 0.45);
      // The disc has radius 0.3 of the picture around (0.5, 0.45); its weight falls from 90 at the
      // centre to 0 at the rim, adding up to 54 to red and 27 to green.
      const double disc = d < 0.3 ? (0.3 - d) * 300 : 0;
      // Each value is truncated toward zero, the noise added, then clamped to 0..255.
      auto c = [&](double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255)); };
      b.SetPixel(x, y, Color32(c(40 + 150 * fx + disc * 0.6), c(60 + 120 * fy + disc * 0.3), c(180 - 120 * fx * fy)));
    }
  return b;
}

// Every channel is a different linear function of position and alpha comes from the pixel index,
// so each byte varies and most alphas are not 255; pixel (1, 0), index 1, gets 7, 13, 3 and 16 in
// Color32's four arguments, all wrapping through uint8_t.
TBitmap32 Varied(int width, int height) {
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = y * width + x;
      b.SetPixel(x, y, Color32(uint8_t(i * 7), uint8_t(x * 13 + y), uint8_t(y * 29 + x * 3), uint8_t(i * 11 + 5)));
    }
  return b;
}

// Largest difference over all four bytes of every pixel, alpha included; different sizes give -1,
// so a size mismatch fails any check against 0.
int MaxChannelDiff(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int m = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
      for (int sh = 0; sh < 32; sh += 8) m = std::max(m, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
    }
  return m;
}

// Mean absolute difference over the low three bytes of each pixel, the top byte left out;
// different sizes or an empty bitmap give 1e9 so any tolerance fails, and the empty check also
// keeps the division away from zero.
double MeanColourDiff(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 1e9;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
      for (int sh = 0; sh < 24; sh += 8) sum += std::abs(int((p >> sh) & 255) - int((q >> sh) & 255));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

// True for an empty bitmap, since no pixel can fail.
bool AllOpaque(const TBitmap32& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (AlphaOf(b.Pixel(x, y)) != 255) return false;
  return true;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return f.readAll();
}

// Both an open failure and a short write throw, so a test cannot go on with a missing or partial
// file.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

// A JPEG written straight with libjpeg from one repeated sample, for colour
// spaces our encoder never writes.
QByteArray EncodeWithLibjpeg(int w, int h, J_COLOR_SPACE in, int components, const uint8_t* sample,
                             J_COLOR_SPACE stored, bool adobeMarker, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = in;
  // jpeg_set_defaults reads in_color_space, so it has to come after it; jpeg_set_colorspace then
  // overrides the stored space that the defaults picked.
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  c.write_Adobe_marker = adobeMarker;
  // Quality 95 with baseline-compatible tables; the progressive script, when asked for, is set
  // after it.
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // One row of the repeated sample serves every scanline.
  std::vector<uint8_t> row(size_t(w) * components);
  for (int x = 0; x < w; ++x)
    for (int k = 0; k < components; ++k) row[size_t(x) * components + k] = sample[k];
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated buf; the bytes are copied out before it is freed.
  QByteArray out(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(size));
  std::free(buf);
  return out;
}



// libpng write callback: appends each piece of output to the QByteArray passed as the io pointer.
static void Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(n));
}
// Flushing has nothing to do for an in-memory buffer.
static void NoFlush(png_structp) {}

// A PNG file written by libpng itself, in layouts our writer never produces.
QByteArray WritePng(TPngSpec s) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp back to here, and the result is then an empty array.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return QByteArray();
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and palette alphas are written only when given; greyKey instead marks one grey level
  // transparent.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.trnsAlpha.empty()) png_set_tRNS(png, info, s.trnsAlpha.data(), int(s.trnsAlpha.size()), nullptr);
  if (s.greyKey) {
    png_color_16 key{};
    key.gray = png_uint_16(s.greyKeyValue);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // s is taken by value, so the row pointers into its vectors stay valid while libpng writes;
  // png_write_image also handles the Adam7 passes.
  for (auto& r : s.rows) rows.push_back(r.data());
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}



// A BMP file as other programs write it.
QByteArray MakeBmp(const TBmpSpec& s) {
  // Core headers of 12 bytes use 3-byte palette entries, larger headers 4-byte ones.
  const int entry = s.headerSize == 12 ? 3 : 4;
  // Only a 40-byte header has the masks after it; larger headers carry them inside.
  const int maskBytes = s.headerSize == 40 ? int(s.masks.size()) * 4 : 0;
  // Offset of the pixel data: 24-bit with a 40-byte header gives 14 + 40 = 54, and pal8's three
  // 4-byte entries make it 66.
  const uint32_t off = 14 + s.headerSize + maskBytes + int(s.palette.size()) * entry;
  TBinWriter w;
  w.WriteUInt8('B');
  w.WriteUInt8('M');
  // File size, then one zero 32-bit word covering the two reserved fields, then the data offset.
  w.WriteUInt32(off + uint32_t(s.pixels.size()));
  w.WriteUInt32(0);
  w.WriteUInt32(off);
  w.WriteUInt32(uint32_t(s.headerSize));
  // The core header has 16-bit width and height, so a negative height cannot be stored in it.
  if (s.headerSize == 12) {
    w.WriteUInt16(uint16_t(s.width));
    w.WriteUInt16(uint16_t(s.height));
    w.WriteUInt16(1);
    w.WriteUInt16(uint16_t(s.bpp));
  } else {
    w.WriteInt32(s.width);
    w.WriteInt32(s.height);
    w.WriteUInt16(1);
    w.WriteUInt16(uint16_t(s.bpp));
    w.WriteUInt32(s.compression);
    // The image size field is the length of pixels as given, encoded or not.
    w.WriteUInt32(uint32_t(s.pixels.size()));
    w.WriteInt32(2835);
    w.WriteInt32(2835);
    // Colours used equals the palette length; important colours is 0.
    w.WriteUInt32(uint32_t(s.palette.size()));
    w.WriteUInt32(0);
    if (s.headerSize == 40) {
      for (uint32_t m : s.masks) w.WriteUInt32(m);
    } else {
      // Larger headers: the four masks sit at their place after the 40-byte fields, missing ones
      // as 0, and zeros pad the header to its declared size, 124 bytes for V5.
      for (int i = 0; i < 4; ++i) w.WriteUInt32(i < int(s.masks.size()) ? s.masks[size_t(i)] : 0);
      while (w.Size() < 14 + s.headerSize) w.WriteUInt8(0);
    }
  }
  // Entries are stored blue, green, red, with a reserved zero byte in 4-byte entries.
  for (TColor32 c : s.palette) {
    w.WriteUInt8(BlueOf(c));
    w.WriteUInt8(GreenOf(c));
    w.WriteUInt8(RedOf(c));
    if (entry == 4) w.WriteUInt8(0);
  }
  w.WriteBytes(s.pixels);
  return w.Bytes();
}



// A TIFF file written by libtiff itself.
QByteArray WriteTiff(const TTiffSpec& s) {
  // libtiff writes to a named file, so the TIFF goes into a temporary folder that is removed when
  // dir goes out of scope, after the bytes are read back.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.tif"));
  TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "w");
  // An empty array signals that libtiff could not open the file.
  if (!t) return QByteArray();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
  // Two rows a strip, so a 4-row picture is stored as two strips.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
  // The extra-samples tag is written only for four samples, marking the fourth as associated or
  // unassociated alpha.
  if (s.samples == 4) {
    uint16_t extra = s.extra;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const size_t rowBytes = size_t(s.width) * s.samples;
  for (int y = 0; y < s.height; ++y)
    TIFFWriteScanline(t, const_cast<uint8_t*>(s.data.data() + rowBytes * y), uint32_t(y), 0);
  // TIFFClose flushes the file, so it must come before ReadFile.
  TIFFClose(t);
  return ReadFile(path);
}

// Rows top to bottom: one sample keeps only red, three give red, green and blue, and four add
// alpha.
std::vector<uint8_t> Interleaved(const TBitmap32& b, int samples) {
  std::vector<uint8_t> d;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 p = b.Pixel(x, y);
      if (samples == 1) {
        d.push_back(RedOf(p));
        continue;
      }
      d.insert(d.end(), {RedOf(p), GreenOf(p), BlueOf(p)});
      if (samples == 4) d.push_back(AlphaOf(p));
    }
  return d;
}



// Adds a one-value entry in Intel byte order to the given IFD; the content takes its own
// reference, so the local one is dropped after adding.
static void AddEntry(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifFormat format, uint32_t value) {
  ExifEntry* e = exif_entry_new();
  e->tag = tag;
  e->format = format;
  e->components = 1;
  // calloc zeroes the buffer before the value is stored into it.
  e->size = exif_format_get_size(format);
  e->data = static_cast<unsigned char*>(std::calloc(1, e->size));
  if (format == EXIF_FORMAT_SHORT)
    exif_set_short(e->data, EXIF_BYTE_ORDER_INTEL, ExifShort(value));
  else
    exif_set_long(e->data, EXIF_BYTE_ORDER_INTEL, value);
  exif_content_add_entry(ed->ifd[ifd], e);
  exif_entry_unref(e);
}

// A JPEG photo with an EXIF block written by libexif right after its start marker.
QByteArray JpegWithExif(const TBitmap32& photo, const TExifSpec& s) {
  QByteArray jpeg;
  EncodeJPEGStream(photo, jpeg, 80);
  ExifData* ed = exif_data_new();
  exif_data_set_byte_order(ed, EXIF_BYTE_ORDER_INTEL);
  // Zero fields are left out of the block.
  if (s.orientation) AddEntry(ed, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, uint32_t(s.orientation));
  if (s.pixelWidth) AddEntry(ed, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_LONG, uint32_t(s.pixelWidth));
  // The height is stored as SHORT and the width as LONG, so readers meet both EXIF integer
  // formats.
  if (s.pixelHeight) AddEntry(ed, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_SHORT, uint32_t(s.pixelHeight));
  if (!s.thumbnail.isEmpty()) {
    // libexif saves the bytes in ed->data as the IFD1 thumbnail.
    ed->data = static_cast<unsigned char*>(std::malloc(size_t(s.thumbnail.size())));
    std::memcpy(ed->data, s.thumbnail.constData(), size_t(s.thumbnail.size()));
    ed->size = static_cast<unsigned int>(s.thumbnail.size());
  }
  unsigned char* block = nullptr;
  unsigned int len = 0;
  exif_data_save_data(ed, &block, &len);
  exif_data_unref(ed);
  QByteArray app1;
  // APP1 marker, then a big-endian length that counts its own two bytes plus the block.
  app1.append(char(0xFF)).append(char(0xE1)).append(char((len + 2) >> 8)).append(char((len + 2) & 255));
  app1.append(reinterpret_cast<const char*>(block), int(len));
  std::free(block);
  // The APP1 segment goes right after the two-byte start-of-image marker, ahead of the encoder's
  // own segments.
  return jpeg.left(2) + app1 + jpeg.mid(2);
}


}  // namespace imgtest
