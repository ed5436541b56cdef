/*
 * Reads and writes BMP images embedded in a binary stream, for masks and pictures. ReadHeader
 * parses the file header and an info header of 40 or more bytes and, for 8-bit images, checks that
 * every stated pixel row lies inside the image. ReadMaskBMP then copies the index bytes row by
 * row. ReadBitmapBMP checks only the file header and hands exactly the image's bytes to
 * DecodeBMPStream. Both readers leave the reader where bfSize says the image ends and replace
 * their output only after a full read. The writers emit uncompressed bottom-up images with rows
 * padded to 4 bytes.
 */
#include "core/frames/bmp_stream.h"

#include "core/image/bmp_codec.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr uint32_t kBI_RGB = 0;

// Width, height, topDown and stride are filled only for 8-bit images.
struct TBmpHeader {
  int64_t start = 0;     // reader position of the "BM"
  int64_t fileSize = 0;  // bfSize: the whole image, headers included
  int64_t offBits = 0;   // pixel data, from `start`
  int width = 0;
  int height = 0;        // always positive here
  bool topDown = false;
  int bits = 0;
  int64_t stride = 0;
};

[[noreturn]] void Fail(const char* why) { throw EStreamError(std::string("bad BMP image: ") + why); }

TBmpHeader ReadHeader(TBinReader& in) {
  TBmpHeader h;
  h.start = in.Position();
  // It needs 54 bytes: the file header plus the smallest info header accepted. Fields no reader
  // uses are read past.
  in.Require(kFileHeaderSize + 40, "a BMP header");
  if (in.ReadUInt8() != 'B' || in.ReadUInt8() != 'M') Fail("no signature");
  h.fileSize = in.ReadUInt32();
  in.ReadUInt16();
  in.ReadUInt16();
  h.offBits = in.ReadUInt32();
  const uint32_t infoSize = in.ReadUInt32();
  if (infoSize < 40 || infoSize > 1024) Fail("unsupported info header");
  const int32_t w = in.ReadInt32();
  const int32_t hRaw = in.ReadInt32();
  if (in.ReadUInt16() != 1) Fail("planes");
  h.bits = in.ReadUInt16();
  const uint32_t compression = in.ReadUInt32();
  in.ReadUInt32();  // image size (often 0 for uncompressed images)
  in.ReadInt32();
  in.ReadInt32();
  in.ReadUInt32();  // palette entries: the mask uses the index bytes themselves
  in.ReadUInt32();

  // bfSize must cover both headers and stay within the data from start, since Finish seeks to
  // start + fileSize.
  if (h.fileSize < kFileHeaderSize + infoSize || h.fileSize > in.Size() - h.start)
    Fail("size in the file header does not fit the file");
  if (h.bits != 8) return h;  // skipped by the mask reader: its length is all that matters

  // INT32_MIN is refused because negating it overflows. A negative height means the rows are
  // stored top first.
  if (hRaw == INT32_MIN || w < 0) Fail("size");
  h.width = w;
  h.topDown = hRaw < 0;
  h.height = hRaw < 0 ? -hRaw : hRaw;
  if (!BitmapSizeAllowed(h.width, h.height)) Fail("picture too large");
  if (compression != kBI_RGB) Fail("compressed masks are not supported");
  // Rows are padded to 4 bytes: width 10 at 8 bits gives (80 + 31) / 32 * 4 = 12.
  h.stride = ((int64_t(h.width) * h.bits + 31) / 32) * 4;
  if (h.offBits < kFileHeaderSize + infoSize || h.offBits > h.fileSize) Fail("pixel data offset");
  // All rows must end before the image's end, so RowData never points past it.
  if (h.stride * h.height > h.fileSize - h.offBits) Fail("pixel data shorter than the picture");
  return h;
}

const uint8_t* RowData(TBinReader& in, const TBmpHeader& h, int y) {
  // Bottom-up files store the last picture row first: with height 5, picture row 0 is file row 4.
  const int fileRow = h.topDown ? y : h.height - 1 - y;
  in.Seek(h.start + h.offBits + fileRow * h.stride);
  return in.Current();
}

// This skips anything after the pixel rows, so the next field of the stream is read from the
// image's end.
void Finish(TBinReader& in, const TBmpHeader& h) { in.Seek(h.start + h.fileSize); }

void WriteHeaders(TBinWriter& out, int width, int height, int bits, int paletteEntries) {
  const int64_t stride = ((int64_t(width) * bits + 31) / 32) * 4;
  // An 8-bit 10 x 5 mask has a 1024-byte palette, pixel data at 54 + 1024 = 1078 and a file size
  // of 1078 + 12 x 5 = 1138.
  const int64_t offBits = kFileHeaderSize + 40 + int64_t(paletteEntries) * 4;
  const int64_t fileSize = offBits + stride * height;
  if (fileSize > UINT32_MAX) throw EStreamError("picture too large for a BMP image");
  out.WriteUInt8('B');
  out.WriteUInt8('M');
  out.WriteUInt32(static_cast<uint32_t>(fileSize));
  out.WriteUInt16(0);
  out.WriteUInt16(0);
  out.WriteUInt32(static_cast<uint32_t>(offBits));
  out.WriteUInt32(40);
  out.WriteInt32(width);
  // The height is positive, so the rows follow bottom-up, as both writers emit them.
  out.WriteInt32(height);
  out.WriteUInt16(1);
  out.WriteUInt16(static_cast<uint16_t>(bits));
  out.WriteUInt32(kBI_RGB);
  out.WriteUInt32(static_cast<uint32_t>(stride * height));
  out.WriteInt32(11811);  // 300 dpi in pixels per metre
  out.WriteInt32(11811);
  out.WriteUInt32(static_cast<uint32_t>(paletteEntries));
  out.WriteUInt32(0);
}

}  // namespace

void ReadMaskBMP(TBinReader& in, TMask8& mask) {
  const TBmpHeader h = ReadHeader(in);
  // The mask is built apart and moved in at the end, so a failure leaves mask unchanged. An image
  // that is not 8-bit gives the mask as m was default-constructed.
  TMask8 m;
  if (h.bits == 8) {
    if (!m.SetSize(h.width, h.height)) Fail("picture too large");
    for (int y = 0; y < h.height; ++y) {
      const uint8_t* src = RowData(in, h, y);
      std::copy(src, src + h.width, m.ScanLine(y));
    }
  }
  Finish(in, h);
  mask = std::move(m);
}

void ReadBitmapBMP(TBinReader& in, TBitmap32& bitmap) {
  // Only the file header is ours to check: it tells how far the image reaches.
  in.Require(kFileHeaderSize, "a BMP header");
  const int64_t start = in.Position();
  if (in.ReadUInt8() != 'B' || in.ReadUInt8() != 'M') Fail("no signature");
  const int64_t fileSize = in.ReadUInt32();
  // 12 is the smallest info header size of a BMP, so a shorter bfSize cannot hold an image.
  if (fileSize < kFileHeaderSize + 12 || fileSize > in.Size() - start) Fail("size in the file header does not fit the file");
  in.Seek(start);
  // Exactly the image's bytes are taken, which leaves the reader at its end. A decode failure
  // leaves bitmap unchanged.
  const QByteArray bytes = in.ReadByteArray(fileSize);
  TBitmap32 b;
  DecodeBMPStream(b, bytes);
  bitmap = std::move(b);
}

void WriteMaskBMP(TBinWriter& out, const TMask8& mask) {
  WriteHeaders(out, mask.Width(), mask.Height(), 8, 256);
  // This writes a grey ramp palette, so each stored index shows as the same grey level.
  for (int i = 0; i < 256; ++i) {
    out.WriteUInt8(static_cast<uint8_t>(i));
    out.WriteUInt8(static_cast<uint8_t>(i));
    out.WriteUInt8(static_cast<uint8_t>(i));
    out.WriteUInt8(0);
  }
  // Width 10 needs 2 padding bytes per row.
  const int pad = static_cast<int>((4 - mask.Width() % 4) % 4);
  for (int y = mask.Height() - 1; y >= 0; --y) {
    out.WriteBytes(mask.ScanLine(y), mask.Width());
    for (int i = 0; i < pad; ++i) out.WriteUInt8(0);
  }
}

void WriteBitmapBMP(TBinWriter& out, const TBitmap32& bitmap, int bits) {
  if (bits != 24 && bits != 32) throw EStreamError("BMP writer: 24 or 32 bits only");
  WriteHeaders(out, bitmap.Width(), bitmap.Height(), bits, 0);
  const int rowBytes = bitmap.Width() * (bits / 8);
  const int pad = (4 - rowBytes % 4) % 4;
  // The row buffer starts zeroed and only pixel bytes are overwritten, so the padding stays zero
  // in every row. For example, 10 pixels at 24 bits take 30 bytes plus 2 of padding.
  QByteArray row(rowBytes + pad, '\0');
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const TColor32* s = bitmap.ScanLine(y);
    uint8_t* d = reinterpret_cast<uint8_t*>(row.data());
    for (int x = 0; x < bitmap.Width(); ++x) {
      *d++ = BlueOf(s[x]);
      *d++ = GreenOf(s[x]);
      *d++ = RedOf(s[x]);
      if (bits == 32) *d++ = AlphaOf(s[x]);
    }
    out.WriteBytes(row);
  }
}
