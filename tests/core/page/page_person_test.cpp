// Persons as the page draws them: vignette and caption composed, placed and
// turned, and the one-for-all slot with its own settings.

#include "core/page/page_person.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/pixel/pixel_parallel.h"
#include "core/settings/appconsts.h"
#include "tests/core/page/page_test_env.h"

namespace {

using albumora::test::kBlue;
using albumora::test::kGreen;
using albumora::test::kRed;
using albumora::test::Near;
using albumora::test::TPageProject;

TBitmap32 Solid(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

TEST(PersonPicture, CaptionIsPlacedOnItsCentreAndGrowsThePicture) {
  const TBitmap32 v = Solid(100, 125, kBlue);
  const TBitmap32 l = Solid(60, 20, kRed);
  struct TCase {
    double u, v;
    int w, h;      // the composed picture
    QPoint at;     // the caption's top-left in vignette pixels
    QPoint vAt;    // where the vignette's top-left lands
    QPoint clear;  // a pixel neither covers (transparent); (-1, -1) none
  };
  const TCase cases[] = {
      {0, 0, 100, 125, {20, 52}, {0, 0}, {-1, -1}},        // inside
      {0, 1, 100, 135, {20, 115}, {0, 0}, {5, 130}},       // sticks out at the bottom
      {-1, -1, 130, 135, {-30, -10}, {30, 10}, {129, 0}},  // out at the top-left
      {0.9, 0.5, 125, 125, {65, 83}, {0, 0}, {124, 0}},    // Trunc(95) - 30, Trunc(93.75) - 10
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    QPoint at;
    const TBitmap32 p = ComposePersonPicture(v, l, c.u, c.v, &at);
    EXPECT_EQ(p.Width(), c.w);
    EXPECT_EQ(p.Height(), c.h);
    EXPECT_EQ(at, c.at);
    const QPoint lAt = at + c.vAt;
    EXPECT_EQ(p.Pixel(lAt.x() + 1, lAt.y() + 1), 0xFF000000u | kRed);
    // The vignette's far corner, under no caption.
    EXPECT_EQ(p.Pixel(c.vAt.x() + 99, c.vAt.y() + 1), 0xFF000000u | kBlue);
    if (c.clear.x() >= 0) {
      EXPECT_EQ(p.Pixel(c.clear.x(), c.clear.y()), 0x00FFFFFFu);
    }
  }
  // No caption: the vignette alone.
  const TBitmap32 alone = ComposePersonPicture(v, TBitmap32(), 0, 1);
  EXPECT_EQ(alone.Width(), 100);
  EXPECT_EQ(alone.Height(), 125);
  EXPECT_EQ(alone.Pixel(50, 124), 0xFF000000u | kBlue);
}

class PersonTest : public testing::Test {
 protected:
  void SetUp() override {
    fEnv.AddPerson(0, QStringLiteral("Учитель"), -0.5, 0.8);
    fEnv.AddPerson(1, QStringLiteral("Иванов"), 0.2, 0.2);
    fEnv.AddPerson(1, QStringLiteral("Петрова"), -2, -2);  // never placed
    fEnv.AddPerson(1, QStringLiteral("Сидоров"), 0.6, -0.6);
  }
  TalbProject& Project() { return *fEnv.Project; }
  TalbPerson& Person(int i) { return *Project().FileList().GetPhFile(i); }
  TPersonParams Params(int dpi = 200) {
    TPersonParams p;
    p.Dpi = dpi;
    p.PageW = PageWidthPx(Project(), dpi);
    p.PageH = PageHeightPx(Project(), dpi);
    p.KeepParts = true;
    return p;
  }
  TPersonPicture Render(int index, int dpi = 200) {
    TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
    return RenderPerson(PreparePerson(Project(), index, frames), Params(dpi));
  }
  TPageProject fEnv;
};

TEST_F(PersonTest, PersonIsItsVignetteWithItsCaptionAtItsPlace) {
  Person(1).SetAngle(15);
  Person(1).Transparent = 180;
  const TPersonPicture pic = Render(1);
  ASSERT_EQ(pic.Status, TPersonStatus::Ok);
  // 25 x 31.25 mm at 200 DPI, the pupil frame's grey border, the photo's red
  // half left of the window's middle.
  EXPECT_EQ(pic.Vignette.Width(), 196);
  EXPECT_EQ(pic.Vignette.Height(), 246);
  EXPECT_TRUE(Near(pic.Vignette.Pixel(98, 5), Color32(190, 190, 200)));
  EXPECT_TRUE(Near(pic.Vignette.Pixel(60, 120), kRed));
  EXPECT_TRUE(Near(pic.Vignette.Pixel(140, 120), kBlue));
  EXPECT_FALSE(pic.Caption.Empty());
  EXPECT_EQ(pic.Layer.Picture.Width(),
            std::max(196, pic.CaptionAt.x() + pic.Caption.Width()) - std::min(0, pic.CaptionAt.x()));
  const int W = PageWidthPx(Project(), 200), H = PageHeightPx(Project(), 200);
  EXPECT_DOUBLE_EQ(pic.Layer.Centre.x(), 1.2 * W / 2);
  EXPECT_DOUBLE_EQ(pic.Layer.Centre.y(), 0.8 * H / 2);
  EXPECT_EQ(pic.Layer.Angle, 15);
  EXPECT_EQ(pic.Layer.Opacity, 180);
  // Without KeepParts only the composed picture is kept.
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  TPersonParams params = Params();
  params.KeepParts = false;
  const TPersonPicture lean = RenderPerson(PreparePerson(Project(), 1, frames), params);
  EXPECT_TRUE(lean.Vignette.Empty());
  EXPECT_TRUE(lean.Layer.Picture == pic.Layer.Picture);
}

TEST_F(PersonTest, PersonWhoseCaptionWasClearedHasNoCaption) {
  Person(1).Scribe.clear();
  const TPersonPicture pic = Render(1);
  ASSERT_EQ(pic.Status, TPersonStatus::Ok);
  EXPECT_TRUE(pic.Caption.Empty());
  EXPECT_EQ(pic.Layer.Picture.Width(), 196);
  EXPECT_EQ(pic.Layer.Picture.Height(), 246);
}

TEST_F(PersonTest, CaptionsWithoutEffectsLeaveTheStyleAlone) {
  TalbPerson& p = Person(1);
  p.EFont.Shadow = true;
  p.EFont.Glow = true;
  p.TextAngle = 12;
  TPersonParams params = Params();
  params.NoTextEffects = true;
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  const TPersonPicture plain = RenderPerson(PreparePerson(Project(), 1, frames), params);
  TEFont font = p.EFont;
  font.Shadow = font.Glow = false;
  TBitmap32 want;
  p.MakeText(200, true, font, p.Scale, 12, 0, params.CaptionQuality, &want);
  EXPECT_TRUE(plain.Caption == want);
  EXPECT_TRUE(p.EFont.Shadow);
  EXPECT_TRUE(p.EFont.Glow);
  // With effects the caption is another picture.
  params.NoTextEffects = false;
  EXPECT_FALSE(RenderPerson(PreparePerson(Project(), 1, frames), params).Caption == want);
  // No lines, no caption.
  p.Scribe.clear();
  TBitmap32 none(3, 3);
  MakePersonCaption(p, PersonLook(Project(), 1), 200, 2, false, none);
  EXPECT_TRUE(none.Empty());
}

TEST_F(PersonTest, UnplacedPersonsAreCentredWithoutChangingThem) {
  struct TCase {
    double x, y;
    double cx, cy;  // in halves of the page
  };
  const TCase cases[] = {{-2, -2, 1, 1}, {-2, 0.5, 1, 1}, {0.5, -2, 1, 1}, {0.5, 0.5, 1.5, 0.5}};
  const int W = PageWidthPx(Project(), 200), H = PageHeightPx(Project(), 200);
  for (const TCase& c : cases) {
    Person(2).X = c.x;
    Person(2).Y = c.y;
    const TPersonPicture pic = Render(2);
    EXPECT_DOUBLE_EQ(pic.Layer.Centre.x(), c.cx * W / 2) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(pic.Layer.Centre.y(), c.cy * H / 2) << c.x << "," << c.y;
    EXPECT_EQ(Person(2).X, c.x);
    EXPECT_EQ(Person(2).Y, c.y);
  }
}

TEST_F(PersonTest, OneForAllSlotIsDrawnWithTheSlotsOwnSettings) {
  TalbProject& prj = Project();
  prj.O2A_Index = 3;
  prj.SetFrameSize_O2A(60, 75);
  prj.O2A_Scale = 0.5;
  prj.O2A_Angle = 30;
  prj.O2A_Transparent = 200;
  prj.O2A_EFont.Size = 12;
  prj.O2A_TextCenterX = 0;
  prj.O2A_TextCenterY = 0;
  TalbPerson& p = Person(3);
  p.SetAngle(-10);
  p.Transparent = 90;
  const QPoint lt = p.FrameLeftTop, rb = p.FrameRightBottom;
  const TEFont font = p.EFont;

  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  const TPersonJob job = PreparePerson(prj, 3, frames);
  EXPECT_TRUE(job.Look.Slot);
  EXPECT_EQ(job.Look.FrameName, QStringLiteral("all.alf"));
  // The crop is refitted from the pupil frame (face scale 0.5) to the slot's
  // (0.25): twice its size about its centre, for this drawing only.
  EXPECT_EQ(job.CropLT, QPoint(0, -25));
  EXPECT_EQ(job.CropRB, QPoint(400, 475));
  const TPersonPicture pic = RenderPerson(job, Params());
  ASSERT_EQ(pic.Status, TPersonStatus::Ok);
  // 60 x 75 mm times 0.5 at 200 DPI; the slot frame's green border.
  EXPECT_EQ(pic.Vignette.Width(), 236);
  EXPECT_EQ(pic.Vignette.Height(), 295);
  EXPECT_TRUE(Near(pic.Vignette.Pixel(118, 5), kGreen));
  EXPECT_EQ(pic.Layer.Angle, 30);
  EXPECT_EQ(pic.Layer.Opacity, 200);
  // The caption in the slot's style (12 mm times 0.5), straight.
  TBitmap32 want;
  TEFont slotFont = prj.O2A_EFont;
  p.MakeText(200, true, slotFont, 0.5, 0, 0, 3, &want);
  EXPECT_TRUE(pic.Caption == want);

  // The person itself is as it was.
  EXPECT_EQ(p.FrameLeftTop, lt);
  EXPECT_EQ(p.FrameRightBottom, rb);
  EXPECT_EQ(p.Angle(), -10);
  EXPECT_EQ(p.Transparent, 90);
  EXPECT_EQ(p.EFont, font);
  EXPECT_EQ(p.FileFrame, QStringLiteral("pupil.alf"));
}

TEST_F(PersonTest, SlotCropIsNotRefittedWithFramesOutsideTheCatalogue) {
  Project().O2A_Index = 3;
  Person(3).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  const TPersonJob job = PreparePerson(Project(), 3, frames);
  EXPECT_EQ(job.Status, TPersonStatus::Ok);
  EXPECT_EQ(job.CropLT, Person(3).FrameLeftTop);
  EXPECT_EQ(job.CropRB, Person(3).FrameRightBottom);
}

TEST_F(PersonTest, OnlyAPupilInsideTheListIsTheSlot) {
  struct TCase {
    int index;
    int slot;
  };
  const TCase cases[] = {{1, 1}, {3, 3}, {0, -1} /* a teacher */, {-1, -1}, {4, -1}, {1000, -1}};
  for (const TCase& c : cases) {
    Project().O2A_Index = c.index;
    EXPECT_EQ(OneForAllSlot(Project()), c.slot) << c.index;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PersonLook(Project(), i).Slot, i == c.slot) << c.index << ": " << i;
  }
  // A teacher at O2A_Index is drawn with its own frame.
  Project().O2A_Index = 0;
  EXPECT_EQ(PersonLook(Project(), 0).FrameName, QStringLiteral("teacher.alf"));
}

TEST_F(PersonTest, APersonNotFramedYetIsDrawnFromItsHeadAndKeepsItsCrop) {
  // The 400 x 500 photo is red left of x 200, blue right of it. A head area
  // in the red half frames the red half only; without one the whole photo
  // shows, blue on the right.
  Person(1).FrameLeftTop = Person(1).FrameRightBottom = QPoint();
  struct Row {
    const char* name;
    TFloatRect head;
    QPoint lt;  // a crop without area counts as none
    TColor32 right;
  } rows[] = {
      {"from the head", {0.05f, 0.3f, 0.2f, 0.42f}, {0, 0}, kRed},
      {"no head: the whole photo", {-1, -1, -1, -1}, {0, 0}, kBlue},
      {"a crop without area", {0.05f, 0.3f, 0.2f, 0.42f}, {300, 40}, kRed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Person(1).SetHeadRect(r.head);
    Person(1).FrameLeftTop = Person(1).FrameRightBottom = r.lt;
    const TPersonPicture pic = Render(1);
    ASSERT_EQ(pic.Status, TPersonStatus::Ok);
    EXPECT_TRUE(Near(pic.Vignette.Pixel(50, 120), kRed));
    EXPECT_TRUE(Near(pic.Vignette.Pixel(150, 120), r.right));
    // Drawn with the default, the person keeps its own value.
    EXPECT_EQ(Person(1).FrameLeftTop, r.lt);
    EXPECT_EQ(Person(1).FrameRightBottom, r.lt);
  }
  // In the one-for-all slot the default is the slot frame's: its face scale
  // (0.25 against the pupil frame's 0.5) wants a crop twice as large.
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  const TPersonJob own = PreparePerson(Project(), 1, frames);
  Project().O2A_Index = 1;
  const TPersonJob slot = PreparePerson(Project(), 1, frames);
  EXPECT_EQ(own.CropRB - own.CropLT, QPoint(160, 200));
  EXPECT_EQ(slot.CropRB - slot.CropLT, QPoint(320, 400));
}

TEST_F(PersonTest, APersonNotFramedYetReachesPastItsPhotoOnlyUnderTheFramesBorder) {
  // The pupil frame's border, a tenth of its width, hides what lies under it.
  // A head at the photo's left edge (60 pixels high: a crop of 160 x 200)
  // keeps its place as far as the window lets it: the crop reaches past the
  // photo by the border's 16 pixels and no further, whatever size the frame
  // is drawn at and however the render asks for it.
  Person(1).FrameLeftTop = Person(1).FrameRightBottom = QPoint();
  Person(1).SetHeadRect({0.0f, 0.3f, 0.15f, 0.42f});
  TPageFrames whole(fEnv.Frames, TPageFrameSize::Print), shrunk(fEnv.Frames, TPageFrameSize::Print),
      together(fEnv.Frames, TPageFrameSize::Print);
  const TPersonJob jobs[] = {PreparePerson(Project(), 1, whole), PreparePerson(Project(), 1, shrunk, 50),
                             PreparePersons(Project(), together, 50)[1]};
  for (const TPersonJob& job : jobs) {
    EXPECT_EQ(job.CropLT, QPoint(-16, 80));
    EXPECT_EQ(job.CropRB, QPoint(144, 280));
  }
  EXPECT_LT(jobs[1].Frame->Picture.Width(), 100);
  // The vignette shows the red photo right from the window's left edge
  // (a tenth of its 196 pixels), the border left of it.
  const TPersonPicture pic = Render(1);
  ASSERT_EQ(pic.Status, TPersonStatus::Ok);
  for (int y = 40; y < 200; y += 20) {
    EXPECT_TRUE(Near(pic.Vignette.Pixel(21, y), kRed)) << y << ": " << std::hex << pic.Vignette.Pixel(21, y);
    EXPECT_TRUE(Near(pic.Vignette.Pixel(5, y), Color32(190, 190, 200))) << y;
  }
}

TEST_F(PersonTest, ThePupilInTheSlotHasItsCaptionOnTheSlotFramesRibbon) {
  // The one-for-all frame keeps its caption place on a ribbon at the bottom
  // (rows 40..48 of its 50, columns 5..35 of 40); choosing it put the slot's
  // caption there, below the face.
  Project().O2A_Index = 1;
  const TPersonPicture pic = Render(1, 100);
  ASSERT_EQ(pic.Status, TPersonStatus::Ok);
  ASSERT_FALSE(pic.Caption.Empty());
  const double cx = (pic.CaptionAt.x() + pic.Caption.Width() / 2.0) / pic.Vignette.Width();
  const double cy = (pic.CaptionAt.y() + pic.Caption.Height() / 2.0) / pic.Vignette.Height();
  EXPECT_NEAR(cx, 0.5, 0.01);
  EXPECT_NEAR(cy, 44.0 / 50, 0.01);
}

TEST_F(PersonTest, FailuresGiveTheirMessagesAndKeepThePlace) {
  Person(0).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);  // no such frame
  Person(1).SetMmSize(0, 0);                                 // no frame size
  Person(2).JPEGBuf = QByteArray("\xFF\xD8\xFF\xE0 broken", 11);
  fEnv.Frames.Add(QStringLiteral("empty.alf"), TAlboFrame());  // a frame without a picture
  Person(3).SetFileFrame(QStringLiteral("empty.alf"), 0, 0);
  struct TCase {
    int index;
    TPersonStatus status;
    QString text;
    double cx, cy;  // the place kept, in halves of the page
  };
  const TCase cases[] = {
      {0, TPersonStatus::NoFrame, QStringLiteral(" Кадр Учитель не подготовлен! Не найдена рамка.\r"), 0.5, 0.2},
      {1, TPersonStatus::NoSize,
       QStringLiteral(" Кадр Иванов не подготовлен! Не определены размеры рамки.\rЗадайте размеры рамки для "
                      "этой фотографии на закладке \"Рамки и Подписи\""),
       1.2, 0.8},
      {2, TPersonStatus::Failed, QStringLiteral(" Кадр Петрова не подготовлен! Фотография не читается."), 1, 1},
      {3, TPersonStatus::NoFrame, QStringLiteral(" Кадр Сидоров не подготовлен! Не найдена рамка.\r"), 1.6, 1.6},
  };
  const TPersonParams params = Params();
  for (const TCase& c : cases) {
    const TPersonPicture pic = Render(c.index);
    EXPECT_EQ(pic.Status, c.status) << c.index;
    EXPECT_EQ(PersonFailureText(pic.Status, Person(c.index).Caption(), pic.Reason), c.text);
    EXPECT_TRUE(pic.Layer.Empty());
    EXPECT_DOUBLE_EQ(pic.Layer.Centre.x(), c.cx * params.PageW / 2) << c.index;
    EXPECT_DOUBLE_EQ(pic.Layer.Centre.y(), c.cy * params.PageH / 2) << c.index;
  }
  // An error of the frame source is a failure of that person alone.
  fEnv.Frames.ThrowFor = QStringLiteral("pupil.alf");
  Person(1).SetMmSize(25, 31.25);
  const TPersonPicture pic = Render(1);
  EXPECT_EQ(pic.Status, TPersonStatus::Failed);
  EXPECT_EQ(PersonFailureText(pic.Status, QStringLiteral("Иванов"), pic.Reason),
            QStringLiteral(" Кадр Иванов не подготовлен! Недостаточно памяти."));
}

// A person whose photo is a file of the picture folder: one that is gone is
// told missing by its name, one that is there but cannot be decoded is told
// unreadable, and one found under its name in other letter case is drawn.
TEST_F(PersonTest, APhotoFileThatIsGoneIsToldApartFromOneThatCannotBeRead) {
  QTemporaryDir folder;
  const QByteArray jpeg = Person(1).JPEGBuf;
  const struct {
    const char* what;
    QString name;  // the person's FileName
    QString file;  // the file in the picture folder, if any
    QByteArray bytes;
    TPersonStatus status;
    QString text;  // %1: the picture folder
  } cases[] = {
      {"gone", "nofoto_02.jpg", QString(), QByteArray(), TPersonStatus::Failed,
       " Кадр Иванов не подготовлен! Файл фотографии \"%1/nofoto_02.jpg\" не найден."},
      {"there but damaged", "broken.jpg", "broken.jpg", "not a photo", TPersonStatus::Failed,
       " Кадр Иванов не подготовлен! Фотография не читается."},
      {"there in other letter case", "foto_03.jpg", "Foto_03.JPG", jpeg, TPersonStatus::Ok, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.file.isEmpty()) {
      QFile f(folder.filePath(c.file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size());
    }
    TalbPerson& p = Person(1);
    p.JPEGBuf.clear();
    p.aRoot = folder.path() + u'/';
    p.FileName = c.name;
    const TPersonPicture pic = Render(1);
    EXPECT_EQ(pic.Status, c.status);
    EXPECT_EQ(PersonFailureText(pic.Status, p.Caption(), pic.Reason).toStdString(),
              (c.text.contains(u'%') ? c.text.arg(folder.path()) : c.text).toStdString());
  }
}

TEST_F(PersonTest, FramesAreAskedForOnceAndKeptWhateverTheSourceKeeps) {
  // The source hands out one scratch frame that the next call overwrites.
  Project().O2A_Index = 3;
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  std::vector<TPersonJob> jobs;
  for (int i = 0; i < 4; ++i) jobs.push_back(PreparePerson(Project(), i, frames));
  EXPECT_EQ(fEnv.Frames.Calls[QStringLiteral("pupil.alf")], 1);
  EXPECT_EQ(fEnv.Frames.Calls[QStringLiteral("teacher.alf")], 1);
  EXPECT_EQ(fEnv.Frames.Calls[QStringLiteral("all.alf")], 1);
  // The teacher's job still has the gold frame after later calls.
  EXPECT_EQ(jobs[0].Frame->Picture.Pixel(50, 2), Color32(212, 175, 55));
  EXPECT_EQ(jobs[3].Frame->Picture.Width(), 200);
  // Screen frames are another size the source serves separately.
  TPageFrames screen(fEnv.Frames, TPageFrameSize::Screen);
  EXPECT_EQ(PreparePerson(Project(), 1, screen).Status, TPersonStatus::NoFrame);
}

TEST_F(PersonTest, FramesLargerThanTheVignetteAreShrunkOnceToItsSize) {
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  // 25 x 31.25 mm at 50 DPI is 49 x 61, smaller than the 100 x 125 frame.
  const TPersonJob a = PreparePerson(Project(), 1, frames, 50);
  const TPersonJob b = PreparePerson(Project(), 3, frames, 50);
  ASSERT_TRUE(a.Frame);
  EXPECT_EQ(a.Frame->Picture.Width(), 49);
  EXPECT_EQ(a.Frame->Picture.Height(), 61);
  EXPECT_EQ(a.Frame->Mask.Width(), 49);
  EXPECT_EQ(a.Frame.get(), b.Frame.get());  // made once for both
  EXPECT_EQ(fEnv.Frames.Calls[QStringLiteral("pupil.alf")], 1);
  // At 200 DPI the vignette is larger than the frame: the frame as it is.
  EXPECT_EQ(PreparePerson(Project(), 1, frames, 200).Frame->Picture.Width(), 100);

  // The vignette drawn at its own size looks as the one drawn at the frame's
  // size and shrunk: same size, the border, the photo and the cut corners.
  TPersonParams params = Params(50);
  const TPersonPicture small = RenderPerson(a, params);
  const TPersonPicture whole = RenderPerson(PreparePerson(Project(), 1, frames), params);
  ASSERT_EQ(small.Status, TPersonStatus::Ok);
  ASSERT_EQ(small.Vignette.Width(), whole.Vignette.Width());
  ASSERT_EQ(small.Vignette.Height(), whole.Vignette.Height());
  // (The colour of a fully transparent pixel does not show.)
  auto look = [](TColor32 c) { return AlphaOf(c) == 0 ? 0u : c; };
  for (const QPoint q : {QPoint(24, 1), QPoint(12, 30), QPoint(36, 30), QPoint(0, 0), QPoint(48, 60)})
    EXPECT_TRUE(Near(look(small.Vignette.Pixel(q.x(), q.y())), look(whole.Vignette.Pixel(q.x(), q.y())), 40))
        << q.x() << "," << q.y() << ": " << std::hex << small.Vignette.Pixel(q.x(), q.y()) << " "
        << whole.Vignette.Pixel(q.x(), q.y());
  EXPECT_EQ(AlphaOf(small.Vignette.Pixel(0, 0)), 0);
  EXPECT_TRUE(Near(small.Vignette.Pixel(12, 30), kRed));
}

TEST_F(PersonTest, PersonsOnAllCoresAreThoseOfOneCore) {
  // Each person is drawn by one core at a time: twelve distinct persons.
  for (int i = 4; i < 12; ++i) fEnv.AddPerson(1, QStringLiteral("Ученик %1").arg(i), 0.1 * i - 0.6, -0.3);
  Project().O2A_Index = 3;
  Project().O2A_Angle = 20;
  for (int i = 0; i < 12; ++i) {
    Person(i).EFont.Shadow = true;
    Person(i).EFont.Glow = true;
    Person(i).TextAngle = 10 * (i % 4);
  }
  TPageFrames frames(fEnv.Frames, TPageFrameSize::Print);
  std::vector<TPersonJob> jobs;
  for (int i = 0; i < 12; ++i) jobs.push_back(PreparePerson(Project(), i, frames));
  const std::vector<TPersonPicture> one = RenderPersons(jobs, Params(), false);
  const std::vector<TPersonPicture> all = RenderPersons(jobs, Params(), true);
  ASSERT_EQ(one.size(), jobs.size());
  ASSERT_EQ(all.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(all[i].Status, TPersonStatus::Ok);
    EXPECT_TRUE(all[i].Layer.Picture == one[i].Layer.Picture) << i;
    EXPECT_TRUE(all[i].Caption == one[i].Caption) << i;
  }
  EXPECT_EQ(PixelWorkSplit(), 0);  // the split is put back
}

TEST_F(PersonTest, ChosenPupilTakesTheSlotForTheScopesLength) {
  TalbProject& prj = Project();
  prj.O2A_Index = 3;
  Person(1).SetAngle(5);
  Person(3).SetAngle(25);
  Person(3).Scale = 1.5;
  Person(3).EFont.Size = 9;
  const QString slotPhoto = Person(3).FileName, pupilPhoto = Person(1).FileName;
  {
    TScopedSlotPupil chosen(prj, 1);
    ASSERT_TRUE(chosen.Active());
    // The slot's place holds the chosen pupil's photo with the place's values.
    EXPECT_EQ(Person(3).FileName, pupilPhoto);
    EXPECT_EQ(Person(3).Caption(), QStringLiteral("Иванов"));
    EXPECT_EQ(Person(3).X, 0.6);
    EXPECT_EQ(Person(3).Angle(), 25);
    EXPECT_EQ(Person(3).Scale, 1.5);
    EXPECT_EQ(Person(3).EFont.Size, 9);
    EXPECT_EQ(Person(1).FileName, slotPhoto);
    EXPECT_EQ(Person(1).X, 0.2);
    EXPECT_EQ(Person(1).Angle(), 5);
    EXPECT_FALSE(prj.Changed());
    EXPECT_EQ(prj.ChangesList().Count(), 0);
  }
  EXPECT_EQ(Person(3).FileName, slotPhoto);
  EXPECT_EQ(Person(3).Angle(), 25);
  EXPECT_EQ(Person(1).FileName, pupilPhoto);
  EXPECT_EQ(Person(1).Angle(), 5);
  EXPECT_EQ(Person(1).Scale, 1.0);

  // Nothing happens for the pupil already there, a teacher, an index outside
  // the list, or without a slot.
  struct TCase {
    int o2a, pupil;
  };
  const TCase none[] = {{3, 3}, {3, 0}, {3, 7}, {3, -1}, {-1, 1}, {0, 1}};
  for (const TCase& c : none) {
    prj.O2A_Index = c.o2a;
    TScopedSlotPupil chosen(prj, c.pupil);
    EXPECT_FALSE(chosen.Active()) << c.o2a << " " << c.pupil;
    EXPECT_EQ(Person(3).FileName, slotPhoto);
    EXPECT_EQ(Person(1).FileName, pupilPhoto);
  }
}

}  // namespace
