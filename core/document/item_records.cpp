/*
 * Encodes and decodes the pieces that several record kinds share, each as a writer and reader pair
 * whose field order must match exactly. Readers take counts and sizes from the stream, so each
 * checks them with ReadCount or Require before allocating or copying. ReadStrings and ReadBMPImage
 * build their result in a local and hand it over only at the end, so a throw midway leaves the
 * target as it was. Style values pass through SanitizeEFont after both binary and ini reads. The
 * BMP reader copies the one layout the writer produces directly and hands every other BMP to
 * DecodeBMPStream.
 */
#include "core/document/item_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/inifile.h"
#include "core/frames/frame_stream.h"
#include "core/image/bmp_codec.h"
#include "core/settings/appconsts.h"

namespace {

// A UTF-16 string costs at least its 4-byte count.
constexpr int32_t kMaxLines = 1 << 20;
// Bound for ShadDist and GlowDist in SanitizeEFont, in both directions.
constexpr int kMaxEffectDistance = 1000;

// Little-endian reads straight from the buffer without moving the reader; callers peek only inside
// bytes already passed to Require. Bytes 36 00 00 00 give 54.
uint32_t PeekUInt32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t PeekUInt16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void WriteStrings(TBinWriter& out, const QStringList& lines) {
  out.WriteInt32(static_cast<int32_t>(lines.size()));
  for (const QString& s : lines) WriteStr(out, s);
}

void ReadStrings(TBinReader& in, QStringList& lines) {
  // The count is bounded by kMaxLines and by the 4 bytes each string needs at least.
  const int32_t count = in.ReadCount(kMaxLines, 4);
  // Lines go into a local list first, so a string that fails to read leaves `lines` untouched; on
  // success the caller's lines are kept and the new ones follow them.
  QStringList read;
  read.reserve(count);
  for (int32_t i = 0; i < count; ++i) read.append(ReadStr(in));
  lines.append(read);
}

// This field order is the binary layout ReadEFont expects; the alignment byte appears only when
// ver is 3 or more, so writing an older version drops it.
void WriteEFont(TBinWriter& out, const TEFont& f, int ver) {
  WriteStr(out, f.Name);
  out.WriteDouble(f.Size);
  out.WriteBool(f.Italic);
  out.WriteBool(f.Bold);
  out.WriteBool(f.UnderLine);
  out.WriteInt32(f.Color);
  out.WriteBool(f.AntiAliasing);
  out.WriteBool(f.Shadow);
  out.WriteInt32(f.ShadDist);
  out.WriteInt32(f.ShadColor);
  out.WriteBool(f.ShadBlur);
  out.WriteBool(f.Glow);
  out.WriteInt32(f.GlowDist);
  out.WriteInt32(f.GlowColor);
  out.WriteBool(f.GlowBlur);
  if (ver >= 3) out.WriteUInt8(static_cast<uint8_t>(f.TextAlign));
}

TEFont ReadEFont(TBinReader& in, int ver) {
  // Starting from the defaults gives files before version 3 the default alignment.
  TEFont f = DefaultEFont;
  f.Name = ReadStr(in);
  f.Size = in.ReadDouble();
  f.Italic = in.ReadBool();
  f.Bold = in.ReadBool();
  f.UnderLine = in.ReadBool();
  f.Color = in.ReadInt32();
  f.AntiAliasing = in.ReadBool();
  f.Shadow = in.ReadBool();
  f.ShadDist = in.ReadInt32();
  f.ShadColor = in.ReadInt32();
  f.ShadBlur = in.ReadBool();
  f.Glow = in.ReadBool();
  f.GlowDist = in.ReadInt32();
  f.GlowColor = in.ReadInt32();
  f.GlowBlur = in.ReadBool();
  if (ver >= 3) {
    const uint8_t align = in.ReadUInt8();
    // A stored byte above 2, say 7, falls back to left alignment instead of becoming an unknown
    // enum value.
    f.TextAlign = align <= 2 ? static_cast<TTextAlign>(align) : TTextAlign::taLeft;
  }
  SanitizeEFont(f);
  return f;
}

// Underline comes from the key fUnderStrike; a missing key keeps the default's value, and the
// result is sanitized like a binary read.
TEFont ReadEFontIni(const TIniFile& ini, const QString& section) {
  const TEFont& d = DefaultEFont;
  TEFont f = d;
  f.Name = ini.ReadString(section, QStringLiteral("fName"), d.Name);
  f.Size = ini.ReadFloat(section, QStringLiteral("fSize"), d.Size);
  f.Italic = ini.ReadBool(section, QStringLiteral("fItalic"), d.Italic);
  f.Bold = ini.ReadBool(section, QStringLiteral("fBold"), d.Bold);
  f.UnderLine = ini.ReadBool(section, QStringLiteral("fUnderStrike"), d.UnderLine);
  f.Color = ini.ReadInteger(section, QStringLiteral("fColor"), d.Color);
  f.AntiAliasing = ini.ReadBool(section, QStringLiteral("AntiAliasing"), d.AntiAliasing);
  f.Shadow = ini.ReadBool(section, QStringLiteral("eShadow"), d.Shadow);
  f.ShadDist = ini.ReadInteger(section, QStringLiteral("eShadDist"), d.ShadDist);
  f.ShadColor = ini.ReadInteger(section, QStringLiteral("eShadColor"), d.ShadColor);
  f.ShadBlur = ini.ReadBool(section, QStringLiteral("ShadBlur"), d.ShadBlur);
  f.Glow = ini.ReadBool(section, QStringLiteral("eGlow"), d.Glow);
  f.GlowDist = ini.ReadInteger(section, QStringLiteral("eGlowDist"), d.GlowDist);
  f.GlowColor = ini.ReadInteger(section, QStringLiteral("eGlowColor"), d.GlowColor);
  f.GlowBlur = ini.ReadBool(section, QStringLiteral("GlowBlur"), d.GlowBlur);
  SanitizeEFont(f);
  return f;
}

void SanitizeEFont(TEFont& f) {
  // NaN, infinity, zero or a negative size falls back to the default size.
  if (!std::isfinite(f.Size) || f.Size <= 0) f.Size = DefaultEFont.Size;
  // Example: -5000 becomes -1000, 2500 becomes 1000, 30 is kept.
  auto clampDist = [](int v) { return v < -kMaxEffectDistance ? -kMaxEffectDistance : std::min(v, kMaxEffectDistance); };
  f.ShadDist = clampDist(f.ShadDist);
  f.GlowDist = clampDist(f.GlowDist);
  const int align = static_cast<int>(f.TextAlign);
  if (align < 0 || align > 2) f.TextAlign = TTextAlign::taLeft;
}

void WriteJPEGBytes(TBinWriter& out, const QByteArray& jpeg) {
  out.WriteInt64(jpeg.size());
  if (!jpeg.isEmpty()) out.WriteBytes(jpeg);
}

QByteArray ReadJPEGBytes(TBinReader& in) {
  // A negative count is rejected outright, zero means no picture, and Require checks that n bytes
  // are there before the array is made.
  const int64_t n = in.ReadInt64();
  if (n < 0) throw EStreamError("negative picture size");
  if (n == 0) return {};
  in.Require(n, "picture");
  return in.ReadByteArray(n);
}

void WriteBMPImage(TBinWriter& out, const TBitmap32& bitmap) {
  WriteBMPImageHeader(out, bitmap);
  // Computed in 64 bits: 100 by 50 pixels give 20000 bytes; an empty bitmap writes only the
  // header.
  const int64_t pixelBytes = int64_t(bitmap.Width()) * bitmap.Height() * 4;
  // ARGB words in memory are the bytes blue, green, red, alpha on our
  // little-endian targets.
  if (pixelBytes > 0) out.WriteBytes(bitmap.Bits(), pixelBytes);
}

// The 14-byte file header and the 40-byte info header; the negative height marks rows as stored
// top to bottom, matching the bitmap's scan lines. For 100 by 50 the size field is 20054.
void WriteBMPImageHeader(TBinWriter& out, const TBitmap32& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const int64_t pixelBytes = int64_t(w) * h * 4;
  out.WriteUInt8('B');
  out.WriteUInt8('M');
  out.WriteUInt32(static_cast<uint32_t>(pixelBytes + 54));
  out.WriteUInt32(0);
  out.WriteUInt32(54);
  out.WriteUInt32(40);
  out.WriteInt32(w);
  out.WriteInt32(-h);
  out.WriteUInt16(1);
  out.WriteUInt16(32);
  out.WriteUInt32(0);
  out.WriteUInt32(static_cast<uint32_t>(pixelBytes));
  // Horizontal and vertical resolution, palette size and important colours: four zero words.
  for (int i = 0; i < 16; ++i) out.WriteUInt8(0);
}

void ReadBMPImage(TBinReader& in, TBitmap32& bitmap) {
  // 18 bytes cover the signature, file size, pixel offset and info-header size, which is all that
  // is peeked before the whole image is required.
  in.Require(18, "BMP image header");
  const uint8_t* head = in.Current();
  if (head[0] != 'B' || head[1] != 'M') throw EStreamError("BMP image expected");
  const int64_t fileSize = PeekUInt32(head + 2);
  if (fileSize < 18) throw EStreamError("BMP image too short");
  // Every later peek, up to byte 54 and through the pixel rows, lies inside these fileSize bytes.
  in.Require(fileSize, "BMP image");
  const uint32_t dataOffset = PeekUInt32(head + 10);
  const uint32_t infoSize = PeekUInt32(head + 14);

  if (infoSize >= 40 && fileSize >= 54) {
    const int32_t w = static_cast<int32_t>(PeekUInt32(head + 18));
    const int32_t hRaw = static_cast<int32_t>(PeekUInt32(head + 22));
    const uint16_t planes = PeekUInt16(head + 26);
    const uint16_t bits = PeekUInt16(head + 28);
    const uint32_t compression = PeekUInt32(head + 30);
    // Only the uncompressed 32-bit layout is copied directly; the smallest Int32 height is
    // excluded because negating it would overflow.
    if (planes == 1 && bits == 32 && compression == 0 && w >= 0 && hRaw != std::numeric_limits<int32_t>::min()) {
      const int32_t h = hRaw < 0 ? -hRaw : hRaw;
      const int64_t pixelBytes = int64_t(w) * h * 4;
      // The pixel rows must end inside the file: for 100 by 50 at offset 54 that needs a fileSize
      // of at least 20054.
      if (dataOffset < 54 || int64_t(dataOffset) + pixelBytes > fileSize) throw EStreamError("BMP image cut short");
      TBitmap32 result;
      if (w > 0 && h > 0) {
        if (!result.SetSize(w, h)) throw EStreamError("BMP image too large");
        const uint8_t* pixels = head + dataOffset;
        for (int y = 0; y < h; ++y) {
          // A negative height means top-down rows; a positive one stores the bottom row first, so
          // with h = 3 row 0 comes from stored row 2.
          const int srcRow = hRaw < 0 ? y : h - 1 - y;
          std::memcpy(result.ScanLine(y), pixels + int64_t(srcRow) * w * 4, static_cast<size_t>(w) * 4);
        }
      }
      // The reader moves past all fileSize bytes, including any after the pixels, and the bitmap
      // is replaced only now.
      in.Skip(fileSize);
      bitmap = std::move(result);
      return;
    }
  }

  TBitmap32 result;
  // Any other BMP, exactly fileSize bytes of it, goes to the general decoder.
  DecodeBMPStream(result, QByteArray(reinterpret_cast<const char*>(head), static_cast<qsizetype>(fileSize)));
  in.Skip(fileSize);
  bitmap = std::move(result);
}
