/*
 * Tests the picture file layer: saving and loading by extension, scaled JPEG decoding, handing
 * other formats to the Qt image reader, the Russian error texts for failed loads and saves, named
 * pipes, the global decode pixel limit, and the extension table behind the photo checks and the
 * open filter. Each test writes into its own QTemporaryDir and goes through LoadImageFile or
 * SaveImageFile. TScopedUiRecorder captures what the save path shows the user, so a test can
 * require that a save said nothing or exactly one message. SetDecodePixelLimit and
 * InjectAtomicWriteFailures change shared state, and the tests that use them set it back before
 * they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "core/base/atomicfile.h"
#include "core/base/sysreason.h"
#include "core/base/uiservices.h"
#include "core/image/bmp_codec.h"
#include "core/image/exif_thumb.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/image/pcx_codec.h"
#include "core/image/png_codec.h"
#include "core/image/tiff_codec.h"
#include "image_test_util.h"
#include "tests/support/test_env.h"

using namespace imgtest;

namespace {

TEST(ImageFile, SaveAndLoadEveryWritableExtension) {
  QTemporaryDir dir;
  const TBitmap32 src = Varied(41, 27);
  // PCX keeps no alpha, so its round trip is compared with the source forced opaque.
  TBitmap32 opaque = src;
  opaque.SetAlpha(255);
  // JPEG is lossy, so its cases use a smooth photo-like picture and MeanColourDiff, which averages
  // the three colour channels, instead of exact equality.
  const TBitmap32 photo = PhotoLike(41, 27);
  struct TCase {
    const char* name;
    const TBitmap32* picture;
    const TBitmap32* expected;  // null: lossy, compare within a tolerance
  } cases[] = {
      {"a.png", &src, &src},          {"a.PNG", &src, &src},       {"a.bmp", &src, &src},
      {"a.pcx", &src, &opaque},       {"a.jpg", &photo, nullptr}, {"a.JPEG", &photo, nullptr},
      {"a.jpe", &photo, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScopedUiRecorder ui;
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(SaveImageFile(path, *c.picture));
    // A successful save must not have shown the user any message.
    EXPECT_TRUE(ui->messages.empty());
    TBitmap32 back;
    ASSERT_TRUE(LoadImageFile(path, back));
    // Exact cases compare all four channels, alpha included.
    if (c.expected)
      EXPECT_EQ(MaxChannelDiff(*c.expected, back), 0);
    else
      EXPECT_LT(MeanColourDiff(photo, back), 1.5);
  }
}

TEST(ImageFile, JpegNamesDecodeScaledAndOthersIgnoreTheScale) {
  QTemporaryDir dir;
  const TBitmap32 photo = PhotoLike(40, 30);
  QByteArray jpeg, png;
  EncodeJPEGStream(photo, jpeg, 90);
  EncodePNGStream(photo, png);
  struct TCase {
    const char* name;
    const QByteArray* bytes;
    int w, h;
  } cases[] = {
      {"p.JPG", &jpeg, 20, 15},
      {"p.jpe", &jpeg, 20, 15},
      {"no_extension", &jpeg, 20, 15},  // a name without extension is read as JPEG
      {"p.png", &png, 40, 30},
      {"p.pcl", &png, 40, 30},  // ".pcl" files are PNG
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    WriteFile(path, *c.bytes);
    TBitmap32 b;
    // Scale 1 halves a JPEG in each direction, 40 × 30 to 20 × 15; PNG data, even under a .pcl
    // name, comes back full size.
    ASSERT_TRUE(LoadImageFile(path, b, 1));
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(b.Height(), c.h);
  }
}

TEST(ImageFile, OldPcxFilesHoldingBmpDataStillLoad) {
  QTemporaryDir dir;
  const TBitmap32 src = Varied(9, 5);
  QByteArray bmp;
  EncodeBMPStream(src, bmp);
  const QString path = dir.filePath(QStringLiteral("old.pcx"));
  // BMP bytes under a .pcx name still load exactly, unlike a .png name holding JPEG data, which
  // the failure test expects to be refused.
  WriteFile(path, bmp);
  TBitmap32 b;
  ASSERT_TRUE(LoadImageFile(path, b));
  EXPECT_EQ(MaxChannelDiff(src, b), 0);
}

TEST(ImageFile, OtherFormatsGoThroughTheImageReader) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.ppm"));
  const TBitmap32 src = PhotoLike(7, 5);
  // PPM is not in the format table, so the load is handed on to the Qt image reader.
  ASSERT_TRUE(src.ToQImage().convertToFormat(QImage::Format_RGB32).save(path, "PPM"));
  TBitmap32 b;
  ASSERT_TRUE(LoadImageFile(path, b));
  EXPECT_EQ(MaxChannelDiff(src, b), 0);
}

// Every failure to load a picture file is told in Russian: a file that cannot
// be had by its name and the system's reason, a picture that is damaged or of
// a kind not read by the file's name and, on a line of its own, what is wrong
// with it; a library's own text only follows our words.
TEST(ImageFile, LoadFailuresThrowAndLeaveTheBitmap) {
  QTemporaryDir dir;
  QByteArray jpeg, png;
  EncodeJPEGStream(PhotoLike(8, 8), jpeg, 90);
  EncodePNGStream(PhotoLike(8, 8), png);
  QByteArray pcx9(128, '\0');  // a PCX header of a version after 5
  pcx9[0] = 0x0A;
  // Offset 1 is the version and offset 2 the encoding, which the expected message reports back as
  // version 9, compression 1.
  pcx9[1] = 9;
  pcx9[2] = 1;
  // How each case prepares its path: write the bytes, create nothing, or create a folder of that
  // name.
  enum TMake { kFile, kNothing, kFolder };
  // Every decoder failure shares this first line, ended by \r, so the specific reason follows on a
  // line of its own.
  const QString decoder = QStringLiteral("Невозможно прочитать изображение из файла \"%1\".\r");
  struct TCase {
    const char* name;
    QByteArray bytes;
    TMake make;
    QString message;     // %1: the file's path
    bool libraryFollows;  // the message is followed by the library's text
  } cases[] = {
      // not a JPEG name: the whole extension decides
      {"p.jp", jpeg, kFile, "Файл \"%1\" не читается: изображения с расширением .jp не поддерживаются", false},
      {"p.xyz", jpeg, kFile, "Файл \"%1\" не читается: изображения с расширением .xyz не поддерживаются", false},
      {"p.jpg", QByteArray(), kFile, decoder + "Нет данных изображения JPEG", false},
      {"p.png", jpeg, kFile, decoder + "Данные не являются изображением PNG", false},  // wrong content for the name
      {"cut.png", png.left(png.size() / 2), kFile, decoder + "Изображение PNG повреждено: данные обрываются", false},
      {"p.bmp", QByteArray("BM\0\0\0\0", 6), kFile, decoder + "Изображение BMP повреждено: файл слишком короткий",
       false},
      {"p.pcx", pcx9, kFile, decoder + "Такое изображение PCX не поддерживается: версия 9, способ сжатия 1", false},
      {"p.tif", QByteArray("II*\0garbage", 11), kFile, decoder + "Изображение TIFF не читается: ", true},
      {"p.gif", QByteArray("GIF89a broken"), kFile, decoder + "Изображение GIF не читается: ", true},
      {"missing.jpg", QByteArray(), kNothing, "Невозможно открыть файл \"%1\": Папка или файл не существует", false},
      {"missing.png", QByteArray(), kNothing, "Невозможно открыть файл \"%1\": Папка или файл не существует", false},
      {"missing.gif", QByteArray(), kNothing, "Невозможно открыть файл \"%1\": Папка или файл не существует", false},
      {"folder.bmp", QByteArray(), kFolder, "Невозможно открыть файл \"%1\": Указана папка, а не файл", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (c.make == kFile) WriteFile(path, c.bytes);
    if (c.make == kFolder) {
      ASSERT_TRUE(QDir().mkdir(path));
    }
    // A bitmap of known contents: the check at the end requires a failed load to leave its size
    // and pixels unchanged.
    TBitmap32 b(2, 2);
    b.Clear(0xFF010203u);
    const TBitmap32 before = b;
    // The path is filled in only when the text has a %1 placeholder.
    const std::string expected = (c.message.contains(u'%') ? c.message.arg(path) : c.message).toStdString();
    try {
      LoadImageFile(path, b);
      // Reached only if LoadImageFile returned without throwing.
      ADD_FAILURE() << "loaded";
    } catch (const EImageError& e) {
      const std::string said = e.what();
      // For TIFF and GIF only our prefix is fixed; the library's own text must follow, so the
      // message has to be longer than the prefix.
      if (c.libraryFollows) {
        EXPECT_EQ(said.substr(0, expected.size()), expected);
        EXPECT_GT(said.size(), expected.size());
      } else {
        EXPECT_EQ(said, expected);
      }
    }
    EXPECT_TRUE(b == before);
  }
}

// A named pipe under a picture's name is refused at once, with the reason,
// by every way a picture file is read; opening it to read would wait for a
// writer that never comes.
TEST(ImageFile, ANamedPipeIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString reason = QStringLiteral("Это не обычный файл, а именованный канал, устройство или сокет");
  // What each reader says: the error it threw, or its result.
  const auto thrown = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const EImageError& e) {
      return QString::fromUtf8(e.what());
    }
    // A reader that returns normally is reported as "read", which matches no expected text.
    return QStringLiteral("read");
  };
  const struct {
    const char* name;
    std::function<QString(const QString&)> read;
    bool withReason;  // else it only reports no turn
  } cases[] = {
      {"p.jpg", [&](const QString& path) { return thrown([&] { TBitmap32 b; LoadImageFile(path, b, 2); }); }, true},
      {"p.png", [&](const QString& path) { return thrown([&] { TBitmap32 b; LoadImageFile(path, b); }); }, true},
      // through the image reader
      {"p.ppm", [&](const QString& path) { return thrown([&] { TBitmap32 b; LoadImageFile(path, b); }); }, true},
      {"thumb.jpg", [&](const QString& path) { return thrown([&] { TBitmap32 b; LoadExifThumbnail(path, b); }); }, true},
      {"turns.jpg", [](const QString& path) { return QString::number(LoadExifQuarterTurns(path)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    // TIdleFifo makes a named pipe at the path with no writer; a blocking open for reading would
    // hang on it.
    const albumora::test::TIdleFifo fifo(path);
    ASSERT_TRUE(fifo.Made());
    QElapsedTimer timer;
    timer.start();
    const QString said = c.read(path);
    // Refusal must be immediate: a full second would mean the reader waited on the pipe.
    EXPECT_LT(timer.elapsed(), 1000);
    // LoadExifQuarterTurns reports no error, only a count, so for the pipe it must give 0 quarter
    // turns.
    if (c.withReason)
      EXPECT_EQ(said.toStdString(),
                QStringLiteral("Невозможно открыть файл \"%1\": %2").arg(path, reason).toStdString());
    else
      EXPECT_EQ(said, QStringLiteral("0"));
  }
}

TEST(ImageFile, FailedSavesReturnFalseAndKeepThePreviousFile) {
  QTemporaryDir dir;
  const TBitmap32 pic = PhotoLike(6, 4);
  struct TCase {
    const char* name;
    QString path;
    const TBitmap32* picture;
    int injectedFailures;
    int systemError;  // the reason given after the fixed text (0: none)
  };
  const TBitmap32 empty;
  const TCase cases[] = {
      {"unknown extension", dir.filePath(QStringLiteral("p.gif")), &pic, 0, 0},
      {"read-only format", dir.filePath(QStringLiteral("p.tif")), &pic, 0, 0},
      {"no extension", dir.filePath(QStringLiteral("noext")), &pic, 0, 0},
      {"missing folder", dir.filePath(QStringLiteral("no/such/folder/p.jpg")), &pic, 0, ENOENT},
      {"disk full", dir.filePath(QStringLiteral("p.png")), &pic, 1, ENOSPC},
      {"empty picture", dir.filePath(QStringLiteral("p.bmp")), &empty, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The parent folder exists in every case but the missing-folder one, and only there is no
    // previous file written.
    const bool existed = QFileInfo(c.path).dir().exists();
    if (existed) WriteFile(c.path, QByteArray("previous contents"));
    TScopedUiRecorder ui;
    // Sets how many atomic writes fail, one for the disk-full case; it is reset to 0 right after
    // the save, before any ASSERT below could end the test with failures still armed.
    InjectAtomicWriteFailures(c.injectedFailures);
    EXPECT_FALSE(SaveImageFile(c.path, *c.picture));
    InjectAtomicWriteFailures(0);
    ASSERT_EQ(ui->messages.size(), 1u);
    const auto& m = ui->messages[0];
    // The message is the fixed text, the path and the picture's size, 0 × 0 for the empty picture;
    // a system reason, when there is one, goes on its own line after \r.
    QString expected = QStringLiteral("Cохранение в %1 не выполнено!\rРазмер %2x%3")
                           .arg(c.path)
                           .arg(c.picture->Width())
                           .arg(c.picture->Height());
    if (c.systemError != 0) expected += u'\r' + SystemReasonText(c.systemError);
    EXPECT_EQ(m.text, expected);
    EXPECT_EQ(m.caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(m.buttons, mbOK | mbCancel);
    // A failed save must leave the earlier file's bytes as they were.
    if (existed) {
      EXPECT_EQ(ReadFile(c.path), QByteArray("previous contents"));
    }
  }
  // Nothing but the files written above: no temporaries left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST(ImageFile, EveryReaderChecksThePixelLimitFirst) {
  const TBitmap32 pic = PhotoLike(16, 16);
  QByteArray jpeg, png, bmp, pcx;
  EncodeJPEGStream(pic, jpeg, 90);
  EncodePNGStream(pic, png);
  EncodeBMPStream(pic, bmp);
  EncodePCXStream(pic, pcx);
  TTiffSpec t;
  t.width = 16;
  t.height = 16;
  t.data = Interleaved(pic, 3);
  const QByteArray tiff = WriteTiff(t);
  struct TCase {
    const char* name;
    std::function<void(TBitmap32&)> decode;
  } cases[] = {
      {"JPEG", [&](TBitmap32& b) { DecodeJPEGStream(b, jpeg); }},
      {"PNG", [&](TBitmap32& b) { DecodePNGStream(b, png); }},
      {"BMP", [&](TBitmap32& b) { DecodeBMPStream(b, bmp); }},
      {"PCX", [&](TBitmap32& b) { DecodePCXStream(b, pcx); }},
      {"TIFF", [&](TBitmap32& b) { DecodeTIFFStream(b, tiff); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b;
    // 16 × 16 is 256 pixels: a limit of 255 must be refused with the size in the message and 256
    // accepted, so the limit is the largest pixel count still allowed.
    SetDecodePixelLimit(255);
    try {
      c.decode(b);
      ADD_FAILURE() << "no exception";
    } catch (const EImageError& e) {
      EXPECT_EQ(std::string(e.what()), "Изображение " + std::string(c.name) + " слишком велико: 16 x 16 точек");
    }
    SetDecodePixelLimit(256);
    EXPECT_NO_THROW(c.decode(b));
    EXPECT_EQ(b.Width(), 16);
  }
  // The limit is global; setting it back to the full value lets later tests decode normally.
  SetDecodePixelLimit(kMaxBitmapPixels);
}

TEST(ImageFile, PhotoExtensionsComeFromTheTable) {
  // The list follows the format table's order, upper-cased and joined by "; ".
  EXPECT_EQ(PhotoExtensions(), QStringLiteral(".JPG; .JPEG; .JPE; .BMP; .PCX; .PNG; .PCL; .TIF; .TIFF"));
  struct TCase {
    const char* name;
    bool photo;
  } cases[] = {
      {"a.jpg", true},    {"A.JPEG", true},  {"b.Tif", true},   {"c.pcl", true},        {"d.jp", false},
      {"e.ti", false},    {"f.gif", false},  {"noext", false},  {"g.", false},          {"dir.jpg/file", false},
      {"h.webp", false},  {"i.bmp", true},   {"j.tiff", true},  {"k.T", false},         {"l.JPE", true},
      {"m.jpg;", false},  {"n.jpgx", false},
  };
  // A name counts as a photo only when its whole last extension, in any case, is in the table:
  // "dir.jpg/file" fails because only the last path part is looked at, and "g.", "m.jpg;" and
  // "n.jpgx" because their extension is no exact match.
  for (const TCase& c : cases) EXPECT_EQ(IsPhotoFileName(QString::fromLatin1(c.name)), c.photo) << c.name;
  // ImageFileExt takes the suffix from the file name alone, so a dot in a folder name gives
  // nothing, and it keeps only the last suffix with its case.
  EXPECT_EQ(ImageFileExt(QStringLiteral("/a.b/c")), QString());
  EXPECT_EQ(ImageFileExt(QStringLiteral("/a/c.tar.GZ")), QStringLiteral(".GZ"));
}

TEST(ImageFile, OpenFilterListsEveryReadableFormat) {
  const QString f = ImageOpenFilter();
  // The all-pictures entry comes first and lists the table's masks in order.
  EXPECT_TRUE(f.startsWith(QStringLiteral("Все изображения (*.jpg;*.jpeg;*.jpe;*.bmp;*.pcx;*.png;*.pcl;*.tif;*.tiff")));
  EXPECT_TRUE(f.contains(QStringLiteral("|JPEG Image File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|")));
  EXPECT_TRUE(f.contains(QStringLiteral("|Bitmaps (*.bmp)|*.bmp|")));
  // Formats read only by the Qt reader, such as PPM, are in the filter too; with n description and
  // mask pairs joined by '|' the bar count is 2n − 1, which is odd.
  EXPECT_TRUE(f.contains(QStringLiteral("*.ppm")));
  // Pairs of description and masks.
  EXPECT_EQ(f.count(QLatin1Char('|')) % 2, 1);
  // Each table format must be found from an upper-cased extension as that very entry, so lookup
  // ignores case, and must appear as a mask in the filter.
  for (const TImageFormat& fmt : ImageFormats()) {
    EXPECT_EQ(FindImageFormat(QStringLiteral("x") + fmt.ext.toUpper()), &fmt);
    EXPECT_TRUE(f.contains(QStringLiteral("*") + fmt.ext));
  }
}

TEST(ImageFile, LetterboxKeepsTheAspectOnWhite) {
  struct TCase {
    const char* name;
    int sw, sh, dw, dh;
    QRect picture;  // where the source lands
  } cases[] = {
      // 200 x 100 into 50 x 50: h = 25, top = Round(25) div 2 = 12, bottom = Round(75) div 2 = 37.
      {"wide", 200, 100, 50, 50, QRect(0, 12, 50, 25)},
      // 30 x 90 into 40 x 30: w = 10, left = Round(30) div 2 = 15, right = Round(50) div 2 = 25.
      {"tall", 30, 90, 40, 30, QRect(15, 0, 10, 30)},
      {"same aspect", 20, 10, 40, 20, QRect(0, 0, 40, 20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 src(c.sw, c.sh);
    src.Clear(Color32(200, 10, 10, 0));  // transparent: shows its colour on an opaque target
    TBitmap32 dst(c.dw, c.dh);
    // The landed pixels must equal Color32(200, 10, 10), so the source's zero alpha does not carry
    // into the target, and everything outside them must be white.
    DrawLetterboxed(src, dst);
    ASSERT_EQ(dst.Width(), c.dw);
    // Drawing sets the source's resampler to linear, a change the caller keeps.
    EXPECT_EQ(src.Resampler, TResamplerKind::rkLinear);
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        const TColor32 p = dst.Pixel(x, y);
        const TColor32 expected = c.picture.contains(x, y) ? Color32(200, 10, 10) : Color32(255, 255, 255);
        ASSERT_EQ(p, expected) << x << "," << y;
      }
  }
  // An empty source still leaves the whole target white.
  TBitmap32 empty, dst(4, 4);
  DrawLetterboxed(empty, dst);
  EXPECT_EQ(dst.Pixel(2, 2), Color32(255, 255, 255));
}

}  // namespace
