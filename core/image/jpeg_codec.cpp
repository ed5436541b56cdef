#include "core/image/jpeg_codec.h"

// clang-format off
#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "JCS_EXT_BGRA bytes are our 0xAARRGGBB words only on little-endian");

// A JPEG with more scans than this is refused: real progressive files have a dozen,
// while a crafted one can repeat cheap scans that each walk the whole picture.
constexpr int kMaxScans = 500;
// libjpeg's own work memory (the coefficients of a progressive file).
constexpr long kMaxLibjpegMemory = 2L * 1024 * 1024 * 1024;
// A complete Huffman-coded JPEG needs at least one bit per 8 x 8 block (512 pixels
// a byte); files cut short still decode, so allow down to 1/16 of that.
constexpr int64_t kMaxJpegPixelsPerByte = 512 * 16;

const QString kJpegUnreadableText = QStringLiteral("Изображение JPEG не читается");
const QString kJpegEncodeMemoryText = QStringLiteral("Недостаточно памяти для сжатия JPEG");

// Everything a libjpeg call may touch across a longjmp lives here, in the frame
// of the caller, never in the frame that calls setjmp.
struct TJpegErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Why the work stopped: libjpeg's own text (English) when `fromLibrary`,
  // with its message code, else a whole sentence of ours (UTF-8).
  char message[JMSG_LENGTH_MAX + 256];
  bool fromLibrary = false;
  int code = 0;
  void (*stdEmitMessage)(j_common_ptr, int) = nullptr;
  // Stop at the first sign that the picture data ends early.
  bool refuseCutShort = false;
  bool cutShort = false;
};

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<TJpegErrorMgr*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  err->fromLibrary = false;
  std::longjmp(err->jump, 1);
}

// libjpeg calls this instead of exit(): keep the text, log it and unwind to setjmp.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegErrorMgr*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  err->fromLibrary = true;
  err->code = cinfo->err->msg_code;
  qCDebug(lcImage, "ERROR [%d] %s", err->code, text);
  std::longjmp(err->jump, 1);
}

// Warnings libjpeg decides to show (corrupt data, premature end): logged, decoding goes on.
void OutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  qCDebug(lcImage, "OUTPUT [%d] %s", cinfo->err->msg_code, text);
}

// Every message passes here before libjpeg's own filter decides whether to show
// it. The entropy decoder warns JWRN_HIT_MARKER when it needs data that is not
// there, so the rest of the picture would come out grey; a file that only lacks
// its end-of-image marker after complete data never gets that far.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<TJpegErrorMgr*>(cinfo->err);
  if (level < 0 && err->pub.msg_code == JWRN_HIT_MARKER) {
    err->cutShort = true;
    if (err->refuseCutShort) {
      (*err->stdEmitMessage)(cinfo, level);  // the warning still reaches the log
      FailWith(cinfo, "Изображение JPEG повреждено: данные обрываются");
    }
  }
  (*err->stdEmitMessage)(cinfo, level);
}

void InitErrorMgr(TJpegErrorMgr& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.stdEmitMessage = err.pub.emit_message;
  err.pub.emit_message = EmitMessage;
  err.message[0] = 0;
  err.fromLibrary = false;
  err.code = 0;
  err.cutShort = false;
}

// What the user is told of a decode (`decoding`) or an encode that stopped
// with `err`. libjpeg's text follows our words; its running out of memory,
// or of the memory it may use, is told as such, never as damage.
QString JpegFailureText(const TJpegErrorMgr& err, bool decoding) {
  const QString text = QString::fromUtf8(err.message);
  if (!err.fromLibrary) return text;
  if (err.code == JERR_OUT_OF_MEMORY || err.code == JERR_NO_BACKING_STORE)
    return decoding ? ImageMemoryText("JPEG") : kJpegEncodeMemoryText;
  return decoding ? LibraryRefusedImageText("JPEG", text) : QStringLiteral("Ошибка сжатия JPEG: %1").arg(text);
}

void LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    FailWith(cinfo, "Изображение JPEG повреждено: слишком много проходов");
}

// Turns the CMYK bytes libjpeg delivered (C, M, Y, K in memory order) into ARGB.
// Adobe programs store the channels inverted (255 = no ink).
void CmykRowToArgb(TColor32* row, int width, bool inverted) {
  auto* bytes = reinterpret_cast<uint8_t*>(row);
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = bytes + 4 * x;
    uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    row[x] = Color32(static_cast<uint8_t>(k * c / 255), static_cast<uint8_t>(k * m / 255),
                     static_cast<uint8_t>(k * y / 255));
  }
}

struct TDecodeJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int scaleIndex = 0;
  int maxRows = 0;       // decode only the first rows (0: all)
  // With maxRows, the columns [regionLeft, regionRight) from row regionTop
  // on are enough where the file allows decoding only them (regionRight 0:
  // all); the pixels decoded exactly end up in exactLeft.. (the rest zero).
  int regionLeft = 0, regionTop = 0, regionRight = 0;
  int exactLeft = 0, exactTop = 0, exactRight = 0;
  int outputHeight = 0;  // the height of the whole decoded picture
  bool headerOnly = false;
  bool refuseCutShort = false;
  long maxMemory = kMaxLibjpegMemory;  // libjpeg's work memory
  int storedWidth = 0, storedHeight = 0;
  TBitmap32* bitmap = nullptr;  // receives the picture
  // Checks the size and allocates; must not throw (it runs between libjpeg calls).
  // A refusal leaves its reason in *failure.
  bool (*prepare)(TDecodeJob& job, int width, int height) = nullptr;
  // Told how many rows are finished (0 once the picture is allocated); may be
  // null. Must not throw.
  void (*rowsDone)(void* arg, int rows) = nullptr;
  void* rowsArg = nullptr;
  QString* failure = nullptr;
  TJpegErrorMgr err;
  jpeg_progress_mgr progress;
  jpeg_decompress_struct cinfo;
};

// Whether a part of the picture decodes to exactly the pixels of the whole
// decode: a single-pass (not progressive) file whose components all have full
// resolution, in colours that come out directly.
bool RegionDecodeIsExact(const jpeg_decompress_struct& cinfo, bool cmyk) {
  if (cmyk || cinfo.progressive_mode) return false;
  for (int c = 0; c < cinfo.num_components; ++c)
    if (cinfo.comp_info[c].h_samp_factor != 1 || cinfo.comp_info[c].v_samp_factor != 1) return false;
  return true;
}

// No C++ object with a destructor lives in this frame: libjpeg leaves it by longjmp.
bool RunDecode(TDecodeJob& job) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  InitErrorMgr(job.err);
  job.err.refuseCutShort = job.refuseCutShort;
  cinfo.err = &job.err.pub;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = job.maxMemory;
  job.progress.progress_monitor = LimitScans;
  cinfo.progress = &job.progress;
  jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
  jpeg_read_header(&cinfo, TRUE);
  job.storedWidth = static_cast<int>(cinfo.image_width);
  job.storedHeight = static_cast<int>(cinfo.image_height);
  if (job.headerOnly) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }

  // CMYK and YCCK come out as CMYK and are converted below; everything else
  // goes straight into the rows as B, G, R, 255.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool inverted = cinfo.jpeg_color_space == JCS_YCCK || cinfo.saw_Adobe_marker;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1u << job.scaleIndex;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  jpeg_calc_output_dimensions(&cinfo);
  job.outputHeight = static_cast<int>(cinfo.output_height);
  const int wanted = job.maxRows > 0 && job.maxRows < job.outputHeight ? job.maxRows : job.outputHeight;
  if (!job.prepare(job, static_cast<int>(cinfo.output_width), wanted)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  jpeg_start_decompress(&cinfo);
  TBitmap32& bmp = *job.bitmap;
  if (cinfo.output_components != 4 || static_cast<int>(cinfo.output_width) != bmp.Width() ||
      static_cast<int>(cinfo.output_height) != job.outputHeight || wanted != bmp.Height())
    FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "Декодер JPEG выдал строки неожиданного вида");
  if (job.rowsDone) job.rowsDone(job.rowsArg, 0);
  job.exactLeft = 0;
  job.exactTop = 0;
  job.exactRight = bmp.Width();
  if (job.regionRight > 0 && RegionDecodeIsExact(cinfo, cmyk)) {
    // Each output pixel of such a file comes from its own 8 x 8 block alone
    // (no chroma upsampling, no block smoothing), so the blocks around the
    // region need not be turned into pixels. A margin guards the edges.
    constexpr int kMargin = 8;
    const int top = std::clamp(job.regionTop - kMargin, 0, wanted - 1);
    JDIMENSION x = static_cast<JDIMENSION>(std::clamp(job.regionLeft - kMargin, 0, bmp.Width() - 1));
    const int right = std::clamp(job.regionRight + kMargin, static_cast<int>(x) + 1, bmp.Width());
    JDIMENSION w = static_cast<JDIMENSION>(right) - x;
    if (x > 0 || w < static_cast<JDIMENSION>(bmp.Width())) jpeg_crop_scanline(&cinfo, &x, &w);
    if (top > 0 && static_cast<int>(jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(top))) != top)
      FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "Декодер JPEG остановился, не дойдя до конца изображения");
    if (static_cast<int>(x + w) > bmp.Width() || w != cinfo.output_width)
      FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "Декодер JPEG выдал строки неожиданного вида");
    job.exactLeft = static_cast<int>(x);
    job.exactTop = top;
    job.exactRight = static_cast<int>(x + w);
    for (int y = 0; y < top; ++y) std::fill_n(bmp.ScanLine(y), bmp.Width(), TColor32(0));
  }
  const int xOffset = job.exactLeft;
  constexpr int kRowBatch = 16;
  JSAMPROW rows[kRowBatch];
  while (static_cast<int>(cinfo.output_scanline) < wanted) {
    const int first = static_cast<int>(cinfo.output_scanline);
    const int count = std::min<int>(kRowBatch, bmp.Height() - first);
    for (int i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(bmp.ScanLine(first + i) + xOffset);
    const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)));
    if (got <= 0)
      FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "Декодер JPEG остановился, не дойдя до конца изображения");
    if (cmyk)
      for (int i = 0; i < got; ++i) CmykRowToArgb(bmp.ScanLine(first + i), bmp.Width(), inverted);
    if (job.rowsDone) job.rowsDone(job.rowsArg, first + got);
  }
  if (job.exactLeft > 0 || job.exactRight < bmp.Width())
    for (int y = job.exactTop; y < wanted; ++y) {
      TColor32* row = bmp.ScanLine(y);
      std::fill(row, row + job.exactLeft, TColor32(0));
      std::fill(row + job.exactRight, row + bmp.Width(), TColor32(0));
    }
  // The rows below those asked for are left undecoded.
  if (wanted == job.outputHeight) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Prepare(TDecodeJob& job, int width, int height) {
  try {
    CheckDecodeSize("JPEG", width, height);
    CheckDataPlausible("JPEG", job.storedWidth, job.storedHeight, static_cast<int64_t>(job.size),
                       kMaxJpegPixelsPerByte);
    // libjpeg writes every row (also of a cut-off file), so the picture need not be zeroed first.
    if (!job.bitmap->SetSizeForOverwrite(width, height)) throw EImageError(ImageMemoryText("JPEG"));
    return true;
  } catch (const std::exception& e) {
    *job.failure = QString::fromUtf8(e.what());
    return false;
  }
}

// Decodes into `decoded`; an empty string when it worked, else why not. With
// Refuse, data that ends early fails too and sets `cutShortSeen`.
QString DecodeInto(TBitmap32& decoded, const uint8_t* data, size_t size, int scaleIndex, TJpegCutShort cutShort,
                   bool& cutShortSeen, void (*rowsDone)(void*, int) = nullptr, void* rowsArg = nullptr,
                   int maxRows = 0, int* outputHeight = nullptr, const QRect* region = nullptr,
                   QRect* exact = nullptr, long maxMemory = kMaxLibjpegMemory) {
  cutShortSeen = false;
  if (size == 0 || data == nullptr) return NoImageDataText("JPEG");
  auto jobHolder = std::make_unique<TDecodeJob>();
  TDecodeJob& job = *jobHolder;
  QString failure;
  job.failure = &failure;
  job.data = data;
  job.size = size;
  job.scaleIndex = scaleIndex < 0 ? 0 : (scaleIndex > kJPEGMaxScaleIndex ? kJPEGMaxScaleIndex : scaleIndex);
  job.bitmap = &decoded;
  job.prepare = Prepare;
  job.rowsDone = rowsDone;
  job.rowsArg = rowsArg;
  job.refuseCutShort = cutShort == TJpegCutShort::Refuse;
  job.maxRows = maxRows;
  job.maxMemory = maxMemory;
  if (region && region->width() > 0) {
    job.regionLeft = region->left();
    job.regionTop = region->top();
    job.regionRight = region->left() + region->width();
  }
  const bool done = RunDecode(job);
  if (outputHeight) *outputHeight = job.outputHeight;
  if (done) {
    if (exact)
      *exact = QRect(job.exactLeft, job.exactTop, job.exactRight - job.exactLeft, decoded.Height() - job.exactTop);
    return {};
  }
  if (failure.isEmpty() && job.refuseCutShort && job.err.cutShort) {
    cutShortSeen = true;
    return kJpegCutShortText;
  }
  if (failure.isEmpty() && job.err.message[0]) failure = JpegFailureText(job.err, true);
  return failure.isEmpty() ? kJpegUnreadableText : failure;
}

void Decode(TBitmap32& bitmap, const uint8_t* data, size_t size, int scaleIndex, TJpegCutShort cutShort,
            int maxRows = 0, int* outputHeight = nullptr, const QRect* region = nullptr, QRect* exact = nullptr,
            long maxMemory = kMaxLibjpegMemory) {
  TBitmap32 decoded;
  bool cutShortSeen = false;
  const QString failure = DecodeInto(decoded, data, size, scaleIndex, cutShort, cutShortSeen, nullptr, nullptr, maxRows,
                                     outputHeight, region, exact, maxMemory);
  if (cutShortSeen) throw EJpegCutShort();
  if (!failure.isEmpty()) throw EImageError(failure);
  bitmap = std::move(decoded);
}

// Encoded bytes go straight into the caller's QByteArray (no copy afterwards).
// It grows inside libjpeg's callback, so a failure to grow is caught there and
// turned into a libjpeg error.
struct TByteArrayDest {
  jpeg_destination_mgr pub;
  QByteArray* out;
};

void InitDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TByteArrayDest*>(cinfo->dest);
  d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data());
  d->pub.free_in_buffer = static_cast<size_t>(d->out->size());
}

boolean GrowDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TByteArrayDest*>(cinfo->dest);
  const qsizetype used = d->out->size();
  bool grown = false;
  try {
    d->out->resize(used * 2);  // new bytes are left uninitialised
    grown = true;
  } catch (...) {
  }
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data()) + used;
  d->pub.free_in_buffer = static_cast<size_t>(d->out->size() - used);
  return TRUE;
}

void TermDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TByteArrayDest*>(cinfo->dest);
  d->out->resize(d->out->size() - static_cast<qsizetype>(d->pub.free_in_buffer));
}

struct TEncodeJob {
  const TBitmap32* bitmap = nullptr;
  int quality = 100;
  int dpi = 300;
  QByteArray encoded;  // sized before the encoder starts
  // Waits until the picture's rows before `rows` are there; false when they
  // never will be. May be null (the picture is complete). Must not throw.
  bool (*waitRows)(void* arg, int rows) = nullptr;
  void* waitArg = nullptr;
  TByteArrayDest dest{};
  TJpegErrorMgr err;
  jpeg_compress_struct cinfo;
};

bool RunEncode(TEncodeJob& job) {
  jpeg_compress_struct& cinfo = job.cinfo;
  InitErrorMgr(job.err);
  cinfo.err = &job.err.pub;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  const TBitmap32& bmp = *job.bitmap;
  job.dest.out = &job.encoded;
  job.dest.pub.init_destination = InitDest;
  job.dest.pub.empty_output_buffer = GrowDest;
  job.dest.pub.term_destination = TermDest;
  cinfo.dest = &job.dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  // Stored photos are decoded and encoded again after every edit: at high quality
  // keep full colour resolution so that repeated saves do not smear the colours.
  if (job.quality >= 90)
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = static_cast<UINT16>(job.dpi);
  cinfo.Y_density = static_cast<UINT16>(job.dpi);
  jpeg_start_compress(&cinfo, TRUE);
  constexpr int kRowBatch = 16;
  JSAMPROW rows[kRowBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    const int first = static_cast<int>(cinfo.next_scanline);
    const int count = std::min<int>(kRowBatch, bmp.Height() - first);
    if (job.waitRows && !job.waitRows(job.waitArg, first + count))
      FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "Сжимаемое изображение не прочитано");
    for (int i = 0; i < count; ++i)
      rows[i] = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bmp.ScanLine(first + i)));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The rows of a picture being decoded, handed to an encoder on another thread.
// An encoder that caught up sleeps until a band of rows is ahead of it again,
// so it is woken a dozen times a picture and not at every row batch.
struct TRowHandOver {
  static constexpr int kLead = 256;
  const TBitmap32* picture = nullptr;  // its height is valid once rows >= 0
  std::mutex lock;
  std::condition_variable changed;
  int rows = -1;    // rows finished; -1 until the picture is allocated
  int wanted = 0;   // the waiting encoder is woken from this many rows on
  bool failed = false;
};

void HandOverRows(void* arg, int rows) {
  auto* h = static_cast<TRowHandOver*>(arg);
  bool wake = false;
  {
    std::lock_guard guard(h->lock);
    h->rows = rows;
    wake = rows >= h->wanted;
  }
  if (wake) h->changed.notify_all();
}

bool WaitForRows(void* arg, int rows) {
  auto* h = static_cast<TRowHandOver*>(arg);
  std::unique_lock guard(h->lock);
  if (h->failed) return false;
  if (h->rows >= rows) return true;
  const int wanted = h->rows < 0 ? 0 : std::min(rows + TRowHandOver::kLead, h->picture->Height());
  h->wanted = std::max(rows, wanted);
  h->changed.wait(guard, [&] { return h->failed || h->rows >= h->wanted; });
  h->wanted = std::numeric_limits<int>::max();
  return !h->failed;
}

std::unique_ptr<TEncodeJob> NewEncodeJob(const TBitmap32& bitmap, int quality, int dpi) {
  auto job = std::make_unique<TEncodeJob>();
  job->bitmap = &bitmap;
  job->quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  job->dpi = dpi < 1 ? 1 : (dpi > 65535 ? 65535 : dpi);
  return job;
}

// Room for most pictures at once (about one byte a pixel at quality 100);
// pages never written cost nothing.
void ReserveEncoded(TEncodeJob& job) {
  job.encoded.resize(std::max<qsizetype>(64 * 1024, qsizetype(job.bitmap->Width()) * job.bitmap->Height() * 5 / 4));
}

}  // namespace

EJpegCutShort::EJpegCutShort() : EImageError(kJpegCutShortText) {}

void DecodeJPEGScaled(TBitmap32& bitmap, const uint8_t* data, size_t size, int scaleIndex, TJpegCutShort cutShort) {
  Decode(bitmap, data, size, scaleIndex, cutShort);
}

void DecodeJPEGScaled(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex, TJpegCutShort cutShort) {
  Decode(bitmap, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), scaleIndex,
         cutShort);
}

void LoadJPEGFile(TBitmap32& bitmap, const QString& fileName, int scaleIndex, TJpegCutShort cutShort) {
  const QByteArray bytes = ReadImageFileBytes(fileName);
  try {
    DecodeJPEGScaled(bitmap, bytes, scaleIndex, cutShort);
  } catch (const EJpegCutShort&) {
    throw;  // told apart by its kind, with its own words
  } catch (const EImageError& e) {
    ThrowForImageFile(fileName, e);
  }
}

void DecodeJPEGStream(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex) {
  DecodeJPEGScaled(bitmap, bytes, scaleIndex);
}

void DecodeJPEGToShow(TBitmap32& bitmap, const QByteArray& bytes, int width, int height, int maxSide) {
  int storedWidth = 0, storedHeight = 0;
  if (!ReadJPEGSize(bytes, storedWidth, storedHeight)) throw EImageError(kJpegUnreadableText);
  const int scaleIndex = JPEGScaleIndexFor(storedWidth, storedHeight, width, height);
  int w = 0, h = 0;
  JPEGScaledSize(storedWidth, storedHeight, scaleIndex, w, h);
  if (w > maxSide || h > maxSide) throw EImageError(QStringLiteral("Изображение JPEG слишком велико для показа"));
  // A progressive file holds all its coefficients at the stored size
  // whatever the scale; a picture made to be shown small needs a fraction of
  // this.
  constexpr long maxMemory = 64L << 20;
  Decode(bitmap, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), scaleIndex,
         TJpegCutShort::Fill, 0, nullptr, nullptr, nullptr, maxMemory);
}

int DecodeJPEGStreamRows(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex, int rows) {
  int height = 0;
  Decode(bitmap, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), scaleIndex,
         TJpegCutShort::Fill, std::max(1, rows), &height);
  return height;
}

int DecodeJPEGStreamRegion(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex, const QRect& region,
                           QRect& exact) {
  int height = 0;
  const QRect wanted = region.normalized();
  Decode(bitmap, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), scaleIndex,
         TJpegCutShort::Fill, std::max(1, wanted.top() + wanted.height()), &height, &wanted, &exact);
  return height;
}

void EncodeJPEGStream(const TBitmap32& bitmap, QByteArray& out, int quality, int dpi) {
  if (bitmap.Empty()) throw EImageError(MsgNoImageToSave);
  auto job = NewEncodeJob(bitmap, quality, dpi);
  ReserveEncoded(*job);
  if (!RunEncode(*job)) throw EImageError(JpegFailureText(job->err, false));
  // Hand back a tight array: squeeze() reallocates in place when it can.
  job->encoded.squeeze();
  out = std::move(job->encoded);
}

void DecodeAndEncodeJPEG(TBitmap32& bitmap, const QByteArray& bytes, QByteArray& encoded, int quality, int dpi,
                         TJpegCutShort cutShort) {
  TBitmap32 decoded;
  TRowHandOver handOver;
  handOver.picture = &decoded;
  auto job = NewEncodeJob(decoded, quality, dpi);
  job->waitRows = WaitForRows;
  job->waitArg = &handOver;
  bool encodedOk = false;
  QString encodeFailure;
  std::thread encoder([&] {
    if (!WaitForRows(&handOver, 0)) return;
    try {
      ReserveEncoded(*job);
      encodedOk = RunEncode(*job);
      if (!encodedOk) encodeFailure = JpegFailureText(job->err, false);
    } catch (...) {
      encodeFailure = kJpegEncodeMemoryText;
    }
  });
  bool cutShortSeen = false;
  const QString decodeFailure = DecodeInto(decoded, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           static_cast<size_t>(bytes.size()), 0, cutShort, cutShortSeen,
                                           HandOverRows, &handOver);
  if (!decodeFailure.isEmpty()) {
    {
      std::lock_guard guard(handOver.lock);
      handOver.failed = true;
    }
    handOver.changed.notify_all();
  }
  encoder.join();
  if (cutShortSeen) throw EJpegCutShort();
  if (!decodeFailure.isEmpty()) throw EImageError(decodeFailure);
  if (!encodedOk) throw EImageError(encodeFailure.isEmpty() ? QStringLiteral("Сжатие JPEG не удалось") : encodeFailure);
  job->encoded.squeeze();
  encoded = std::move(job->encoded);
  bitmap = std::move(decoded);
}

bool ReadJPEGSize(const QByteArray& bytes, int& width, int& height) {
  if (bytes.isEmpty()) return false;
  auto job = std::make_unique<TDecodeJob>();
  job->data = reinterpret_cast<const uint8_t*>(bytes.constData());
  job->size = static_cast<size_t>(bytes.size());
  job->headerOnly = true;
  if (!RunDecode(*job)) return false;
  width = job->storedWidth;
  height = job->storedHeight;
  return true;
}

void JPEGScaledSize(int width, int height, int scaleIndex, int& scaledWidth, int& scaledHeight) {
  scaleIndex = scaleIndex < 0 ? 0 : (scaleIndex > kJPEGMaxScaleIndex ? kJPEGMaxScaleIndex : scaleIndex);
  const int d = 1 << scaleIndex;
  // libjpeg rounds each scaled side up.
  scaledWidth = width <= 0 ? 0 : static_cast<int>((int64_t(width) + d - 1) / d);
  scaledHeight = height <= 0 ? 0 : static_cast<int>((int64_t(height) + d - 1) / d);
}

int JPEGScaleIndexFor(int width, int height, int minWidth, int minHeight) {
  for (int s = kJPEGMaxScaleIndex; s > 0; --s) {
    int w, h;
    JPEGScaledSize(width, height, s, w, h);
    if (w >= minWidth && h >= minHeight) return s;
  }
  return 0;
}
