/*
 * Lays out the bytes of a project file for the version a TProjectImage names, and makes the small
 * pictures and JPEGs the tests feed it. Fields added in later versions are written only when the
 * version reaches them. BuildProjectFile writes the magic, version, counts and a zeroed offset
 * table, then the project fields and text records. As each person and graph record starts, it
 * patches that record's table slot with its offset. Strings are an int32 count of UTF-16 units
 * followed by the units; blocks are an int64 byte count followed by the bytes.
 */
#include "tests/core/document/project_file_builder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

#include "core/base/binstream.h"
#include "core/image/jpeg_codec.h"
#include "core/image/png_codec.h"

namespace albumora::test {

namespace {

// The count is QString::size(), so UTF-16 code units rather than bytes.
void Str(TBinWriter& w, const QString& s) {
  w.WriteInt32(static_cast<int32_t>(s.size()));
  w.WriteUtf16(s);
}

void Strings(TBinWriter& w, const QStringList& list) {
  w.WriteInt32(static_cast<int32_t>(list.size()));
  for (const QString& s : list) Str(w, s);
}

void Font(TBinWriter& w, const TEFont& f, int version) {
  Str(w, f.Name);
  w.WriteDouble(f.Size);
  w.WriteBool(f.Italic);
  w.WriteBool(f.Bold);
  w.WriteBool(f.UnderLine);
  w.WriteInt32(f.Color);
  w.WriteBool(f.AntiAliasing);
  w.WriteBool(f.Shadow);
  w.WriteInt32(f.ShadDist);
  w.WriteInt32(f.ShadColor);
  w.WriteBool(f.ShadBlur);
  w.WriteBool(f.Glow);
  w.WriteInt32(f.GlowDist);
  w.WriteInt32(f.GlowColor);
  w.WriteBool(f.GlowBlur);
  // The alignment byte exists only from version 3; older files end the font at GlowBlur.
  if (version >= 3) w.WriteUInt8(static_cast<uint8_t>(f.TextAlign));
}

// An empty array writes just the count 0.
void Block(TBinWriter& w, const QByteArray& bytes) {
  w.WriteInt64(bytes.size());
  w.WriteBytes(bytes);
}

void Item(TBinWriter& w, double x, double y, uint8_t tr, int32_t angle) {
  w.WriteDouble(x);
  w.WriteDouble(y);
  w.WriteUInt8(tr);
  w.WriteInt32(angle);
}

// The header is 54 bytes, 14 of file header and 40 of info header; a 13 x 7 picture gives a stored
// size of 13*7*4+54 = 418.
void Bmp(TBinWriter& w, const TBitmap32& b) {
  const int W = b.Width(), H = b.Height();
  w.WriteBytes("BM", 2);
  w.WriteInt32(W * H * 4 + 54);
  w.WriteInt32(0);
  w.WriteInt32(54);
  w.WriteInt32(40);
  w.WriteInt32(W);
  // A negative height marks the rows as stored top-down, matching the y loop below.
  w.WriteInt32(-H);
  w.WriteInt16(1);
  w.WriteInt16(32);
  // Compression 0 and the pixel byte count, then four zero fields that end the 40-byte info
  // header.
  w.WriteInt32(0);
  w.WriteInt32(W * H * 4);
  for (int i = 0; i < 4; ++i) w.WriteInt32(0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TColor32 c = b.Pixel(x, y);
      w.WriteUInt8(BlueOf(c));
      w.WriteUInt8(GreenOf(c));
      w.WriteUInt8(RedOf(c));
      w.WriteUInt8(AlphaOf(c));
    }
}

}  // namespace

QByteArray BuildProjectFile(const TProjectImage& p) {
  const int v = p.Version;
  TBinWriter w;
  w.WriteUtf16(QStringLiteral("albumora_project_file"));
  w.WriteInt32(v);
  // Before version 4 there is no preview block, and the person and graph counts follow the version
  // directly.
  if (v >= 4) Block(w, p.Preview);
  const int P = static_cast<int>(p.Persons.size()), G = static_cast<int>(p.Graphs.size());
  w.WriteInt32(P);
  w.WriteInt32(G);
  // With an empty preview the table starts at byte 62: 42 of magic, 4 of version, 8 of preview
  // count and 8 of counts.
  const int64_t table = w.Size();
  for (int i = 0; i < P + G; ++i) w.WriteInt64(0);
  Str(w, p.Name);
  Str(w, p.Maket);
  Str(w, p.Frame0);
  Str(w, p.Frame1);
  Str(w, p.FrameO2A);
  w.WriteUInt8(p.Orientation);
  w.WriteInt32(p.DPI);
  w.WriteInt32(p.PrnDPI);
  w.WriteInt32(p.GroundDrawStyle);
  w.WriteInt32(p.GroundColor);
  Block(w, p.Ground);
  w.WriteInt32(p.PaperSize);
  w.WriteInt32(p.PageWidth);
  w.WriteInt32(p.PageHeight);
  Font(w, p.DefFont, v);
  for (int c : p.Corr) w.WriteInt32(c);
  // Version 0 keeps sizes as int32, truncating, so 31.25 is stored as 31.
  for (double s : p.Sizes) {
    if (v >= 1)
      w.WriteDouble(s);
    else
      w.WriteInt32(static_cast<int32_t>(s));
  }
  w.WriteInt32(static_cast<int32_t>(p.Texts.size()));
  for (const TTextRec& t : p.Texts) {
    Item(w, t.X, t.Y, t.Transparent, t.Angle);
    w.WriteInt32(t.Number);
    Strings(w, t.Lines);
    Font(w, t.EFont, v);
    w.WriteInt32(t.TextArc);
  }
  // Must run before a record's first byte, so the slot holds the offset where that record begins.
  auto patch = [&](int slot) {
    qToLittleEndian<int64_t>(w.Size(), w.Bytes().data() + table + 8 * slot);
  };
  for (int i = 0; i < P; ++i) {
    const TPersonRec& r = p.Persons[i];
    patch(i);
    Block(w, r.jpeg);
    Item(w, r.X, r.Y, r.Transparent, r.Angle);
    Str(w, r.FileName);
    Str(w, r.FileFrame);
    w.WriteBool(r.isDefFileFrame);
    Strings(w, r.Scribe);
    w.WriteUInt8(r.AngleOfSrcFile);
    w.WriteInt32(r.Number);
    w.WriteInt32(r.Level);
    w.WriteDouble(r.autoX);
    w.WriteDouble(r.autoY);
    Font(w, r.EFont, v);
    for (int c : r.Crop) w.WriteInt32(c);
    w.WriteInt32(r.TextAngle);
    w.WriteInt32(r.TextArc);
    for (int c : r.Corr) w.WriteInt32(c);
    for (float h : r.Head) w.WriteSingle(h);
    w.WriteDouble(r.TextCenterX);
    w.WriteDouble(r.TextCenterY);
    if (v >= 5) w.WriteDouble(r.Scale);
  }
  for (int j = 0; j < G; ++j) {
    const TGraphRec& g = p.Graphs[j];
    // Graph slots follow all person slots in the table.
    patch(P + j);
    Item(w, g.X, g.Y, g.Transparent, g.Angle);
    Str(w, g.FileName);
    w.WriteInt32(g.Number);
    w.WriteDouble(g.Width);
    w.WriteDouble(g.Height);
    for (int c : g.Corr) w.WriteInt32(c);
    Bmp(w, g.Picture);
  }
  // Versions 6, 7 and 8 each append their own trailing fields, in this order.
  if (v >= 6) {
    w.WriteInt32(p.O2A_Angle);
    w.WriteDouble(p.O2A_Scale);
    w.WriteInt32(p.O2A_Index);
    w.WriteInt32(p.O2A_Transparent);
    Font(w, p.O2A_EFont, v);
  }
  if (v >= 7) {
    w.WriteDouble(p.O2A_TextCenterX);
    w.WriteDouble(p.O2A_TextCenterY);
  }
  if (v >= 8) {
    w.WriteInt32(p.O2A_TextAngle);
    w.WriteInt32(p.O2A_TextArc);
  }
  return w.Bytes();
}

QByteArray TinyJpeg(int width, int height, int seed) {
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The guard keeps a 1-pixel-wide picture from dividing by zero; the seed shifts the gradient
      // so pictures with different seeds differ.
      const int r = (x * 255 / (width > 1 ? width - 1 : 1) + seed * 40) & 255;
      const int g = (y * 255 / (height > 1 ? height - 1 : 1) + seed * 70) & 255;
      const int dx = x - width / 2, dy = y - height / 3;
      // This is a skin-coloured disc of radius width/4 centred at (width/2, height/3); at width 8,
      // pixels within squared distance 4 count.
      const bool face = dx * dx + dy * dy < (width * width) / 16;
      b.SetPixel(x, y, face ? Color32(230, 190, 160) : Color32(r, g, (r + g) / 2));
    }
  QByteArray out;
  EncodeJPEGStream(b, out, 90, 300);
  return out;
}

// libjpeg's memory destination allocates the buffer with malloc, so it is copied out and released
// with free.
QByteArray FlatJpeg(int width, int height, TColor32 color) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE forces baseline-compatible quantisation tables.
  jpeg_set_quality(&cinfo, 50, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // A single row is filled once and passed for every scanline.
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[3 * size_t(x)] = RedOf(color);
    row[3 * size_t(x) + 1] = GreenOf(color);
    row[3 * size_t(x) + 2] = BlueOf(color);
  }
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return out;
}

TBitmap32 TwoHalves(int w, int h, TColor32 left, TColor32 right) {
  TBitmap32 b(w, h);
  b.FillRect(QRect(0, 0, w / 2, h), left);
  // An odd width gives the extra column to the right: at w = 5, the left half is 2 columns and the
  // right half is 3.
  b.FillRect(QRect(w / 2, 0, w - w / 2, h), right);
  return b;
}

QByteArray HalvesJpeg(int w, int h, TColor32 left, TColor32 right) {
  QByteArray jpeg;
  EncodeJPEGStream(TwoHalves(w, h, left, right), jpeg, 95);
  return jpeg;
}

// The colour channels wrap modulo 256 through the uint8_t casts, and alpha ramps from 0 at the
// first column to 255 at the last.
TBitmap32 AlphaPicture(int width, int height) {
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, Color32(static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53),
                               static_cast<uint8_t>((x + y) * 11), static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1))));
  return b;
}

void WritePng(const QString& path, const TBitmap32& b) {
  QByteArray bytes;
  EncodePNGStream(b, bytes);
  QFile f(path);
  // ASSERT_TRUE returns from this void function on failure, so nothing is written after a failed
  // open.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace albumora::test
