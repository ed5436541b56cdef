/*
 * Decodes BMP files into a TBitmap32 and encodes a TBitmap32 as a 32-bit BMP. DecodeBMPStream
 * reads the header, checks the size and reads the palette. It then passes the bytes from the data
 * offset to DecodeRows for uncompressed and bit-field pixels, or to DecodeRle for RLE8 and RLE4.
 * Problems are thrown as EImageError through Fail or Unsupported, and reader stream errors become
 * damaged-file errors. Decoding fills a local bitmap that is moved into the caller's only at the
 * end, so a failure leaves the caller's bitmap as it was.
 */
#include "core/image/bmp_codec.h"

#include <bit>
#include <cstring>
#include <vector>

#include "core/base/binstream.h"
#include "core/base/numeric.h"

namespace {

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// RLE can end a picture early or jump over parts of it, so no exact bound holds;
// refuse only what no real file does.
constexpr int64_t kMaxRlePixelsPerByte = 4096;

[[noreturn]] void Fail(const char* why) { throw EImageError(DamagedImageText("BMP", QString::fromUtf8(why))); }
[[noreturn]] void Unsupported(const QString& what) { throw EImageError(UnsupportedImageText("BMP", what)); }

// One channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // shift is the position of the lowest mask bit and bits the span up to the highest one; mask
  // 0x03E0 gives shift 5 and bits 5.
  explicit TChannel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    bits = 32 - std::countl_zero(m) - shift;
  }
  uint8_t Get(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    // Wide channels keep their top 8 bits; narrow ones are scaled to 0..255 with rounding, so a
    // 5-bit 16 becomes (16*255+15)/31 = 132 and 31 becomes 255.
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    const uint32_t maxV = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + maxV / 2) / maxV);
  }
};

struct THeader {
  int width = 0;
  int height = 0;  // always positive here
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // 3 for the palette entries of the 12-byte OS/2 core header (blue, green, red), 4 with a padding
  // byte otherwise.
  int paletteEntryBytes = 4;
  int64_t paletteOffset = 0;
  int64_t dataOffset = 0;
};

THeader ReadHeader(TBinReader& in) {
  THeader h;
  // 26 bytes cover the 14-byte file header and the smallest, 12-byte info header.
  if (in.Size() < 26) Fail("файл слишком короткий");
  if (in.ReadUInt8() != 'B' || in.ReadUInt8() != 'M') throw EImageError(NotThisFormatText("BMP"));
  in.Skip(8);  // file size and reserved words: often wrong, never needed
  h.dataOffset = in.ReadUInt32();
  const uint32_t headerSize = in.ReadUInt32();
  // The 12-byte core header has unsigned 16-bit sizes and no compression field, so its rows are
  // never top-down.
  if (headerSize == 12) {
    h.width = in.ReadUInt16();
    const int rawHeight = in.ReadUInt16();
    h.height = rawHeight;
    in.Skip(2);  // planes
    h.bpp = in.ReadUInt16();
    h.paletteEntryBytes = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124) {
    const int32_t w = in.ReadInt32();
    const int32_t rawHeight = in.ReadInt32();
    in.Skip(2);  // planes
    h.bpp = in.ReadUInt16();
    h.compression = in.ReadUInt32();
    in.Skip(12);  // image size, pixels per metre
    h.colorsUsed = in.ReadUInt32();
    in.Skip(4);  // important colours
    if (w <= 0) Fail("ширина не больше нуля");
    if (rawHeight == 0) Fail("высота равна нулю");
    // A negative height means rows stored top-down; this one has no positive
    // counterpart in 32 bits.
    if (rawHeight == INT32_MIN) Fail("высота -2147483648 вне допустимых пределов");
    h.width = w;
    h.topDown = rawHeight < 0;
    h.height = rawHeight < 0 ? -rawHeight : rawHeight;
    // OS/2 2.x uses 3 and 4 for Huffman and RLE24 codings, which we do not read.
    if (headerSize == 64 && h.compression > kBiRle4)
      Unsupported(QStringLiteral("способ сжатия OS/2 %1").arg(h.compression));
    if (headerSize >= 52) {
      for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) h.masks[i] = in.ReadUInt32();
    }
    // Jumps to the end of the info header whatever its length, so the palette or the separate
    // masks are read from the right place.
    in.Seek(14 + int64_t(headerSize));
    // A plain info header keeps its bit fields right after it.
    if (headerSize == 40 && (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields))
      for (int i = 0; i < (h.compression == kBiAlphaBitfields ? 4 : 3); ++i) h.masks[i] = in.ReadUInt32();
  } else {
    Unsupported(QStringLiteral("заголовок длиной %1 байт").arg(headerSize));
  }
  // The palette starts after the header and any separate masks.
  h.paletteOffset = in.Position();

  switch (h.compression) {
    case kBiRgb:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        Unsupported(QStringLiteral("%1 бит на точку").arg(h.bpp));
      break;
    case kBiRle8:
      if (h.bpp != 8) Fail("для сжатия RLE8 нужно 8 бит на точку");
      break;
    case kBiRle4:
      if (h.bpp != 4) Fail("для сжатия RLE4 нужно 4 бита на точку");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.bpp != 16 && h.bpp != 32) Fail("для битовых масок нужно 16 или 32 бита на точку");
      break;
    default:
      Unsupported(QStringLiteral("способ сжатия %1").arg(h.compression));
  }
  // Compressed data is decoded bottom-up only.
  if (h.topDown && (h.compression == kBiRle8 || h.compression == kBiRle4)) Fail("сжатые строки записаны сверху вниз");
  // The pixel data must start after the header and palette area and inside the file.
  if (h.dataOffset < h.paletteOffset || h.dataOffset > in.Size()) Fail("данные изображения за пределами файла");
  if (h.compression == kBiRgb && h.bpp > 8) {
    // The usual layouts; a 32-bit alpha byte is decided after reading.
    if (h.bpp == 16) {
      h.masks[0] = 0x7C00;
      h.masks[1] = 0x03E0;
      h.masks[2] = 0x001F;
    } else {
      h.masks[0] = 0x00FF0000;
      h.masks[1] = 0x0000FF00;
      h.masks[2] = 0x000000FF;
    }
    // 32-bit pixels get a provisional alpha mask; if every alpha byte turns out zero, the image is
    // treated as opaque.
    h.masks[3] = h.bpp == 32 ? 0xFF000000 : 0;
  }
  return h;
}

std::vector<TColor32> ReadPalette(TBinReader& in, const THeader& h) {
  std::vector<TColor32> pal;
  if (h.bpp > 8) return pal;
  const uint32_t maxColors = 1u << h.bpp;
  // colorsUsed of 0, or above the bit depth's maximum, means the full 2^bpp entries.
  uint32_t count = h.colorsUsed == 0 || h.colorsUsed > maxColors ? maxColors : h.colorsUsed;
  // Some writers claim a full palette but store fewer entries before the pixels.
  const int64_t room = (h.dataOffset - h.paletteOffset) / h.paletteEntryBytes;
  // For example, 64 bytes between the palette and the pixels hold 16 four-byte entries, so an
  // 8-bit file claiming 256 colours reads 16.
  if (room < count) count = static_cast<uint32_t>(room < 0 ? 0 : room);
  if (count == 0) Fail("нет палитры");
  in.Seek(h.paletteOffset);
  // Sized for every index the bit depth allows; entries not read stay black.
  pal.assign(maxColors, Color32(0, 0, 0));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t b = in.ReadUInt8(), g = in.ReadUInt8(), r = in.ReadUInt8();
    if (h.paletteEntryBytes == 4) in.Skip(1);
    pal[i] = Color32(r, g, b);
  }
  return pal;
}

void DecodeRows(const uint8_t* data, int64_t avail, const THeader& h, const std::vector<TColor32>& pal,
                TBitmap32& bmp, bool& anyAlpha) {
  // Rows are padded to whole 32-bit words, but the last row need not be: width 5 at 24 bpp gives a
  // stride of 16 bytes and a last row of 15.
  const int64_t stride = ((int64_t(h.width) * h.bpp + 31) / 32) * 4;
  const int64_t lastRow = (int64_t(h.width) * h.bpp + 7) / 8;
  if (stride * (h.height - 1) + lastRow > avail) Fail("данные изображения обрываются");
  const TChannel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
  const bool standard32 = h.bpp == 32 && h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 &&
                          h.masks[2] == 0x000000FF && (h.masks[3] == 0xFF000000 || h.masks[3] == 0);
  uint32_t alphaSeen = 0;
  for (int y = 0; y < h.height; ++y) {
    const uint8_t* src = data + stride * y;
    // Bottom-up files store the lowest image row first.
    TColor32* dst = bmp.ScanLine(h.topDown ? y : h.height - 1 - y);
    const int w = h.width;
    switch (h.bpp) {
      case 1:
        // The leftmost pixel is in the high bit of each byte.
        for (int x = 0; x < w; ++x) dst[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // Even x takes the high nibble, odd x the low one.
        for (int x = 0; x < w; ++x) dst[x] = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        for (int x = 0; x < w; ++x) dst[x] = pal[src[x]];
        break;
      case 24:
        for (int x = 0; x < w; ++x, src += 3) dst[x] = Color32(src[2], src[1], src[0]);
        break;
      case 16:
        for (int x = 0; x < w; ++x, src += 2) {
          const uint32_t p = uint32_t(src[0]) | (uint32_t(src[1]) << 8);
          dst[x] = Color32(r.Get(p), g.Get(p), b.Get(p), a.mask ? a.Get(p) : 0);
          alphaSeen |= dst[x] >> 24;
        }
        break;
      case 32:
        if (standard32) {
          std::memcpy(dst, src, size_t(w) * 4);
          // Without an alpha mask the fourth byte is padding and is cleared.
          if (h.masks[3] == 0)
            for (int x = 0; x < w; ++x) dst[x] &= 0x00FFFFFFu;
          for (int x = 0; x < w; ++x) alphaSeen |= dst[x] >> 24;
        } else {
          for (int x = 0; x < w; ++x, src += 4) {
            uint32_t p;
            std::memcpy(&p, src, 4);
            dst[x] = Color32(r.Get(p), g.Get(p), b.Get(p), a.mask ? a.Get(p) : 0);
            alphaSeen |= dst[x] >> 24;
          }
        }
        break;
    }
  }
  // Paletted and 24-bit pixels are left as built; for 16 and 32 bits, an alpha that is zero in
  // every pixel counts as no alpha, and the caller then sets all alphas to 255.
  anyAlpha = h.bpp <= 8 || h.bpp == 24 || alphaSeen != 0;
}

// Run-length data: pairs (count, index) and escapes (0: end of line, 1: end of
// picture, 2: move by dx, dy; 3..255: that many literal indices, padded to words).
void DecodeRle(const uint8_t* data, int64_t avail, const THeader& h, const std::vector<TColor32>& pal,
               TBitmap32& bmp) {
  const bool four = h.compression == kBiRle4;
  int64_t pos = 0;
  int x = 0, y = 0;  // y counts from the bottom row
  // need throws before any read past the end of the data.
  auto need = [&](int64_t n) {
    if (avail - pos < n) Fail("сжатые данные обрываются");
  };
  auto put = [&](int index) {
    // Pixels beyond the bitmap, reachable through moves, are dropped but still advance x.
    if (x < h.width && y < h.height) bmp.ScanLine(h.height - 1 - y)[x] = pal[static_cast<size_t>(index)];
    ++x;
  };
  while (y < h.height) {
    need(2);
    const int count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      // In RLE4 a run alternates the two nibbles: count 5 with value 0x12 gives indices 1, 2, 1,
      // 2, 1.
      for (int i = 0; i < count && x < h.width; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move
      need(2);
      x += data[pos];
      // A move can skip rows; since y counts from the bottom, dy moves upwards in the image.
      y += data[pos + 1];
      pos += 2;
    } else {  // literal run
      // An RLE4 literal run of 5 indices takes 3 bytes, which the step below pads to 4.
      const int64_t bytes = four ? (value + 1) / 2 : value;
      need(bytes);
      for (int i = 0; i < value; ++i) {
        const int byte = data[pos + (four ? i / 2 : i)];
        if (x >= h.width) break;
        put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
      }
      pos += bytes + (bytes & 1);
    }
  }
}

}  // namespace

void DecodeBMPStream(TBitmap32& bitmap, const QByteArray& bytes) {
  if (bytes.isEmpty()) throw EImageError(NoImageDataText("BMP"));
  try {
    TBinReader in(bytes);
    const THeader h = ReadHeader(in);
    // The dimensions are checked before the palette is read or anything is allocated.
    CheckDecodeSize("BMP", h.width, h.height);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData()) + h.dataOffset;
    const int64_t avail = bytes.size() - h.dataOffset;
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    // The size of RLE output cannot be checked exactly, so only an absurd ratio of pixels to data
    // bytes is refused.
    if (rle) CheckDataPlausible("BMP", h.width, h.height, avail, kMaxRlePixelsPerByte);
    const std::vector<TColor32> pal = ReadPalette(in, h);
    TBitmap32 decoded;
    if (!rle) {
      // The exact size is known: check it before allocating.
      const int64_t stride = ((int64_t(h.width) * h.bpp + 31) / 32) * 4;
      if (stride * (h.height - 1) + (int64_t(h.width) * h.bpp + 7) / 8 > avail) Fail("данные изображения обрываются");
    }
    // A failed SetSize becomes an out-of-memory image error.
    if (!decoded.SetSize(h.width, h.height)) throw EImageError(ImageMemoryText("BMP"));
    if (rle) {
      DecodeRle(data, avail, h, pal, decoded);
    } else {
      bool anyAlpha = true;
      DecodeRows(data, avail, h, pal, decoded, anyAlpha);
      if (!anyAlpha) decoded.SetAlpha(255);
    }
    bitmap = std::move(decoded);
  } catch (const EStreamError&) {
    // Reader errors, such as reading past the end of a short header, are reported as a damaged
    // file.
    Fail("заголовок обрывается");
  }
}

void EncodeBMPStream(const TBitmap32& bitmap, QByteArray& out, int dpi) {
  if (bitmap.Empty()) throw EImageError(MsgNoImageToSave);
  // The 108-byte V4 header holds the four channel masks and the colour space tag.
  constexpr uint32_t kHeaderSize = 108;
  const int64_t dataBytes = int64_t(bitmap.Width()) * bitmap.Height() * 4;
  const int64_t fileSize = 14 + kHeaderSize + dataBytes;
  // The file size field is only 32 bits wide.
  if (fileSize > 0xFFFFFFFFll) throw EImageError(QStringLiteral("Изображение слишком велико для формата BMP"));
  // dpi is converted to pixels per metre: 96 dpi gives Round(3779.53) = 3780, and 0 or less writes
  // 0.
  const int32_t perMetre = dpi > 0 ? Round(dpi / 0.0254) : 0;
  TBinWriter w;
  w.Bytes().reserve(static_cast<qsizetype>(fileSize));
  w.WriteUInt8('B');
  w.WriteUInt8('M');
  w.WriteUInt32(static_cast<uint32_t>(fileSize));
  w.WriteUInt32(0);
  w.WriteUInt32(14 + kHeaderSize);
  w.WriteUInt32(kHeaderSize);
  w.WriteInt32(bitmap.Width());
  w.WriteInt32(bitmap.Height());  // positive: bottom-up rows
  w.WriteUInt16(1);
  w.WriteUInt16(32);
  // Bit fields, with the explicit masks written below, alpha included.
  w.WriteUInt32(kBiBitfields);
  w.WriteUInt32(static_cast<uint32_t>(dataBytes));
  w.WriteInt32(perMetre);
  w.WriteInt32(perMetre);
  w.WriteUInt32(0);
  w.WriteUInt32(0);
  w.WriteUInt32(0x00FF0000);
  w.WriteUInt32(0x0000FF00);
  w.WriteUInt32(0x000000FF);
  w.WriteUInt32(0xFF000000);
  w.WriteUInt32(0x73524742);  // 'sRGB'
  for (int i = 0; i < 12; ++i) w.WriteUInt32(0);  // end points and gamma, unused with sRGB
  // The last scan line is written first; at 4 bytes per pixel no row padding is needed.
  for (int y = bitmap.Height() - 1; y >= 0; --y) w.WriteBytes(bitmap.ScanLine(y), int64_t(bitmap.Width()) * 4);
  out = std::move(w.Bytes());
}
