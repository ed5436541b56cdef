#include "core/psd/psd_writer.h"

#include <QSaveFile>
#include <cerrno>
#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <limits>

#include "core/base/parallel.h"
#include "core/base/sysreason.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kBlockRows = 32;  // rows encoded together by one task

// Big-endian byte building.
class TBigEndian {
 public:
  QByteArray Bytes;
  void U8(uint8_t v) { Bytes.append(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v >> 8));
    U8(static_cast<uint8_t>(v));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v >> 16));
    U16(static_cast<uint16_t>(v));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Tag(const char* four) { Bytes.append(four, 4); }
  void Raw(const QByteArray& b) { Bytes.append(b); }
  void Zeros(int n) { Bytes.append(n, '\0'); }
  // A Unicode string: UInt32 count of UTF-16 units, then the units.
  void Unicode(const QString& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (QChar c : s) U16(c.unicode());
  }
};

// Planes are numbered red, green, blue, alpha. The merged picture stores the
// colours of part-transparent pixels blended with white; layers keep them as
// they are.
enum { kRed, kGreen, kBlue, kAlpha };

inline uint8_t MatteWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

inline uint8_t PlaneValue(TColor32 c, int plane, bool matteWhite) {
  const uint8_t a = AlphaOf(c);
  if (plane == kAlpha) return a;
  const uint8_t v = static_cast<uint8_t>(c >> (16 - 8 * plane));
  return matteWhite && a != 255 ? MatteWhite(v, a) : v;
}

// Row `y` of one plane into `dst`.
void ExtractRow(const TBitmap32& b, int y, int plane, bool matteWhite, uint8_t* dst) {
  const TColor32* src = b.ScanLine(y);
  const int w = b.Width();
  if (plane == kAlpha || !matteWhite)
    for (int x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(src[x] >> (plane == kAlpha ? 24 : 16 - 8 * plane));
  else
    for (int x = 0; x < w; ++x) dst[x] = PlaneValue(src[x], plane, true);
}

// Whole planes, raw (width x height bytes each), into those of `dst` that are not
// null, in one pass on all cores; `alsoRows` as for PackPlanes below.
void ExtractPlanes(const TBitmap32& b, bool matteWhite, const std::array<uint8_t*, 4>& dst,
                   const std::function<void(int, int)>& alsoRows = {}) {
  const int w = b.Width(), h = b.Height();
  const int blocks = (h + kBlockRows - 1) / kBlockRows;
  ParallelFor(blocks, 1, [&](int begin, int end) {
    for (int blk = begin; blk < end; ++blk) {
      const int y0 = blk * kBlockRows, y1 = std::min(h, y0 + kBlockRows);
      for (int y = y0; y < y1; ++y)
        for (int p = 0; p < 4; ++p)
          if (dst[p]) ExtractRow(b, y, p, matteWhite, dst[p] + size_t(y) * w);
      if (alsoRows) alsoRows(y0, y1);
    }
  });
}

// The four planes packed row by row. Blocks of rows are packed on all cores into
// buffers of their own and kept in block order; `alsoRows`, when given, is
// called for every block of rows on the same thread, so that other work on
// those rows shares the pass.
struct TPackedPlanes {
  std::array<std::vector<uint16_t>, 4> RowBytes;
  std::vector<std::array<std::vector<uint8_t>, 4>> Blocks;
  std::array<int64_t, 4> DataBytes{};
  int64_t Size(int p) const { return DataBytes[p] + 2 * int64_t(RowBytes[p].size()); }
  void Drop(int p) {
    for (auto& blk : Blocks) std::vector<uint8_t>().swap(blk[p]);
  }
};

void PackBlocks(const TBitmap32& b, bool matteWhite, const std::function<void(int, int)>& alsoRows, int begin, int end,
                TPackedPlanes& out) {
  const int w = b.Width(), h = b.Height();
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int blk = begin; blk < end; ++blk) {
    const int y0 = blk * kBlockRows, y1 = std::min(h, y0 + kBlockRows);
    for (int p = 0; p < 4; ++p) {
      auto& dst = out.Blocks[size_t(blk)][p];
      for (int y = y0; y < y1; ++y) {
        ExtractRow(b, y, p, matteWhite, row.data());
        const size_t before = dst.size();
        PackBitsEncode(row.data(), w, dst);
        out.RowBytes[p][size_t(y)] = static_cast<uint16_t>(dst.size() - before);
      }
    }
    if (alsoRows) alsoRows(y0, y1);
  }
}

TPackedPlanes PackPlanes(const TBitmap32& b, bool matteWhite, const std::function<void(int, int)>& alsoRows) {
  const int h = b.Height();
  TPackedPlanes out;
  for (auto& r : out.RowBytes) r.resize(size_t(h));
  const int blocks = (h + kBlockRows - 1) / kBlockRows;
  out.Blocks.resize(size_t(blocks));
  // Buffers grow on the worker threads; running out of memory there is carried
  // back to the calling thread rather than ending the program.
  std::atomic<bool> outOfMemory{false};
  ParallelFor(blocks, 1, [&](int begin, int end) noexcept {
    try {
      PackBlocks(b, matteWhite, alsoRows, begin, end, out);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  for (int p = 0; p < 4; ++p)
    for (const auto& blk : out.Blocks) out.DataBytes[p] += int64_t(blk[p].size());
  return out;
}

void AppendRowCounts(QByteArray& dst, const std::vector<uint16_t>& rows) {
  const qsizetype at = dst.size();
  dst.resize(at + 2 * qsizetype(rows.size()));
  char* p = dst.data() + at;
  for (uint16_t n : rows) {
    *p++ = static_cast<char>(n >> 8);
    *p++ = static_cast<char>(n & 0xFF);
  }
}

// The four channels of a layer in the order alpha, red, green, blue, each
// finished: packed (word 1, row byte counts, rows) where that saves bytes, else
// raw (word 0, rows).
std::array<QByteArray, 4> LayerChannels(const TBitmap32& b, bool pack, const std::function<void(int, int)>& alsoRows) {
  static constexpr int kOrder[4] = {kAlpha, kRed, kGreen, kBlue};
  const int64_t raw = int64_t(b.Width()) * b.Height();
  std::array<QByteArray, 4> out;
  std::array<uint8_t*, 4> rawPlanes{};  // by plane: where a raw channel is still to be filled
  auto makeRaw = [&](int i) {
    out[i] = QByteArray(2 + qsizetype(raw), Qt::Uninitialized);
    out[i][0] = out[i][1] = '\0';
    rawPlanes[kOrder[i]] = reinterpret_cast<uint8_t*>(out[i].data()) + 2;
  };
  if (!pack) {
    for (int i = 0; i < 4; ++i) makeRaw(i);
    ExtractPlanes(b, false, rawPlanes, alsoRows);
    return out;
  }
  TPackedPlanes packed = PackPlanes(b, false, alsoRows);
  bool anyRaw = false;
  for (int i = 0; i < 4; ++i) {
    const int p = kOrder[i];
    if (packed.Size(p) < raw) {
      QByteArray& blob = out[i];
      blob.reserve(2 + packed.Size(p));
      blob.append('\0').append('\1');
      AppendRowCounts(blob, packed.RowBytes[p]);
      for (const auto& blk : packed.Blocks) blob.append(reinterpret_cast<const char*>(blk[p].data()), qsizetype(blk[p].size()));
    } else {
      makeRaw(i);
      anyRaw = true;
    }
    packed.Drop(p);
  }
  if (anyRaw) ExtractPlanes(b, false, rawPlanes);
  return out;
}

// The layer name as a Pascal string: UTF-8 cut at a character boundary to 255 bytes.
QByteArray PascalName(const QString& name) {
  QByteArray utf8 = name.toUtf8();
  if (utf8.size() > 255) {
    qsizetype cut = 255;
    while (cut > 0 && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.truncate(cut);
  }
  return utf8;
}

// errno is cleared first, so that a failure leaves the write's own reason.
bool WriteAll(QIODevice& device, const char* data, int64_t size) {
  errno = 0;
  return device.write(data, size) == size;
}
bool WriteAll(QIODevice& device, const QByteArray& bytes) {
  errno = 0;
  return device.write(bytes) == bytes.size();
}

}  // namespace

namespace {
// The first j >= i where three equal bytes start, or `count` when there is none.
int NextRunOfThree(const uint8_t* src, int i, int count) {
#if defined(__SSE2__)
  // Photo rows are mostly literal: test 16 starting places at a time.
  for (; i + 18 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 2));
    const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
    if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; i + 2 < count; ++i)
    if (src[i] == src[i + 1] && src[i + 1] == src[i + 2]) return i;
  return count;
}
}  // namespace

void PackBitsEncode(const uint8_t* src, int count, std::vector<uint8_t>& out) {
  auto flushLiteral = [&](int from, int to) {
    while (from < to) {
      const int n = std::min(128, to - from);
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), src + from, src + from + n);
      from += n;
    }
  };
  // Runs of three or more equal bytes are packed; anything shorter costs as much
  // packed as it does inside a literal, so it stays there.
  int literalStart = 0;
  for (int i = NextRunOfThree(src, 0, count); i < count; i = NextRunOfThree(src, i, count)) {
    int run = 3;
    while (i + run < count && run < 128 && src[i + run] == src[i]) ++run;
    flushLiteral(literalStart, i);
    out.push_back(static_cast<uint8_t>(257 - run));  // -(run - 1) as a signed byte
    out.push_back(src[i]);
    i += run;
    literalStart = i;
  }
  flushLiteral(literalStart, count);
}

TPsdWriter::TPsdWriter(int width, int height, int dpi, TPsdCompression compression)
    : fWidth(width), fHeight(height), fDpi(dpi), fCompression(compression) {
  if (width < 1 || height < 1 || width > kPsdMaxSide || height > kPsdMaxSide)
    Fail(QStringLiteral("страница %1 x %2 точек не помещается в файл PSD (не более %3 точек по стороне)")
             .arg(width)
             .arg(height)
             .arg(kPsdMaxSide));
  else if (dpi < 1 || dpi > 32767)
    Fail(QStringLiteral("разрешение %1 не помещается в файл PSD").arg(dpi));
  else if (!fComposite.SetSize(width, height))
    Fail(QStringLiteral("недостаточно памяти для страницы %1 x %2 точек").arg(width).arg(height));
}

bool TPsdWriter::Fail(const QString& why) {
  if (fValid) fError = why;
  fValid = false;
  return false;
}

bool TPsdWriter::AddLayer(const QString& name, int left, int top, int opacity, bool visible, const TBitmap32& pixels) {
  if (!fValid) return false;
  const int w = pixels.Width(), h = pixels.Height();
  if (pixels.Empty()) return Fail(QStringLiteral("слой \"%1\" пуст").arg(name));
  if (w > kPsdMaxSide || h > kPsdMaxSide)
    return Fail(QStringLiteral("слой \"%1\" размером %2 x %3 точек не помещается в файл PSD").arg(name).arg(w).arg(h));
  if (int64_t(left) + w > std::numeric_limits<int32_t>::max() || int64_t(top) + h > std::numeric_limits<int32_t>::max())
    return Fail(QStringLiteral("слой \"%1\" выходит за наибольшую координату").arg(name));
  if (LayerCount() >= kPsdMaxLayers) return Fail(QStringLiteral("больше %1 слоёв").arg(kPsdMaxLayers));

  TStoredLayer layer;
  layer.Name = name;
  layer.NamePascal = PascalName(name);
  layer.Left = left;
  layer.Top = top;
  layer.Width = w;
  layer.Height = h;
  layer.Opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
  layer.Visible = visible;
  // The merged picture takes the layer's rows on the page in the same pass: the
  // part on the page is found in 64 bits, as layers may lie far off it.
  std::function<void(int, int)> merge;
  const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(fWidth, int64_t(left) + w);
  if (visible && layer.Opacity > 0 && x0 < x1) {
    merge = [&, x0, x1, master = layer.Opacity](int r0, int r1) {
      for (int r = r0; r < r1; ++r) {
        const int64_t y = int64_t(top) + r;
        if (y < 0 || y >= fHeight) continue;
        const TColor32* src = pixels.ScanLine(r) + (x0 - left);
        TColor32* dst = fComposite.ScanLine(static_cast<int>(y)) + x0;
        for (int64_t x = 0; x < x1 - x0; ++x) {
          const TColor32 c = src[x];
          if (AlphaOf(c) == 0) continue;  // the common cases without the blend's arithmetic
          dst[x] = AlphaOf(c) == 255 && master == 255 ? c : BlendPixel(c, dst[x], master);
        }
      }
    };
  }
  try {
    layer.Channels = LayerChannels(pixels, fCompression == TPsdCompression::PackBits, merge);
    fLayers.push_back(std::move(layer));
  } catch (const std::bad_alloc&) {
    return Fail(QStringLiteral("недостаточно памяти для слоя \"%1\"").arg(name));
  }
  return true;
}

QByteArray TPsdWriter::LayerRecord(const TStoredLayer& layer) const {
  static const int16_t kChannelIds[4] = {-1, 0, 1, 2};
  TBigEndian r;
  r.I32(layer.Top);
  r.I32(layer.Left);
  r.I32(layer.Top + layer.Height);
  r.I32(layer.Left + layer.Width);
  r.U16(4);
  for (int c = 0; c < 4; ++c) {
    r.I16(kChannelIds[c]);
    r.U32(static_cast<uint32_t>(layer.Channels[c].size()));
  }
  r.Tag("8BIM");
  r.Tag("norm");
  r.U8(layer.Opacity);
  r.U8(0);                            // clipping: base
  r.U8(layer.Visible ? 0x00 : 0x02);  // bit 1 set: the layer is hidden
  r.U8(0);                            // filler

  TBigEndian extra;
  extra.U32(0);  // no layer mask
  extra.U32(0);  // no blending ranges
  const int nameLen = static_cast<int>(layer.NamePascal.size());
  extra.U8(static_cast<uint8_t>(nameLen));
  extra.Raw(layer.NamePascal);
  extra.Zeros((4 - (1 + nameLen) % 4) % 4);  // padded to a multiple of 4 with its length byte
  // The Unicode name, which readers prefer to the Pascal string.
  extra.Tag("8BIM");
  extra.Tag("luni");
  extra.U32(static_cast<uint32_t>(4 + 2 * layer.Name.size()));
  extra.Unicode(layer.Name);

  r.U32(static_cast<uint32_t>(extra.Bytes.size()));
  r.Raw(extra.Bytes);
  return r.Bytes;
}

QByteArray TPsdWriter::ResourceSection() const {
  TBigEndian res;
  // Resolution: pixels per inch as 16.16 fixed point, shown in inches.
  res.Tag("8BIM");
  res.U16(1005);
  res.U16(0);  // empty name, padded to even
  res.U32(16);
  for (int axis = 0; axis < 2; ++axis) {
    res.U32(static_cast<uint32_t>(fDpi) << 16);
    res.U16(1);  // pixels per inch
    res.U16(1);  // inches
  }
  // Version information: the merged picture is real, so readers may show it.
  TBigEndian info;
  info.U32(1);
  info.U8(1);
  info.Unicode(QStringLiteral("Albumora"));
  info.Unicode(QStringLiteral("Albumora"));
  info.U32(1);
  res.Tag("8BIM");
  res.U16(1057);
  res.U16(0);
  res.U32(static_cast<uint32_t>(info.Bytes.size()));
  res.Raw(info.Bytes);
  if (info.Bytes.size() % 2) res.U8(0);

  TBigEndian section;
  section.U32(static_cast<uint32_t>(res.Bytes.size()));
  section.Raw(res.Bytes);
  return section.Bytes;
}

bool TPsdWriter::WriteTo(QIODevice& device) {
  if (!fValid) return false;
  try {
    return WriteFile(device);
  } catch (const std::bad_alloc&) {
    return Fail(QStringLiteral("недостаточно памяти для записи файла PSD"));
  }
}

bool TPsdWriter::WriteFile(QIODevice& device) {
  auto writeFailed = [&] {
    const int err = errno;
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return Fail(QStringLiteral("файл PSD не записан: %1")
                    .arg(file ? FileFailureReason(*file, err) : device.errorString()));
  };

  TBigEndian head;
  head.Tag("8BPS");
  head.U16(1);
  head.Zeros(6);
  head.U16(4);  // red, green, blue and transparency
  head.U32(static_cast<uint32_t>(fHeight));
  head.U32(static_cast<uint32_t>(fWidth));
  head.U16(8);
  head.U16(3);  // RGB
  head.U32(0);  // no colour mode data
  head.Raw(ResourceSection());

  // Layer records first, then every layer's channel data in the same order.
  std::vector<QByteArray> records;
  records.reserve(fLayers.size());
  uint64_t layerInfo = fLayers.empty() ? 0 : 2;
  for (const auto& l : fLayers) {
    records.push_back(LayerRecord(l));
    layerInfo += uint64_t(records.back().size());
    for (const auto& c : l.Channels) layerInfo += uint64_t(c.size());
  }
  const bool pad = layerInfo % 2 != 0;
  if (pad) ++layerInfo;
  if (layerInfo + 8 > std::numeric_limits<uint32_t>::max())
    return Fail(QStringLiteral("слои занимают больше, чем вмещает файл PSD"));
  head.U32(static_cast<uint32_t>(layerInfo + 8));
  head.U32(static_cast<uint32_t>(layerInfo));
  // A negative count: the merged picture's first extra channel is its transparency.
  if (!fLayers.empty()) head.I16(static_cast<int16_t>(-LayerCount()));
  if (!WriteAll(device, head.Bytes)) return writeFailed();
  for (const auto& r : records)
    if (!WriteAll(device, r)) return writeFailed();
  for (const auto& l : fLayers)
    for (const auto& c : l.Channels)
      if (!WriteAll(device, c)) return writeFailed();
  TBigEndian tail;
  if (pad) tail.U8(0);
  tail.U32(0);  // no global layer mask

  // The merged picture: one compression word for all four planes; packed rows
  // list every plane's row byte counts before the data. Raw planes are made one
  // at a time as they are written.
  const int64_t planeBytes = int64_t(fWidth) * fHeight;
  TPackedPlanes packed;
  bool usePacked = false;
  if (fCompression == TPsdCompression::PackBits) {
    packed = PackPlanes(fComposite, true, {});
    usePacked = packed.Size(0) + packed.Size(1) + packed.Size(2) + packed.Size(3) < 4 * planeBytes;
  }
  tail.U16(usePacked ? 1 : 0);
  if (usePacked)
    for (int p = 0; p < 4; ++p) AppendRowCounts(tail.Bytes, packed.RowBytes[p]);
  if (!WriteAll(device, tail.Bytes)) return writeFailed();
  if (usePacked) {
    for (int p = 0; p < 4; ++p)
      for (const auto& blk : packed.Blocks)
        if (!WriteAll(device, reinterpret_cast<const char*>(blk[p].data()), int64_t(blk[p].size()))) return writeFailed();
  } else {
    packed = TPackedPlanes();
    std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
    for (int p = 0; p < 4; ++p) {
      std::array<uint8_t*, 4> one{};
      one[p] = plane.data();
      ExtractPlanes(fComposite, true, one);
      if (!WriteAll(device, reinterpret_cast<const char*>(plane.data()), planeBytes)) return writeFailed();
    }
  }
  return true;
}

bool TPsdWriter::Save(const QString& fileName) {
  if (!fValid) return false;
  QSaveFile file(fileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    const int err = errno;
    return Fail(QStringLiteral("невозможно создать %1: %2").arg(fileName, FileFailureReason(file, err)));
  }
  if (!WriteTo(file)) {
    file.cancelWriting();
    return false;
  }
  // The commit does not see its own last flush fail (a file size limit, a
  // disk that fills): it would put a file cut short in place. The rest of
  // the buffer is written, and checked, first.
  errno = 0;
  if (!file.flush()) {
    const int err = errno;
    file.cancelWriting();
    return Fail(QStringLiteral("невозможно записать %1: %2").arg(fileName, FileFailureReason(file, err)));
  }
  errno = 0;
  if (!file.commit()) {
    const int err = errno;
    return Fail(QStringLiteral("невозможно записать %1: %2").arg(fileName, FileFailureReason(file, err)));
  }
  return true;
}
