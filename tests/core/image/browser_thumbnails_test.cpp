// Thumbnails of the file browser: what one file gives, and the loader that
// makes them on worker threads, reports them on the GUI thread, forgets the
// queue when the folder changes and keeps only so many.

#include "core/image/browser_thumbnails.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// A scene whose top quarter is red and the rest green, `w` x `h` upright,
// stored turned back by `turns` quarter turns (as a camera held sideways stores it).
TBitmap32 Scene(int w, int h, int turns = 0) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, y < h / 4 ? Color32(220, 0, 0) : Color32(0, 200, 0));
  for (int i = 0; i < (4 - turns) % 4; ++i) b.Rotate90();
  return b;
}

bool RedOnTop(const TBitmap32& b) {
  const TColor32 top = b.Pixel(b.Width() / 2, 1), below = b.Pixel(b.Width() / 2, b.Height() - 2);
  return RedOf(top) > 150 && GreenOf(top) < 80 && GreenOf(below) > 150 && RedOf(below) < 80;
}

QByteArray Jpeg(const TBitmap32& b) {
  QByteArray j;
  EncodeJPEGStream(b, j, 90);
  return j;
}

TEST(BrowserThumbnail, FromTheExifThumbnailOrAReducedDecodeUpright) {
  QTemporaryDir dir;
  struct TCase {
    const char* name;
    QByteArray bytes;
    QSize size;  // expected; empty: no thumbnail
  } cases[] = {
      // 1200 x 800 decodes at 1/8 (150 x 100) and shrinks to 96 x 64.
      {"plain.jpg", Jpeg(Scene(1200, 800)), {96, 64}},
      // Stored on its side with orientation 6: upright 800 x 1200.
      {"turned.jpg", JpegWithExif(Scene(800, 1200, 1), {6, 0, 0, {}}), {64, 96}},
      // The camera's thumbnail (here 160 x 120 of a 1600 x 1200 photo), turned too.
      {"exif.jpg", JpegWithExif(Scene(64, 48, 1), {8, 1600, 1200, Jpeg(Scene(160, 120, 3))}), {72, 96}},
      // Smaller than the thumbnail: kept as it is.
      {"small.png", QByteArray(), {40, 30}},
      {"broken.jpg", QByteArray(3000, 'x'), {0, 0}},
      {"missing.jpg", QByteArray(), {0, 0}},
  };
  ASSERT_TRUE(SaveImageFile(dir.filePath("small.png"), Scene(40, 30)));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.isEmpty()) WriteFile(dir.filePath(c.name), c.bytes);
    const TBitmap32 t = MakeBrowserThumbnail(dir.filePath(c.name), 96);
    EXPECT_EQ(QSize(t.Width(), t.Height()), c.size);
    if (!c.size.isEmpty()) {
      EXPECT_TRUE(RedOnTop(t));
    }
  }
}

// Runs the event loop until `done` or a few seconds have passed.
template <typename F>
bool WaitFor(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return done();
}

class ThumbnailLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    for (int i = 0; i < 12; ++i) {
      const QString f = fDir.filePath(QStringLiteral("p%1.jpg").arg(i));
      WriteFile(f, Jpeg(Scene(400, 300)));
      fFiles << f;
    }
  }
  QTemporaryDir fDir;
  QStringList fFiles;
};

TEST_F(ThumbnailLoaderTest, EachFileAskedForIsMadeOnceAndReportedOnTheGuiThread) {
  TThumbnailLoader loader(96, 100, 3);
  QStringList reported;
  bool offThread = false;
  loader.OnReady = [&](const QString& f) {
    reported << f;
    offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
  };
  for (const QString& f : fFiles) {
    bool pending = false;
    EXPECT_TRUE(loader.Thumbnail(f, &pending).isNull());
    EXPECT_TRUE(pending);
  }
  // Asked again while queued: still one thumbnail each.
  for (const QString& f : fFiles) loader.Thumbnail(f);
  ASSERT_TRUE(WaitFor([&] { return reported.size() >= fFiles.size(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(reported.size(), fFiles.size());
  reported.sort();
  QStringList expected = fFiles;
  expected.sort();
  EXPECT_EQ(reported, expected);
  EXPECT_FALSE(offThread);
  for (const QString& f : fFiles) {
    bool pending = true;
    const QImage t = loader.Thumbnail(f, &pending);
    EXPECT_FALSE(pending);
    EXPECT_EQ(t.size(), QSize(96, 72));
  }
}

TEST_F(ThumbnailLoaderTest, ACancelDropsTheQueueAndReportsNothingMore) {
  TThumbnailLoader loader(96, 100, 1);
  int reports = 0;
  loader.OnReady = [&](const QString&) { ++reports; };
  for (const QString& f : fFiles) loader.Thumbnail(f);
  loader.Cancel();
  // Whatever the worker was making when the folder changed is not reported.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(reports, 0);
  // At most the one being made then was finished; the rest were dropped.
  EXPECT_LE(loader.CachedCount(), 1);
  // Asked for again, a file is made and reported as usual.
  loader.Thumbnail(fFiles.last());
  EXPECT_TRUE(WaitFor([&] { return reports == 1; }));
}

TEST_F(ThumbnailLoaderTest, OnlyTheThumbnailsUsedLastAreKept) {
  TThumbnailLoader loader(96, 4, 2);
  int reports = 0;
  loader.OnReady = [&](const QString&) { ++reports; };
  for (const QString& f : fFiles) loader.Thumbnail(f);
  ASSERT_TRUE(WaitFor([&] { return reports == int(fFiles.size()); }));
  EXPECT_EQ(loader.CachedCount(), 4);
}

}  // namespace
