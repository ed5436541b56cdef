// Runs the built converter program on good and damaged layer files: its exit
// status, its message on the standard error and the files it leaves.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "core/psd/layered_temp.h"
#include "tests/app/program_run.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/support/psd_reader.h"
#include "tests/support/test_env.h"

namespace {

apptest::TRun RunConverter(const QStringList& args) {
  return apptest::RunToEnd(QStringLiteral(ALBUMORA_PSD_CONVERTER_PATH), args);
}

void WriteLayerFile(const QString& path, int cutBytes = 0) {
  const auto specs = psdfix::PageLayers();
  TLayeredTempWriter w;
  ASSERT_TRUE(w.Open(path, 64, 48, 300, int(specs.size())));
  for (const auto& s : specs) ASSERT_TRUE(w.WriteLayer(s.opacity, s.left, s.top, s.visible, s.name, s.pixels));
  ASSERT_TRUE(w.Finish());
  if (cutBytes > 0) {
    QFile f(path);
    ASSERT_TRUE(f.resize(f.size() - cutBytes));
  }
}

TEST(PsdConverterProgram, TurnsTheLayerFileIntoAPsdAndRemovesIt) {
  QTemporaryDir dir;
  const QString dest = dir.filePath("Выпуск 2024.psd");
  const QString temp = LayeredTempPath(dest);
  WriteLayerFile(temp);
  const apptest::TRun r = RunConverter({temp, dest});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(temp));
  QFile f(dest);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  albumora::test::TPsdReadFile psd;
  QString error;
  ASSERT_TRUE(albumora::test::ReadPsd(f.readAll(), psd, &error)) << error.toStdString();
  const auto specs = psdfix::PageLayers();
  ASSERT_EQ(psd.Layers.size(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(psd.Layers[i].UnicodeName, specs[i].name);
    EXPECT_EQ(psd.Layers[i].Pixels, specs[i].pixels) << specs[i].name.toStdString();
  }
}

TEST(PsdConverterProgram, RefusesWithAMessageAndAnExitStatus) {
  struct Case {
    const char* what;
    int cutBytes;    // -1: no layer file at all
    int argsGiven;   // 2 is right
    bool destFolderMissing;
    int exitCode;
    const char* message;
  } cases[] = {
      {"damaged layer file", 7, 2, false, 1, "повреждён"},
      {"missing layer file", -1, 2, false, 1, "Невозможно открыть"},
      {"no arguments", 0, 0, false, 2, "Использование"},
      {"one argument", 0, 1, false, 2, "Использование"},
      {"three arguments", 0, 3, false, 2, "Использование"},
      {"target folder missing", 0, 2, true, 3, "Невозможно записать"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString dest = c.destFolderMissing ? dir.filePath("gone/page.psd") : dir.filePath("page.psd");
    const QString temp = dir.filePath("albconvert.tmp");
    if (c.cutBytes >= 0) WriteLayerFile(temp, c.cutBytes);
    QStringList args = {temp, dest, QStringLiteral("extra")};
    args = args.mid(0, c.argsGiven);
    const apptest::TRun r = RunConverter(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dest));
    EXPECT_EQ(QFile::exists(temp), c.cutBytes >= 0);  // a layer file that was not converted stays
  }
}

// The address sanitizer reserves far more address space than any limit
// below allows, so a sanitized converter cannot even start under one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A converter built without sanitizers: the one ALBUMORA_PLAIN_PSD_CONVERTER
// names (the test script builds one beside a sanitized build), else this
// build's own when it is plain; empty when there is none.
QString PlainConverterPath() {
  const QString named = qEnvironmentVariable("ALBUMORA_PLAIN_PSD_CONVERTER");
  if (!named.isEmpty()) return named;
  return kSanitized ? QString() : QStringLiteral(ALBUMORA_PSD_CONVERTER_PATH);
}

// Whether a message says nothing in English: apart from the file names it
// quotes and the format's name, no word of three or more Latin letters.
bool WithoutEnglish(QString message, const QStringList& fileNames) {
  for (const QString& name : fileNames) message.remove(name);
  message.remove(QStringLiteral("PSD"));
  return !message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
}

// A machine short of memory: the converter runs within 256 MB of address
// space. Pages of these sizes fit there only in part: the decoded picture,
// the layer's planes, the threads that pack them or the page itself run out
// of room (which, on a given machine, moves with the size and the timing of
// the threads), so each page is converted ten times. Each run ends by
// itself, converted or with a message that memory ran out and no file,
// never ended by the runtime and never calling the layer file damaged; the
// largest page never fits.
TEST(PsdConverterProgram, RunningOutOfMemoryEndsWithAMessage) {
  const QString converter = PlainConverterPath();
  if (converter.isEmpty())
    GTEST_SKIP() << "this converter is sanitized and cannot run within an address-space limit; "
                    "ALBUMORA_PLAIN_PSD_CONVERTER names none built without sanitizers";
  ASSERT_TRUE(QFileInfo(converter).isExecutable()) << "no converter program at " << converter.toStdString();
  constexpr int kRuns = 10;
  for (const int side : {4300, 4700, 5500, 6500, 8000}) {
    QTemporaryDir dir;
    const QString dest = dir.filePath("page.psd");
    const QString temp = LayeredTempPath(dest);
    {
      TBitmap32 pixels(side, side);
      pixels.Clear(0xFF336699);
      TLayeredTempWriter w;
      ASSERT_TRUE(w.Open(temp, side, side, 300, 1));
      ASSERT_TRUE(w.WriteLayer(255, 0, 0, true, QStringLiteral("Фон"), pixels));
      ASSERT_TRUE(w.Finish());
    }
    const QByteArray layerFile = albumora::test::ReadFileBytes(temp);
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(QStringLiteral("side %1, run %2").arg(side).arg(run + 1).toStdString());
      if (!QFile::exists(temp)) {
        ASSERT_TRUE(albumora::test::WriteFileBytes(temp, layerFile));  // a converted one was removed
      }
      QFile::remove(dest);
      QProcess p;
      p.setChildProcessModifier([] {
        const rlimit limit{256ull << 20, 256ull << 20};
        setrlimit(RLIMIT_AS, &limit);
      });
      p.start(converter, {temp, dest});
      ASSERT_TRUE(p.waitForStarted(30000)) << p.errorString().toStdString();
      ASSERT_TRUE(p.waitForFinished(120000));
      const QString err = QString::fromUtf8(p.readAllStandardError());
      ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
      EXPECT_FALSE(err.contains(QStringLiteral("terminate"))) << err.toStdString();
      EXPECT_FALSE(err.contains(QStringLiteral("повреждён"))) << err.toStdString();
      if (p.exitCode() == 0) {
        EXPECT_NE(side, 8000);
        EXPECT_TRUE(QFile::exists(dest));
      } else {
        EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
        // Shown to the user as it is, under the export's own message.
        EXPECT_TRUE(err.contains(QStringLiteral("недостаточно памяти"), Qt::CaseInsensitive)) << err.toStdString();
        EXPECT_TRUE(WithoutEnglish(err, {temp, dest})) << err.toStdString();
        EXPECT_FALSE(QFile::exists(dest));
        EXPECT_TRUE(QFile::exists(temp));  // kept for another try
      }
    }
  }
}

// The layer file cut short while the converter reads it, at several moments
// of its run: the converter ends by itself, converted (the cut came after
// the reading) or with a message that the file could not be read (or is
// damaged, when it was cut before it was opened), never brought down.
TEST(PsdConverterProgram, LayerFileCutShortWhileConvertedEndsWithAMessage) {
  QTemporaryDir dir;
  const QString dest = dir.filePath("page.psd");
  const QString temp = LayeredTempPath(dest);
  constexpr int kLayers = 24;
  {
    TLayeredTempWriter w;
    ASSERT_TRUE(w.Open(temp, 800, 600, 300, kLayers));
    for (int i = 0; i < kLayers; ++i)
      ASSERT_TRUE(w.WriteLayer(255, i * 20, i * 10, true, QStringLiteral("Слой %1").arg(i),
                               psdfix::Noise(300, 300, uint32_t(i + 1))));
    ASSERT_TRUE(w.Finish());
  }
  const QByteArray whole = albumora::test::ReadFileBytes(temp);
  for (const int delayMs : {0, 5, 10, 20, 40, 80, 160}) {
    SCOPED_TRACE(delayMs);
    ASSERT_TRUE(albumora::test::WriteFileBytes(temp, whole));
    QFile::remove(dest);
    QProcess p;
    p.start(QStringLiteral(ALBUMORA_PSD_CONVERTER_PATH), {temp, dest});
    ASSERT_TRUE(p.waitForStarted(30000)) << p.errorString().toStdString();
    QThread::msleep(static_cast<unsigned long>(delayMs));
    // Cut in place, as another program would: the converter's open file
    // shrinks under it. A converter already done has removed it.
    const bool cut = QFile(temp).resize(whole.size() / 3);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    if (p.exitCode() == 0) {
      EXPECT_TRUE(QFile::exists(dest));
      continue;
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Невозможно прочитать файл слоёв")) || err.contains(QStringLiteral("повреждён")))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(dest));
  }
}

}  // namespace
