/*
 * Decodes PCX files into a TBitmap32 and encodes bitmaps as 24-bit run-length PCX. Decoding checks
 * the header, picks a pixel kind from bits per pixel and plane count, builds the palette, and
 * checks up front that the data can hold the whole picture. It then unpacks line by line through
 * TRleReader into a fresh bitmap that replaces the caller's only at the end, so a throw leaves it
 * untouched. Encoding writes a version 5 header, then PackLine codes three planes for each row.
 */
#include "core/image/pcx_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderBytes = 128;
// The palette block is 769 bytes: the marker byte plus 768 colour bytes.
constexpr int kVgaPaletteBytes = 769;  // 0x0C and 256 RGB triples at the end of the file

[[noreturn]] void Fail(const char* why) { throw EImageError(DamagedImageText("PCX", QString::fromUtf8(why))); }
[[noreturn]] void Unsupported(const QString& what) { throw EImageError(UnsupportedImageText("PCX", what)); }

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Unpacks the run-length stream, keeping runs that cross line ends.
class TRleReader {
 public:
  TRleReader(const uint8_t* data, int64_t size, bool packed) : fData(data), fSize(size), fPacked(packed) {}
  // Fills exactly `count` bytes. A run left over when one call ends carries into the next call, so
  // a run may span two lines. Throws when the source runs out.
  void Read(uint8_t* dst, int64_t count) {
    while (count > 0) {
      if (fRun == 0) {
        if (fPos >= fSize) Fail("данные изображения обрываются");
        const uint8_t c = fData[fPos++];
        // In packed data, a byte with both top bits set is a count of 0..63 for the next byte, so
        // C3 7F gives three 0x7F bytes. In raw data every byte is literal.
        if (fPacked && (c & 0xC0) == 0xC0) {
          if (fPos >= fSize) Fail("данные изображения обрываются");
          fRun = c & 0x3F;
          fValue = fData[fPos++];
          // A count of zero (0xC0) uses up its value byte and yields nothing.
          if (fRun == 0) continue;
        } else {
          fRun = 1;
          fValue = c;
        }
      }
      const int64_t n = std::min<int64_t>(fRun, count);
      std::memset(dst, fValue, static_cast<size_t>(n));
      dst += n;
      count -= n;
      fRun -= static_cast<int>(n);
    }
  }

 private:
  const uint8_t* fData;
  int64_t fSize;
  bool fPacked;
  int64_t fPos = 0;
  int fRun = 0;
  uint8_t fValue = 0;
};

}  // namespace

void DecodePCXStream(TBitmap32& bitmap, const QByteArray& bytes) {
  if (bytes.isEmpty()) throw EImageError(NoImageDataText("PCX"));
  const auto* file = reinterpret_cast<const uint8_t*>(bytes.constData());
  const int64_t size = bytes.size();
  if (size < kHeaderBytes || file[0] != 0x0A) throw EImageError(NotThisFormatText("PCX"));
  const int version = file[1];
  const int encoding = file[2];
  const int bpp = file[3];
  // The bounds are inclusive, so xmin 0 and xmax 639 give a width of 640.
  const int xmin = Le16(file + 4), ymin = Le16(file + 6), xmax = Le16(file + 8), ymax = Le16(file + 10);
  const int planes = file[65];
  const int bytesPerLine = Le16(file + 66);
  if (version > 5 || (encoding != 0 && encoding != 1))
    Unsupported(QStringLiteral("версия %1, способ сжатия %2").arg(version).arg(encoding));
  if (xmax < xmin || ymax < ymin) Fail("размер меньше нуля");
  const int width = xmax - xmin + 1, height = ymax - ymin + 1;

  enum class TKind { Mono, Indexed16, Indexed256, Rgb, Rgba } kind;
  // Indexed16 allows at most 4 bits in total (for example 1 bit in 4 planes), so the index always
  // stays below 16.
  if (bpp == 1 && planes == 1)
    kind = TKind::Mono;
  else if ((bpp == 1 || bpp == 2 || bpp == 4) && planes >= 1 && bpp * planes <= 4)
    kind = TKind::Indexed16;
  else if (bpp == 8 && planes == 1)
    kind = TKind::Indexed256;
  else if (bpp == 8 && planes == 3)
    kind = TKind::Rgb;
  else if (bpp == 8 && planes == 4)
    kind = TKind::Rgba;
  else
    Unsupported(QStringLiteral("%1 бит на точку в %2 плоскостях").arg(bpp).arg(planes));

  // Each plane line must hold at least width*bpp bits. This keeps every pixel read inside the line
  // buffer.
  if (int64_t(bytesPerLine) * 8 < int64_t(width) * bpp) Fail("строки короче изображения");
  CheckDecodeSize("PCX", width, height);

  // The 256-colour palette sits after the picture data, behind a 0x0C byte.
  int64_t dataEnd = size;
  std::vector<TColor32> pal(256);
  if (kind == TKind::Indexed256) {
    // The palette is used only when the 0x0C marker sits exactly 769 bytes from the end. The
    // palette is then left out of the picture data.
    if (size >= kHeaderBytes + kVgaPaletteBytes && file[size - kVgaPaletteBytes] == 0x0C) {
      const uint8_t* p = file + size - 768;
      for (int i = 0; i < 256; ++i) pal[i] = Color32(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
      dataEnd = size - kVgaPaletteBytes;
    } else {
      for (int i = 0; i < 256; ++i) pal[i] = Color32(uint8_t(i), uint8_t(i), uint8_t(i));
    }
  } else if (kind == TKind::Mono) {
    pal[0] = Color32(0, 0, 0);
    pal[1] = Color32(255, 255, 255);
  } else if (kind == TKind::Indexed16) {
    // The header's 16-colour palette is 48 bytes, starting at offset 16.
    for (int i = 0; i < 16; ++i) pal[i] = Color32(file[16 + 3 * i], file[17 + 3 * i], file[18 + 3 * i]);
  }

  // Every two bytes of packed data give at most 63 bytes, so the whole picture
  // must come with enough data: checked before anything is allocated.
  const int64_t lineBytes = int64_t(bytesPerLine) * planes;
  const int64_t total = lineBytes * height;
  const int64_t data = dataEnd - kHeaderBytes;
  // For example, 100 packed bytes pass only if the picture needs at most 3200 bytes. Raw data must
  // be at least as long as the picture.
  if ((encoding == 1 ? data * 32 : data) < total) Fail("данные изображения обрываются");

  TBitmap32 decoded;
  if (!decoded.SetSize(width, height)) throw EImageError(ImageMemoryText("PCX"));
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  TRleReader rle(file + kHeaderBytes, data, encoding == 1);
  for (int y = 0; y < height; ++y) {
    rle.Read(line.data(), lineBytes);
    TColor32* dst = decoded.ScanLine(y);
    const uint8_t* l = line.data();
    switch (kind) {
      case TKind::Mono:
        // Pixels are packed most significant bit first.
        for (int x = 0; x < width; ++x) dst[x] = pal[(l[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case TKind::Indexed16: {
        const int perByte = 8 / bpp;
        const int mask = (1 << bpp) - 1;
        for (int x = 0; x < width; ++x) {
          int index = 0;
          for (int p = 0; p < planes; ++p) {
            // Plane p gives bits p*bpp and up of the index. With bpp 1 and 4 planes, pixel 9 is in
            // byte 1 at shift 8-1*(1+1)=6.
            const uint8_t b = l[p * bytesPerLine + x / perByte];
            const int shift = 8 - bpp * (x % perByte + 1);
            index |= ((b >> shift) & mask) << (p * bpp);
          }
          dst[x] = pal[index];
        }
        break;
      }
      case TKind::Indexed256:
        for (int x = 0; x < width; ++x) dst[x] = pal[l[x]];
        break;
      case TKind::Rgb:
        // The planes follow one another within the line, each bytesPerLine bytes long.
        for (int x = 0; x < width; ++x) dst[x] = Color32(l[x], l[bytesPerLine + x], l[2 * bytesPerLine + x]);
        break;
      case TKind::Rgba:
        for (int x = 0; x < width; ++x)
          dst[x] = Color32(l[x], l[bytesPerLine + x], l[2 * bytesPerLine + x], l[3 * bytesPerLine + x]);
        break;
    }
  }
  // The caller's bitmap changes only here, after every line has decoded.
  bitmap = std::move(decoded);
}

namespace {
// Packs one plane line; values with both top bits set always go as a run.
void PackLine(const uint8_t* src, int n, QByteArray& out) {
  int i = 0;
  while (i < n) {
    const uint8_t v = src[i];
    int run = 1;
    while (i + run < n && run < 63 && src[i + run] == v) ++run;
    // A single byte with both top bits set still gets a count of one (C1 v), so the reader does
    // not take it for a count.
    if (run > 1 || (v & 0xC0) == 0xC0) out.append(static_cast<char>(0xC0 | run));
    out.append(static_cast<char>(v));
    i += run;
  }
}
}  // namespace

void EncodePCXStream(const TBitmap32& bitmap, QByteArray& out, int dpi) {
  if (bitmap.Empty()) throw EImageError(MsgNoImageToSave);
  const int w = bitmap.Width(), h = bitmap.Height();
  // For example, a width of 5 gives 6 bytes. The padding byte stays zero, because the loop below
  // writes only the first w bytes.
  const int bytesPerLine = (w + 1) & ~1;  // lines hold an even number of bytes
  // The bytes per line and h-1 must each fit the header's 16-bit fields.
  if (bytesPerLine > 0xFFFF || h > 0x10000)
    throw EImageError(QStringLiteral("Изображение слишком велико для формата PCX"));
  const int res = dpi > 0 ? std::min(dpi, 0xFFFF) : 0;
  QByteArray result(kHeaderBytes, '\0');
  auto* hd = reinterpret_cast<uint8_t*>(result.data());
  auto put16 = [&](int at, int v) {
    hd[at] = static_cast<uint8_t>(v);
    hd[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  hd[0] = 0x0A;
  hd[1] = 5;
  hd[2] = 1;
  hd[3] = 8;
  // xmin and ymin stay zero, so the inclusive maximums are w-1 and h-1.
  put16(8, w - 1);
  put16(10, h - 1);
  put16(12, res);
  put16(14, res);
  hd[65] = 3;
  put16(66, bytesPerLine);
  put16(68, 1);  // colour palette info
  result.reserve(kHeaderBytes + qsizetype(w) * h * 3 / 2);
  std::vector<uint8_t> plane(static_cast<size_t>(bytesPerLine), 0);
  for (int y = 0; y < h; ++y) {
    const TColor32* row = bitmap.ScanLine(y);
    // Takes bits 16, 8 and then 0 of each pixel as the three planes in order. The top byte (alpha)
    // is not written.
    for (int shift = 16; shift >= 0; shift -= 8) {
      for (int x = 0; x < w; ++x) plane[static_cast<size_t>(x)] = static_cast<uint8_t>(row[x] >> shift);
      PackLine(plane.data(), bytesPerLine, result);
    }
  }
  // `out` is replaced only once the whole encoding is built.
  out = std::move(result);
}
