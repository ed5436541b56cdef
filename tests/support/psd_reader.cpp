/*
 * Parses a PSD file's bytes into a TPsdReadFile, throwing EPsd at the first inconsistency, which
 * ReadPsd turns into a false return with a message. A TCursor reads big-endian fields and checks
 * every length against the bytes left before using it. Sub hands each length-prefixed block to a
 * cursor of its own, so reading one block can never run into the next. Read walks the header,
 * resources, layer records, layer channel data and merged picture in file order. DecodeChannel and
 * the merged-picture code unpack rows with PackBitsDecode, and Interleave joins the channel planes
 * into one ARGB bitmap.
 */
#include "tests/support/psd_reader.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace albumora::test {
namespace {

// Every parse failure; ReadPsd catches it, so its message reaches the caller as the error text.
class EPsd : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A big-endian cursor over a window of the file.
class TCursor {
 public:
  TCursor(const uint8_t* data, int64_t size) : fData(data), fSize(size) {}

  int64_t Remaining() const { return fSize - fPos; }
  const uint8_t* Here() const { return fData + fPos; }
  // A negative n also counts as running past the end, so a length that went negative is refused
  // rather than moving the cursor back.
  void Need(int64_t n, const char* what) const {
    if (n < 0 || n > Remaining()) throw EPsd(std::string("file ends inside ") + what);
  }
  void Skip(int64_t n, const char* what) {
    Need(n, what);
    fPos += n;
  }
  uint8_t U8(const char* what) {
    Need(1, what);
    return fData[fPos++];
  }
  uint16_t U16(const char* what) {
    Need(2, what);
    const uint16_t v = static_cast<uint16_t>((fData[fPos] << 8) | fData[fPos + 1]);
    fPos += 2;
    return v;
  }
  int16_t I16(const char* what) { return static_cast<int16_t>(U16(what)); }
  uint32_t U32(const char* what) {
    Need(4, what);
    const uint32_t v = (uint32_t(fData[fPos]) << 24) | (uint32_t(fData[fPos + 1]) << 16) |
                       (uint32_t(fData[fPos + 2]) << 8) | uint32_t(fData[fPos + 3]);
    fPos += 4;
    return v;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
  QByteArray Bytes(int64_t n, const char* what) {
    Need(n, what);
    QByteArray b(reinterpret_cast<const char*>(fData + fPos), static_cast<qsizetype>(n));
    fPos += n;
    return b;
  }
  // The next `n` bytes as a cursor of their own; this one moves past them.
  TCursor Sub(int64_t n, const char* what) {
    Need(n, what);
    TCursor c(fData + fPos, n);
    fPos += n;
    return c;
  }

 private:
  const uint8_t* fData;
  int64_t fSize;
  int64_t fPos = 0;
};

// Bounds on a picture side and on the channel count of the file and of each layer, checked before
// anything is allocated from them.
constexpr int kMaxSide = 30000;
constexpr int kMaxChannels = 56;

// Decodes a channel of w x h bytes (compression word, then raw or packed rows)
// into `plane`; `cur` must hold exactly the channel.
int DecodeChannel(TCursor cur, int64_t w, int64_t h, std::vector<uint8_t>& plane, const char* what) {
  const int compression = cur.U16(what);
  // An empty layer still carries its compression word, but nothing after it.
  if (w == 0 || h == 0) {
    if (cur.Remaining() != 0) throw EPsd(std::string("data in an empty ") + what);
    plane.clear();
    return compression;
  }
  if (compression == 0) {
    // Raw data is exactly w * h bytes, one per pixel, row after row.
    if (cur.Remaining() != w * h) throw EPsd(std::string("raw size mismatch in ") + what);
    plane.assign(cur.Here(), cur.Here() + w * h);
    return compression;
  }
  if (compression != 1) throw EPsd(std::string("unknown compression in ") + what);
  // Packed data starts with one 16-bit byte count per row, then the rows themselves.
  cur.Need(2 * h, what);
  TCursor counts = cur.Sub(2 * h, what);
  std::vector<uint16_t> rows(static_cast<size_t>(h));
  // A PackBits run covers at most 128 bytes and takes at least 2, so a row of w bytes needs at
  // least this many: w = 300 needs 3 runs, 6 bytes. The counts must then add up to what is left,
  // so every row's bytes are known to be present before decoding.
  const int64_t minRow = 2 * ((w + 127) / 128);
  int64_t total = 0;
  for (auto& r : rows) {
    r = counts.U16(what);
    if (r < minRow) throw EPsd(std::string("packed row too short in ") + what);
    total += r;
  }
  if (total != cur.Remaining()) throw EPsd(std::string("packed size mismatch in ") + what);
  plane.resize(static_cast<size_t>(w * h));
  for (int64_t y = 0; y < h; ++y) {
    const uint16_t n = rows[static_cast<size_t>(y)];
    // PackBitsDecode fails unless the row unpacks to exactly w bytes.
    if (!PackBitsDecode(cur.Here(), n, plane.data() + y * w, w)) throw EPsd(std::string("bad packed row in ") + what);
    cur.Skip(n, what);
  }
  return compression;
}

void CheckPixels(int64_t w, int64_t h, int64_t maxPixels, const char* what) {
  // Both sides are at most 30000, so w * h fits easily in 64 bits before it is compared with
  // maxPixels.
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > maxPixels)
    throw EPsd(std::string("picture size out of range: ") + what);
}

// Joins channel planes into ARGB pixels: planes r, g and b give the colour, and a missing one
// reads as 0. A missing alpha plane makes every pixel opaque. Every given plane must hold w * h
// bytes.
TBitmap32 Interleave(int64_t w, int64_t h, const std::vector<uint8_t>* r, const std::vector<uint8_t>* g,
                     const std::vector<uint8_t>* b, const std::vector<uint8_t>* a) {
  TBitmap32 out;
  if (w == 0 || h == 0) return out;
  if (!out.SetSize(static_cast<int>(w), static_cast<int>(h))) throw EPsd("picture too large");
  for (int64_t i = 0; i < w * h; ++i) {
    auto at = [i](const std::vector<uint8_t>* p) -> uint8_t { return p ? (*p)[static_cast<size_t>(i)] : 0; };
    out.Bits()[i] = Color32(at(r), at(g), at(b), a ? at(a) : 0xFF);
  }
  return out;
}

// Walks the image resources. Each is a signature, an id, a Pascal name padded to even length, and
// a size-prefixed block padded to even length. Only the resolution and version info resources are
// read; the others are passed over through their sub-cursor.
void ReadResources(TCursor cur, TPsdReadFile& out) {
  while (cur.Remaining() > 0) {
    if (cur.Bytes(4, "resource signature") != "8BIM") throw EPsd("bad resource signature");
    const uint16_t id = cur.U16("resource id");
    const uint8_t nameLen = cur.U8("resource name");
    // The length byte plus the name are padded to an even count: an empty name takes 2 bytes in
    // all, so 1 is skipped here.
    cur.Skip(nameLen + ((1 + nameLen) % 2), "resource name");
    const uint32_t size = cur.U32("resource size");
    TCursor data = cur.Sub(size, "resource data");
    if (size % 2) cur.Skip(1, "resource padding");
    if (id == 1005) {
      const uint32_t h = data.U32("resolution");
      data.Skip(4, "resolution");
      const uint32_t v = data.U32("resolution");
      // Resolutions are 16.16 fixed point, and adding half a unit rounds to the nearest whole dpi:
      // 72.5 dpi, stored as 0x488000, becomes 73.
      out.DpiX = static_cast<int>((h + 0x8000) >> 16);
      out.DpiY = static_cast<int>((v + 0x8000) >> 16);
    } else if (id == 1057) {
      // A version field, not kept; the byte after it says whether real merged data is stored.
      data.U32("version info");
      out.HasVersionInfo = true;
      out.RealMergedData = data.U8("version info") != 0;
    }
  }
}

// Reads a layer's extra data block. The mask and blending ranges are skipped and the Pascal name
// is kept. Of the tagged blocks after the name, only the Unicode name is read.
void ReadLayerExtra(TCursor cur, TPsdReadLayer& layer) {
  cur.Skip(cur.U32("layer mask"), "layer mask");
  cur.Skip(cur.U32("blending ranges"), "blending ranges");
  const uint8_t n = cur.U8("layer name");
  layer.PascalName = cur.Bytes(n, "layer name");
  // The length byte and the name are padded to a multiple of 4: a 5-byte name takes 6 bytes, so 2
  // are skipped.
  cur.Skip((4 - (1 + n) % 4) % 4, "layer name padding");
  while (cur.Remaining() > 0) {
    const QByteArray sig = cur.Bytes(4, "additional layer information");
    if (sig != "8BIM" && sig != "8B64") throw EPsd("bad additional layer information signature");
    const QByteArray key = cur.Bytes(4, "additional layer information");
    const uint32_t len = cur.U32("additional layer information");
    TCursor data = cur.Sub(len, "additional layer information");
    if (key == "luni") {
      const uint32_t units = data.U32("Unicode name");
      // Checked before the loop, so a huge count is refused without reading a character.
      if (units > uint32_t(data.Remaining() / 2)) throw EPsd("Unicode name longer than its block");
      QString s;
      for (uint32_t i = 0; i < units; ++i) s.append(QChar(char16_t(data.U16("Unicode name"))));
      layer.UnicodeName = s;
      layer.HasUnicodeName = true;
    }
  }
}

void Read(const QByteArray& bytes, TPsdReadFile& out, int64_t maxPixels) {
  TCursor cur(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
  if (cur.Bytes(4, "signature") != "8BPS") throw EPsd("not a PSD file");
  if (cur.U16("version") != 1) throw EPsd("not a version 1 PSD file");
  cur.Skip(6, "header");
  out.Channels = cur.U16("header");
  // The top bit is masked off so that the cast to int cannot give a negative side.
  out.Height = static_cast<int>(cur.U32("header") & 0x7FFFFFFF);
  out.Width = static_cast<int>(cur.U32("header") & 0x7FFFFFFF);
  out.Depth = cur.U16("header");
  out.Mode = cur.U16("header");
  if (out.Channels < 3 || out.Channels > kMaxChannels) throw EPsd("channel count out of range");
  if (out.Width < 1 || out.Height < 1) throw EPsd("empty canvas");
  CheckPixels(out.Width, out.Height, maxPixels, "canvas");
  if (out.Depth != 8 || out.Mode != 3) throw EPsd("only 8-bit RGB is understood");

  cur.Skip(cur.U32("colour mode data"), "colour mode data");
  ReadResources(cur.Sub(cur.U32("resources"), "resources"), out);

  // An empty layer section leaves the file with only the merged picture.
  TCursor section = cur.Sub(cur.U32("layer section"), "layer section");
  if (section.Remaining() > 0) {
    TCursor info = section.Sub(section.U32("layer info"), "layer info");
    if (info.Remaining() > 0) {
      // A negative count is kept as stored; the number of layers is its absolute value.
      out.LayerCountField = info.I16("layer count");
      const int count = std::abs(out.LayerCountField);
      // A record takes at least 34 bytes: the count cannot outgrow the section.
      info.Need(int64_t(count) * 34, "layer records");
      struct TChannelInfo {
        int id;
        uint32_t length;
      };
      std::vector<std::vector<TChannelInfo>> channels(static_cast<size_t>(count));
      out.Layers.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        TPsdReadLayer& l = out.Layers[static_cast<size_t>(i)];
        l.Top = info.I32("layer record");
        l.Left = info.I32("layer record");
        l.Bottom = info.I32("layer record");
        l.Right = info.I32("layer record");
        const int n = info.U16("layer record");
        if (n > kMaxChannels) throw EPsd("layer channel count out of range");
        for (int c = 0; c < n; ++c) {
          const int id = info.I16("channel info");
          channels[static_cast<size_t>(i)].push_back({id, info.U32("channel info")});
        }
        if (info.Bytes(4, "blend signature") != "8BIM") throw EPsd("bad blend mode signature");
        l.BlendMode = info.Bytes(4, "blend mode");
        l.Opacity = info.U8("layer record");
        l.Clipping = info.U8("layer record");
        l.Flags = info.U8("layer record");
        // Filler byte.
        info.U8("layer record");
        ReadLayerExtra(info.Sub(info.U32("layer extra data"), "layer extra data"), l);
      }
      // The channel data of every layer follows all the records, in the same order, so the pixels
      // are decoded in a second pass using the lengths saved in the first.
      for (int i = 0; i < count; ++i) {
        TPsdReadLayer& l = out.Layers[static_cast<size_t>(i)];
        // Computed in 64 bits so that extreme coordinates cannot overflow; CheckPixels refuses a
        // negative size.
        const int64_t w = int64_t(l.Right) - l.Left, h = int64_t(l.Bottom) - l.Top;
        CheckPixels(w, h, maxPixels, "layer");
        std::map<int, std::vector<uint8_t>> planes;
        for (const auto& ch : channels[static_cast<size_t>(i)]) {
          std::vector<uint8_t> plane;
          // Each channel gets a sub-cursor of exactly its stored length, which DecodeChannel
          // requires to be used up exactly.
          l.Compression[ch.id] = DecodeChannel(info.Sub(ch.length, "channel data"), w, h, plane, "layer channel");
          planes[ch.id] = std::move(plane);
        }
        auto get = [&](int id) -> const std::vector<uint8_t>* {
          auto it = planes.find(id);
          return it == planes.end() ? nullptr : &it->second;
        };
        l.Pixels = Interleave(w, h, get(0), get(1), get(2), get(-1));
      }
    }
  }

  // The merged picture follows the layer section: one compression word for all channels, then the
  // planes one after another.
  out.MergedCompression = cur.U16("merged picture");
  const int64_t w = out.Width, h = out.Height;
  std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(out.Channels));
  if (out.MergedCompression == 0) {
    // Checks that all channel planes are present at once, before any is copied.
    cur.Need(w * h * out.Channels, "merged picture");
    for (auto& p : planes) {
      p.assign(cur.Here(), cur.Here() + w * h);
      cur.Skip(w * h, "merged picture");
    }
  } else if (out.MergedCompression == 1) {
    // Packed merged data lists the row counts of every channel first, channel by channel, so row y
    // of channel c is found at c * h + y.
    TCursor counts = cur.Sub(2 * h * out.Channels, "merged row counts");
    const int64_t minRow = 2 * ((w + 127) / 128);
    std::vector<uint16_t> rows(static_cast<size_t>(h * out.Channels));
    int64_t total = 0;
    for (auto& r : rows) {
      r = counts.U16("merged row counts");
      if (r < minRow) throw EPsd("packed merged row too short");
      total += r;
    }
    // Unlike a layer channel, the merged data may be followed by more bytes; this only checks that
    // all of its rows are present.
    cur.Need(total, "merged picture");
    for (int c = 0; c < out.Channels; ++c) {
      auto& p = planes[static_cast<size_t>(c)];
      p.resize(static_cast<size_t>(w * h));
      for (int64_t y = 0; y < h; ++y) {
        const uint16_t n = rows[static_cast<size_t>(c * h + y)];
        if (!PackBitsDecode(cur.Here(), n, p.data() + y * w, w)) throw EPsd("bad packed merged row");
        cur.Skip(n, "merged picture");
      }
    }
  } else {
    throw EPsd("unknown merged compression");
  }
  // Only the first four planes are used, and the fourth, when present, becomes the transparency.
  out.Merged = Interleave(w, h, &planes[0], &planes[1], &planes[2], out.Channels >= 4 ? &planes[3] : nullptr);
}

}  // namespace

// Unpacks PackBits. A header byte n from 0 to 127 copies the next n + 1 bytes, n from -127 to -1
// repeats the next byte 1 - n times, and -128 does nothing: FE AA gives AA AA AA. Each run is
// checked against both the input left and the room left in dst, so a bad row returns false without
// writing past count bytes.
bool PackBitsDecode(const uint8_t* src, int64_t srcLen, uint8_t* dst, int64_t count) {
  int64_t i = 0, o = 0;
  while (i < srcLen) {
    const int8_t n = static_cast<int8_t>(src[i++]);
    if (n >= 0) {
      const int64_t len = int64_t(n) + 1;
      if (i + len > srcLen || o + len > count) return false;
      for (int64_t k = 0; k < len; ++k) dst[o++] = src[i++];
    } else if (n != -128) {
      const int64_t len = 1 - int64_t(n);
      if (i >= srcLen || o + len > count) return false;
      const uint8_t v = src[i++];
      for (int64_t k = 0; k < len; ++k) dst[o++] = v;
    }
  }
  // A row that unpacks to fewer bytes than count is refused too.
  return o == count;
}

bool ReadPsd(const QByteArray& bytes, TPsdReadFile& out, QString* error, int64_t maxPixels) {
  // Reset first, so after a failure out holds only what this call filled before the error, never
  // fields from an earlier call.
  out = TPsdReadFile();
  try {
    Read(bytes, out, maxPixels);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
}

}  // namespace albumora::test
