// The whole page flattened at a resolution, and the project left as it was.

#include "core/page/page_render.h"

#include <gtest/gtest.h>

#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/pixel/pixel_parallel.h"
#include "tests/core/page/page_test_env.h"

namespace {

using albumora::test::kBlue;
using albumora::test::kGreen;
using albumora::test::kRed;
using albumora::test::Near;
using albumora::test::TPageProject;

TEST(PageRender, PageIsThePaperInMillimetresAtTheResolutionTruncated) {
  struct TCase {
    int w, h, dpi;
    int pw, ph;
  };
  const TCase cases[] = {
      {210, 297, 200, 1653, 2338}, {210, 297, 300, 2480, 3507}, {297, 210, 72, 841, 595}, {100, 150, 96, 377, 566}};
  TPageProject env;
  for (const TCase& c : cases) {
    env.Project->SetPaperSize(c.w, c.h);
    TPageRenderOptions options;
    options.Dpi = c.dpi;
    TBitmap32 page;
    std::vector<TPageFailure> failures;
    ASSERT_TRUE(MakeResultBitmap(*env.Project, env.Frames, options, page, failures));
    EXPECT_EQ(page.Width(), c.pw) << c.w << " mm at " << c.dpi;
    EXPECT_EQ(page.Height(), c.ph) << c.h << " mm at " << c.dpi;
    EXPECT_TRUE(failures.empty());
    // A new project tiles a background it does not have: the missing grey.
    EXPECT_EQ(page.Pixel(0, 0), kGroundMissingColor);
  }
}

TEST(PageRender, PageTooLargeForMemoryIsRefused) {
  TPageProject env;
  TPageRenderOptions options;
  options.Dpi = 100000;
  TBitmap32 page(5, 5);
  std::vector<TPageFailure> failures;
  EXPECT_FALSE(MakeResultBitmap(*env.Project, env.Frames, options, page, failures));
  EXPECT_TRUE(page.Empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Layer, -1);
  EXPECT_EQ(failures[0].Text, MsgPageTooLarge.arg(826771).arg(1169291));
}

// A class page: a teacher and four pupils (one never placed, one in the
// one-for-all slot), a red graphic over the whole page, a text layer and a
// background picture.
class PageRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    TalbProject& prj = *fEnv.Project;
    prj.SetPaperSize(100, 150);
    fEnv.AddPerson(0, QStringLiteral("Учитель"), -0.5, 0.7);
    fEnv.AddPerson(1, QStringLiteral("Иванов"), 0.5, 0.7);
    fEnv.AddPerson(1, QStringLiteral("Петрова"), -2, -2);
    fEnv.AddPerson(1, QStringLiteral("Сидоров"), -0.5, -0.6);
    fEnv.AddPerson(1, QStringLiteral("Кузнецова"), 0.5, -0.6);
    for (int i = 0; i < 5; ++i) {
      prj.FileList().GetPhFile(i)->EFont.Shadow = true;
      prj.FileList().GetPhFile(i)->EFont.Glow = true;
    }
    prj.O2A_Index = 4;
    prj.SetFrameSize_O2A(30, 37.5);
    prj.O2A_Angle = 20;
    prj.O2A_Transparent = 255;

    auto g = std::make_unique<TalbImage>();
    g->OrigBMP.SetSize(30, 45);
    g->OrigBMP.Clear(kRed);
    g->FileName = QStringLiteral("red.png");
    g->SetSize(2, 2);
    g->X = g->Y = 0;
    g->Transparent = 255;
    prj.GraphList().Add(std::move(g));
    prj.TextList().AddText(QStringList{QStringLiteral("Выпуск")}, prj.DefPrjEFont, prj.DPI());
    prj.TextList().GetPhText(0)->X = 0;
    prj.TextList().GetPhText(0)->Y = 0.95;
    prj.TextList().GetPhText(0)->SetAngle(10);

    TBitmap32 ground(20, 30);
    ground.Clear(kGreen);
    prj.SetGround(ground, 0);
    prj.GroundDrawStyle = 2;
    prj.SetChanged(false);
    prj.ChangesList().Clear();
  }
  bool Render(TBitmap32& page, std::vector<TPageFailure>& failures, int slotPupil = -1, bool parallel = true) {
    TPageRenderOptions options;
    options.Dpi = 150;
    options.SlotPupil = slotPupil;
    options.Parallel = parallel;
    return MakeResultBitmap(*fEnv.Project, fEnv.Frames, options, page, failures);
  }
  // The page with `cache` equals the page drawn alone, failures included;
  // returns how many persons failed.
  size_t ExpectTheSamePageWithTheCache(TPageRenderCache& cache, int slotPupil, int dpi) {
    TPageRenderOptions options;
    options.Dpi = dpi;
    options.SlotPupil = slotPupil;
    TBitmap32 alone, shared;
    std::vector<TPageFailure> aloneFailures, sharedFailures;
    EXPECT_TRUE(MakeResultBitmap(*fEnv.Project, fEnv.Frames, options, alone, aloneFailures));
    options.Cache = &cache;
    EXPECT_TRUE(MakeResultBitmap(*fEnv.Project, fEnv.Frames, options, shared, sharedFailures));
    EXPECT_TRUE(alone == shared);
    EXPECT_EQ(PageFailuresText(sharedFailures), PageFailuresText(aloneFailures));
    return sharedFailures.size();
  }
  TalbPerson& Person(int i) { return *fEnv.Project->FileList().GetPhFile(i); }
  // A person's centre on the 590 x 885 page (100 x 150 mm at 150 DPI).
  static QPoint Centre(double x, double y) { return QPoint(int((x + 1) * 590 / 2), int((1 - y) * 885 / 2)); }
  TPageProject fEnv;
};

TEST_F(PageRenderTest, LayersAreStackedAsTheCanvasStacksThem) {
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Render(page, failures));
  EXPECT_TRUE(failures.empty()) << PageFailuresText(failures).toStdString();
  ASSERT_EQ(page.Width(), 590);
  ASSERT_EQ(page.Height(), 885);
  // The graphic covers the background; persons lie above it, each showing
  // its photo's red and blue halves, the person never placed at the centre.
  EXPECT_TRUE(Near(page.Pixel(5, 440), kRed));
  for (const QPoint c : {Centre(-0.5, 0.7), Centre(0.5, 0.7), Centre(0, 0), Centre(-0.5, -0.6)}) {
    EXPECT_TRUE(Near(page.Pixel(c.x() + 20, c.y()), kBlue)) << c.x() << "," << c.y();
    EXPECT_TRUE(Near(page.Pixel(c.x() - 20, c.y()), kRed)) << c.x() << "," << c.y();
  }
  // The slot is drawn in its green frame.
  const QPoint slot = Centre(0.5, -0.6);
  bool green = false;
  for (int x = slot.x() - 120; x < slot.x() + 120 && !green; ++x) green = Near(page.Pixel(x, slot.y()), kGreen);
  EXPECT_TRUE(green);
  // The person's stored position stays unset.
  EXPECT_EQ(Person(2).X, -2.0);
}

TEST_F(PageRenderTest, ProjectIsUnchangedAfterARender) {
  TalbProject& prj = *fEnv.Project;
  const QByteArray before = fEnv.SavedBytes();
  ASSERT_FALSE(before.isEmpty());
  prj.SetChanged(true);
  const int dpi = prj.DPI();
  const TBitmap32 ready = Person(1).ReadyBMP, text = Person(1).TextBMP,
                  textLayer = prj.TextList().GetPhText(0)->ReadyBMP;

  TBitmap32 page;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Render(page, failures, /*slotPupil=*/2));
  EXPECT_TRUE(failures.empty());

  EXPECT_TRUE(prj.Changed());
  EXPECT_EQ(prj.DPI(), dpi);
  EXPECT_EQ(prj.ChangesList().Count(), 0);
  EXPECT_TRUE(Person(1).ReadyBMP == ready);
  EXPECT_TRUE(Person(1).TextBMP == text);
  EXPECT_TRUE(prj.TextList().GetPhText(0)->ReadyBMP == textLayer);
  EXPECT_EQ(fEnv.SavedBytes(), before);
}

TEST_F(PageRenderTest, ChosenPupilIsDrawnInTheSlotAndPutBack) {
  // Petrova (never placed) in the slot: the slot's place shows her caption,
  // the page centre Kuznetsova's.
  TBitmap32 plain, chosen;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Render(plain, failures));
  ASSERT_TRUE(Render(chosen, failures, 2));
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(plain == chosen);
  EXPECT_EQ(Person(4).Caption(), QStringLiteral("Кузнецова"));

  // A failure inside the render is reported for the slot's place under the
  // chosen pupil's caption, and the swap is put back all the same.
  fEnv.Frames.ThrowFor = QStringLiteral("all.alf");
  ASSERT_TRUE(Render(chosen, failures, 2));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Layer, 2 + 4);
  EXPECT_EQ(failures[0].Text, QStringLiteral(" Кадр Петрова не подготовлен! Недостаточно памяти."));
  EXPECT_EQ(Person(2).Caption(), QStringLiteral("Петрова"));
  EXPECT_EQ(Person(4).Caption(), QStringLiteral("Кузнецова"));
  EXPECT_EQ(Person(2).X, -2.0);
  EXPECT_EQ(Person(4).X, 0.5);
}

TEST_F(PageRenderTest, FailuresAreCollectedOncePerRenderInLayerOrder) {
  Person(1).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  Person(3).SetMmSize(0, 0);
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Render(page, failures));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Layer, 2 + 1);
  EXPECT_EQ(failures[1].Layer, 2 + 3);
  EXPECT_EQ(PageFailuresText(failures),
            QStringLiteral(" Кадр Иванов не подготовлен! Не найдена рамка.\r"
                           " Кадр Сидоров не подготовлен! Не определены размеры рамки.\r"
                           "Задайте размеры рамки для этой фотографии на закладке \"Рамки и Подписи\""));
  // The others are drawn; the failed ones are left out (the graphic shows).
  const QPoint ivanov = Centre(0.5, 0.7);
  EXPECT_TRUE(Near(page.Pixel(ivanov.x() + 20, ivanov.y()), kRed));
  const QPoint teacher = Centre(-0.5, 0.7);
  EXPECT_TRUE(Near(page.Pixel(teacher.x() + 20, teacher.y()), kBlue));
}

TEST_F(PageRenderTest, AllCoresDrawTheSamePageAsOne) {
  TBitmap32 all, one;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Render(all, failures, 1, true));
  SetPixelWorkSplit(1);
  ASSERT_TRUE(Render(one, failures, 1, false));
  SetPixelWorkSplit(0);
  EXPECT_TRUE(all == one);
}

// Pages drawn with a cache shared from one to the next are those drawn
// without: whoever stands in the slot, whichever pupil was there before,
// also after a change of resolution and with a person that fails.
TEST_F(PageRenderTest, PagesSharingACacheAreThoseDrawnAlone) {
  Person(3).SetMmSize(0, 0);  // Sidorov cannot be drawn at his own place
  TPageRenderCache cache;
  struct TStep {
    int slotPupil, dpi;
  } steps[] = {{1, 150}, {2, 150}, {-1, 150}, {4, 150}, {3, 150}, {1, 150}, {2, 100}, {1, 100}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << "pupil " << step.slotPupil << " at " << step.dpi);
    const size_t failures = ExpectTheSamePageWithTheCache(cache, step.slotPupil, step.dpi);
    // In the slot he takes the slot's size and is drawn.
    EXPECT_EQ(failures, step.slotPupil == 3 ? 0u : 1u);
  }
  EXPECT_EQ(Person(4).Caption(), QStringLiteral("Кузнецова"));
}

// The slot pictures of several pages drawn ahead at once give the pages drawn
// alone: each page takes its own pupil's, also the pupil who fails at his own
// place; the pupil already in the slot has none; pictures drawn ahead at
// another resolution are not used.
TEST_F(PageRenderTest, SlotPicturesDrawnAheadGiveThePagesDrawnAlone) {
  Person(3).SetMmSize(0, 0);
  TPageRenderCache cache;
  TPageRenderOptions ahead;
  ahead.Dpi = 150;
  ahead.Cache = &cache;
  DrawSlotPagesAhead(*fEnv.Project, fEnv.Frames, ahead, {1, 2, 3, 4, 2});
  EXPECT_FALSE(cache.Ahead.empty());
  EXPECT_EQ(Person(4).Caption(), QStringLiteral("Кузнецова"));
  struct TStep {
    int slotPupil, dpi;
  } steps[] = {{2, 150}, {-1, 150}, {3, 150}, {4, 150}, {1, 100}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << "pupil " << step.slotPupil << " at " << step.dpi);
    ExpectTheSamePageWithTheCache(cache, step.slotPupil, step.dpi);
    EXPECT_EQ(cache.Ahead.count(step.slotPupil), 0u);
  }
  EXPECT_TRUE(cache.Ahead.empty());
  EXPECT_EQ(Person(4).Caption(), QStringLiteral("Кузнецова"));
}

}  // namespace

// Failure texts are shown one a line, whether or not they end with a line
// break, and a whole class of them is cut after the first ten.
TEST(PageFailures, EachOnALineAndAtMostTenShown) {
  const QString noSize = QStringLiteral(" Кадр А не подготовлен! Не определены размеры рамки.\r"
                                        "Задайте размеры рамки для этой фотографии на закладке \"Рамки и Подписи\"");
  EXPECT_EQ(FailureTexts({noSize, noSize}), noSize + u'\r' + noSize);
  EXPECT_EQ(FailureTexts({QStringLiteral("a\r"), QString(), QStringLiteral("b")}), QStringLiteral("a\rb"));
  QStringList many;
  for (int i = 0; i < 30; ++i) many << QStringLiteral("x%1").arg(i);
  const QStringList lines = FailureTexts(many).split(u'\r');
  ASSERT_EQ(lines.size(), kMaxFailuresShown + 1);
  EXPECT_EQ(lines.first(), QStringLiteral("x0"));
  EXPECT_EQ(lines[kMaxFailuresShown - 1], QStringLiteral("x9"));
  EXPECT_EQ(lines.last(), QStringLiteral("…"));
}
