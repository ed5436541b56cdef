// The page for each pupil: safe numbered file names, every pupil in the slot
// once, failures gathered, and the project exactly as it was.

#include "core/page/page_series.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "core/base/numeric.h"
#include "core/base/sysreason.h"
#include "core/frames/albo_maket.h"
#include "core/image/jpeg_codec.h"
#include "tests/core/page/page_output_env.h"

namespace {

using albumora::test::JpegDpi;
using albumora::test::Near;
using albumora::test::TOutputPage;

TEST(PageSeries, NumbersArePaddedToTwoDigits) {
  EXPECT_EQ(ZeroPadStr(QStringLiteral("1"), 2), QStringLiteral("01"));
  EXPECT_EQ(ZeroPadStr(QStringLiteral("99"), 2), QStringLiteral("99"));
  EXPECT_EQ(ZeroPadStr(QStringLiteral("105"), 2), QStringLiteral("105"));
  EXPECT_EQ(ZeroPadStr(QStringLiteral("7"), 3), QStringLiteral("007"));
}

TEST(PageSeries, FileNamesAreNumberedAndSafe) {
  struct TCase {
    const char* prefix;
    int number;
    const char* caption;
    bool withCaption;
    const char* name;
  };
  const TCase cases[] = {
      {"Page", 1, "Иванов Пётр", true, "/album/Page(01)-Иванов Пётр.jpg"},
      {"Page", 1, "Иванов Пётр", false, "/album/Page(01).jpg"},
      {"Page", 105, "Я", true, "/album/Page(105)-Я.jpg"},
      {"", 3, "Петрова", true, "/album/(03)-Петрова.jpg"},
      {"Выпуск 2024 ", 2, "a/b\\c:d*e?f\"g<h>i|j", true, "/album/Выпуск 2024(02)-a_b_c_d_e_f_g_h_i_j.jpg"},
      {"a/b", 4, "  Иванов\tИван\n ", true, "/album/a_b(04)-Иванов_Иван_.jpg"},
      {"Page", 5, "   ", true, "/album/Page(05)-_.jpg"},
      {"Page", 6, "..", true, "/album/Page(06)-_.jpg"},
      {"..", 7, "x", true, "/album/_(07)-x.jpg"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SeriesFileName(QStringLiteral("/album"), QString::fromUtf8(c.prefix), c.number,
                             QString::fromUtf8(c.caption), c.withCaption),
              QString::fromUtf8(c.name))
        << c.caption;
}

TEST(PageSeries, LongNamesAreCutToWholeCharactersWithin255Bytes) {
  const QString cyrillic(300, QChar(0x042F));                      // two bytes each
  const QString emoji = QString::fromUtf8("😀").repeated(100);  // four bytes, two units each
  for (const QString& caption : {cyrillic, emoji}) {
    const QString path = SeriesFileName(QStringLiteral("/album"), QStringLiteral("Страница"), 12, caption, true);
    const QString name = path.mid(QStringLiteral("/album/").size());
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_GT(name.toUtf8().size(), 250 - 4);
    EXPECT_TRUE(name.startsWith(QStringLiteral("Страница(12)-")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg")));
    // No character was cut in two.
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    EXPECT_FALSE(name.at(name.size() - 5).isHighSurrogate());
  }
  EXPECT_EQ(SafeFileName(cyrillic, 11), QString(5, QChar(0x042F)));
}

class PageSeriesTest : public testing::Test {
 protected:
  TSeriesOptions Options(const QString& folder, int dpi = 100) {
    TSeriesOptions o;
    o.Render.Dpi = dpi;
    o.Folder = folder;
    o.Prefix = QStringLiteral("Стр");
    return o;
  }
  QString Folder(const QString& name) {
    const QString f = fEnv.env.Env().Root() + name;
    QDir().mkpath(f);
    return f;
  }
  TOutputPage fEnv;
};

TEST_F(PageSeriesTest, EveryPupilGetsAPageWithThatPupilInTheSlot) {
  TalbProject& prj = fEnv.Project();
  const QByteArray before = fEnv.env.SavedBytes();
  ASSERT_FALSE(before.isEmpty());
  prj.SetChanged(true);
  const QPointF slot = fEnv.Centre(TOutputPage::kSlot, 100);
  const QStringList pupils = {"Иванов", "Петрова", "Сидоров", "Кузнецова"};

  for (const bool overlap : {true, false}) {
    SCOPED_TRACE(overlap);
    const QString folder = Folder(overlap ? "overlap" : "plain");
    TSeriesOptions options = Options(folder);
    options.Overlap = overlap;
    TSeriesResult result;
    QStringList failures;
    std::vector<int> progress;
    EXPECT_TRUE(MakePupilSeries(prj, fEnv.env.Frames, options, result, failures, [&](int done, int total) {
      EXPECT_EQ(total, 4);
      progress.push_back(done);
      return true;
    }));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(result.Pages.size(), 4u);
    EXPECT_EQ(result.Written(), 4);
    EXPECT_FALSE(result.Cancelled);
    for (int k = 0; k < 4; ++k) {
      const QString name = folder + QStringLiteral("/Стр(0%1)-").arg(k + 1) + pupils[k] + QStringLiteral(".jpg");
      EXPECT_EQ(result.Pages[size_t(k)].FileName, name);
      EXPECT_EQ(result.Pages[size_t(k)].Person, k + 1);
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
      const QByteArray jpeg = f.readAll();
      EXPECT_EQ(JpegDpi(jpeg), 100);
      TBitmap32 page;
      DecodeJPEGStream(page, jpeg);
      ASSERT_EQ(page.Width(), 393);
      ASSERT_EQ(page.Height(), 590);
      // The pupil's own colour in the slot, the one already there included.
      EXPECT_TRUE(Near(page.Pixel(int(slot.x()), int(slot.y())), TOutputPage::PupilColour(k), 40)) << k;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  }
  // Both ways write the same files.
  for (int k = 1; k <= 4; ++k) {
    const QString name = QStringLiteral("/Стр(0%1)-").arg(k) + pupils[k - 1] + QStringLiteral(".jpg");
    QFile a(Folder("overlap") + name), b(Folder("plain") + name);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
  }
  EXPECT_TRUE(prj.Changed());
  EXPECT_EQ(fEnv.env.SavedBytes(), before);
}

TEST_F(PageSeriesTest, PagesThatCannotBeMadeOrWrittenAreReportedOnce) {
  TalbProject& prj = fEnv.Project();
  const QByteArray before = fEnv.env.SavedBytes();
  // A page too large for memory: no file, one message for the four pages.
  const QString folder = Folder("big");
  TSeriesResult result;
  QStringList failures;
  EXPECT_FALSE(MakePupilSeries(prj, fEnv.env.Frames, Options(folder, 30000), result, failures));
  EXPECT_EQ(failures, QStringList{MsgPageTooLarge.arg(118110).arg(177165)});
  EXPECT_EQ(result.Written(), 0);
  EXPECT_EQ(result.Pages.size(), 4u);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

  EXPECT_EQ(fEnv.env.SavedBytes(), before);

  // A person that cannot be drawn: every page is written without it, and
  // the message comes once.
  fEnv.Person(0).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  const QByteArray teacherless = fEnv.env.SavedBytes();
  EXPECT_TRUE(MakePupilSeries(prj, fEnv.env.Frames, Options(Folder("teacherless")), result, failures));
  EXPECT_EQ(failures, QStringList{QStringLiteral(" Кадр Учитель не подготовлен! Не найдена рамка.\r")});
  EXPECT_EQ(result.Written(), 4);

  // A folder that is not there: the first page that cannot be written stops
  // the series, with the system's reason; the other pages are not rendered.
  const QString gone = fEnv.env.Env().Root() + "gone";
  for (const bool overlap : {true, false}) {
    SCOPED_TRACE(overlap ? "overlapped" : "one after another");
    TSeriesOptions o = Options(gone);
    o.Overlap = overlap;
    EXPECT_FALSE(MakePupilSeries(prj, fEnv.env.Frames, o, result, failures));
    EXPECT_EQ(result.Written(), 0);
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.Cancelled);
    // Overlapped, the next page is already rendered when the write fails.
    EXPECT_EQ(result.Pages.size(), overlap ? 2u : 1u);
    // Why the series stopped comes before the person left out of every page.
    ASSERT_EQ(failures.size(), 1 + 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Cохранение в ") + gone + QStringLiteral("/Стр(01)-Иванов.jpg")));
    EXPECT_TRUE(failures[0].endsWith(u'\r' + SystemReasonText(ENOENT))) << failures[0].toStdString();
    EXPECT_EQ(failures[1], QStringLiteral(" Кадр Учитель не подготовлен! Не найдена рамка.\r"));
  }
  EXPECT_EQ(fEnv.env.SavedBytes(), teacherless);
}

TEST_F(PageSeriesTest, OnePageOfTheSeriesOnItsOwnIsTheSeriesPage) {
  TalbProject& prj = fEnv.Project();
  const QByteArray before = fEnv.env.SavedBytes();
  const QString series = Folder("series");
  TSeriesOptions plain = Options(series);
  plain.Overlap = false;
  TSeriesResult result;
  QStringList failures;
  ASSERT_TRUE(MakePupilSeries(prj, fEnv.env.Frames, plain, result, failures));

  const QString single = Folder("single");
  const struct {
    int person;
    bool useFIO;
    const char* file;  // nullptr: nothing is written
  } cases[] = {
      {1, true, "Стр(01)-Иванов.jpg"},
      {4, false, "Стр(04).jpg"},
      {TOutputPage::kSlot, true, nullptr},  // already in the slot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.person);
    TBitmap32 page;
    EXPECT_TRUE(MakePrintViewO2A(prj, fEnv.env.Frames, plain.Render, c.person, single + QStringLiteral("/Стр"),
                                 c.useFIO, page, failures));
    EXPECT_TRUE(failures.isEmpty());
    if (!c.file) {
      EXPECT_TRUE(page.Empty());
      continue;
    }
    const QString name = QString::fromUtf8(c.file);
    ASSERT_TRUE(QFile::exists(single + u'/' + name));
    // The same page the series writes for that pupil (the series names by
    // caption).
    const QString inSeries = result.Pages[size_t(c.person - 1)].FileName;
    QFile a(single + u'/' + name), b(inSeries);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
  }
  EXPECT_EQ(QDir(single).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(fEnv.env.SavedBytes(), before);

  // A page that cannot be written says why, before the person left out of it.
  fEnv.Person(0).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  TBitmap32 page;
  EXPECT_FALSE(MakePrintViewO2A(prj, fEnv.env.Frames, plain.Render, 1, single + QStringLiteral("/gone/Стр"), false,
                                page, failures));
  ASSERT_EQ(failures.size(), 2);
  EXPECT_TRUE(failures[0].endsWith(SystemReasonText(ENOENT)));
  EXPECT_EQ(failures[1], QStringLiteral(" Кадр Учитель не подготовлен! Не найдена рамка.\r"));
}

TEST_F(PageSeriesTest, StoppingAfterAPageKeepsWhatWasWritten) {
  const QString folder = Folder("stopped");
  TSeriesResult result;
  QStringList failures;
  EXPECT_FALSE(MakePupilSeries(fEnv.Project(), fEnv.env.Frames, Options(folder), result, failures,
                               [](int done, int) { return done < 2; }));
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(result.Written(), 2);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(fEnv.Person(TOutputPage::kSlot).Caption(), QStringLiteral("Сидоров"));
}

// A class placed by its template on a 100 x 150 mm page: teachers on a row at
// the top, six pupils, each photo a colour of its own, on two rows and in the
// one-for-all frame between them. Every page of the series shows every pupil
// once: its own pupil in the large frame, each of the others at a place of the
// class, the pupil the template put in the large frame included.
TEST(PageSeriesOfAClass, EveryPupilIsOnEveryPageOnce) {
  const TColor32 colours[] = {Color32(230, 30, 30),  Color32(30, 30, 230),  Color32(240, 220, 20),
                              Color32(150, 30, 200), Color32(30, 200, 220), Color32(250, 130, 0)};
  constexpr int kPupils = 6;
  struct TCase {
    bool slotTrackFirst;  // the one-for-all track before the rows: the first pupil goes there
    int teachers;
  };
  for (const TCase c : {TCase{true, 1}, TCase{false, 2}}) {
    SCOPED_TRACE(c.slotTrackFirst ? "the first pupil in the large frame" : "the last pupil in the large frame");
    albumora::test::TPageProject env;
    TalbProject& prj = *env.Project;
    prj.SetPaperSize(100, 150);
    prj.SetFrameSize0(15, 18.75);
    prj.SetFrameSize1(15, 18.75);
    prj.SetFrameSize_O2A(30, 37.5);
    TAlboMaket& maket = prj.Maket();
    auto track = [&](double x0, double y0, double x1, double y1, int level, TCurveKind kind) {
      TPline knots(2);
      knots.AddVertex({x0, y0});
      knots.AddVertex({x1, y1});
      maket.AddTrack(std::move(knots));
      maket.Track.back().SetLevel(uint8_t(level));
      maket.Track.back().SetKind(kind);
    };
    track(-0.5, 0.75, 0.5, 0.75, 0, TCurveKind::ckSimple);
    if (c.slotTrackFirst) track(-0.05, 0, 0.05, 0, 1, TCurveKind::ckOneForAll);
    track(-0.7, 0.4, 0.7, 0.4, 1, TCurveKind::ckSimple);
    track(-0.7, -0.6, 0.7, -0.6, 1, TCurveKind::ckSimple);
    if (!c.slotTrackFirst) track(-0.05, 0, 0.05, 0, 1, TCurveKind::ckOneForAll);
    for (int t = 0; t < c.teachers; ++t) env.AddPerson(0, QStringLiteral("Учитель %1").arg(t + 1), -2, -2);
    for (int k = 0; k < kPupils; ++k) {
      TalbPerson& p = env.AddPerson(1, QStringLiteral("Ученик %1").arg(k + 1), -2, -2);
      p.JPEGBuf = albumora::test::SolidJpeg(400, 500, colours[k]);
    }
    // Placed as the layout-choice tab and the free-layout tab place a class.
    maket.SetSize(MmToPxRound(prj.PageWidth(), prj.DPI()), MmToPxRound(prj.PageHeight(), prj.DPI()));
    prj.DefineAutoCoords();
    prj.O2A_Index = maket.O2A_Number();
    prj.AssignAutoCoords(prj.FrameWidth0(), prj.FrameHeight0(), prj.FrameWidth1(), prj.FrameHeight1(), true, true);
    const int firstPupil = c.teachers;
    ASSERT_EQ(OneForAllSlot(prj), firstPupil + (c.slotTrackFirst ? 0 : kPupils - 1));

    // The pupils' places on a page of 100 dots per inch, the large frame's among them.
    constexpr int kDpi = 100;
    const int W = PageWidthPx(prj, kDpi), H = PageHeightPx(prj, kDpi);
    std::vector<QPoint> places;
    for (int k = 0; k < kPupils; ++k) {
      const TalbPerson& p = *prj.FileList().GetPhFile(firstPupil + k);
      const QPointF at = PageCentrePx(p.X, p.Y, W, H);
      places.push_back(QPoint(int(at.x()), int(at.y())));
    }
    const int slotPlace = OneForAllSlot(prj) - firstPupil;

    const QString folder = env.Env().Root() + QStringLiteral("series");
    ASSERT_TRUE(QDir().mkpath(folder));
    TSeriesOptions options;
    options.Render.Dpi = kDpi;
    options.Folder = folder;
    options.Prefix = QStringLiteral("Стр");
    options.WithCaption = false;
    TSeriesResult result;
    QStringList failures;
    ASSERT_TRUE(MakePupilSeries(prj, env.Frames, options, result, failures)) << failures.join('\n').toStdString();
    ASSERT_EQ(result.Pages.size(), size_t(kPupils));
    for (int page = 0; page < kPupils; ++page) {
      SCOPED_TRACE(page);
      QFile f(result.Pages[size_t(page)].FileName);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      TBitmap32 picture;
      DecodeJPEGStream(picture, f.readAll());
      ASSERT_EQ(picture.Width(), W);
      std::vector<int> seen(kPupils, 0);
      for (int place = 0; place < kPupils; ++place) {
        const TColor32 px = picture.Pixel(places[size_t(place)].x(), places[size_t(place)].y());
        int who = -1;
        for (int k = 0; k < kPupils; ++k)
          if (Near(px, colours[k], 40)) who = k;
        ASSERT_GE(who, 0) << "no pupil at place " << place;
        ++seen[size_t(who)];
        if (place == slotPlace) {
          EXPECT_EQ(who, page) << "the large frame";
        }
      }
      EXPECT_EQ(seen, std::vector<int>(kPupils, 1));
    }
  }
}

TEST_F(PageSeriesTest, OnlyASlotHoldingAPupilMakesASeries) {
  TalbProject& prj = fEnv.Project();
  struct TCase {
    int slot;
    size_t pupils;
  };
  for (const TCase c : {TCase{3, 4}, TCase{1, 4}, TCase{0, 0}, TCase{-1, 0}, TCase{5, 0}, TCase{99, 0}}) {
    prj.O2A_Index = c.slot;
    EXPECT_EQ(SeriesPupils(prj).size(), c.pupils) << c.slot;
  }
  prj.O2A_Index = 0;  // a teacher: no slot, no series
  TSeriesResult result;
  QStringList failures;
  EXPECT_TRUE(MakePupilSeries(prj, fEnv.env.Frames, Options(Folder("none")), result, failures));
  EXPECT_TRUE(result.Pages.empty());
}

}  // namespace
