// Persons and the person list: setters, photo storage, list order and the
// person records of project files and old ini projects.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/inifile.h"
#include "core/document/item_records.h"
#include "core/document/person.h"
#include "core/image/image_error.h"
#include "core/image/jpeg_codec.h"
#include "core/image/png_codec.h"
#include "core/settings/appconsts.h"
#include "tests/core/document/project_file_builder.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::BuildProjectFile;
using albumora::test::HalvesJpeg;
using albumora::test::TinyJpeg;
using albumora::test::TPersonRec;
using albumora::test::TProjectImage;
using albumora::test::TwoHalves;
using albumora::test::WritePng;

bool Near(TColor32 a, TColor32 b, int tol = 24) {
  return std::abs(RedOf(a) - RedOf(b)) <= tol && std::abs(GreenOf(a) - GreenOf(b)) <= tol &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tol;
}

// A square icon of one colour.
TBitmap32 Filled(int side, TColor32 c) {
  TBitmap32 b(side, side);
  b.Clear(c);
  return b;
}

bool SameRect(const TFloatRect& a, const TFloatRect& b) {
  auto eq = [](float x, float y) { return std::abs(x - y) < 1e-6f; };
  return eq(a.Left, b.Left) && eq(a.Top, b.Top) && eq(a.Right, b.Right) && eq(a.Bottom, b.Bottom);
}

TEST(Person, QuarterTurnsTurnADefinedHeadAreaWithThePhoto) {
  struct TCase {
    int from, to;
    TFloatRect head, expected;
    int stored;
  };
  const TFloatRect h{0.2f, 0.1f, 0.5f, 0.4f};
  const TFloatRect unset{-1, -1, -1, -1};
  const TCase cases[] = {
      {0, 1, h, {0.6f, 0.2f, 0.9f, 0.5f}, 1},
      {1, 0, {0.6f, 0.2f, 0.9f, 0.5f}, h, 0},
      {0, 2, h, {0.5f, 0.6f, 0.8f, 0.9f}, 2},
      {0, 3, h, {0.1f, 0.5f, 0.4f, 0.8f}, 3},
      {3, 0, {0.1f, 0.5f, 0.4f, 0.8f}, h, 0},
      {0, 5, h, {0.6f, 0.2f, 0.9f, 0.5f}, 1},   // reduced to its two low bits
      {0, -1, h, {0.1f, 0.5f, 0.4f, 0.8f}, 3},  // "+ 3" turns kept modulo 4
      {0, 1, unset, unset, 1},
      {2, 2, h, h, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    TalbPerson p(QString{});
    p.SetAngleOfSrcFile(c.from);
    p.SetHeadRect(c.head);
    p.SetAngleOfSrcFile(c.to);
    EXPECT_EQ(p.AngleOfSrcFile(), c.stored);
    EXPECT_TRUE(SameRect(p.HeadRect(), c.expected))
        << p.HeadRect().Left << " " << p.HeadRect().Top << " " << p.HeadRect().Right << " " << p.HeadRect().Bottom;
  }
}

TEST(Person, SimpleSettersAndDefaults) {
  TalbPerson p(QStringLiteral("a.alw"), 25, 31.25, QStringLiteral("/pics/"));
  EXPECT_EQ(p.Number, -1);
  EXPECT_EQ(p.X, -2.0);
  EXPECT_EQ(p.autoY, -2.0);
  EXPECT_EQ(p.BitmapWidth, -1);
  EXPECT_FALSE(p.HeadDefined());
  EXPECT_EQ(p.IconSmall().Width(), 32);
  EXPECT_EQ(p.IconLarge().Height(), 48);
  EXPECT_EQ(p.Level(), 0);
  EXPECT_EQ(p.RLut()[77], 77);

  p.SetLevel(7);
  EXPECT_EQ(p.Level(), 1);
  p.SetLevel(-3);
  EXPECT_EQ(p.Level(), 0);

  p.Scale = 2.0;
  EXPECT_DOUBLE_EQ(p.Width_mm(), 50.0);
  EXPECT_DOUBLE_EQ(p.Height_mm(), 62.5);

  p.FileName = QStringLiteral("00000003.jpg");
  EXPECT_EQ(p.Caption(), QStringLiteral("00000003.jpg"));
  p.Scribe << QStringLiteral("Иванов Иван") << QStringLiteral("5 Б");
  EXPECT_EQ(p.Caption(), QStringLiteral("Иванов Иван"));

  p.SetHeadRect({0, 0, 1, 1.5f});
  EXPECT_FALSE(p.HeadDefined());
  p.SetHeadRect({0, 0, 1, 1});
  EXPECT_TRUE(p.HeadDefined());
}

TEST(Person, GetBitmapTurnsThePhotoClockwise) {
  const TColor32 red = Color32(220, 30, 30), blue = Color32(30, 30, 220);
  const QByteArray jpeg = HalvesJpeg(64, 32, red, blue);
  struct TCase {
    int turns;
    int w, h;
    QPoint redAt, blueAt;
  };
  const TCase cases[] = {
      {0, 64, 32, {8, 16}, {56, 16}},
      {1, 32, 64, {16, 8}, {16, 56}},  // the left side goes to the top
      {2, 64, 32, {56, 16}, {8, 16}},
      {3, 32, 64, {16, 56}, {16, 8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.turns);
    TalbPerson p(QString{});
    p.JPEGBuf = jpeg;
    p.SetAngleOfSrcFile(c.turns);
    TBitmap32 photo;
    ASSERT_TRUE(p.GetBitmap(photo));
    EXPECT_EQ(photo.Width(), c.w);
    EXPECT_EQ(photo.Height(), c.h);
    EXPECT_EQ(p.BitmapWidth, c.w);
    EXPECT_EQ(p.BitmapHeight, c.h);
    EXPECT_TRUE(Near(photo.Pixel(c.redAt.x(), c.redAt.y()), red));
    EXPECT_TRUE(Near(photo.Pixel(c.blueAt.x(), c.blueAt.y()), blue));
  }
}

TEST(Person, ReducedDecodeKeepsTheFullSizeAndReportsTheScale) {
  TalbPerson p(QString{});
  p.JPEGBuf = TinyJpeg(800, 600);
  p.SetAngleOfSrcFile(1);
  TBitmap32 photo;
  double sx = 0, sy = 0;
  ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy));
  EXPECT_EQ(photo.Width(), 150);  // 1/4 of 600, turned
  EXPECT_EQ(photo.Height(), 200);
  EXPECT_DOUBLE_EQ(sx, 0.25);
  EXPECT_DOUBLE_EQ(sy, 0.25);
  EXPECT_EQ(p.BitmapWidth, 600);
  EXPECT_EQ(p.BitmapHeight, 800);
}

// Only the rows above the crop's bottom are decoded of a reduced photo: the
// scale is that of the whole decode, the rows are its rows, and the rows kept
// serve later draws that need no more, never one that needs the whole photo.
// Turned upside down, its top rows are the stored photo's bottom rows: of a
// chroma-subsampled file, which decodes only whole rows, all rows.
TEST(Person, ADecodeOfTheTopRowsServesOnlyWhatNeedsNoMore) {
  TalbPerson p(QString{});
  p.JPEGBuf = TinyJpeg(600, 800);
  TBitmap32 whole;
  DecodeJPEGStream(whole, p.JPEGBuf, 2);  // 150 x 200
  auto sameRows = [&](const TBitmap32& b) {
    for (int y = 0; y < b.Height(); ++y)
      if (!std::equal(b.ScanLine(y), b.ScanLine(y) + b.Width(), whole.ScanLine(y))) return false;
    return b.Width() == whole.Width() && b.Height() <= whole.Height();
  };
  double sx = 0, sy = 0;
  struct TStep {
    int rowsNeeded;  // of the full-size photo; 0: all
    int minHeight, maxHeight;
  } steps[] = {{400, 100, 110}, {200, 100, 110}, {600, 150, 160}, {0, 200, 200}, {400, 200, 200}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.rowsNeeded);
    TBitmap32 photo;
    ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy, step.rowsNeeded));
    EXPECT_GE(photo.Height(), step.minHeight);
    EXPECT_LE(photo.Height(), step.maxHeight);
    EXPECT_TRUE(sameRows(photo));
    EXPECT_DOUBLE_EQ(sx, 0.25);
    EXPECT_DOUBLE_EQ(sy, 0.25);
    EXPECT_EQ(p.BitmapWidth, 600);
    EXPECT_EQ(p.BitmapHeight, 800);
  }
  p.SetAngleOfSrcFile(2);
  TBitmap32 turned;
  ASSERT_TRUE(p.GetBitmapAtLeast(turned, 0.2, sx, sy, 400));
  EXPECT_EQ(turned.Height(), 200);
}

// Whether `photo` holds the pixels of `whole` (a decode at a quarter of each
// side) at least in `area` of the full-size photo as shown, all of its rows
// included, and the whole decode exactly when `all`.
bool HoldsWholeDecode(const TBitmap32& photo, const TBitmap32& whole, const QRect& area, bool all) {
  if (photo.Width() != whole.Width() || photo.Height() > whole.Height()) return false;
  const QRect scaled(area.x() / 4, area.y() / 4, area.width() / 4, area.height() / 4);
  if (scaled.y() + scaled.height() > photo.Height()) return false;
  bool same = true, sameOutside = true;
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) {
      const bool eq = photo.Pixel(x, y) == whole.Pixel(x, y);
      if (scaled.contains(x, y)) same = same && eq;
      else sameOutside = sameOutside && eq;
    }
  const bool complete = sameOutside && photo.Height() == whole.Height();
  return same && complete == all;
}

// Of a photo stored at full colour resolution only the area about a crop is
// decoded; that decode is kept for draws inside the area, never served to one
// that needs more of the photo or all of it.
TEST(Person, ADecodeOfAnAreaServesOnlyDrawsInsideIt) {
  TalbPerson p(QString{});
  TBitmap32 b(600, 800);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, Color32(uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)));
  EncodeJPEGStream(b, p.JPEGBuf, 100);
  TBitmap32 whole;
  DecodeJPEGStream(whole, p.JPEGBuf, 2);  // 150 x 200
  auto holds = [&](const TBitmap32& photo, const QRect& area, bool all) {
    return HoldsWholeDecode(photo, whole, area, all);
  };
  double sx = 0, sy = 0;
  struct TStep {
    QRect area;  // of the full-size photo; empty: all of it
    bool all;    // the whole decode is expected
  } steps[] = {
      {QRect(240, 320, 120, 160), false},  // decoded about the area
      {QRect(260, 340, 40, 40), false},    // inside it: kept
      {QRect(20, 320, 120, 160), false},   // beside it: decoded again
      {QRect(240, 320, 120, 160), false},
      {QRect(), true},                     // the whole photo
      {QRect(240, 320, 120, 160), true},   // inside the whole decode kept
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << step.area.x() << "," << step.area.y() << " " << step.area.width());
    TBitmap32 photo;
    ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy, step.area));
    EXPECT_TRUE(holds(photo, step.area, step.all));
    EXPECT_DOUBLE_EQ(sx, 0.25);
    EXPECT_DOUBLE_EQ(sy, 0.25);
    EXPECT_EQ(p.BitmapWidth, 600);
    EXPECT_EQ(p.BitmapHeight, 800);
  }
  // A decode of an area, then requests of rows and of the whole photo.
  p.JPEGBuf.detach();
  TBitmap32 photo;
  ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy, QRect(240, 320, 120, 160)));
  EXPECT_TRUE(holds(photo, QRect(240, 320, 120, 160), false));
  ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy, 600));
  EXPECT_TRUE(holds(photo, QRect(0, 0, 600, 600), false));
  ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy, QRect(240, 320, 120, 160)));
  ASSERT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy));
  EXPECT_TRUE(holds(photo, QRect(), true));
}

// A photo stored at full colour resolution (as the import stores photos)
// whose pixels all differ, so that a pixel put in the wrong place shows.
QByteArray PatternJpeg(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)));
  QByteArray jpeg;
  EncodeJPEGStream(b, jpeg, 100);
  return jpeg;
}

// The whole decode at `scaleIndex` as the photo is shown, turned `turns`
// quarters clockwise.
TBitmap32 WholeDecodeTurned(const QByteArray& jpeg, int scaleIndex, int turns) {
  TBitmap32 b;
  DecodeJPEGStream(b, jpeg, scaleIndex);
  for (int i = 0; i < turns; ++i) b.Rotate90();
  return b;
}

// A photo stored on its side (turned by its EXIF tag when shown) decodes only
// the stored part under the area asked for: at the turned coordinates the
// pixels about the area are those of the whole decode turned, everything else
// it holds is too or zero, and it holds far less than the whole decode.
TEST(Person, AnAreaOfATurnedPhotoDecodedAloneIsThatOfTheWholeDecodeTurned) {
  constexpr int kStoredW = 803, kStoredH = 597;  // odd sizes: the reduced sides are rounded up
  const QByteArray jpeg = PatternJpeg(kStoredW, kStoredH);
  const struct {
    double minScale;
    int index;
  } scales[] = {{0.5, 1}, {0.25, 2}, {0.125, 3}};
  for (int turns = 1; turns <= 3; ++turns) {
    const int w = (turns & 1) ? kStoredH : kStoredW, h = (turns & 1) ? kStoredW : kStoredH;  // as shown
    const int qw = w / 4, qh = h / 4;
    const struct {
      const char* name;
      QRect area;    // of the photo as shown, full size
      int rowsOnly;  // asked for as its top rows
    } areas[] = {
        {"inside", QRect(w / 3, h / 3, qw, qh), 0},
        {"at the left edge", QRect(0, h / 3, qw, qh), 0},
        {"at the top edge", QRect(w / 3, 0, qw, qh), 0},
        {"at the right edge", QRect(w - qw, h / 3, qw, qh), 0},
        {"at the bottom edge", QRect(w / 3, h - qh, qw, qh), 0},
        {"the top rows", QRect(0, 0, w, qh), qh},
    };
    for (const auto& scale : scales) {
      const TBitmap32 whole = WholeDecodeTurned(jpeg, scale.index, turns);
      for (const auto& a : areas) {
        SCOPED_TRACE(testing::Message() << turns << " turns, 1/" << (1 << scale.index) << ", " << a.name);
        TalbPerson p(QString{});
        p.JPEGBuf = jpeg;
        p.SetAngleOfSrcFile(turns);
        TBitmap32 photo;
        double sx = 0, sy = 0;
        ASSERT_TRUE(a.rowsOnly > 0 ? p.GetBitmapAtLeast(photo, scale.minScale, sx, sy, a.rowsOnly)
                                   : p.GetBitmapAtLeast(photo, scale.minScale, sx, sy, a.area));
        EXPECT_EQ(p.BitmapWidth, w);
        EXPECT_EQ(p.BitmapHeight, h);
        EXPECT_DOUBLE_EQ(sx, double(whole.Width()) / w);
        EXPECT_DOUBLE_EQ(sy, double(whole.Height()) / h);
        ASSERT_EQ(photo.Width(), whole.Width());
        ASSERT_LE(photo.Height(), whole.Height());
        // The area in pixels of the decode, as a caller finds it with the scales.
        const int l = int(std::floor(a.area.left() * sx)), t = int(std::floor(a.area.top() * sy));
        const int r = int(std::ceil((a.area.left() + a.area.width()) * sx));
        const int b = int(std::ceil((a.area.top() + a.area.height()) * sy));
        const QRect about = QRect(l, t, r - l, b - t) & QRect(0, 0, whole.Width(), whole.Height());
        ASSERT_LE(about.top() + about.height(), photo.Height());
        int64_t held = 0;
        for (int y = 0; y < photo.Height(); ++y)
          for (int x = 0; x < photo.Width(); ++x) {
            const TColor32 got = photo.Pixel(x, y), want = whole.Pixel(x, y);
            if (about.contains(x, y)) {
              ASSERT_EQ(got, want) << x << "," << y;
            } else {
              ASSERT_TRUE(got == want || got == 0) << x << "," << y;
            }
            held += got != 0;
          }
        EXPECT_LT(held, int64_t(whole.Width()) * whole.Height() / 2);
      }
    }
  }
}

// The decode of a turned photo is kept as the file stores it, with the part
// it holds in the stored photo's pixels: it serves a later draw inside that
// part, never one beside it, nor one at the place the area has in the stored
// photo's pixels, nor the top rows or the whole photo.
TEST(Person, AKeptDecodeOfATurnedPhotoServesOnlyDrawsInsideIt) {
  const QByteArray jpeg = PatternJpeg(600, 800);
  const QRect area(440, 40, 120, 160);  // of the photo as shown
  const struct {
    int turns;
    QRect stored;  // where `area` is in the stored photo
  } cases[] = {{1, QRect(40, 240, 160, 120)}, {2, QRect(40, 600, 120, 160)}, {3, QRect(400, 440, 160, 120)}};
  for (const auto& c : cases) {
    const TBitmap32 whole = WholeDecodeTurned(jpeg, 2, c.turns);  // a quarter of each side
    const int w = whole.Width() * 4, h = whole.Height() * 4;
    auto holds = [&](const TBitmap32& photo, const QRect& area, bool all) {
      return HoldsWholeDecode(photo, whole, area, all);
    };
    TalbPerson p(QString{});
    p.JPEGBuf = jpeg;
    p.SetAngleOfSrcFile(c.turns);
    const QRect beside = area.translated(-240, 0);
    ASSERT_FALSE(area.contains(c.stored));
    const struct {
      QRect area;  // of the photo as shown; empty: all of it
      int rows;    // asked for as the top rows
      bool all;    // the whole decode is expected
    } steps[] = {
        {area, 0, false},                       // decoded about the area
        {QRect(460, 60, 40, 40), 0, false},     // inside it: kept
        {c.stored, 0, false},                   // decoded again
        {area, 0, false},                       //
        {beside, 0, false},                     // decoded again
        {area, 0, false},                       //
        {QRect(0, 0, w, h / 2), h / 2, false},  // the top rows: decoded again
        {area, 0, false},                       //
        {QRect(), 0, true},                     // the whole photo
        {area, 0, true},                        // inside the whole decode kept
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << c.turns << " turns, " << step.area.x() << "," << step.area.y() << " "
                                      << step.area.width() << "x" << step.area.height());
      TBitmap32 photo;
      double sx = 0, sy = 0;
      ASSERT_TRUE(step.rows > 0 ? p.GetBitmapAtLeast(photo, 0.2, sx, sy, step.rows)
                                : p.GetBitmapAtLeast(photo, 0.2, sx, sy, step.area));
      EXPECT_TRUE(holds(photo, step.area.isEmpty() ? QRect(0, 0, w, h) : step.area, step.all));
      EXPECT_DOUBLE_EQ(sx, 0.25);
      EXPECT_DOUBLE_EQ(sy, 0.25);
      EXPECT_EQ(p.BitmapWidth, w);
      EXPECT_EQ(p.BitmapHeight, h);
    }
  }
}

TEST(Person, AReducedDecodeKeptForRedrawsFollowsEveryChangeOfThePhoto) {
  auto solid = [](TColor32 c) {
    TBitmap32 b(320, 400);
    b.Clear(c);
    QByteArray jpeg;
    EncodeJPEGStream(b, jpeg, 90);
    return jpeg;
  };
  const TColor32 red = Color32(220, 30, 30), blue = Color32(30, 30, 220), green = Color32(30, 200, 30);
  QByteArray r = solid(red), b = solid(blue);
  const qsizetype size = std::max(r.size(), b.size());
  r.append(QByteArray(size - r.size(), '\0'));  // bytes after the end of the picture are ignored
  b.append(QByteArray(size - b.size(), '\0'));

  TalbPerson p(QString{});
  TBitmap32 photo;
  double sx = 0, sy = 0;
  auto colour = [&] {
    EXPECT_TRUE(p.GetBitmapAtLeast(photo, 0.2, sx, sy));
    EXPECT_EQ(photo.Width(), 80);
    return photo.Pixel(40, 50);
  };
  p.JPEGBuf = r;
  EXPECT_TRUE(Near(colour(), red));
  EXPECT_TRUE(Near(colour(), red));  // from the kept decode
  p.JPEGBuf = b;                      // replaced
  EXPECT_TRUE(Near(colour(), blue));
  std::memcpy(p.JPEGBuf.data(), r.constData(), static_cast<size_t>(size));  // changed in place
  EXPECT_TRUE(Near(colour(), red));
  p.ReplacePhoto([&] {
    TBitmap32 g(320, 400);
    g.Clear(green);
    return g;
  }());
  EXPECT_TRUE(Near(colour(), green));
}

TEST(Person, PhotoWithoutJpegOrFileEndsWithTheLoadersError) {
  QTemporaryDir dir;
  TalbPerson p(QString{}, 25, 31.25, dir.path() + "/");
  p.FileName = QStringLiteral("00000001.jpg");
  TBitmap32 photo;
  EXPECT_THROW(p.GetBitmap(photo), EImageError);
  // A name from a file may not leave the picture folder.
  WritePng(dir.path() + "/outside.png", TwoHalves(4, 4, 0xFF000000, 0xFFFFFFFF));
  QDir(dir.path()).mkdir("pics");
  TalbPerson q(QString{}, 25, 31.25, dir.path() + "/pics/");
  q.FileName = QStringLiteral("../outside.png");
  EXPECT_THROW(q.GetBitmap(photo), EImageError);
  // Found whatever the case of its letters.
  WritePng(dir.path() + "/pics/Photo.PNG", TwoHalves(6, 4, 0xFF000000, 0xFFFFFFFF));
  q.FileName = QStringLiteral("photo.png");
  ASSERT_TRUE(q.GetBitmap(photo));
  EXPECT_EQ(photo.Width(), 6);
}

// A photo kept beside an old project whose name has become a named pipe
// has no size, and says so at once rather than wait for a writer.
TEST(Person, APhotoFileThatIsANamedPipeHasNoSizeAtOnce) {
  QTemporaryDir dir;
  TalbPerson p(QString{}, 25, 31.25, dir.path() + "/");
  p.FileName = QStringLiteral("00000001.jpg");
  const albumora::test::TIdleFifo fifo(dir.path() + "/00000001.jpg");
  ASSERT_TRUE(fifo.Made());
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(p.PhotoSize().isEmpty());
  EXPECT_LT(timer.elapsed(), 1000);
}

TEST(Person, IconsOfAPhotoThatCannotBeDecodedStayAsTheyWere) {
  TalbPerson p(QString{});
  p.SetIcons(Filled(IconSmallSize, 0xFF123456), Filled(IconLargeSize, 0xFF654321));
  p.JPEGBuf = QByteArray("\xFF\xD8 this is no picture", 22);
  EXPECT_NO_THROW(p.ReloadIcons());
  EXPECT_EQ(p.IconSmall().Pixel(5, 5), 0xFF123456u);
  EXPECT_EQ(p.IconLarge().Pixel(40, 7), 0xFF654321u);

  // A good photo replaces them.
  p.JPEGBuf = TinyJpeg(120, 160);
  p.ReloadIcons();
  EXPECT_NE(p.IconSmall().Pixel(16, 16), 0xFF123456u);
  EXPECT_EQ(AlphaOf(p.IconLarge().Pixel(24, 24)), 255);
  EXPECT_EQ(AlphaOf(p.IconLarge().Pixel(0, 0)), 0);  // outside the round mask
}

class PersonListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fList.SetRoot(fDir.path());
  }
  // A person of a level with a number, added without a photo.
  void AddPlain(int level, int number) {
    auto p = std::make_unique<TalbPerson>(QString{});
    p->SetLevel(level);
    p->Number = number;
    p->FileName = QStringLiteral("p%1").arg(number);
    fList.Add(std::move(p));
  }
  QString Picture(const QString& name, int w = 40, int h = 50) {
    const QString path = fDir.filePath(name);
    WritePng(path, TwoHalves(w, h, Color32(200, 150, 120), Color32(40, 60, 90)));
    return path;
  }

  QTemporaryDir fDir;
  TalbPersonList fList;
};

TEST_F(PersonListTest, RootGetsATrailingSeparator) {
  TalbPersonList l;
  l.SetRoot(QStringLiteral("C:\\Projects\\Class"));
  EXPECT_EQ(l.Root(), QStringLiteral("C:/Projects/Class/"));
  l.SetRoot(QString());
  EXPECT_EQ(l.Root(), QString());
}

TEST_F(PersonListTest, NewPhotoNamesCountOnFromTheHighestNumberAndSkipExistingFiles) {
  EXPECT_EQ(fList.NewPhotoName(".jpg"), QStringLiteral("00000000.jpg"));
  AddPlain(1, 41);
  AddPlain(1, 7);
  EXPECT_EQ(fList.MaxNumber(), 41);
  EXPECT_EQ(fList.NewPhotoName(".JPG"), QStringLiteral("00000042.JPG"));
  Picture("00000042.JPG");
  EXPECT_EQ(fList.NewPhotoName(".JPG"), QStringLiteral("00000043.JPG"));
  Picture("00000043.jpg");  // names are compared whatever their case
  EXPECT_EQ(fList.NewPhotoName(".JPG"), QStringLiteral("00000044.JPG"));
  AddPlain(0, 123456789);
  EXPECT_EQ(fList.NewPhotoName(".png"), QStringLiteral("123456790.png"));
  AddPlain(0, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(fList.NewPhotoName(".png"), QStringLiteral("2147483648.png"));
}

TEST_F(PersonListTest, PupilsAreAppendedAndTeachersGoBehindTheLastTeacher) {
  AddPlain(0, 0);
  AddPlain(0, 1);
  AddPlain(1, 2);
  AddPlain(1, 3);
  AddPlain(1, 4);
  EXPECT_EQ(fList.CountLevel(0), 2);
  EXPECT_EQ(fList.CountLevel(1), 3);

  EXPECT_EQ(fList.AddFile(Picture("pupil.png"), 1), 5);
  EXPECT_EQ(fList.GetPhFile(5)->Number, 5);
  EXPECT_EQ(fList.GetPhFile(5)->Level(), 1);

  EXPECT_EQ(fList.AddFile(Picture("teacher.png"), 0), 2);
  EXPECT_EQ(fList.GetPhFile(2)->Level(), 0);
  EXPECT_EQ(fList.GetPhFile(2)->Number, 6);
  EXPECT_EQ(fList.GetPhFile(3)->Number, 2);  // the former index-2 pupil moved on
  EXPECT_EQ(fList.Count(), 7);
}

TEST_F(PersonListTest, AddedPhotoIsKeptAsJpegUnderANewName) {
  fList.SetProjectFileName(QStringLiteral("class.alw"));
  const int i = fList.AddFile(Picture("Photo One.PnG", 60, 80), 1);
  ASSERT_EQ(i, 0);
  const TalbPerson* p = fList.GetPhFile(i);
  EXPECT_EQ(p->FileName, QStringLiteral("00000000.PnG"));
  EXPECT_EQ(p->BitmapWidth, 60);
  EXPECT_EQ(p->BitmapHeight, 80);
  EXPECT_EQ(p->ProjectFileName, QStringLiteral("class.alw"));
  EXPECT_EQ(p->aRoot, fList.Root());
  int w = 0, h = 0;
  ASSERT_TRUE(ReadJPEGSize(p->JPEGBuf, w, h));
  EXPECT_EQ(w, 60);
  EXPECT_EQ(h, 80);
  EXPECT_EQ(AlphaOf(p->IconLarge().Pixel(24, 24)), 255);  // icons were made
  // No file is written for it.
  EXPECT_FALSE(QFile::exists(fDir.filePath("00000000.PnG")));

  fList.SetProjectFileName(QStringLiteral("other.alw"));
  EXPECT_EQ(fList.GetPhFile(0)->ProjectFileName, QStringLiteral("other.alw"));
}

TEST_F(PersonListTest, AddFileErrorsAddNothing) {
  AddPlain(1, 0);
  EXPECT_THROW(fList.AddFile(fDir.filePath("missing.jpg"), 1), EImageError);
  QFile broken(fDir.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\x89PNG\r\n\x1a\n rubbish");
  broken.close();
  EXPECT_THROW(fList.AddFile(broken.fileName(), 0), EImageError);
  EXPECT_EQ(fList.Count(), 1);
}

// The project gives new photos the frame size of their level.
class TLevelSizes : public TPersonListOwner {
 public:
  bool LevelFrameSize(int level, double& w, double& h) const override {
    w = level == 0 ? 35.0 : 25.0;
    h = level == 0 ? 43.75 : 31.25;
    return true;
  }
};

TEST_F(PersonListTest, NewPhotoGetsTheFrameSizeOfItsLevel) {
  const int plain = fList.AddFile(Picture("a.png"), 1);
  EXPECT_DOUBLE_EQ(fList.GetPhFile(plain)->Width_mm(), 30.0);  // the list's own size without a project
  EXPECT_DOUBLE_EQ(fList.GetPhFile(plain)->Height_mm(), 37.5);

  TLevelSizes sizes;
  fList.SetOwner(&sizes);
  const int pupil = fList.AddFile(Picture("b.png"), 1);
  EXPECT_DOUBLE_EQ(fList.GetPhFile(pupil)->Width_mm(), 25.0);
  EXPECT_DOUBLE_EQ(fList.GetPhFile(pupil)->Height_mm(), 31.25);
  const int teacher = fList.AddFile(Picture("c.png"), 0);
  EXPECT_DOUBLE_EQ(fList.GetPhFile(teacher)->Width_mm(), 35.0);
  EXPECT_DOUBLE_EQ(fList.GetPhFile(teacher)->Height_mm(), 43.75);
}

TEST_F(PersonListTest, ReplacingATurnedPhotoKeepsItsHeadArea) {
  ASSERT_EQ(fList.AddFile(Picture("a.png", 40, 50), 1), 0);
  TalbPerson* p = fList.GetPhFile(0);
  p->SetHeadRect({0.2f, 0.1f, 0.5f, 0.4f});
  p->SetAngleOfSrcFile(1);
  const TFloatRect turned = p->HeadRect();

  // The editor hands back the photo as it was shown: already turned.
  TBitmap32 shown;
  ASSERT_TRUE(p->GetBitmap(shown));
  ASSERT_EQ(shown.Width(), 50);
  fList.ReplaceFile(0, shown);
  EXPECT_EQ(p->AngleOfSrcFile(), 0);
  EXPECT_TRUE(SameRect(p->HeadRect(), turned));
  EXPECT_EQ(p->BitmapWidth, 50);
  EXPECT_EQ(p->BitmapHeight, 40);
  TBitmap32 again;
  ASSERT_TRUE(p->GetBitmap(again));
  EXPECT_EQ(again.Width(), 50);
  EXPECT_EQ(again.Height(), 40);

  fList.ReplaceFile(7, shown);  // no such person: nothing happens
  EXPECT_EQ(fList.Count(), 1);
}

TEST_F(PersonListTest, DeleteFileRemovesThePerson) {
  AddPlain(0, 0);
  AddPlain(1, 1);
  fList.DeleteFile(0);
  ASSERT_EQ(fList.Count(), 1);
  EXPECT_EQ(fList.GetPhFile(0)->Number, 1);
  fList.DeleteFile(5);
  EXPECT_EQ(fList.Count(), 1);
  EXPECT_EQ(fList.GetPhFile(1), nullptr);
  EXPECT_EQ(fList.GetPhFile(-1), nullptr);
}

// ---- Records ----

// One person record laid out by the independent test writer, read into p.
void ReadRecord(const TPersonRec& rec, int version, TalbPerson& p) {
  TProjectImage image;
  image.Version = version;
  image.Persons = {rec};
  const QByteArray file = BuildProjectFile(image);
  const int table = 42 + 4 + (version >= 4 ? 8 : 0) + 8;
  const int64_t offset = qFromLittleEndian<int64_t>(file.constData() + table);
  TBinReader in(file);
  in.Seek(offset);
  p.ReadFromFStream(in, version);
}

TEST(PersonRecord, WrittenAndReadBack) {
  TalbPerson a(QString{});
  a.JPEGBuf = TinyJpeg(80, 100);
  a.X = 0.25;
  a.Y = -0.5;
  a.Transparent = 200;
  a.SetAngle(-15);
  a.FileName = QStringLiteral("00000009.jpg");
  a.FileFrame = QStringLiteral("Осень.alf");
  a.isDefFileFrame = true;
  a.Scribe << QStringLiteral("Петрова Анна") << QString();
  a.SetAngleOfSrcFile(3);
  a.Number = 9;
  a.SetLevel(1);
  a.autoX = 0.1;
  a.autoY = 0.2;
  a.EFont.Name = QStringLiteral("Times New Roman");
  a.EFont.Size = 4.5;
  a.EFont.Glow = true;
  a.EFont.TextAlign = TTextAlign::taCenter;
  a.FrameLeftTop = QPoint(10, 20);
  a.FrameRightBottom = QPoint(90, 120);
  a.TextAngle = 12;
  a.TextArc = -40;
  a.SetRGBBright(5, -6, 7, -8);
  a.SetHeadRect({0.25f, 0.125f, 0.75f, 0.5f});
  a.TextCenterX = 0.1;
  a.TextCenterY = 0.8;
  a.Scale = 1.5;

  TBinWriter out;
  a.WriteToFStream(out, kCurrentRecordVersion);
  TBinReader in(out.Bytes());
  TalbPerson b(QString{});
  b.ReadFromFStream(in, kCurrentRecordVersion);
  EXPECT_TRUE(in.AtEnd());

  EXPECT_EQ(b.JPEGBuf, a.JPEGBuf);
  EXPECT_EQ(b.X, a.X);
  EXPECT_EQ(b.Y, a.Y);
  EXPECT_EQ(b.Transparent, 200);
  EXPECT_EQ(b.Angle(), -15);
  EXPECT_EQ(b.FileName, a.FileName);
  EXPECT_EQ(b.FileFrame, a.FileFrame);
  EXPECT_TRUE(b.isDefFileFrame);
  EXPECT_EQ(b.Scribe, a.Scribe);
  EXPECT_EQ(b.AngleOfSrcFile(), 3);
  EXPECT_EQ(b.Number, 9);
  EXPECT_EQ(b.Level(), 1);
  EXPECT_EQ(b.autoX, 0.1);
  EXPECT_EQ(b.EFont, a.EFont);
  EXPECT_EQ(b.FrameLeftTop, a.FrameLeftTop);
  EXPECT_EQ(b.FrameRightBottom, a.FrameRightBottom);
  EXPECT_EQ(b.TextAngle, 12);
  EXPECT_EQ(b.TextArc, -40);
  EXPECT_EQ(b.RCorr(), 5);
  EXPECT_EQ(b.Bright(), -8);
  EXPECT_EQ(b.GLut()[10], 0);  // tables rebuilt: 10 - 6 - 8
  EXPECT_TRUE(SameRect(b.HeadRect(), a.HeadRect()));
  EXPECT_EQ(b.TextCenterY, 0.8);
  EXPECT_EQ(b.Scale, 1.5);
  EXPECT_EQ(AlphaOf(b.IconSmall().Pixel(16, 16)), 255);  // icons rebuilt from the photo
}

TEST(PersonRecord, CropGetsTheHeightOfItsWidth) {
  struct TCase {
    int crop[4];
    int top, bottom;
  };
  const TCase cases[] = {
      {{0, 40, 100, 140}, 28, 152},   // c = 90, h = Round(62.5) = 62
      {{0, 0, 80, 100}, 0, 100},      // already 0.8
      {{0, 0, 0, 0}, 0, 0},           // not set
      {{10, 50, 50, 50}, 25, 75},     // no height: from its width
      {{0, -41, 100, 140}, -13, 111}, // c = 99 div 2 = 49, toward zero
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.crop[1] << ".." << c.crop[3]);
    TPersonRec rec;
    std::copy(std::begin(c.crop), std::end(c.crop), rec.Crop);
    TalbPerson p(QString{});
    ReadRecord(rec, 8, p);
    EXPECT_EQ(p.FrameLeftTop.x(), c.crop[0]);
    EXPECT_EQ(p.FrameRightBottom.x(), c.crop[2]);
    EXPECT_EQ(p.FrameLeftTop.y(), c.top);
    EXPECT_EQ(p.FrameRightBottom.y(), c.bottom);
  }
}

TEST(PersonRecord, ValuesFromFilesAreKeptInRange) {
  TPersonRec rec;
  rec.AngleOfSrcFile = 6;
  rec.Level = 9;
  rec.Angle = 7205;
  rec.TextArc = 250;
  rec.TextAngle = -3700;
  rec.Corr[0] = 100000;
  rec.Corr[3] = std::numeric_limits<int32_t>::min();
  rec.Crop[0] = std::numeric_limits<int32_t>::min();
  rec.Crop[1] = std::numeric_limits<int32_t>::min();
  rec.Crop[2] = std::numeric_limits<int32_t>::max();
  rec.Crop[3] = std::numeric_limits<int32_t>::max();
  rec.Head[1] = std::numeric_limits<float>::quiet_NaN();
  rec.X = std::numeric_limits<double>::infinity();
  rec.Scale = -2;
  rec.EFont.Size = std::numeric_limits<double>::quiet_NaN();
  rec.EFont.GlowDist = 1 << 30;
  TalbPerson p(QString{});
  ReadRecord(rec, 8, p);
  EXPECT_EQ(p.AngleOfSrcFile(), 2);
  EXPECT_EQ(p.Level(), 1);
  EXPECT_EQ(p.Angle(), 5);
  EXPECT_EQ(p.TextArc, 100);
  EXPECT_EQ(p.TextAngle, -100);
  EXPECT_EQ(p.RCorr(), kCorrectionLimit);
  EXPECT_EQ(p.Bright(), -kCorrectionLimit);
  EXPECT_EQ(p.HeadRect().Top, -1.0f);
  EXPECT_EQ(p.X, -2.0);
  EXPECT_EQ(p.Scale, 1.0);
  EXPECT_TRUE(std::isfinite(p.EFont.Size) && p.EFont.Size > 0);
  EXPECT_LE(p.EFont.GlowDist, 1000);
  EXPECT_GT(p.FrameRightBottom.y(), p.FrameLeftTop.y());  // no overflow in the crop fit
}

TEST(PersonRecord, OldVersionsLackScaleAndAlignment) {
  TPersonRec rec;
  rec.Scale = 3.0;  // not written before version 5
  rec.EFont.TextAlign = TTextAlign::taRight;
  TalbPerson v4(QString{}), v2(QString{}), v8(QString{});
  ReadRecord(rec, 4, v4);
  EXPECT_EQ(v4.Scale, 1.0);
  EXPECT_EQ(v4.EFont.TextAlign, TTextAlign::taRight);
  ReadRecord(rec, 2, v2);
  EXPECT_EQ(v2.EFont.TextAlign, TEFont().TextAlign);  // the default alignment
  rec.Scale = 0;
  ReadRecord(rec, 8, v8);
  EXPECT_EQ(v8.Scale, 1.0);
}

TEST(PersonRecord, ADamagedRecordLeavesThePersonAsItWas) {
  TalbPerson a(QString{});
  a.FileName = QStringLiteral("00000001.jpg");
  a.Scribe << QStringLiteral("Строка");
  TBinWriter out;
  a.WriteToFStream(out, 8);
  for (int cut : {4, 20, static_cast<int>(out.Size()) - 3}) {
    SCOPED_TRACE(cut);
    TBinReader in(out.Bytes().constData(), cut);
    TalbPerson b(QString{});
    b.FileName = QStringLiteral("kept");
    EXPECT_THROW(b.ReadFromFStream(in, 8), EStreamError);
    EXPECT_EQ(b.FileName, QStringLiteral("kept"));
    EXPECT_TRUE(b.Scribe.isEmpty());
  }
  // A photo block that claims more bytes than there are.
  TBinWriter lying;
  lying.WriteInt64(int64_t(1) << 40);
  TBinReader in(lying.Bytes());
  TalbPerson c(QString{});
  EXPECT_THROW(c.ReadFromFStream(in, 8), EStreamError);
}

TEST(PersonRecord, AnUndecodablePhotoIsReadWithItsIconsUntouched) {
  TPersonRec rec;
  rec.jpeg = QByteArray("\xFF\xD8\xFF garbage garbage", 20);
  TalbPerson p(QString{});
  p.SetIcons(Filled(IconSmallSize, 0xFF0000FF), TBitmap32());
  EXPECT_NO_THROW(ReadRecord(rec, 8, p));
  EXPECT_EQ(p.JPEGBuf, rec.jpeg);
  EXPECT_EQ(p.IconSmall().Pixel(3, 3), 0xFF0000FFu);
}

TEST(PersonIni, SectionOfAnOldProject) {
  TIniFile ini(QString{});
  ini.SetText(QByteArray(
      "[File0]\n"
      "X=0,5000001\nY=abc\nTRs=300\nAngle=20\nFileName=a.jpg\nScribeCount=2\nS0=Первая\nS1=Вторая\n"
      "AngleOfSrcFile=5\nNumber=4\nAutoX=0.5\nAutoY=0.25\nfName=Verdana\nfSize=6,5\nfBold=1\n"
      "FLTX=1\nFLTY=2\nFRBX=81\nFRBY=102\nTxtA=-7\nTxtArc=30\nRLut=10\nBright=-5\n"
      "HeadTop=0.1\nHeadBottom=0.4\nHeadLeft=0,2\nHeadRight=0.5\nTX=0.3\nTY=x\n"));
  QTemporaryDir dir;
  TalbPerson p(QString{}, 25, 35, dir.path() + "/");
  p.ReadFromIniFile(ini, QStringLiteral("File0"));  // the photo is missing: icons stay, reading goes on
  EXPECT_EQ(p.X, 0.5);  // within 0.000001 of AutoX
  EXPECT_EQ(p.Y, -2.0);  // not a number: kept
  EXPECT_EQ(p.autoY, 0.25);
  EXPECT_EQ(p.Transparent, 255);
  EXPECT_EQ(p.Angle(), 20);
  EXPECT_EQ(p.FileName, QStringLiteral("a.jpg"));
  EXPECT_EQ(p.FileFrame, QStringLiteral("default.alf"));
  EXPECT_TRUE(p.isDefFileFrame);
  EXPECT_EQ(p.Scribe, (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая")}));
  EXPECT_EQ(p.AngleOfSrcFile(), 1);
  EXPECT_EQ(p.Number, 4);
  EXPECT_EQ(p.Level(), 1);
  EXPECT_EQ(p.EFont.Name, QStringLiteral("Verdana"));
  EXPECT_EQ(p.EFont.Size, 6.5);
  EXPECT_TRUE(p.EFont.Bold);
  EXPECT_EQ(p.EFont.Italic, TEFont().Italic);
  EXPECT_EQ(p.FrameRightBottom, QPoint(81, 102));
  EXPECT_EQ(p.TextAngle, -7);
  EXPECT_EQ(p.TextArc, 30);
  EXPECT_EQ(p.RLut()[0], 5);
  EXPECT_TRUE(SameRect(p.HeadRect(), {0.2f, 0.1f, 0.5f, 0.4f}));
  EXPECT_EQ(p.TextCenterX, 0.3);
  EXPECT_EQ(p.TextCenterY, 0.0);
  EXPECT_DOUBLE_EQ(p.Width_mm(), 25.0);
}

}  // namespace
