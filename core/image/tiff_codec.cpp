/*
 * Decodes the first TIFF page held in memory into a TBitmap32. DecodeTIFFStream wraps the bytes in
 * a TMemFile, which the I/O callbacks read, seek and map. It opens libtiff with a cap on each
 * allocation and with handlers that record the first error in that same TMemFile, then checks the
 * picture's size and plausibility. It then picks one of two readers: 8-bit straight-alpha RGBA
 * strips are read row by row, and every other layout goes through libtiff's RGBA interface, whose
 * premultiplied colours are divided back. Fail turns each failure into EImageError, preferring
 * libtiff's recorded text, and the result reaches the caller's bitmap only after decoding has
 * finished.
 */
#include "core/image/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// No single buffer libtiff allocates for one picture may exceed this.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t(1) << 30;
// Packed or deflated data cannot hold more pixels a byte than this; fax codings
// of blank pages can, and are not checked.
constexpr int64_t kMaxTiffPixelsPerByte = 16384;

// The in-memory source behind every libtiff callback. SeekProc may leave pos past size, and
// ReadProc then answers with zero bytes. A zero first byte of message means no libtiff error has
// been recorded yet.
struct TMemFile {
  const uint8_t* data;
  toff_t size;
  toff_t pos;
  char message[512];
};

// Copies at most what is left. With size 100, pos 90 and a request of 16, it copies 10 bytes and
// returns 10. A non-positive request, or a position at or past the end, returns 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<TMemFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const toff_t left = f->size - f->pos;
  const toff_t count = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
  std::memcpy(buf, f->data + f->pos, static_cast<size_t>(count));
  f->pos += count;
  return static_cast<tmsize_t>(count);
}

// Any write is refused; the file is only ever opened in "r" mode.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// An unknown whence gives -1, as does an offset whose sum with the base would wrap the 64-bit
// range. Seeking beyond the end is accepted and only moves pos.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<TMemFile*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR)
    base = f->pos;
  else if (whence == SEEK_END)
    base = f->size;
  else if (whence != SEEK_SET)
    return static_cast<toff_t>(-1);
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  f->pos = base + off;
  return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TMemFile*>(h)->size; }

// Hands libtiff the whole buffer as an already mapped file. The mapping owns nothing, which is why
// UnmapProc is empty.
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<TMemFile*>(h);
  *base = const_cast<uint8_t*>(f->data);  // only read: the file is opened read-only
  *size = f->size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff reports through these instead of printing; the first error is kept.
int ErrorProc(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<TMemFile*>(user);
  // Only the first error is kept and later ones are dropped. The formatted text is cut at 400
  // bytes, and the whole message, module prefix included, is cut at 512.
  if (f->message[0] == 0) {
    char text[400];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::snprintf(f->message, sizeof f->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
  }
  return 1;
}

int WarningProc(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
  char text[400];
  std::vsnprintf(text, sizeof text, fmt, ap);
  qCDebug(lcImage, "TIFF warning: %s: %s", module ? module : "", text);
  return 1;
}

struct TTiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TOptionsFreer {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
// Ends the RGBA image on every way out of ReadThroughRgbaImage, including the exceptions thrown by
// Fail.
struct TRgbaEnder {
  TIFFRGBAImage* img;
  ~TRgbaEnder() { TIFFRGBAImageEnd(img); }
};

// libtiff's own text when it gave one, else ours for what went wrong.
[[noreturn]] void Fail(const TMemFile& f, const char* what) {
  if (f.message[0]) throw EImageError(LibraryRefusedImageText("TIFF", QString::fromUtf8(f.message)));
  throw EImageError(DamagedImageText("TIFF", QString::fromUtf8(what)));
}

// 8-bit RGB with straight alpha in strips, stored top row first: read the rows as
// they are, since libtiff's RGBA interface hands out premultiplied colours.
bool IsPlainStraightRgba(TIFF* tif) {
  uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, orientation = 0, extraCount = 0;
  uint16_t* extra = nullptr;
  // Photometric and extra samples have no default here. If either is absent from the file, the
  // picture goes to the general reader.
  if (TIFFIsTiled(tif)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra)) return false;
  return photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 4 && planar == PLANARCONFIG_CONTIG &&
         orientation == ORIENTATION_TOPLEFT && extraCount == 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
}

void ReadPlainRgba(TIFF* tif, const TMemFile& file, TBitmap32& bmp) {
  // Each scanline must be exactly four bytes a pixel, so that TIFFReadScanline can write straight
  // into the bitmap row.
  if (TIFFScanlineSize64(tif) != uint64_t(bmp.Width()) * 4) Fail(file, "строки неожиданной длины");
  for (int y = 0; y < bmp.Height(); ++y) {
    TColor32* row = bmp.ScanLine(y);
    if (TIFFReadScanline(tif, row, static_cast<uint32_t>(y), 0) < 0) Fail(file, "изображение не декодируется");
    auto* b = reinterpret_cast<const uint8_t*>(row);
    // Converts in place: each pixel's four bytes are copied to locals before Color32 overwrites
    // those same bytes, and later pixels are untouched until their turn.
    for (int x = 0; x < bmp.Width(); ++x, b += 4) {
      const uint8_t r = b[0], g = b[1], bl = b[2], a = b[3];
      row[x] = Color32(r, g, bl, a);
    }
  }
}

// Every other layout through libtiff's RGBA interface, turned upright. Its colours
// come premultiplied whenever there is alpha; divide it out.
void ReadThroughRgbaImage(TIFF* tif, const TMemFile& file, TBitmap32& bmp) {
  char emsg[1024] = {0};
  TIFFRGBAImage img;
  std::memset(&img, 0, sizeof img);
  // A layout the RGBA interface rejects is reported as unsupported rather than damaged, with
  // libtiff's own reason taken from emsg.
  if (!TIFFRGBAImageOK(tif, emsg) || !TIFFRGBAImageBegin(&img, tif, 1, emsg))
    throw EImageError(UnsupportedImageText("TIFF", QString::fromUtf8(emsg)));
  // Declared only after TIFFRGBAImageBegin has succeeded, so TIFFRGBAImageEnd runs only on an
  // image that was begun.
  TRgbaEnder ender{&img};
  const auto width = static_cast<uint32_t>(bmp.Width()), height = static_cast<uint32_t>(bmp.Height());
  // The bitmap was sized from the tags read earlier. A different size here would let
  // TIFFRGBAImageGet write past the bitmap or leave part of it unfilled.
  if (img.width != width || img.height != height) Fail(file, "размеры не сходятся");
  img.req_orientation = ORIENTATION_TOPLEFT;
  const bool premultiplied = img.alpha != 0;
  // libtiff packs R in the low byte (A B G R); ours is A R G B.
  if (!TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(bmp.Bits()), width, height))
    Fail(file, "изображение не декодируется");
  TColor32* px = bmp.Bits();
  const size_t n = size_t(width) * height;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = px[i];
    uint32_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
    const uint32_t a = TIFFGetA(v);
    // Adding a/2 rounds the division: with a=128 and r=64, (64*255+64)/128 = 128. The min clamps
    // stored values that exceed their alpha. Alpha 0 gives black, and alpha 255 is left unchanged.
    if (premultiplied && a != 255) {
      if (a == 0) {
        r = g = b = 0;
      } else {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
    }
    px[i] = Color32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
  }
}

}  // namespace

void DecodeTIFFStream(TBitmap32& bitmap, const QByteArray& bytes) {
  // Needs the 8-byte header, and its first two bytes must be the little-endian (II) or big-endian
  // (MM) mark.
  if (bytes.size() < 8) throw EImageError(NotThisFormatText("TIFF"));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  if (!((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M'))) throw EImageError(NotThisFormatText("TIFF"));

  // Kept on the heap and declared before opts and tif, so it is destroyed after TIFFClose, which
  // may still call the close and unmap callbacks with this handle.
  auto file = std::make_unique<TMemFile>();
  *file = TMemFile{p, static_cast<toff_t>(bytes.size()), 0, {0}};
  std::unique_ptr<TIFFOpenOptions, TOptionsFreer> opts(TIFFOpenOptionsAlloc());
  if (!opts) throw EImageError(ImageMemoryText("TIFF"));
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), kMaxTiffAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), ErrorProc, file.get());
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), WarningProc, file.get());
  std::unique_ptr<TIFF, TTiffCloser> tif(TIFFClientOpenExt("picture", "r", file.get(), ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, MapProc, UnmapProc, opts.get()));
  if (!tif) Fail(*file, "заголовок не читается");

  uint32_t width = 0, height = 0;
  uint16_t compression = COMPRESSION_NONE;
  // The result is not checked: a missing width or height stays 0, which then goes to
  // CheckDecodeSize.
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  CheckDecodeSize("TIFF", width, height);
  const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                   compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW ||
                   compression == COMPRESSION_JBIG;
  if (!fax) CheckDataPlausible("TIFF", width, height, bytes.size(), kMaxTiffPixelsPerByte);

  TBitmap32 decoded;
  // An allocation refused here becomes an EImageError with the memory text, not std::bad_alloc.
  if (!decoded.SetSize(static_cast<int>(width), static_cast<int>(height)))
    throw EImageError(ImageMemoryText("TIFF"));
  if (IsPlainStraightRgba(tif.get())) {
    ReadPlainRgba(tif.get(), *file, decoded);
  } else {
    ReadThroughRgbaImage(tif.get(), *file, decoded);
  }
  // Only reached when both readers have succeeded, so any throw leaves the caller's bitmap as it
  // was.
  bitmap = std::move(decoded);
}
