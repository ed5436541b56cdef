#include "core/psd/psd_writer.h"

#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/parallel.h"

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

// The four planes of a picture (red, green, blue, alpha). Each raw plane is kept
// behind a two-byte compression word of 0, so that it is a finished raw channel;
// when asked for, the rows are packed as well.
struct TPlanes {
  enum { kRed, kGreen, kBlue, kAlpha };
  static constexpr int kWord = 2;
  std::array<QByteArray, 4> Raw;
  std::array<std::vector<uint16_t>, 4> RowBytes;
  std::array<std::vector<uint8_t>, 4> Packed;
  bool HasPacked = false;
  int64_t RawSize(int p) const { return Raw[p].size() - kWord; }
  int64_t PackedSize(int p) const { return int64_t(Packed[p].size()) + 2 * int64_t(RowBytes[p].size()); }
  const uint8_t* RawRow(int p, int y, int w) const {
    return reinterpret_cast<const uint8_t*>(Raw[p].constData()) + kWord + size_t(y) * w;
  }
};

inline uint8_t MatteWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

TPlanes SplitPlanes(const TBitmap32& b, bool pack, bool matteWhite) {
  const int w = b.Width(), h = b.Height();
  TPlanes out;
  std::array<uint8_t*, 4> planes;
  for (int p = 0; p < 4; ++p) {
    out.Raw[p] = QByteArray(TPlanes::kWord + qsizetype(w) * h, Qt::Uninitialized);
    out.Raw[p][0] = out.Raw[p][1] = '\0';
    planes[p] = reinterpret_cast<uint8_t*>(out.Raw[p].data()) + TPlanes::kWord;
  }
  const int blocks = (h + kBlockRows - 1) / kBlockRows;
  // Each block packs into its own buffers; they are joined in block order.
  std::vector<std::array<std::vector<uint8_t>, 4>> packedBlocks(pack ? blocks : 0);
  if (pack)
    for (auto& r : out.RowBytes) r.resize(h);
  ParallelFor(blocks, 1, [&](int begin, int end) {
    for (int blk = begin; blk < end; ++blk) {
      const int y0 = blk * kBlockRows, y1 = std::min(h, y0 + kBlockRows);
      for (int y = y0; y < y1; ++y) {
        const TColor32* src = b.ScanLine(y);
        const size_t at = size_t(y) * w;
        uint8_t* r = planes[TPlanes::kRed] + at;
        uint8_t* g = planes[TPlanes::kGreen] + at;
        uint8_t* bl = planes[TPlanes::kBlue] + at;
        uint8_t* a = planes[TPlanes::kAlpha] + at;
        for (int x = 0; x < w; ++x) {
          const TColor32 c = src[x];
          const uint8_t al = AlphaOf(c);
          a[x] = al;
          if (matteWhite && al != 255) {
            r[x] = MatteWhite(RedOf(c), al);
            g[x] = MatteWhite(GreenOf(c), al);
            bl[x] = MatteWhite(BlueOf(c), al);
          } else {
            r[x] = RedOf(c);
            g[x] = GreenOf(c);
            bl[x] = BlueOf(c);
          }
        }
        if (!pack) continue;
        for (int p = 0; p < 4; ++p) {
          auto& dst = packedBlocks[blk][p];
          const size_t before = dst.size();
          PackBitsEncode(planes[p] + at, w, dst);
          out.RowBytes[p][y] = static_cast<uint16_t>(dst.size() - before);
        }
      }
    }
  });
  if (pack) {
    out.HasPacked = true;
    for (int p = 0; p < 4; ++p) {
      size_t total = 0;
      for (const auto& blk : packedBlocks) total += blk[p].size();
      out.Packed[p].reserve(total);
      for (auto& blk : packedBlocks) {
        out.Packed[p].insert(out.Packed[p].end(), blk[p].begin(), blk[p].end());
        std::vector<uint8_t>().swap(blk[p]);
      }
    }
  }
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

void AppendBytes(QByteArray& dst, const std::vector<uint8_t>& bytes) {
  dst.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// One layer channel: compression word, then the rows (packed with their byte
// counts in front, or raw).
QByteArray ChannelBlob(TPlanes& planes, int p) {
  QByteArray blob;
  if (planes.HasPacked && planes.PackedSize(p) < planes.RawSize(p)) {
    blob.reserve(2 + planes.PackedSize(p));
    blob.append('\0').append('\1');
    AppendRowCounts(blob, planes.RowBytes[p]);
    AppendBytes(blob, planes.Packed[p]);
  } else {
    blob = std::move(planes.Raw[p]);
  }
  planes.Raw[p] = QByteArray();
  std::vector<uint8_t>().swap(planes.Packed[p]);
  return blob;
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

bool WriteAll(QIODevice& device, const char* data, int64_t size) { return device.write(data, size) == size; }
bool WriteAll(QIODevice& device, const QByteArray& bytes) { return device.write(bytes) == bytes.size(); }
bool WriteAll(QIODevice& device, const std::vector<uint8_t>& bytes) {
  return device.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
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
  int literalStart = 0, i = 0;
  while (i < count) {
    int run = 1;
    while (i + run < count && run < 128 && src[i + run] == src[i]) ++run;
    // A run of two costs as much packed as it does inside a literal, so only
    // runs of three or more break a literal.
    if (run >= 3) {
      flushLiteral(literalStart, i);
      out.push_back(static_cast<uint8_t>(257 - run));  // -(run - 1) as a signed byte
      out.push_back(src[i]);
      i += run;
      literalStart = i;
    } else {
      i += run;
    }
  }
  flushLiteral(literalStart, count);
}

TPsdWriter::TPsdWriter(int width, int height, int dpi, TPsdCompression compression)
    : fWidth(width), fHeight(height), fDpi(dpi), fCompression(compression) {
  if (width < 1 || height < 1 || width > kPsdMaxSide || height > kPsdMaxSide)
    Fail(QStringLiteral("a page of %1 x %2 pixels does not fit a PSD file (at most %3 per side)")
             .arg(width)
             .arg(height)
             .arg(kPsdMaxSide));
  else if (dpi < 1 || dpi > 32767)
    Fail(QStringLiteral("resolution %1 does not fit a PSD file").arg(dpi));
  else if (!fComposite.SetSize(width, height))
    Fail(QStringLiteral("not enough memory for a page of %1 x %2 pixels").arg(width).arg(height));
}

bool TPsdWriter::Fail(const QString& why) {
  if (fValid) fError = why;
  fValid = false;
  return false;
}

bool TPsdWriter::AddLayer(const QString& name, int left, int top, int opacity, bool visible, const TBitmap32& pixels) {
  if (!fValid) return false;
  const int w = pixels.Width(), h = pixels.Height();
  if (pixels.Empty()) return Fail(QStringLiteral("layer \"%1\" has no pixels").arg(name));
  if (w > kPsdMaxSide || h > kPsdMaxSide)
    return Fail(QStringLiteral("layer \"%1\" of %2 x %3 pixels does not fit a PSD file").arg(name).arg(w).arg(h));
  if (int64_t(left) + w > std::numeric_limits<int32_t>::max() || int64_t(top) + h > std::numeric_limits<int32_t>::max())
    return Fail(QStringLiteral("layer \"%1\" reaches past the largest coordinate").arg(name));
  if (LayerCount() >= kPsdMaxLayers) return Fail(QStringLiteral("more than %1 layers").arg(kPsdMaxLayers));

  TStoredLayer layer;
  layer.Name = name;
  layer.NamePascal = PascalName(name);
  layer.Left = left;
  layer.Top = top;
  layer.Width = w;
  layer.Height = h;
  layer.Opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
  layer.Visible = visible;
  {
    TPlanes planes = SplitPlanes(pixels, fCompression == TPsdCompression::PackBits, false);
    layer.Channels[0] = ChannelBlob(planes, TPlanes::kAlpha);
    layer.Channels[1] = ChannelBlob(planes, TPlanes::kRed);
    layer.Channels[2] = ChannelBlob(planes, TPlanes::kGreen);
    layer.Channels[3] = ChannelBlob(planes, TPlanes::kBlue);
  }

  if (visible && layer.Opacity > 0) {
    // The part of the layer on the page, in 64 bits: layers may lie far off it.
    const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(fWidth, int64_t(left) + w);
    const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(fHeight, int64_t(top) + h);
    if (x0 < x1 && y0 < y1) {
      const uint8_t master = layer.Opacity;
      ParallelFor(static_cast<int>(y1 - y0), 64, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          const int y = static_cast<int>(y0) + i;
          const TColor32* src = pixels.ScanLine(static_cast<int>(y - top)) + (x0 - left);
          TColor32* dst = fComposite.ScanLine(y) + x0;
          for (int64_t x = 0; x < x1 - x0; ++x) {
            const TColor32 c = src[x];
            if (AlphaOf(c) == 0) continue;  // the common cases without the blend's arithmetic
            dst[x] = AlphaOf(c) == 255 && master == 255 ? c : BlendPixel(c, dst[x], master);
          }
        }
      });
    }
  }
  fLayers.push_back(std::move(layer));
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
  auto writeFailed = [&] { return Fail(QStringLiteral("cannot write the PSD file: %1").arg(device.errorString())); };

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
    return Fail(QStringLiteral("the layers take more than a PSD file can hold"));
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
  // list every plane's row byte counts before the data.
  TPlanes merged = SplitPlanes(fComposite, fCompression == TPsdCompression::PackBits, true);
  int64_t packedTotal = 0, rawTotal = 0;
  for (int p = 0; p < 4; ++p) {
    rawTotal += merged.RawSize(p);
    packedTotal += merged.HasPacked ? merged.PackedSize(p) : std::numeric_limits<int32_t>::max();
  }
  const bool packed = merged.HasPacked && packedTotal < rawTotal;
  tail.U16(packed ? 1 : 0);
  if (packed)
    for (int p = 0; p < 4; ++p) AppendRowCounts(tail.Bytes, merged.RowBytes[p]);
  if (!WriteAll(device, tail.Bytes)) return writeFailed();
  for (int p = 0; p < 4; ++p) {
    const bool ok = packed ? WriteAll(device, merged.Packed[p])
                           : WriteAll(device, merged.Raw[p].constData() + TPlanes::kWord, merged.RawSize(p));
    if (!ok) return writeFailed();
  }
  return true;
}

bool TPsdWriter::Save(const QString& fileName) {
  if (!fValid) return false;
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot create %1: %2").arg(fileName, file.errorString()));
  if (!WriteTo(file)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return Fail(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
  return true;
}
