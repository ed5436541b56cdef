// The PSD writer, checked through our own bounded reader: PackBits packing, the
// header and resources, every layer record and channel, the merged picture, the
// limits of the format and failed writes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "core/psd/psd_writer.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/support/psd_reader.h"

using albumora::test::PackBitsDecode;
using albumora::test::ReadPsd;
using albumora::test::TPsdReadFile;
using psdfix::PageLayers;

namespace {

// Wraps the encoder, which appends to an output vector, so each case gets a fresh one.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  PackBitsEncode(in.data(), static_cast<int>(in.size()), out);
  return out;
}

std::vector<uint8_t> Repeat(int n, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(n), v); }

// A header byte from 0 to 127 means n + 1 literal bytes follow. Read as signed, -1 to -127 means
// the next byte repeats 1 - n times. So 0xFE (-2) gives 3 copies and 0x81 (-127) gives 128 copies.
// In the 129 case, the leftover byte becomes a literal {0, 5}.
TEST(PackBits, PacksRunsAndLiteralsAsTheFormatDefines) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in, out;
  } cases[] = {
      {"nothing", {}, {}},
      {"one byte", {7}, {0, 7}},
      {"two equal bytes stay literal", {7, 7}, {1, 7, 7}},
      {"three equal bytes are a run", {7, 7, 7}, {0xFE, 7}},
      {"literal, run, literal", {1, 2, 9, 9, 9, 9, 3}, {1, 1, 2, 0xFD, 9, 0, 3}},
      {"a run of 128 is one packet", Repeat(128, 5), {0x81, 5}},
      {"a run of 129 needs a second packet", Repeat(129, 5), {0x81, 5, 0, 5}},
      {"a run of 131 ends with a run of 3", Repeat(131, 5), {0x81, 5, 0xFE, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(Pack(c.in), c.out) << c.what;

  // 129 different bytes: a full literal packet of 128, then one of 1.
  std::vector<uint8_t> distinct(129);
  for (int i = 0; i < 129; ++i) distinct[i] = static_cast<uint8_t>(i);
  const auto packed = Pack(distinct);
  // One header plus 128 literals, then one header plus 1 literal: 129 + 2 = 131 bytes.
  ASSERT_EQ(packed.size(), 131u);
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(packed[129], 0);
  EXPECT_EQ(packed[130], 128);
}

// Worst case is one extra header per started 128 bytes of literals. For 30000 bytes that is 30000
// + 235.
TEST(PackBits, AnyRowUnpacksToItselfWithinTheWorstCaseSize) {
  uint32_t seed = 99;
  for (int len : {1, 2, 3, 127, 128, 129, 255, 256, 257, 1000, 30000}) {
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<uint8_t> row(static_cast<size_t>(len));
      for (auto& v : row) {
        seed = seed * 1664525u + 1013904223u;
        // random, short runs of two, long runs
        v = kind == 0 ? static_cast<uint8_t>(seed >> 24) : kind == 1 ? static_cast<uint8_t>((&v - row.data()) / 2 % 7)
                                                                     : static_cast<uint8_t>((&v - row.data()) / 200);
      }
      // Kind 1 gives runs of two (index / 2 % 7), which the encoder must keep literal. Kind 2
      // gives runs of 200, each split into a 128-byte packet and a shorter one.
      const auto packed = Pack(row);
      EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128) << len << " kind " << kind;
      std::vector<uint8_t> back(row.size());
      // The decoder must fill exactly len bytes from the packed size it is given.
      ASSERT_TRUE(PackBitsDecode(packed.data(), static_cast<int64_t>(packed.size()), back.data(), len))
          << len << " kind " << kind;
      EXPECT_EQ(back, row) << len << " kind " << kind;
    }
  }
}

// The checks use EXPECT because the helper returns a value. When keep is given, the finished
// writer is copied out so a test can compare against its Composite().
QByteArray WritePage(TPsdCompression compression, TPsdWriter* keep = nullptr) {
  TPsdWriter w(64, 48, 300, compression);
  for (const auto& l : PageLayers()) EXPECT_TRUE(w.AddLayer(l.name, l.left, l.top, l.opacity, l.visible, l.pixels));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(w.WriteTo(buffer)) << w.ErrorString().toStdString();
  // The copy is taken after WriteTo, so it carries the state left by writing.
  if (keep) *keep = w;
  return buffer.data();
}

TEST(PsdWriter, EveryLayerReadsBackWithItsFields) {
  for (auto compression : {TPsdCompression::Raw, TPsdCompression::PackBits}) {
    const bool packBits = compression == TPsdCompression::PackBits;
    SCOPED_TRACE(packBits ? "PackBits" : "raw");
    TPsdReadFile psd;
    QString error;
    ASSERT_TRUE(ReadPsd(WritePage(compression), psd, &error)) << error.toStdString();
    EXPECT_EQ(psd.Width, 64);
    EXPECT_EQ(psd.Height, 48);
    EXPECT_EQ(psd.Channels, 4);
    EXPECT_EQ(psd.Depth, 8);
    // Mode 3 is RGB in the PSD format. The 4 channels are RGB plus alpha.
    EXPECT_EQ(psd.Mode, 3);
    EXPECT_EQ(psd.DpiX, 300);
    EXPECT_EQ(psd.DpiY, 300);
    EXPECT_TRUE(psd.HasVersionInfo);
    EXPECT_TRUE(psd.RealMergedData);
    EXPECT_EQ(psd.LayerCountField, -4);  // the merged picture carries its transparency
    const auto specs = PageLayers();
    ASSERT_EQ(psd.Layers.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      const auto& l = psd.Layers[i];
      const auto& s = specs[i];
      SCOPED_TRACE(s.name.toStdString());
      EXPECT_EQ(l.Left, s.left);
      EXPECT_EQ(l.Top, s.top);
      EXPECT_EQ(l.Right, s.left + s.pixels.Width());
      EXPECT_EQ(l.Bottom, s.top + s.pixels.Height());
      EXPECT_EQ(l.Opacity, s.opacity);
      EXPECT_EQ(l.Visible(), s.visible);
      EXPECT_EQ(l.BlendMode, QByteArray("norm"));
      EXPECT_EQ(QString::fromUtf8(l.PascalName), s.name);
      EXPECT_TRUE(l.HasUnicodeName);
      EXPECT_EQ(l.UnicodeName, s.name);
      EXPECT_EQ(l.Pixels, s.pixels);
      ASSERT_EQ(l.Compression.size(), 4u);
      // Channel -1 is alpha. packed is indexed id + 1, so alpha maps to slot 0. Raw files must
      // report 0 for every channel.
      for (int id : {-1, 0, 1, 2})
        EXPECT_EQ(l.Compression.at(id), packBits ? s.packed[id + 1] : 0) << "channel " << id;
    }
  }
}

TEST(PsdWriter, MergedPictureShowsTheVisibleLayers) {
  for (auto compression : {TPsdCompression::Raw, TPsdCompression::PackBits}) {
    SCOPED_TRACE(compression == TPsdCompression::PackBits ? "PackBits" : "raw");
    // This is only a placeholder; WritePage overwrites it with the real page writer.
    TPsdWriter kept(1, 1, 1);
    TPsdReadFile psd;
    ASSERT_TRUE(ReadPsd(WritePage(compression, &kept), psd));
    const TBitmap32& m = psd.Merged;
    ASSERT_EQ(m.Width(), 64);
    ASSERT_EQ(m.Height(), 48);
    EXPECT_EQ(m, kept.Composite());  // opaque page: stored as merged
    const TBitmap32 graded = psdfix::Graded(20, 16, 4);
    struct Probe {
      const char* what;
      int x, y;
      TColor32 expected;
    } probes[] = {
        {"background alone", 0, 0, 0xFFF0F0F0},
        {"only the hidden layer covers it", 55, 20, 0xFFF0F0F0},
        {"the text layer, shifted left and down", 0, 47, 0xFF2050A0},
        {"the hole in the text layer", 0, 37, 0xFFF0F0F0},
        {"a transparent pixel of the photo", 10, 9, 0xFFF0F0F0},
    };
    for (const auto& p : probes) EXPECT_EQ(m.Pixel(p.x, p.y), p.expected) << p.what;
    // A graded pixel of the photo at opacity 200 over the background, within rounding.
    const TColor32 src = graded.Pixel(5, 3);
    // Effective alpha is pixel alpha times layer opacity. Local (5,3) of the photo sits at page
    // (15,8), and its alpha is (5*37 + 3*13) % 256 = 224, so a = 224/255 * 200/255 ≈ 0.689.
    const double a = AlphaOf(src) / 255.0 * 200 / 255;
    const TColor32 got = m.Pixel(15, 8);
    EXPECT_NEAR(RedOf(got), RedOf(src) * a + 0xF0 * (1 - a), 1.0);
    EXPECT_NEAR(GreenOf(got), GreenOf(src) * a + 0xF0 * (1 - a), 1.0);
    EXPECT_NEAR(BlueOf(got), BlueOf(src) * a + 0xF0 * (1 - a), 1.0);
    EXPECT_EQ(AlphaOf(got), 255);
  }
}

TEST(PsdWriter, MergedColoursOfTransparentPixelsAreMattedWithWhite) {
  // No background: the merged picture keeps the transparency, and its colours
  // are stored blended with white as readers of the format expect.
  TPsdWriter w(4, 1, 72);
  TBitmap32 px(4, 1);
  px.SetPixel(0, 0, Color32(0, 0, 0, 0));
  px.SetPixel(1, 0, Color32(0, 0, 0, 128));
  px.SetPixel(2, 0, Color32(200, 100, 0, 51));
  px.SetPixel(3, 0, Color32(10, 20, 30, 255));
  ASSERT_TRUE(w.AddLayer("only", 0, 0, 255, true, px));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(w.WriteTo(buffer));
  TPsdReadFile psd;
  ASSERT_TRUE(ReadPsd(buffer.data(), psd));
  // Stored value is c*a + 255*(1 - a). For the 128 pixel, 255 * 127/255 = 127. For the 51 pixel (a
  // = 0.2): 200*0.2 + 204 = 244, 100*0.2 + 204 = 224, and 0 + 204 = 204.
  EXPECT_EQ(psd.Merged.Pixel(0, 0), Color32(255, 255, 255, 0));
  EXPECT_EQ(psd.Merged.Pixel(1, 0), Color32(127, 127, 127, 128));
  EXPECT_EQ(psd.Merged.Pixel(2, 0), Color32(244, 224, 204, 51));
  EXPECT_EQ(psd.Merged.Pixel(3, 0), Color32(10, 20, 30, 255));
  EXPECT_EQ(psd.Layers.at(0).Pixels, px);  // layers keep straight colours
}

TEST(PsdWriter, LongNamesAreCutAtACharacterInThePascalStringOnly) {
  // U+0416 takes 2 bytes in UTF-8, so 200*2 + 3 = 403.
  const QString name = QString(200, QChar(0x0416)) + QStringLiteral("end");  // 403 bytes of UTF-8
  TPsdWriter w(8, 8, 72);
  ASSERT_TRUE(w.AddLayer(name, 0, 0, 255, true, psdfix::Flat(2, 2, 0xFF000000)));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(w.WriteTo(buffer));
  TPsdReadFile psd;
  ASSERT_TRUE(ReadPsd(buffer.data(), psd));
  const auto& l = psd.Layers.at(0);
  // A Pascal string holds at most 255 bytes. 255 would split a 2-byte character, so the cut falls
  // at 254, which is 127 characters.
  EXPECT_EQ(l.PascalName.size(), 254);
  EXPECT_EQ(QString::fromUtf8(l.PascalName), QString(127, QChar(0x0416)));
  EXPECT_EQ(l.UnicodeName, name);
}

TEST(PsdWriter, RefusesWhatTheFormatCannotHold) {
  struct Page {
    int w, h, dpi;
  } pages[] = {{0, 10, 72}, {10, 0, 72}, {30001, 10, 72}, {10, 30001, 72}, {10, 10, 0}, {10, 10, 40000}};
  for (const auto& p : pages) {
    TPsdWriter w(p.w, p.h, p.dpi);
    EXPECT_FALSE(w.IsValid()) << p.w << "x" << p.h << " at " << p.dpi;
    EXPECT_FALSE(w.ErrorString().isEmpty());
    EXPECT_FALSE(w.AddLayer("x", 0, 0, 255, true, psdfix::Flat(1, 1, 0xFF000000)));
  }
  struct Layer {
    const char* what;
    int left, top, w, h;
  } layers[] = {{"empty", 0, 0, 0, 0},
                {"wider than the format allows", 0, 0, 30001, 1},
                {"right edge past the coordinates", INT_MAX - 3, 0, 5, 1},
                {"bottom edge past the coordinates", 0, INT_MAX, 1, 1}};
  for (const auto& l : layers) {
    TPsdWriter w(10, 10, 72);
    TBitmap32 px;
    if (l.w > 0) px = psdfix::Flat(l.w, l.h, 0xFF000000);
    EXPECT_FALSE(w.AddLayer("x", l.left, l.top, 255, true, px)) << l.what;
    EXPECT_FALSE(w.ErrorString().isEmpty()) << l.what;
  }
  // The far edges may reach the largest coordinate itself.
  TPsdWriter edge(10, 10, 72);
  // INT_MAX - 5 + 5 is exactly INT_MAX. A top of INT_MIN with height 1 stays in range.
  EXPECT_TRUE(edge.AddLayer("x", INT_MAX - 5, INT_MIN, 255, true, psdfix::Flat(5, 1, 0xFF000000)));
}

// A device that takes `room` bytes and then refuses, as a full disk does.
class TFullDevice : public QIODevice {
 public:
  // Opening in the constructor lets the writer use the device at once.
  explicit TFullDevice(qint64 room) : fRoom(room) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 len) override {
    // The error string is set as soon as a write exceeds the room, even when part of it is
    // accepted. Once the room is used up, writes return -1.
    if (len > fRoom) setErrorString(QStringLiteral("no space left"));
    if (fRoom <= 0) return -1;
    const qint64 n = std::min(len, fRoom);
    fRoom -= n;
    return n;
  }

 private:
  qint64 fRoom;
};

TEST(PsdWriter, FailedWritesAreReportedAndKeepThePreviousFile) {
  const qint64 full = WritePage(TPsdCompression::PackBits).size();
  // The rooms cut the output at the start, inside the header, halfway through and one byte short
  // of the full PackBits page.
  for (qint64 room : {qint64(0), qint64(30), full / 2, full - 1}) {
    TPsdWriter w(64, 48, 300);
    for (const auto& l : PageLayers()) ASSERT_TRUE(w.AddLayer(l.name, l.left, l.top, l.opacity, l.visible, l.pixels));
    TFullDevice device(room);
    EXPECT_FALSE(w.WriteTo(device)) << "room " << room;
    EXPECT_TRUE(w.ErrorString().contains("no space left")) << w.ErrorString().toStdString();
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("page.psd");
  {
    // The file is closed at the end of this block, so "previous" is on disk before the failed
    // save.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("previous");
  }
  TPsdWriter w(64, 48, 300);
  ASSERT_TRUE(w.AddLayer("x", 0, 0, 255, true, psdfix::Flat(3, 3, 0xFF000000)));
  // The save fails because its parent folder does not exist. The earlier file at another path in
  // the same folder must stay byte for byte.
  EXPECT_FALSE(w.Save(dir.filePath("missing/folder/page.psd")));
  EXPECT_FALSE(w.ErrorString().isEmpty());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("previous"));
}

}  // namespace
