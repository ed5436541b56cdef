#include "core/image/png_codec.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/base/numeric.h"

namespace {

// Ancillary chunks (text, ICC profiles) are never worth more memory than this.
constexpr png_alloc_size_t kMaxChunkBytes = 16 * 1024 * 1024;

// Deflate packs at most 1032 bytes into one; a picture of b bits a pixel thus needs
// at least pixels * b / (8 * 1032) bytes, and a complete file is required.
int64_t MaxPngPixelsPerByte(int bitsPerPixel) { return bitsPerPixel <= 0 ? 1 : (8 * 1100) / bitsPerPixel + 1; }

struct TPngJob {
  // reading
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  TBitmap32* bitmap = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  bool (*prepare)(TPngJob& job, int width, int height, int bitsPerPixel) = nullptr;
  QString* failure = nullptr;
  // writing
  const TBitmap32* source = nullptr;
  int dpi = 0;
  bool fast = false;
  unsigned char* out = nullptr;
  size_t outSize = 0, outCapacity = 0;
  char message[256] = {0};  // libpng's own text of its error
  // Our own words for what is wrong with the data (UTF-8), instead of
  // libpng's; a literal, as nothing may be destroyed on the way out.
  const char* damage = nullptr;
  // An allocation of libpng's, zlib's or ours failed: the job then ends in
  // std::bad_alloc, never in an error that calls the picture damaged.
  bool outOfMemory = false;
};

// libpng and the zlib streams it runs allocate through these, so a refused
// allocation is known for what it is whatever text libpng gives its error.
png_voidp MallocFn(png_structp png, png_alloc_size_t size) {
  void* p = std::malloc(size);
  if (!p) {
    if (auto* job = static_cast<TPngJob*>(png_get_mem_ptr(png))) job->outOfMemory = true;
  }
  return p;
}

void FreeFn(png_structp, png_voidp p) { std::free(p); }

[[noreturn]] void ErrorFn(png_structp png, png_const_charp text) {
  auto* job = static_cast<TPngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text ? text : "");
  png_longjmp(png, 1);
}

// Leaves libpng with our own words for damaged data.
[[noreturn]] void Damaged(png_structp png, TPngJob* job, const char* detail) {
  job->damage = detail;
  png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp text) { qCDebug(lcImage, "PNG warning: %s", text ? text : ""); }

void ReadFn(png_structp png, png_bytep dst, png_size_t length) {
  auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->pos) Damaged(png, job, "данные обрываются");
  std::memcpy(dst, job->data + job->pos, length);
  job->pos += length;
}

void WriteFn(png_structp png, png_bytep src, png_size_t length) {
  auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
  if (length > job->outCapacity - job->outSize) {
    size_t cap = job->outCapacity ? job->outCapacity : 64 * 1024;
    while (cap - job->outSize < length) cap *= 2;
    auto* p = static_cast<unsigned char*>(std::realloc(job->out, cap));
    if (!p) {
      job->outOfMemory = true;
      png_error(png, "out of memory");
    }
    job->out = p;
    job->outCapacity = cap;
  }
  std::memcpy(job->out + job->outSize, src, length);
  job->outSize += length;
}

void FlushFn(png_structp) {}

// No C++ object with a destructor lives in this frame: libpng leaves it by longjmp.
bool RunRead(TPngJob& job) {
  png_structp png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, ErrorFn, WarningFn, &job, MallocFn, FreeFn);
  if (!png) {
    job.outOfMemory = true;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    job.outOfMemory = true;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &job, ReadFn);
  png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  const int bitsPerPixel = bitDepth * png_get_channels(png, info);

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (keyed) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !keyed) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
    Damaged(png, &job, "строки неожиданного вида после преобразования");

  if (!job.prepare(job, static_cast<int>(width), static_cast<int>(height), bitsPerPixel)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_image(png, job.rows->data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool PrepareRead(TPngJob& job, int width, int height, int bitsPerPixel) {
  try {
    CheckDecodeSize("PNG", width, height);
    CheckDataPlausible("PNG", width, height, static_cast<int64_t>(job.size), MaxPngPixelsPerByte(bitsPerPixel));
    if (!job.bitmap->SetSize(width, height)) throw EImageError(ImageMemoryText("PNG"));
    job.rows->resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) (*job.rows)[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(job.bitmap->ScanLine(y));
    return true;
  } catch (const std::bad_alloc&) {
    // Carried past libpng's C frames by the flag, thrown again by the caller.
    job.outOfMemory = true;
    return false;
  } catch (const std::exception& e) {
    *job.failure = QString::fromUtf8(e.what());
    return false;
  }
}

bool RunWrite(TPngJob& job, png_bytep* rows) {
  png_structp png =
      png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &job, ErrorFn, WarningFn, &job, MallocFn, FreeFn);
  if (!png) {
    job.outOfMemory = true;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    job.outOfMemory = true;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const TBitmap32& bmp = *job.source;
  png_set_write_fn(png, &job, WriteFn, FlushFn);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.Width()), static_cast<png_uint_32>(bmp.Height()), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.dpi > 0) {
    const auto perMetre = static_cast<png_uint_32>(Round(job.dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  if (job.fast) {
    // One cheap filter and the quickest deflate: several times faster than
    // the adaptive filters at the default level, for a fifth more bytes.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_write_info(png, info);
  png_set_bgr(png);  // our words are B, G, R, A in memory
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void DecodePNGStream(TBitmap32& bitmap, const QByteArray& bytes) {
  if (bytes.isEmpty()) throw EImageError(NoImageDataText("PNG"));
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
    throw EImageError(NotThisFormatText("PNG"));
  auto job = std::make_unique<TPngJob>();
  TBitmap32 decoded;
  std::vector<png_bytep> rows;
  QString failure;
  job->data = reinterpret_cast<const uint8_t*>(bytes.constData());
  job->size = static_cast<size_t>(bytes.size());
  job->bitmap = &decoded;
  job->rows = &rows;
  job->prepare = PrepareRead;
  job->failure = &failure;
  if (!RunRead(*job)) {
    if (job->outOfMemory) throw std::bad_alloc();
    if (!failure.isEmpty()) throw EImageError(failure);
    if (job->damage) throw EImageError(DamagedImageText("PNG", QString::fromUtf8(job->damage)));
    throw EImageError(LibraryRefusedImageText("PNG", QString::fromUtf8(job->message)));
  }
  bitmap = std::move(decoded);
}

void EncodePNGStream(const TBitmap32& bitmap, QByteArray& out, int dpi, TPngCompression compression) {
  if (bitmap.Empty()) throw EImageError(MsgNoImageToSave);
  std::vector<png_bytep> rows(static_cast<size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(bitmap.ScanLine(y)));
  auto job = std::make_unique<TPngJob>();
  job->source = &bitmap;
  job->dpi = dpi;
  job->fast = compression == TPngCompression::Fast;
  const bool ok = RunWrite(*job, rows.data());
  if (ok) {
    try {
      out = QByteArray(reinterpret_cast<const char*>(job->out), static_cast<qsizetype>(job->outSize));
    } catch (...) {
      std::free(job->out);
      throw;
    }
  }
  std::free(job->out);
  if (!ok && job->outOfMemory) throw std::bad_alloc();
  if (!ok) throw EImageError(QStringLiteral("Ошибка записи PNG: %1").arg(QString::fromUtf8(job->message)));
}
