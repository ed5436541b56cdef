/*
 * Reads and writes the length-prefixed strings and JPEG blocks of the frame streams. It also finds
 * a PNG's extent by walking its chunks, so a PNG can be cut out of a stream that stores no length
 * for it. LoadPNGWithAlpha scans first and then reads exactly the scanned bytes, so a PNG whose
 * chunks run past the data fails before any decoding. Decoded pictures go into a temporary and
 * replace the caller's bitmap only after decoding succeeds.
 */
#include "core/frames/frame_stream.h"

#include <cstring>
#include <string>

#include "core/image/jpeg_codec.h"
#include "core/image/png_codec.h"

namespace {
constexpr int kJpegQuality = 75;
constexpr int kJpegDpi = 300;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

[[noreturn]] void FailPng(const char* why) { throw EStreamError(std::string("bad PNG image: ") + why); }
}  // namespace

void WriteStr(TBinWriter& out, const QString& s) { out.WriteStr(s); }

void ReadStr(TBinReader& in, QString& s) {
  const int32_t n = in.ReadInt32();
  // A count of 0, or any negative count, ends here without consuming any further bytes.
  if (n <= 0) {
    s.clear();
    return;
  }
  s = in.ReadUtf16(n);  // bounded by the bytes left
}

QString ReadStr(TBinReader& in) {
  QString s;
  ReadStr(in, s);
  return s;
}

void WriteJPEGBlock(TBinWriter& out, const TBitmap32& bitmap) {
  if (bitmap.Empty()) {
    out.WriteInt64(0);
    return;
  }
  QByteArray jpeg;
  EncodeJPEGStream(bitmap, jpeg, kJpegQuality, kJpegDpi);
  out.WriteInt64(jpeg.size());
  out.WriteBytes(jpeg);
}

void ReadJPEGBlock(TBinReader& in, TBitmap32& bitmap) {
  const int64_t n = in.ReadInt64();
  if (n < 0) throw EStreamError("negative picture size");
  // The bitmap is left as passed in, not cleared.
  if (n == 0) return;
  // The count is checked against the bytes left before the block is read.
  in.Require(n, "a JPEG picture");
  const QByteArray bytes = in.ReadByteArray(n);
  TBitmap32 decoded;
  DecodeJPEGStream(decoded, bytes);
  bitmap = std::move(decoded);
}

TPngInfo ScanPNG(const TBinReader& in) {
  // Works through Current and Remaining only, so the reader's position does not move.
  const uint8_t* base = in.Current();
  const int64_t avail = in.Remaining();
  if (avail < 8 || std::memcmp(base, kPngSignature, 8) != 0) FailPng("no signature");
  TPngInfo info;
  int64_t pos = 8;
  bool first = true;
  // Each chunk takes at least 12 bytes, so the walk ends within the bytes left.
  for (;;) {
    // Every chunk needs 12 framing bytes (length, type, CRC), so fewer than that means the image
    // is truncated.
    if (avail - pos < 12) FailPng("ends before IEND");
    const uint32_t len = BigEndian32(base + pos);
    // The data must fit after the framing bytes. With 100 bytes left from the chunk start, 88 data
    // bytes fit and 89 fail.
    if (len > 0x7FFFFFFFu || int64_t(len) > avail - pos - 12) FailPng("chunk longer than the data");
    const uint8_t* type = base + pos + 4;
    const uint8_t* data = base + pos + 8;
    if (first) {
      // The first chunk must be IHDR with 13 data bytes: big-endian width and height, with the
      // colour type at data byte 9.
      if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) FailPng("no header chunk");
      const uint32_t w = BigEndian32(data), h = BigEndian32(data + 4);
      if (w == 0 || h == 0 || !BitmapSizeAllowed(w, h)) FailPng("picture size");
      info.width = static_cast<int>(w);
      info.height = static_cast<int>(h);
      info.colorType = data[9];
      first = false;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      info.hasTRNS = true;
    }
    // Steps over the data plus 12 framing bytes, IEND included, so length ends just after IEND's
    // CRC.
    pos += 12 + int64_t(len);
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  info.length = pos;
  return info;
}

void LoadPNGWithAlpha(TBitmap32& bitmap, TBinReader& in, bool& alphaUsed) {
  const TPngInfo info = ScanPNG(in);
  const QByteArray bytes = in.ReadByteArray(info.length);
  TBitmap32 decoded;
  DecodePNGStream(decoded, bytes);
  // Rejects a decoder result whose size differs from what the header declared.
  if (decoded.Width() != info.width || decoded.Height() != info.height) FailPng("decoded size differs from its header");
  bitmap = std::move(decoded);
  // Colour types 4 and 6 carry an alpha channel; a tRNS chunk adds transparency to the other
  // types.
  alphaUsed = info.colorType == 4 || info.colorType == 6 || info.hasTRNS;
}

void SavePNGWithAlpha(const TBitmap32& bitmap, TBinWriter& out) {
  QByteArray png;
  EncodePNGStream(bitmap, png);
  out.WriteBytes(png);
}
