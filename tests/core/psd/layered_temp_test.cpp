// The layer file handed from the layered export to the converter: its exact
// layout, a lossless round trip, the writer's own guards, and a reader that
// refuses every cut and every out-of-range field.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include "core/base/binstream.h"
#include "core/image/png_codec.h"
#include "core/psd/layered_temp.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::ReadFileBytes;
using albumora::test::WriteFileBytes;

// Reads 4 bytes at a byte offset in host byte order; memcpy avoids an unaligned read. The expected
// values match the little-endian bytes the tests spell out, so these checks hold on a
// little-endian host.
int32_t Int32At(const QByteArray& b, int at) {
  int32_t v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

// Overwrites 4 bytes at a byte offset, in host byte order, to damage a single field.
void PutInt32(QByteArray& b, int at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A file of two layers whose first record starts at 52 and has the two-unit name
// "Ab": opacity at 52, left 56, top 60, visible 64, name count 65, PNG at 73.
QByteArray TwoLayerFile(const QTemporaryDir& dir, int announced = 2) {
  // A 64x48 page at 300 dpi holding two layers. The second layer is hidden, has a negative left
  // and a non-Latin name, and is pushed past the announced count when a test passes announced = 1.
  // The header takes 4 + 32 + 16 = 52 bytes, which is why the first record starts at 52.
  const QString path = dir.filePath("two.tmp");
  TLayeredTempWriter w;
  EXPECT_TRUE(w.Open(path, 64, 48, 300, announced));
  EXPECT_TRUE(w.WriteLayer(200, 3, 4, true, QStringLiteral("Ab"), psdfix::Graded(5, 4, 1)));
  EXPECT_TRUE(w.WriteLayer(90, -7, 30, false, QStringLiteral("Второй"), psdfix::Flat(6, 2, 0x80FF0000)));
  EXPECT_TRUE(w.Finish()) << w.ErrorString().toStdString();
  return ReadFileBytes(path);
}

// The bytes read by either reader: held in memory, or as the converter reads
// them, from a file piece by piece.
struct TReadWay {
  // Shown by SCOPED_TRACE so a failure says which way of reading failed.
  const char* name;
  bool fromFile;
};
constexpr TReadWay kReadWays[] = {{"in memory", false}, {"from a file", true}};

// Runs the same bytes through either reader, so every refusal and every round trip is checked
// twice.
bool ReadLayers(const TReadWay& way, const QByteArray& bytes, TLayeredTempHeader& header,
                std::vector<TLayeredTempLayer>& layers, QString* error = nullptr) {
  if (!way.fromFile) return ReadLayeredTemp(bytes, header, layers, error);
  QTemporaryDir dir;
  const QString path = dir.filePath("read.tmp");
  // The file way writes the bytes to a temporary file and reads them back through
  // TLayeredTempReader.
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  TLayeredTempReader reader(file);
  const bool ok = ReadLayeredTemp(reader, header, layers, error);
  // The file is never changed while it is read. A refusal here must therefore come from the
  // content, not from a read failure.
  EXPECT_FALSE(reader.ReadFailed()) << "the file stayed as it was";
  return ok;
}

// Expected counts are one background, plus one layer per graphic and per text, plus one per person
// or two when the signature is its own layer. For example, 1 + 2 + 1 + 10 = 14, 1 + 2 + 1 + 20 =
// 24 and 1 + 3 + 0 + 2 = 6.
TEST(LayeredTemp, LayerCountsAndNamesOfTheExport) {
  struct Case {
    int graphics, texts, persons;
    bool signAsLayer;
    int expected;
  } cases[] = {{2, 1, 10, false, 14}, {2, 1, 10, true, 24}, {0, 0, 0, true, 1}, {3, 0, 1, true, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(LayeredTempLayerCount(c.graphics, c.texts, c.persons, c.signAsLayer), c.expected);
  EXPECT_EQ(BackgroundLayerName(), QStringLiteral("Background"));
  EXPECT_EQ(GraphicLayerName(12), QStringLiteral("фото: 12"));
  EXPECT_EQ(TextLayerName(QString()), QStringLiteral("Text: "));
  EXPECT_EQ(PersonLayerName(QStringLiteral("Аня К.")), QStringLiteral("Аня К."));
  EXPECT_EQ(CaptionLayerName(QStringLiteral("Аня К.")), QStringLiteral("Подпись: Аня К."));
  // The layer file goes beside the target, under a fixed name.
  EXPECT_EQ(LayeredTempPath(QStringLiteral("/albums/5a/page.psd")), QStringLiteral("/albums/5a/albconvert.tmp"));
}

// A string is a little-endian 32-bit count of UTF-16 units followed by the units, with no
// terminator. The empty string is just a zero count, and a character outside the basic plane
// counts as two units.
TEST(LayeredTemp, StringsAreACountOfUtf16UnitsAndTheUnits) {
  const struct {
    const char16_t* text;
    QByteArray bytes;
  } cases[] = {
      {u"", QByteArray("\0\0\0\0", 4)},
      {u"ab", QByteArray("\x02\0\0\0a\0b\0", 8)},
      {u"Я", QByteArray("\x01\0\0\0\x2F\x04", 6)},
      {u"\U0001F600", QByteArray("\x02\0\0\0\x3D\xD8\x00\xDE", 8)},  // two units, as they are
  };
  for (const auto& c : cases) {
    TBinWriter out;
    WriteStreamString(out, QString::fromUtf16(c.text));
    EXPECT_EQ(out.Bytes(), c.bytes) << QString::fromUtf16(c.text).toStdString();
  }
}

// The byte layout is: signature length (16 units) at 0 and its 32 bytes at 4, then width, height,
// dpi and announced count at 36 to 48. The record follows at 52.
TEST(LayeredTemp, FileIsLaidOutByteForByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("layout.tmp");
  const TBitmap32 pixels = psdfix::Graded(3, 2, 5);
  TLayeredTempWriter w;
  // The announced count is 14, but only one layer is written.
  ASSERT_TRUE(w.Open(path, 300, 200, 150, LayeredTempLayerCount(2, 1, 10, false)));
  ASSERT_TRUE(w.WriteLayer(77, -5, 9, false, QStringLiteral("Ab"), pixels));
  ASSERT_TRUE(w.Finish());
  const QByteArray b = ReadFileBytes(path);
  ASSERT_GT(b.size(), 77);

  EXPECT_EQ(Int32At(b, 0), 16);
  const QByteArray text = QByteArray("a\0l\0b\0u\0m\0o\0r\0a\0 \0p\0r\0o\0j\0e\0c\0t\0", 32);
  EXPECT_EQ(b.mid(4, 32), text);
  EXPECT_EQ(Int32At(b, 36), 300);
  EXPECT_EQ(Int32At(b, 40), 200);
  EXPECT_EQ(Int32At(b, 44), 150);
  EXPECT_EQ(Int32At(b, 48), 14);
  EXPECT_EQ(Int32At(b, 52), 77);
  EXPECT_EQ(Int32At(b, 56), -5);
  EXPECT_EQ(Int32At(b, 60), 9);
  // The visible flag is a single byte, so the name count starts at 65, not 68.
  EXPECT_EQ(b[64], '\0');
  EXPECT_EQ(Int32At(b, 65), 2);
  EXPECT_EQ(b.mid(69, 4), QByteArray("A\0b\0", 4));
  EXPECT_EQ(b.mid(73, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  // The file ends with a fixed 4-byte end marker.
  EXPECT_EQ(b.right(4), QByteArray("\x18\xFC\xFF\xFF", 4));
  // Between the name and the end marker lies exactly one PNG image of the layer.
  TBitmap32 decoded;
  // The picture runs from offset 73 up to the marker, with no length field between the name and
  // the PNG bytes.
  DecodePNGStream(decoded, b.mid(73, b.size() - 73 - 4));
  EXPECT_EQ(decoded, pixels);
}

// Edge values must survive writing and both ways of reading. They include opacities 0, 254 and
// 255, negative offsets, an empty name, a 3000-unit name, and fewer records (4) than announced
// (6).
TEST(LayeredTemp, RoundTripKeepsEveryField) {
  QTemporaryDir dir;
  const QString path = dir.filePath("round.tmp");
  std::vector<TLayeredTempLayer> layers(4);
  layers[0] = {255, 0, 0, true, QStringLiteral("Background"), psdfix::Flat(40, 30, 0xFFFFFFFF)};
  layers[1] = {0, -12, -3, true, QString(), psdfix::Graded(17, 9, 2)};
  layers[2] = {128, 35, 28, false, QStringLiteral("Подпись: Ёжикова Мария"), psdfix::Noise(8, 11, 7)};
  // A 1-pixel layer at INT_MAX - 40 still ends within int range, unlike the damaged case with
  // INT_MAX - 2 and width 5.
  layers[3] = {254, INT_MIN + 5, INT_MAX - 40, true, QString(3000, QChar(0x0416)), psdfix::Graded(1, 1, 9)};
  TLayeredTempWriter w;
  ASSERT_TRUE(w.Open(path, 40, 30, 600, 6));
  for (const auto& l : layers) ASSERT_TRUE(w.WriteLayer(l)) << w.ErrorString().toStdString();
  ASSERT_TRUE(w.Finish());

  for (const TReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    TLayeredTempHeader header;
    std::vector<TLayeredTempLayer> back;
    QString error;
    ASSERT_TRUE(ReadLayers(way, ReadFileBytes(path), header, back, &error)) << error.toStdString();
    EXPECT_EQ(header.Width, 40);
    EXPECT_EQ(header.Height, 30);
    EXPECT_EQ(header.Dpi, 600);
    EXPECT_EQ(header.LayerCount, 6);  // announced; fewer records are allowed
    ASSERT_EQ(back.size(), layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back[i].Opacity, layers[i].Opacity);
      EXPECT_EQ(back[i].Left, layers[i].Left);
      EXPECT_EQ(back[i].Top, layers[i].Top);
      EXPECT_EQ(back[i].Visible, layers[i].Visible);
      EXPECT_EQ(back[i].Name, layers[i].Name);
      EXPECT_EQ(back[i].Pixels, layers[i].Pixels);
    }
  }
}

// Opacity is clamped to 0..255 (-20 gives 0; 256 and 100000 give 255). A layer with an empty
// bitmap is counted as skipped and is not written. Six real layers against six announced still
// fit, so skipped layers do not count towards the announced number.
TEST(LayeredTemp, WriterClampsOpacityAndSkipsEmptyLayers) {
  QTemporaryDir dir;
  const QString path = dir.filePath("clamp.tmp");
  const int given[] = {-20, 0, 254, 255, 256, 100000};
  const int stored[] = {0, 0, 254, 255, 255, 255};
  TLayeredTempWriter w;
  ASSERT_TRUE(w.Open(path, 10, 10, 72, 6));
  for (int g : given) {
    ASSERT_TRUE(w.WriteLayer(g, 0, 0, true, QString::number(g), psdfix::Flat(2, 2, 0xFF102030)));
    ASSERT_TRUE(w.WriteLayer(g, 0, 0, true, QStringLiteral("empty"), TBitmap32()));
  }
  EXPECT_EQ(w.LayersWritten(), 6);
  EXPECT_EQ(w.LayersSkipped(), 6);
  ASSERT_TRUE(w.Finish());
  TLayeredTempHeader header;
  std::vector<TLayeredTempLayer> back;
  ASSERT_TRUE(ReadLayeredTemp(ReadFileBytes(path), header, back));
  ASSERT_EQ(back.size(), 6u);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].Opacity, stored[i]) << "given " << given[i];
    EXPECT_EQ(back[i].Name, QString::number(given[i]));
  }
}

// No failure touches the file already at the target path, whether a layer goes past the announced
// count, the writer is destroyed without Finish, or Open is refused. The target is only replaced
// by a successful Finish.
TEST(LayeredTemp, WriterFailuresLeaveThePreviousFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.tmp");
  ASSERT_TRUE(WriteFileBytes(path, "previous"));
  {  // more records than announced
    TLayeredTempWriter w;
    ASSERT_TRUE(w.Open(path, 10, 10, 72, 1));
    ASSERT_TRUE(w.WriteLayer(255, 0, 0, true, "one", psdfix::Flat(1, 1, 0xFF000000)));
    // Once a WriteLayer call has failed, Finish fails as well.
    EXPECT_FALSE(w.WriteLayer(255, 0, 0, true, "two", psdfix::Flat(1, 1, 0xFF000000)));
    EXPECT_TRUE(w.ErrorString().contains(QStringLiteral("слоёв больше"))) << w.ErrorString().toStdString();
    EXPECT_FALSE(w.Finish());
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("previous"));
  {  // never finished
    TLayeredTempWriter w;
    ASSERT_TRUE(w.Open(path, 10, 10, 72, 1));
    ASSERT_TRUE(w.WriteLayer(255, 0, 0, true, "one", psdfix::Flat(1, 1, 0xFF000000)));
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("previous"));

  struct Page {
    int w, h, dpi, count;
  } bad[] = {{0, 10, 300, 1},  {10, -1, 300, 1},  {70000, 10, 300, 1}, {10, 10, 0, 1},
             {10, 10, 40000, 1}, {10, 10, 300, -1}, {10, 10, 300, 40000}};
  for (const auto& p : bad) {
    TLayeredTempWriter w;
    EXPECT_FALSE(w.Open(path, p.w, p.h, p.dpi, p.count)) << p.w << "x" << p.h << " dpi " << p.dpi << " n " << p.count;
    EXPECT_FALSE(w.ErrorString().isEmpty());
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("previous"));
}

// A file-size limit met by the last bytes, written only as the file is
// finished: the finish fails with the system's reason, the previous file
// stays and no copy is left beside it.
TEST(LayeredTemp, AFileSizeLimitMetAtTheFinishFailsWithTheReason) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.tmp");
  ASSERT_TRUE(WriteFileBytes(path, "previous"));
  TLayeredTempWriter w;
  ASSERT_TRUE(w.Open(path, 10, 10, 72, 1));
  ASSERT_TRUE(w.WriteLayer(255, 0, 0, true, "one", psdfix::Flat(8, 8, 0xFF336699)));
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
  // process.
  const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  // 64 bytes is less than the 52-byte header plus one record and its picture, so the limit is met
  // during Finish.
  limit.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool finished = w.Finish();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, ignored);
  EXPECT_FALSE(finished);
  EXPECT_EQ(w.SystemReason().toStdString(), "Файл слишком велик");
  EXPECT_EQ(ReadFileBytes(path), QByteArray("previous"));
  // Hidden files are listed too, so a leftover temporary copy would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.tmp"});
}

// Every prefix of a good file, from 0 bytes up to one byte short, must be refused with a reason.
// This includes a cut right after a complete record, because the end marker is required.
TEST(LayeredTemp, ReaderRefusesEveryCutOfAGoodFile) {
  QTemporaryDir dir;
  const QByteArray good = TwoLayerFile(dir);
  for (const TReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    TLayeredTempHeader header;
    std::vector<TLayeredTempLayer> layers;
    ASSERT_TRUE(ReadLayers(way, good, header, layers));
    ASSERT_EQ(layers.size(), 2u);
    for (qsizetype n = 0; n < good.size(); ++n) {
      QString error;
      ASSERT_FALSE(ReadLayers(way, good.left(n), header, layers, &error)) << "cut at " << n;
      ASSERT_FALSE(error.isEmpty()) << "cut at " << n;
    }
  }
}

// Each case overwrites 1 or 4 bytes at an offset from TwoLayerFile's layout. It expects a refusal
// whose reason contains the given fragment, from both ways of reading.
TEST(LayeredTemp, ReaderRefusesDamagedFields) {
  QTemporaryDir dir;
  const QByteArray good = TwoLayerFile(dir);
  struct Case {
    const char* what;
    int at;
    int size;  // bytes replaced: 1 or 4
    int32_t value;
    const char* error;
  } cases[] = {
      {"signature length", 0, 4, 15, "подпись"},
      {"signature text", 4, 4, 0x00620062, "подпись"},
      {"zero width", 36, 4, 0, "размер страницы"},
      {"negative height", 40, 4, -5, "размер страницы"},
      {"width past the largest picture", 36, 4, 100000, "размер страницы"},
      {"zero resolution", 44, 4, 0, "разрешение"},
      {"negative layer count", 48, 4, -1, "число слоёв"},
      {"absurd layer count", 48, 4, 1000000, "число слоёв"},
      {"fewer layers announced than written", 48, 4, 1, "слоёв больше"},
      {"opacity above 255", 52, 4, 256, "непрозрачность 256"},
      {"negative opacity", 52, 4, -1, "непрозрачность -1"},
      {"visible flag 2", 64, 1, 2, "признак видимости"},
      {"negative name length", 65, 4, -3, "string"},
      {"absurd name length", 65, 4, 0x7FFFFFFF, "string"},
      {"broken PNG signature", 73, 4, 0x12345678, "PNG"},
      {"layer reaching past the coordinates", 56, 4, INT_MAX - 2, "наибольшую координату"},
  };
  for (const TReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    for (const auto& c : cases) {
      QByteArray bad = good;
      if (c.size == 1)
        bad[c.at] = static_cast<char>(c.value);
      else
        PutInt32(bad, c.at, c.value);
      TLayeredTempHeader header;
      std::vector<TLayeredTempLayer> layers;
      QString error;
      EXPECT_FALSE(ReadLayers(way, bad, header, layers, &error)) << c.what;
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.what << ": " << error.toStdString();
    }
    {
      // Even one byte after the end marker is refused.
      QByteArray bad = good + QByteArray("\0", 1);
      TLayeredTempHeader header;
      std::vector<TLayeredTempLayer> layers;
      QString error;
      EXPECT_FALSE(ReadLayers(way, bad, header, layers, &error));
      EXPECT_TRUE(error.contains(QStringLiteral("после метки конца"))) << error.toStdString();
    }
    {  // the end marker replaced by a valid opacity: the file ends inside a record
      QByteArray bad = good;
      PutInt32(bad, int(bad.size()) - 4, 5);
      TLayeredTempHeader header;
      std::vector<TLayeredTempLayer> layers;
      EXPECT_FALSE(ReadLayers(way, bad, header, layers));
    }
  }
}

// Read from its file piece by piece, a layer file cut short while it is read
// (before the header, inside the first picture, inside the second record)
// stops the reading with a reason that says so, and a picture read before
// the cut still decodes.
TEST(LayeredTemp, FileCutShortWhileReadIsAReadFailure) {
  QTemporaryDir dir;
  const QByteArray good = TwoLayerFile(dir);
  const QString path = dir.filePath("two.tmp");
  // The chunk type "IEND" is followed by its 4-byte CRC, so 8 bytes past its start is where the
  // first picture ends and the second record begins.
  const int secondRecord = int(good.indexOf("IEND")) + 8;  // after the first picture's last chunk
  struct Case {
    const char* what;
    // The cut shrinks the file while it is open, just before record number recordsBeforeCut is
    // read.
    int recordsBeforeCut;  // -1: the cut comes before the header is read
    int cutTo;
  } cases[] = {
      {"before the header", -1, 20},
      {"inside the first picture", 0, 90},
      {"inside the second record", 1, secondRecord + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(path, good));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TLayeredTempReader reader(file);
    auto cut = [&] { ASSERT_TRUE(QFile(path).resize(c.cutTo)); };
    if (c.recordsBeforeCut < 0) cut();
    TLayeredTempHeader header;
    std::vector<TLayeredTempRecord> records;
    // Starts as Error, so a failed ReadHeader also ends with Error.
    TLayeredTempReader::TStep step = TLayeredTempReader::TStep::Error;
    if (reader.ReadHeader(header)) {
      for (;;) {
        if (int(records.size()) == c.recordsBeforeCut) cut();
        TLayeredTempRecord r;
        step = reader.ReadRecord(r);
        if (step != TLayeredTempReader::TStep::Layer) break;
        records.push_back(std::move(r));
      }
    }
    EXPECT_EQ(step, TLayeredTempReader::TStep::Error);
    // Only records read completely before the cut are kept; the header case counts as 0.
    EXPECT_EQ(int(records.size()), std::max(c.recordsBeforeCut, 0));
    EXPECT_TRUE(reader.ReadFailed());
    EXPECT_TRUE(reader.ErrorString().contains(QStringLiteral("стал короче во время чтения"))) << reader.ErrorString().toStdString();
    // Only the cut inside the second record leaves a record read before it; that picture must
    // still decode.
    if (!records.empty()) {
      TBitmap32 pixels;
      QString error;
      ASSERT_TRUE(reader.DecodePicture(records[0], pixels, error)) << error.toStdString();
      EXPECT_EQ(pixels, psdfix::Graded(5, 4, 1));
    }
  }
}

// The reader accepts fewer records than announced, and the header keeps the announced number (14).
TEST(LayeredTemp, ReaderTakesFewerRecordsThanAnnounced) {
  QTemporaryDir dir;
  const QByteArray file = TwoLayerFile(dir, 14);
  TLayeredTempHeader header;
  std::vector<TLayeredTempLayer> layers;
  QString error;
  ASSERT_TRUE(ReadLayeredTemp(file, header, layers, &error)) << error.toStdString();
  EXPECT_EQ(header.LayerCount, 14);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[1].Name, QStringLiteral("Второй"));
  EXPECT_FALSE(layers[1].Visible);
  EXPECT_EQ(layers[1].Left, -7);
}

}  // namespace
