#pragma once
// Pictures and comparisons shared by the codec tests.

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <tiffio.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

namespace imgtest {

// A smooth photo-like picture (gradients, a soft disc, a little noise), opaque.
TBitmap32 PhotoLike(int width, int height, uint32_t seed = 1);

// Every pixel different, with alpha running through 0..255 (for lossless formats).
TBitmap32 Varied(int width, int height);

// The largest difference of any channel (alpha included) between two pictures of
// the same size; -1 when the sizes differ.
int MaxChannelDiff(const TBitmap32& a, const TBitmap32& b);
// The mean absolute difference of the colour channels.
double MeanColourDiff(const TBitmap32& a, const TBitmap32& b);

// True when every pixel has alpha 255.
bool AllOpaque(const TBitmap32& b);

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

// Files as other programs write them, in layouts our own writers never produce.

// A JPEG written straight with libjpeg, every pixel the same `sample` of
// `components` bytes in colour space `in`, stored as `stored`.
QByteArray EncodeWithLibjpeg(int w, int h, J_COLOR_SPACE in, int components, const uint8_t* sample,
                             J_COLOR_SPACE stored, bool adobeMarker, bool progressive = false);

struct TPngSpec {
  int width = 0, height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> trnsAlpha;  // palette transparency
  bool greyKey = false;
  int greyKeyValue = 0;
  std::vector<std::vector<png_byte>> rows;  // raw rows in the file's layout
};

struct TBmpSpec {
  int headerSize = 40;
  int width = 0, height = 0;  // negative height: top-down
  int bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;    // in the header (v4/v5) or after a 40-byte header
  std::vector<TColor32> palette;  // written as B, G, R(, 0)
  QByteArray pixels;
};

struct TTiffSpec {
  int width = 0, height = 0;
  int samples = 3;  // 1 grey, 3 RGB, 4 RGBA
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  std::vector<uint8_t> data;  // rows in file order, samples interleaved
};

struct TExifSpec {
  int orientation = 0;  // 0: no tag
  int pixelWidth = 0;   // 0: no tag
  int pixelHeight = 0;
  QByteArray thumbnail;  // empty: none
};

// A PNG file written by libpng.
QByteArray WritePng(TPngSpec s);

// A BMP file with the given header size (12, 40, 108 or 124 bytes).
QByteArray MakeBmp(const TBmpSpec& s);

// A TIFF file written by libtiff (8 bits a sample, two rows a strip).
QByteArray WriteTiff(const TTiffSpec& s);
// The samples of `b` interleaved as a TIFF stores them (1: grey from red, 3: RGB, 4: RGBA).
std::vector<uint8_t> Interleaved(const TBitmap32& b, int samples);

// A JPEG of `photo` with an EXIF block written by libexif right after its start marker.
QByteArray JpegWithExif(const TBitmap32& photo, const TExifSpec& s);

}  // namespace imgtest
