// Photos read for the project on worker threads: what one file gives (sizes,
// the stored JPEG, the reduced copy, icons around the head found, failures as
// data), adding the results to the project, and the queue that reads several
// files at once and hands them out in order.

#include "core/document/photo_import.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/image/exif_thumb.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TinyJpeg;
using albumora::test::TProjectEnv;

// A picture with an alpha of 0 everywhere, written as PNG.
void WriteTransparentPng(const QString& path, int w, int h) {
  TBitmap32 b(w, h);
  b.Clear(0x00336699);
  ASSERT_TRUE(SaveImageFile(path, b));
}

QByteArray JpegOf(int w, int h) { return TinyJpeg(w, h, 1); }

TEST(PhotoImport, ReadsEachFileOrSaysWhyNot) {
  TProjectEnv env;
  struct TCase {
    const char* name;
    std::function<void(const QString&)> write;  // null: no file
    bool ok;
    int width, height;    // the photo
    int reducedW, reducedH;
  } cases[] = {
      // The longer side of the copy is 800 pixels.
      {"wide.jpg", [](const QString& p) { TProjectEnv::WriteBytes(p, JpegOf(2000, 1500)); }, true, 2000, 1500, 800, 600},
      {"tall.JPG", [](const QString& p) { TProjectEnv::WriteBytes(p, JpegOf(900, 1700)); }, true, 900, 1700, 424, 800},
      // A smaller photo is kept whole.
      {"small.jpeg", [](const QString& p) { TProjectEnv::WriteBytes(p, JpegOf(40, 50)); }, true, 40, 50, 40, 50},
      {"clear.png", [](const QString& p) { WriteTransparentPng(p, 1700, 900); }, true, 1700, 900, 800, 424},
      {"garbage.jpg", [](const QString& p) { TProjectEnv::WriteBytes(p, QByteArray(5000, '\x5A')); }, false, 0, 0, 0, 0},
      {"empty.jpg", [](const QString& p) { TProjectEnv::WriteBytes(p, QByteArray()); }, false, 0, 0, 0, 0},
      {"jpeg-inside.png", [](const QString& p) { TProjectEnv::WriteBytes(p, JpegOf(30, 30)); }, false, 0, 0, 0, 0},
      {"missing.jpg", nullptr, false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = env.Root() + QString::fromLatin1(c.name);
    if (c.write) c.write(path);
    int searched = 0;
    QSize searchedSize;
    const TImportedPhoto r = ReadPhotoForImport(path, [&](const TBitmap32& pict) {
      ++searched;
      searchedSize = QSize(pict.Width(), pict.Height());
      return THeadFinding{};
    });
    EXPECT_EQ(r.FileName, path);
    EXPECT_EQ(r.Ok(), c.ok) << r.Error.toStdString();
    if (!c.ok) {
      EXPECT_FALSE(r.Error.isEmpty());
      EXPECT_FALSE(r.Reason.isEmpty());
      EXPECT_TRUE(r.Jpeg.isEmpty());
      EXPECT_TRUE(r.Reduced.Empty());
      EXPECT_EQ(searched, 0);
      continue;
    }
    EXPECT_EQ(QSize(r.Width, r.Height), QSize(c.width, c.height));
    EXPECT_EQ(QSize(r.Reduced.Width(), r.Reduced.Height()), QSize(c.reducedW, c.reducedH));
    // The head search sees the reduced copy, once.
    EXPECT_EQ(searched, 1);
    EXPECT_EQ(searchedSize, QSize(c.reducedW, c.reducedH));
    // The copy is opaque, as the stored JPEG is.
    EXPECT_EQ(r.Reduced.Pixel(r.Reduced.Width() / 2, r.Reduced.Height() / 2) >> 24, 0xFFu);
    TBitmap32 stored;
    DecodeJPEGStream(stored, r.Jpeg);
    EXPECT_EQ(QSize(stored.Width(), stored.Height()), QSize(c.width, c.height));
    EXPECT_EQ(r.IconSmall.Width(), IconSmallSize);
    EXPECT_EQ(r.IconLarge.Width(), IconLargeSize);
  }
}

// A JPEG with an EXIF block that holds only the Orientation tag (little-endian
// TIFF, one entry in IFD0).
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  const char ifd[] = {1, 0,                                // one entry
                      0x12, 0x01, 3, 0, 1, 0, 0, 0,        // Orientation, SHORT, 1 value
                      char(orientation), 0, 0, 0,          // the value
                      0, 0, 0, 0};                         // no next IFD
  tiff.append(ifd, sizeof ifd);
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  const int length = int(body.size()) + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1.append(char(length >> 8)).append(char(length & 0xFF)).append(body);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

// An upright scene 40 x 60 whose top fifth is red and the rest blue, stored
// turned as a camera held sideways or upside down stores it.
TBitmap32 StoredScene(int turnsToUpright) {
  TBitmap32 b(40, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x) b.SetPixel(x, y, y < 12 ? Color32(230, 20, 20) : Color32(20, 20, 230));
  TurnQuarters(b, 4 - turnsToUpright);
  return b;
}

bool RedOnTop(const TBitmap32& b) {
  const TColor32 top = b.Pixel(b.Width() / 2, 2), below = b.Pixel(b.Width() / 2, b.Height() - 3);
  return RedOf(top) > 150 && BlueOf(top) < 100 && BlueOf(below) > 150 && RedOf(below) < 100;
}

TEST(PhotoImport, ExifOrientationTurnsThePersonAndLeavesTheStoredPhoto) {
  TProjectEnv env;
  TalbProject project(env.Projects() + "turned.alw");
  const TFloatRect head{0.25f, 0.1f, 0.75f, 0.5f};  // found on the upright copy
  struct TCase {
    int orientation;  // 0: no EXIF block
    int turns;        // quarter turns clockwise to upright
  } cases[] = {{0, 0}, {1, 0}, {6, 1}, {3, 2}, {8, 3}, {2, 0}, {4, 2}, {5, 1}, {7, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    const TBitmap32 stored = StoredScene(c.turns);
    QByteArray jpeg;
    EncodeJPEGStream(stored, jpeg, 95);
    const QString path = env.Root() + QStringLiteral("o%1.jpg").arg(c.orientation);
    TProjectEnv::WriteBytes(path, c.orientation ? WithExifOrientation(jpeg, c.orientation) : jpeg);

    bool searchedUpright = false;
    const TImportedPhoto r = ReadPhotoForImport(path, [&](const TBitmap32& pict) {
      searchedUpright = RedOnTop(pict);
      return THeadFinding{true, head, {}};
    });
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    EXPECT_EQ(r.AngleOfSrcFile, c.turns);
    EXPECT_TRUE(searchedUpright);
    // The stored photo is the file's picture as it lies, not turned.
    TBitmap32 kept;
    DecodeJPEGStream(kept, r.Jpeg);
    EXPECT_EQ(QSize(kept.Width(), kept.Height()), QSize(stored.Width(), stored.Height()));
    EXPECT_EQ(QSize(r.Width, r.Height), QSize(stored.Width(), stored.Height()));

    const int index = AddImportedPhoto(project, r, 1);
    TalbPerson* p = project.FileList().Get(index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AngleOfSrcFile(), c.turns);
    EXPECT_EQ(QSize(p->BitmapWidth, p->BitmapHeight), QSize(40, 60));
    // The head area stays where it was found on the upright photo.
    EXPECT_EQ(p->HeadRect().Left, head.Left);
    EXPECT_EQ(p->HeadRect().Top, head.Top);
    EXPECT_EQ(p->HeadRect().Right, head.Right);
    EXPECT_EQ(p->HeadRect().Bottom, head.Bottom);
    TBitmap32 shown;
    ASSERT_TRUE(p->GetBitmap(shown));
    EXPECT_EQ(QSize(shown.Width(), shown.Height()), QSize(40, 60));
    EXPECT_TRUE(RedOnTop(shown));
  }
}

TEST(PhotoImport, AJpegEndingEarlyIsNotReadAndSaysWhy) {
  TProjectEnv env;
  TBitmap32 b(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) b.SetPixel(x, y, Color32(uint8_t(x * 255 / 300), uint8_t(y), uint8_t((x ^ y) & 255)));
  QByteArray jpeg;
  EncodeJPEGStream(b, jpeg, 90);
  const QString cut = env.Root() + "cut.jpg", whole = env.Root() + "whole.jpg";
  TProjectEnv::WriteBytes(cut, jpeg.left(jpeg.size() / 2));
  TProjectEnv::WriteBytes(whole, jpeg.left(jpeg.size() - 2));  // only the end marker missing
  int searched = 0;
  const THeadFinder finder = [&](const TBitmap32&) {
    ++searched;
    return THeadFinding{};
  };
  const TImportedPhoto r = ReadPhotoForImport(cut, finder);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Reason, kJpegCutShortText);
  EXPECT_TRUE(r.Jpeg.isEmpty());
  EXPECT_EQ(searched, 0);
  EXPECT_TRUE(ReadPhotoForImport(whole, finder).Ok());
}

TEST(PhotoImport, IconsAreCutAroundTheHeadFound) {
  TProjectEnv env;
  // Blue, with a red square in the upper left: the "head".
  TBitmap32 b(400, 300);
  b.Clear(Color32(20, 40, 220));
  for (int y = 30; y < 120; ++y)
    for (int x = 40; x < 130; ++x) b.SetPixel(x, y, Color32(220, 30, 30));
  const QString path = env.Root() + "head.png";
  ASSERT_TRUE(SaveImageFile(path, b));
  const TFloatRect head{40 / 400.f, 30 / 300.f, 130 / 400.f, 120 / 300.f};

  struct TCase {
    bool found;
    TColor32 centre;  // the colour in the middle of the large icon
  } cases[] = {{true, Color32(220, 30, 30)}, {false, Color32(20, 40, 220)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.found);
    const TImportedPhoto r = ReadPhotoForImport(path, [&](const TBitmap32&) {
      THeadFinding f;
      f.found = c.found;
      if (c.found) f.rect = head;
      f.error = c.found ? QString() : QStringLiteral("nothing");
      return f;
    });
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Head.found, c.found);
    EXPECT_EQ(r.Head.error, c.found ? QString() : QStringLiteral("nothing"));
    const TColor32 centre = r.IconLarge.Pixel(IconLargeSize / 2, IconLargeSize / 2);
    EXPECT_EQ(centre & 0xFFFFFF, c.centre & 0xFFFFFF);
  }
}

TEST(PhotoImport, AddedPhotosTakeCaptionDefaultFrameHeadAndPlace) {
  TProjectEnv env;
  TProjectEnv::WriteFrame(env.CommonAdditions() + "pupil.alf", 60, 30);
  TalbProject p(env.Projects() + "import.alw");
  p.SetDefFileFrame0("default.alf");
  p.SetDefFileFrame1("pupil.alf");
  env.WritePhoto(env.Root() + "first.jpg");
  ASSERT_EQ(p.AddPhoto(env.Root() + "first.jpg", 1), 0);
  p.ChangesList().Clear();
  p.SetChanged(false);

  const TFloatRect head{0.25f, 0.1f, 0.75f, 0.6f};
  struct TCase {
    const char* file;
    int level;
    bool found;
    int index;            // where the person lands
    const char* caption;  // the file name without folder and extension
  } cases[] = {
      {"Анна.Петрова.jpg", 1, true, 1, "Анна.Петрова"},
      {"Мария Ивановна.jpeg", 0, false, 0, "Мария Ивановна"},
      {"Пётр.png", 0, true, 1, "Пётр"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = env.Root() + QString::fromUtf8(c.file);
    if (path.endsWith(".png")) {
      TBitmap32 b(60, 80);
      b.Clear(Color32(100, 120, 140));
      ASSERT_TRUE(SaveImageFile(path, b));
    } else {
      TProjectEnv::WriteBytes(path, JpegOf(60, 80));
    }
    const TImportedPhoto r = ReadPhotoForImport(path, [&](const TBitmap32&) {
      THeadFinding f;
      f.found = c.found;
      f.rect = c.found ? head : TFloatRect{-1, -1, -1, -1};
      return f;
    });
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    p.ChangesList().Clear();
    const int index = AddImportedPhoto(p, r, c.level);
    EXPECT_EQ(index, c.index);
    const TalbPerson* person = p.FileList().Get(index);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->Level(), c.level);
    EXPECT_EQ(person->Scribe, QStringList{QString::fromUtf8(c.caption)});
    EXPECT_TRUE(person->isDefFileFrame);
    const TAlboFrame& frame = c.level == 0 ? p.DefFrame0() : p.DefFrame1();
    EXPECT_EQ(person->FileFrame, c.level == 0 ? QString("default.alf") : QString("pupil.alf"));
    EXPECT_EQ(person->TextCenterX, frame.TextCenterX);
    EXPECT_EQ(person->TextCenterY, frame.TextCenterY);
    EXPECT_EQ(person->HeadDefined(), c.found);
    // No crop is stored: until the user frames it, every drawing frames the
    // portrait from its head for the frame it is drawn in.
    EXPECT_FALSE(person->CropDefined());
    if (c.found) {
      EXPECT_EQ(person->HeadRect().Right, head.Right);
    }
    EXPECT_EQ(person->JPEGBuf, r.Jpeg);
    EXPECT_EQ(QSize(person->BitmapWidth, person->BitmapHeight), QSize(60, 80));
    EXPECT_EQ(person->FileName.right(ImageFileExt(path).size()), ImageFileExt(path));
    EXPECT_FALSE(person->IconLarge() == TBitmap32(IconLargeSize, IconLargeSize));  // made, not blank
    ASSERT_EQ(p.ChangesList().Count(), 1);
    EXPECT_EQ(p.ChangesList().GetEvent(0)->State, csNew);
    EXPECT_EQ(p.ChangesList().GetEvent(0)->Item, index);
    EXPECT_TRUE(p.Changed());
  }
  EXPECT_EQ(p.FileList().Count(), 4);

  // A file that could not be read adds nobody.
  const TImportedPhoto bad = ReadPhotoForImport(env.Root() + "missing.jpg", {});
  EXPECT_EQ(AddImportedPhoto(p, bad, 1), -1);
  EXPECT_EQ(p.FileList().Count(), 4);
}

// Small JPEG files in the test's folder.
QStringList WritePhotos(const TProjectEnv& env, int n) {
  QStringList files;
  for (int i = 0; i < n; ++i) {
    files << env.Root() + QStringLiteral("p%1.jpg").arg(i);
    TProjectEnv::WriteBytes(files.back(), TinyJpeg(24 + i, 30, i));
  }
  return files;
}

TEST(PhotoImportQueue, HandsOutEveryFileInListOrderWhateverTheTiming) {
  TProjectEnv env;
  QStringList files = WritePhotos(env, 12);
  files.insert(5, env.Root() + "missing.jpg");
  std::atomic<int> calls{0};
  TPhotoImportQueue q(files, [&](const TBitmap32& pict) {
    // Later files finish first now and then.
    std::this_thread::sleep_for(std::chrono::milliseconds((pict.Width() * 7) % 13));
    ++calls;
    return THeadFinding{};
  }, 4);
  EXPECT_EQ(q.Count(), 13);
  EXPECT_EQ(q.Threads(), 4);
  for (int i = 0; i < q.Count(); ++i) {
    const TImportedPhoto r = q.Take(i);
    EXPECT_EQ(r.FileName, files[i]);
    EXPECT_EQ(r.Ok(), i != 5) << i;
    if (r.Ok()) {
      EXPECT_EQ(r.Width, 24 + (i < 5 ? i : i - 1));
    }
  }
  EXPECT_EQ(calls.load(), 12);
  // An index given out before does not hang.
  EXPECT_FALSE(q.Take(3).Ok());
}

TEST(PhotoImportQueue, ReadsOnlyTheLookaheadPastTheLastFileTaken) {
  TProjectEnv env;
  const QStringList files = WritePhotos(env, 10);
  std::atomic<int> started{0};
  {
    TPhotoImportQueue q(files, [&](const TBitmap32&) {
      ++started;
      return THeadFinding{};
    }, 4, 3);
    // Nothing is taken: three files are read, and no more however long we wait.
    for (int t = 0; t < 200 && started.load() < 3; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(started.load(), 3);
    EXPECT_TRUE(q.Take(0).Ok());
    for (int t = 0; t < 200 && started.load() < 4; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started.load(), 4);
  }  // the queue ends with workers waiting for room: no hang
  EXPECT_EQ(started.load(), 4);
}

TEST(PhotoImportQueue, TheWaitingCallerKeepsRunning) {
  TProjectEnv env;
  const QStringList files = WritePhotos(env, 1);
  std::atomic<int> idleCalls{0};
  // The file is held back until the caller has been called while waiting.
  TPhotoImportQueue q(files, [&](const TBitmap32&) {
    for (int t = 0; t < 400 && idleCalls.load() < 3; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return THeadFinding{};
  });
  const TImportedPhoto r = q.Take(0, [&] { ++idleCalls; }, 5);
  EXPECT_TRUE(r.Ok());
  EXPECT_GE(idleCalls.load(), 3);
}

}  // namespace
