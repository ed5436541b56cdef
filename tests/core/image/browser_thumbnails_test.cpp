// Thumbnails of the file browser: what one file gives, and the loader that
// makes them on worker threads, reports them on the GUI thread, forgets the
// queue when the folder changes, makes a changed file again and keeps only so
// many.

#include "core/image/browser_thumbnails.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/base/parallel.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// A scene whose top quarter is red (or `top`) and the rest green, `w` x `h`
// upright, stored turned back by `turns` quarter turns (as a camera held
// sideways stores it).
TBitmap32 Scene(int w, int h, int turns = 0, TColor32 top = Color32(220, 0, 0)) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, y < h / 4 ? top : Color32(0, 200, 0));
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

// A maker that holds the worker on the first file it is given until Release(),
// so a test knows which file is being made while it changes the folder.
class THeldMaker {
 public:
  TThumbnailLoader::TMaker Maker() {
    return [this](const QString& file, int side) {
      {
        std::unique_lock g(fLock);
        fMade << file;
        if (fMade.size() == 1) {
          fChanged.notify_all();
          fChanged.wait(g, [&] { return fReleased; });
        }
      }
      return MakeBrowserThumbnail(file, side);
    };
  }
  // The first file, once a worker holds it.
  QString Held() {
    std::unique_lock g(fLock);
    fChanged.wait_for(g, std::chrono::seconds(20), [&] { return !fMade.isEmpty(); });
    return fMade.value(0);
  }
  void Release() {
    std::lock_guard g(fLock);
    fReleased = true;
    fChanged.notify_all();
  }
  QStringList Made() {
    std::lock_guard g(fLock);
    return fMade;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  QStringList fMade;
  bool fReleased = false;
};

// Releases the held worker before the loader waits for it, whatever happens.
struct TReleaseAtEnd {
  THeldMaker& maker;
  ~TReleaseAtEnd() { maker.Release(); }
};

// Waits until the loader has nothing left to make, then delivers the reports
// it posted on its way.
bool WaitIdle(const TThumbnailLoader& loader) {
  const bool idle = WaitFor([&] { return loader.Idle(); });
  QCoreApplication::processEvents();
  return idle;
}

TEST_F(ThumbnailLoaderTest, ACancelDropsTheQueueAndReportsNothingMore) {
  THeldMaker held;
  TThumbnailLoader loader(96, 100, 1, held.Maker());
  TReleaseAtEnd release{held};
  QStringList reported;
  loader.OnReady = [&](const QString& f) { reported << f; };
  for (const QString& f : fFiles) loader.Thumbnail(f);
  const QString busy = held.Held();
  ASSERT_FALSE(busy.isEmpty());
  loader.Cancel();
  held.Release();
  ASSERT_TRUE(WaitIdle(loader));
  // The one being made when the folder changed is kept but not reported; the
  // queued ones were never made.
  EXPECT_EQ(held.Made(), QStringList{busy});
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_EQ(loader.CachedCount(), 1);
  // Asked for again, a dropped file is made and reported as usual.
  const QString dropped = fFiles.first() == busy ? fFiles.last() : fFiles.first();
  loader.Thumbnail(dropped);
  ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }));
  EXPECT_TRUE(WaitIdle(loader));
  EXPECT_EQ(reported, QStringList{dropped});
  EXPECT_EQ(held.Made(), (QStringList{busy, dropped}));
}

TEST_F(ThumbnailLoaderTest, AFileBeingMadeWhenTheFolderChangesIsReportedWhenAskedForAgain) {
  THeldMaker held;
  TThumbnailLoader loader(96, 100, 1, held.Maker());
  TReleaseAtEnd release{held};
  QStringList reported;
  loader.OnReady = [&](const QString& f) { reported << f; };
  loader.Thumbnail(fFiles[0]);
  ASSERT_EQ(held.Held(), fFiles[0]);
  // Back to the same folder at once: the file is still being made.
  loader.Cancel();
  bool pending = false;
  EXPECT_TRUE(loader.Thumbnail(fFiles[0], &pending).isNull());
  EXPECT_TRUE(pending);
  held.Release();
  ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }));
  EXPECT_TRUE(WaitIdle(loader));
  EXPECT_EQ(reported, QStringList{fFiles[0]});
  // Made once: the worker was already making it from the same file.
  EXPECT_EQ(held.Made(), QStringList{fFiles[0]});
  EXPECT_EQ(loader.Thumbnail(fFiles[0], &pending).size(), QSize(96, 72));
  EXPECT_FALSE(pending);
}

TEST_F(ThumbnailLoaderTest, NoFileIsTakenWhileTheUsersWorkRunsOnTheWorkerPool) {
  if (ParallelThreads() < 2) GTEST_SKIP() << "one core: the user's work runs inline";
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  int blocked = 0;
  // The user's drawing, held in two pieces until the test lets it end.
  std::thread user([&] {
    ParallelFor(2, 1, [&](int, int) {
      std::unique_lock g(lock);
      ++blocked;
      changed.notify_all();
      changed.wait(g, [&] { return release; });
    });
  });
  auto letEnd = [&] {
    std::lock_guard g(lock);
    release = true;
    changed.notify_all();
  };
  {
    std::unique_lock g(lock);
    changed.wait(g, [&] { return blocked == 2; });
  }
  std::atomic<int> made{0};
  TThumbnailLoader loader(96, 100, 2, [&](const QString& f, int side) {
    made.fetch_add(1);
    return MakeBrowserThumbnail(f, side);
  });
  int reports = 0;
  loader.OnReady = [&](const QString&) { ++reports; };
  for (int i = 0; i < 3; ++i) loader.Thumbnail(fFiles[i]);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(made.load(), 0);
  EXPECT_FALSE(loader.Idle());
  letEnd();
  user.join();
  EXPECT_TRUE(WaitFor([&] { return reports == 3; }));
  EXPECT_EQ(made.load(), 3);
}

// The colour at the middle of the top rows and of the bottom rows.
std::pair<QRgb, QRgb> TopAndBottom(const QImage& image) {
  return {image.pixel(image.width() / 2, 1), image.pixel(image.width() / 2, image.height() - 2)};
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

TEST_F(ThumbnailLoaderTest, AFileChangedSinceItsThumbnailWasMadeIsMadeAgain) {
  QByteArray bmpRed, bmpBlue;
  {
    const QString a = fDir.filePath(QStringLiteral("red.bmp")), b = fDir.filePath(QStringLiteral("blue.bmp"));
    ASSERT_TRUE(SaveImageFile(a, Scene(400, 300)));
    ASSERT_TRUE(SaveImageFile(b, Scene(400, 300, 0, Color32(0, 0, 220))));
    bmpRed = ReadFile(a);
    bmpBlue = ReadFile(b);
    ASSERT_EQ(bmpRed.size(), bmpBlue.size());
  }
  const QByteArray landscape = Jpeg(Scene(400, 300)), portrait = Jpeg(Scene(300, 400));
  const QRgb red = qRgb(220, 0, 0), blue = qRgb(0, 0, 220), green = qRgb(0, 200, 0);
  struct TCase {
    const char* what;
    QString name;
    QByteArray before, after;
    QSize size;    // after
    QRgb top;      // after; the bottom is green
  } cases[] = {
      {"replaced by another photo", "photo.jpg", landscape, portrait, {72, 96}, red},
      {"rewritten with as many bytes", "same.bmp", bmpRed, bmpBlue, {96, 72}, blue},
      {"first seen half-copied", "copied.jpg", landscape.left(landscape.size() / 2), landscape, {96, 72}, red},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TThumbnailLoader loader(96, 100, 1);
    int reports = 0;
    loader.OnReady = [&](const QString&) { ++reports; };
    const QString file = fDir.filePath(c.name);
    WriteFile(file, c.before);
    loader.Thumbnail(file);
    ASSERT_TRUE(WaitFor([&] { return reports == 1; }));
    bool pending = true;
    const QImage first = loader.Thumbnail(file, &pending);
    EXPECT_FALSE(pending);

    WriteFile(file, c.after);
    // A file system that keeps times in whole seconds still sees a change.
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime);
    }
    // The old thumbnail stands in until the new one is made and reported.
    const QImage meanwhile = loader.Thumbnail(file, &pending);
    EXPECT_TRUE(pending);
    EXPECT_EQ(meanwhile.size(), first.size());
    EXPECT_TRUE(WaitFor([&] { return reports == 2; }));
    const QImage now = loader.Thumbnail(file, &pending);
    EXPECT_FALSE(pending);
    EXPECT_EQ(now.size(), c.size);
    if (now.size() == c.size) {
      const auto [top, bottom] = TopAndBottom(now);
      EXPECT_TRUE(Near(top, c.top)) << std::hex << top;
      EXPECT_TRUE(Near(bottom, green)) << std::hex << bottom;
    }
  }
}

// Writes `bytes` over the file so that its change time is later than it was:
// two writes within one tick of the file system's clock look the same age.
void WriteLater(const QString& file, const QByteArray& bytes) {
  const int64_t before = TThumbnailLoader::StampOf(file).ChangedNs;
  QElapsedTimer t;
  t.start();
  do {
    WriteFile(file, bytes);
    if (TThumbnailLoader::StampOf(file).ChangedNs > before) return;
    QThread::msleep(5);
  } while (t.elapsed() < 5000);
  ADD_FAILURE() << "the change time of " << file.toStdString() << " stays as it was";
}

// A maker that reads each file at once and then holds the thumbnail until the
// test lets that call end, so that the test decides in which order makes end.
class TGatedMaker {
 public:
  TThumbnailLoader::TMaker Maker() {
    return [this](const QString& file, int side) {
      const TBitmap32 made = MakeBrowserThumbnail(file, side);
      std::unique_lock g(fLock);
      const int call = fCalls++;
      fChanged.notify_all();
      fChanged.wait(g, [&] { return fAll || fOpen.contains(call); });
      return made;
    };
  }
  // True once `n` calls have read their file.
  bool Begun(int n) {
    std::unique_lock g(fLock);
    return fChanged.wait_for(g, std::chrono::seconds(20), [&] { return fCalls >= n; });
  }
  // Lets call `call` (from 0) end.
  void Open(int call) {
    std::lock_guard g(fLock);
    fOpen.insert(call);
    fChanged.notify_all();
  }
  void OpenAll() {
    std::lock_guard g(fLock);
    fAll = true;
    fChanged.notify_all();
  }
  int Calls() {
    std::lock_guard g(fLock);
    return fCalls;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  int fCalls = 0;
  QSet<int> fOpen;
  bool fAll = false;
};

// Lets every held make end before the loader waits for them.
struct TOpenAtEnd {
  TGatedMaker& maker;
  ~TOpenAtEnd() { maker.OpenAll(); }
};

// What a thumbnail shows: its size and the colour of its top, the rest green.
struct TPicture {
  QSize size;
  QRgb top;
};

bool Shows(const QImage& image, const TPicture& picture) {
  if (image.size() != picture.size) return false;
  const auto [top, bottom] = TopAndBottom(image);
  return Near(top, picture.top) && Near(bottom, qRgb(0, 200, 0));
}

// Two makes of one file, from its state before a change and after it, end in
// the reverse order.
TEST_F(ThumbnailLoaderTest, AThumbnailOfAnEarlierStateEndingLastNeverReplacesALaterOne) {
  const QRgb blue = qRgb(0, 0, 220);
  const QByteArray first = Jpeg(Scene(400, 300)), second = Jpeg(Scene(300, 400, 0, Color32(0, 0, 220))),
                   third = Jpeg(Scene(400, 300, 0, Color32(0, 0, 220)));
  const TPicture secondShown{{72, 96}, blue}, thirdShown{{96, 72}, blue};
  struct TCase {
    const char* what;
    bool changedAgain;  // once more, before the make of the first state ends
  } cases[] = {
      {"the later state is the file's now", false},
      {"the file changed again meanwhile", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = fDir.filePath(QStringLiteral("changing%1.jpg").arg(c.changedAgain));
    WriteFile(file, first);
    TGatedMaker gates;
    TThumbnailLoader loader(96, 100, 2, gates.Maker());
    TOpenAtEnd openAtEnd{gates};
    // What the browser paints at each report.
    std::vector<QImage> shown;
    loader.OnReady = [&](const QString& f) { shown.push_back(loader.Thumbnail(f)); };
    loader.Thumbnail(file);
    ASSERT_TRUE(gates.Begun(1));
    WriteLater(file, second);
    bool pending = false;
    loader.Thumbnail(file, &pending);
    EXPECT_TRUE(pending);
    ASSERT_TRUE(gates.Begun(2));
    gates.Open(1);
    ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
    if (c.changedAgain) WriteLater(file, third);
    gates.Open(0);
    ASSERT_TRUE(WaitIdle(loader));

    // The second state's thumbnail is held and shown, never the first's
    // again; while the third is made, it stands in for it.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Shows(shown[0], secondShown));
    const QImage now = loader.Thumbnail(file, &pending);
    EXPECT_EQ(pending, c.changedAgain);
    EXPECT_TRUE(Shows(now, secondShown));
    if (c.changedAgain) {
      ASSERT_TRUE(gates.Begun(3));
      gates.Open(2);
      ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }));
      EXPECT_TRUE(Shows(shown[1], thirdShown));
    }
    // Made once for each state, none of them again.
    EXPECT_TRUE(WaitIdle(loader));
    EXPECT_EQ(gates.Calls(), c.changedAgain ? 3 : 2);
  }
}

// As above, but the file changes once more while both workers are busy, so
// the make of its state now waits in the queue when the make of the first
// state ends: that end answers nothing, and the one report that follows
// shows the file as it is.
TEST_F(ThumbnailLoaderTest, AnEarlierStateEndingWhileTheFilesStateNowIsQueuedReportsNothing) {
  const QRgb blue = qRgb(0, 0, 220);
  const QByteArray first = Jpeg(Scene(400, 300)), second = Jpeg(Scene(300, 400, 0, Color32(0, 0, 220))),
                   third = Jpeg(Scene(400, 300, 0, Color32(0, 0, 220)));
  const TPicture secondShown{{72, 96}, blue}, thirdShown{{96, 72}, blue};
  const QString file = fDir.filePath(QStringLiteral("changing.jpg"));
  const QString other = fFiles[0];
  WriteFile(file, first);
  TGatedMaker gates;
  TThumbnailLoader loader(96, 100, 2, gates.Maker());
  TOpenAtEnd openAtEnd{gates};
  // What the browser paints at each report of the file, and whether that
  // was the thumbnail of the file as it is.
  std::vector<QImage> shown;
  std::vector<bool> stale;
  loader.OnReady = [&](const QString& f) {
    if (f != file) return;
    bool pending = false;
    shown.push_back(loader.Thumbnail(f, &pending));
    stale.push_back(pending);
  };
  loader.Thumbnail(file);
  ASSERT_TRUE(gates.Begun(1));  // call 0: the first state, held
  WriteLater(file, second);
  loader.Thumbnail(file);
  ASSERT_TRUE(gates.Begun(2));  // call 1: the second state
  gates.Open(1);
  ASSERT_TRUE(WaitFor([&] { return shown.size() == 1; }));
  EXPECT_TRUE(Shows(shown[0], secondShown));
  // The second worker is held by another file; the third state is queued.
  loader.Thumbnail(other);
  ASSERT_TRUE(gates.Begun(3));  // call 2: the other file, held
  WriteLater(file, third);
  bool pending = false;
  loader.Thumbnail(file, &pending);
  EXPECT_TRUE(pending);
  gates.Open(0);
  // The worker done with the first state takes the queued third.
  ASSERT_TRUE(gates.Begun(4));
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.size(), 1u);
  gates.Open(3);
  ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }));
  EXPECT_TRUE(Shows(shown[1], thirdShown));
  gates.OpenAll();
  ASSERT_TRUE(WaitIdle(loader));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(stale, (std::vector<bool>{false, false}));
  EXPECT_EQ(gates.Calls(), 4);
}

// A copy is under way in a folder the user leaves while its photo's thumbnail
// is being made; then the copy ends.
TEST_F(ThumbnailLoaderTest, AFileBeingMadeWhenTheFolderChangesIsLookedAtAgainOnlyIfAskedForAgain) {
  const QByteArray whole = Jpeg(Scene(400, 300));
  struct TCase {
    const char* what;
    bool askedAgain;
  } cases[] = {
      {"left for another folder", false},
      {"asked for again in the folder shown now", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    THeldMaker held;
    TThumbnailLoader loader(96, 100, 1, held.Maker());
    TReleaseAtEnd release{held};
    int reports = 0;
    loader.OnReady = [&](const QString&) { ++reports; };
    const QString file = fDir.filePath(QStringLiteral("copying%1.jpg").arg(c.askedAgain));
    WriteFile(file, whole.left(whole.size() / 2));
    loader.Thumbnail(file);
    ASSERT_EQ(held.Held(), file);
    loader.Cancel();
    if (c.askedAgain) loader.Thumbnail(file);
    held.Release();
    ASSERT_TRUE(WaitIdle(loader));
    EXPECT_EQ(reports, c.askedAgain ? 1 : 0);

    WriteLater(file, whole);
    if (c.askedAgain) {
      EXPECT_TRUE(WaitFor([&] { return reports == 2; }));
      EXPECT_EQ(held.Made().size(), 2);
    } else {
      // Several looks at the files still being written go by.
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 3 * TThumbnailLoader::kSettleCheckMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_EQ(reports, 0);
      EXPECT_EQ(held.Made().size(), 1);
    }
  }
}

// A copy writes the photo in place: the browser's list shows nothing new when
// the last bytes come, so nothing asks for the thumbnail again.
TEST_F(ThumbnailLoaderTest, APhotoStillBeingWrittenIsMadeAgainWhenItsLastBytesCome) {
  TThumbnailLoader loader(96, 100, 1);
  int reports = 0;
  loader.OnReady = [&](const QString&) { ++reports; };
  const QByteArray whole = Jpeg(Scene(400, 300));
  const QString file = fDir.filePath(QStringLiteral("copying.jpg"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(whole.left(whole.size() / 2));
  out.flush();
  loader.Thumbnail(file);
  ASSERT_TRUE(WaitFor([&] { return reports == 1; }));
  out.write(whole.mid(whole.size() / 2));
  out.close();
  ASSERT_TRUE(WaitFor([&] { return reports == 2; }));
  bool pending = true;
  const QImage now = loader.Thumbnail(file, &pending);
  EXPECT_FALSE(pending);
  ASSERT_EQ(now.size(), QSize(96, 72));
  EXPECT_TRUE(Near(TopAndBottom(now).second, qRgb(0, 200, 0)));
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
