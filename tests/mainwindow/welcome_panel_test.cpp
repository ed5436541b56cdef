// The welcome panel's thumbnails and the recent list's rules.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/image/jpeg_codec.h"
#include "widgets/app_art.h"
#include "tests/core/document/project_file_builder.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

TEST(WelcomePanel, PreviewsAreFittedIntoTheThumbnailBoxByTheirAspect) {
  struct Row {
    int w, h;
    QRect box, expected;
  };
  const QRect inner(6, 6, 258, 184);  // 270 x 196 less 6 on every side
  const Row rows[] = {
      {300, 225, inner, QRect(12, 6, 245, 184)},      // wider box: full height, centred
      {300, 150, inner, QRect(6, 33, 258, 129)},      // wider picture: full width
      {258, 184, inner, QRect(6, 6, 258, 184)},       // the same aspect: the width rule
      {225, 300, QRect(0, 0, 270, 196), QRect(61, 0, 147, 196)},
  };
  for (const Row& r : rows) EXPECT_EQ(FitPictureRect(QSize(r.w, r.h), r.box), r.expected) << r.w << "x" << r.h;
}

TEST(WelcomePanel, ThumbnailsHaveRoundedCornersOnWhite) {
  TBitmap32 preview(300, 225);
  preview.Clear(0xFF204080);
  MakeRoundCorners(preview);
  EXPECT_EQ(preview.Pixel(0, 0), 0xFFFFFFFFu);           // outside the quarter circle: white
  EXPECT_EQ(preview.Pixel(299, 224), 0xFFFFFFFFu);
  EXPECT_EQ(preview.Pixel(150, 100), 0xFF204080u);       // the middle is untouched
  EXPECT_EQ(preview.Pixel(9, 9), 0xFF204080u);           // inside the corner's circle
  const TBitmap32 normal = MakeProjectThumbnail(preview, false);
  const TBitmap32 large = MakeProjectThumbnail(preview, true);
  EXPECT_EQ(normal.Width(), 270);
  EXPECT_EQ(normal.Height(), 196);
  EXPECT_EQ(normal.Pixel(135, 3), 0xFFFFFFFFu);  // the 6-pixel margin
  EXPECT_EQ(large.Pixel(135, 3), 0xFF204080u);   // the large one fills the box
}

TEST_F(MainWindowTest, WelcomePanelListsOnlyProjectsWithAReadablePreview) {
  const QString withPreview = Projects() + "/a.alw", broken = Projects() + "/b.alw";
  {
    TalbProject prj(withPreview);
    prj.PreView.SetSize(300, 200);
    prj.PreView.Clear(0xFF808080);
    ASSERT_TRUE(prj.Save());
  }
  catfix::WriteBytes(broken, "not a project");
  RecentProjects = QStringList{broken, withPreview, Projects() + "/missing.alw"};
  TFormMain& f = MakeForm();
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 1);
  EXPECT_EQ(f.pnlWelcome->lvLastProjects->item(0)->text(), withPreview);
  EXPECT_EQ(f.pnlWelcome->ilLastProjects.Count(), 1);
  EXPECT_EQ(f.pnlWelcome->ilLastProjectsLarge.Count(), 1);
  EXPECT_EQ(f.pnlWelcome->ilLastProjects.Get(0).size(), QSize(270, 196));
  EXPECT_TRUE(ui->messages.empty());
}

// A project removed after the panel was filled: chosen there, it is not
// found, and it leaves the panel and the recent list as it would from the
// menu; the others stay.
TEST_F(MainWindowTest, AProjectGoneSinceThePanelWasFilledLeavesItAndTheRecentList) {
  const QString kept = Projects() + "/a.alw", gone = Projects() + "/b.alw";
  for (const QString& file : {kept, gone}) {
    TalbProject prj(file);
    prj.PreView.SetSize(300, 200);
    prj.PreView.Clear(0xFF808080);
    ASSERT_TRUE(prj.Save());
  }
  RecentProjects = QStringList{gone, kept};
  TFormMain& f = MakeForm();
  f.show();
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 2);
  ASSERT_TRUE(QFile::remove(gone));
  f.pnlWelcome->lvLastProjects->item(0)->setSelected(true);
  f.pnlWelcome->lvLastProjectsDblClick();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_EQ(MessageTexts(), QStringList{FormatMsg(MsgFileNotFound, gone)});
  EXPECT_EQ(RecentProjects.join(u'|').toStdString(), kept.toStdString());
  EXPECT_EQ(f.RecentActions.size(), 1);
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 1);
  EXPECT_EQ(f.pnlWelcome->lvLastProjects->item(0)->text(), kept);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A field of /proc/self/status in kilobytes.
long StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':')) return line.mid(qsizetype(strlen(field)) + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

// Waits until the panel's pictures have all come from the background.
bool WaitForPreviews(const TWelcomePanel& panel) {
  QElapsedTimer timer;
  timer.start();
  while (panel.PreviewsPending() && timer.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return !panel.PreviewsPending();
}

// Writes a project file of one person whose preview is `preview`.
void WriteProjectWithPreview(const QString& path, const QByteArray& preview) {
  albumora::test::TProjectImage img;
  img.Preview = preview;
  img.Persons.resize(1);
  img.Persons[0].jpeg = albumora::test::TinyJpeg(40, 50);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.write(albumora::test::BuildProjectFile(img)) > 0);
}

// A project whose stored preview is a 20000 x 20000 picture gets its
// thumbnail from a decode at the size it is shown, within a few megabytes.
TEST(WelcomePanel, AHugePreviewIsDecodedAtTheSizeOfItsThumbnail) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  albumora::test::TProjectImage img;
  img.Preview = albumora::test::FlatJpeg(20000, 20000, Color32(40, 90, 160));
  img.Persons.resize(1);
  img.Persons[0].jpeg = albumora::test::TinyJpeg(40, 50);
  const QString path = dir.filePath(QStringLiteral("huge.alw"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.write(albumora::test::BuildProjectFile(img)) > 0);
  }
  TWelcomePanel panel;
  panel.ReadPreview = [](const QString& f, TBitmap32& dst) { return ReadProjectPreview(f, dst); };
  {
    // The most the process holds is counted from here ("5": VmHWM restarts).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    ASSERT_EQ(clear.write("5"), 1);
  }
  const long before = StatusKb("VmRSS");
  panel.FillLastProjectsView(QStringList{path});
  ASSERT_TRUE(WaitForPreviews(panel));
  const long peakMb = (StatusKb("VmHWM") - before) / 1024;
  EXPECT_LT(peakMb, 200);
  ASSERT_EQ(panel.lvLastProjects->count(), 1);
  const QImage thumb = panel.ilLastProjects.Get(0).toImage();
  ASSERT_EQ(thumb.size(), QSize(270, 196));
  const QRgb middle = thumb.pixel(135, 98);
  EXPECT_NEAR(qRed(middle), 40, 4);
  EXPECT_NEAR(qGreen(middle), 90, 4);
  EXPECT_NEAR(qBlue(middle), 160, 4);
}

// Twenty recent projects whose previews are far larger than any the program
// writes: the panel is filled and painted in a fraction of the time one of
// them takes to decode, with every project listed in its place, and the
// pictures follow from the background. The preview the program writes shows
// at once; one that turns out unreadable leaves the list.
TEST(WelcomePanel, PreviewsFarLargerThanTheProgramWritesFollowTheFilledPanel) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TColor32 blue = Color32(40, 90, 160);
  const QByteArray huge = albumora::test::FlatJpeg(20000, 20000, blue);
  QStringList files;
  for (int i = 0; i < 20; ++i) {
    files << dir.filePath(QStringLiteral("p%1.alw").arg(i, 2, 10, QLatin1Char('0')));
    if (i == 0) {
      TBitmap32 own(300, 200);  // as the program writes it
      own.Clear(blue);
      QByteArray jpeg;
      EncodeJPEGStream(own, jpeg, 75);
      WriteProjectWithPreview(files.back(), jpeg);
    } else if (i == 7) {
      // Even at an eighth of its size wider than any preview is shown.
      WriteProjectWithPreview(files.back(), albumora::test::FlatJpeg(40000, 8, blue));
    } else {
      WriteProjectWithPreview(files.back(), huge);
    }
  }
  // Peer: the decode of one of the large previews.
  QElapsedTimer timer;
  timer.start();
  TBitmap32 one;
  ASSERT_TRUE(ReadProjectPreview(files[1], one));
  const qint64 decodeMs = timer.elapsed();

  TWelcomePanel panel;
  panel.resize(1200, 800);
  timer.restart();
  panel.FillLastProjectsView(files);
  const QPixmap painted = panel.grab();
  const qint64 fillMs = timer.elapsed();
  EXPECT_FALSE(painted.isNull());
  EXPECT_LT(fillMs, 5 * decodeMs + 100) << "one large preview decodes in " << decodeMs << " ms";
  ASSERT_EQ(panel.lvLastProjects->count(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(panel.lvLastProjects->item(i)->text(), files[i]);
  EXPECT_FALSE(panel.ilLastProjects.Get(0).isNull());
  EXPECT_TRUE(panel.ilLastProjects.Get(1).isNull());
  EXPECT_TRUE(panel.PreviewsPending());

  ASSERT_TRUE(WaitForPreviews(panel));
  QStringList shown = files;
  shown.removeAt(7);
  ASSERT_EQ(panel.lvLastProjects->count(), shown.size());
  ASSERT_EQ(panel.ilLastProjects.Count(), shown.size());
  ASSERT_EQ(panel.ilLastProjectsLarge.Count(), shown.size());
  for (int i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panel.lvLastProjects->item(i)->text(), shown[i]);
    const QImage thumb = panel.ilLastProjects.Get(i).toImage();
    ASSERT_EQ(thumb.size(), QSize(270, 196));
    const QRgb middle = thumb.pixel(135, 98);
    EXPECT_NEAR(qRed(middle), 40, 4);
    EXPECT_NEAR(qGreen(middle), 90, 4);
    EXPECT_NEAR(qBlue(middle), 160, 4);
    EXPECT_FALSE(panel.ilLastProjectsLarge.Get(i).isNull());
  }
}

TEST_F(MainWindowTest, RecentListKeepsFirstOccurrencesAndAddingKeepsItsOrder) {
  TFormMain& f = MakeForm();
  RecentProjects = QStringList{"/p/a.alw", "/p/B.alw", "/p/b.alw", "/p/a.alw", "/p/c.alw"};
  f.UpdatePrjList();
  EXPECT_EQ(RecentProjects, (QStringList{"/p/a.alw", "/p/B.alw", "/p/b.alw", "/p/c.alw"}));
  ASSERT_EQ(f.RecentActions.size(), 4);
  EXPECT_EQ(f.RecentActions[3]->objectName(), QStringLiteral("open_project_3"));
  f.AddToLastPrj("x", "/p/C.alw");  // present in another case: stays where it is
  EXPECT_EQ(RecentProjects.size(), 4);
  f.AddToLastPrj("x", "/p/new.alw");
  EXPECT_EQ(RecentProjects.value(0), QStringLiteral("/p/new.alw"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProgramArt, IconsAndPicturesAreDrawn) {
  for (TAppIcon kind : {TAppIcon::NewProject, TAppIcon::SaveProject, TAppIcon::RotateCW, TAppIcon::TabPrint}) {
    const QImage img = AppIcon(kind).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(opaque, 60) << int(kind);
  }
  EXPECT_EQ(AboutPicture().size(), QSize(400, 400));
  EXPECT_EQ(CornerMask(TCorner::LeftTop).Width(), 10);
  EXPECT_EQ(CornerMask(TCorner::RightBottom).DrawMode, TDrawMode::dmBlend);
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

TEST(ImageView, FlattenDrawsEveryVisibleLayerAtItsTruncatedPlace) {
  TImgView32 view;
  view.Bitmap.SetSize(10, 8);
  view.Bitmap.Clear(0xFFFFFFFF);
  TBitmapLayer* red = view.AddLayer();
  red->Bitmap.SetSize(2, 2);
  red->Bitmap.Clear(0xFFFF0000);
  red->Location = QRectF(2.7, 1.2, 4.0, 3.9);  // drawn over x 2..5, y 1..4
  TBitmapLayer* hidden = view.AddLayer();
  hidden->Bitmap.SetSize(1, 1);
  hidden->Bitmap.Clear(0xFF00FF00);
  hidden->Location = QRectF(0, 0, 10, 8);
  hidden->Visible = false;
  TBitmapLayer* half = view.AddLayer();
  half->Bitmap.SetSize(1, 1);
  half->Bitmap.Clear(0x800000FF);  // half-transparent blue, blended
  half->Bitmap.DrawMode = TDrawMode::dmBlend;
  half->Location = QRectF(8, 6, 2, 2);
  const TBitmap32 flat = FlateLayers(view);
  ASSERT_EQ(flat.Width(), 10);
  EXPECT_EQ(flat.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(flat.Pixel(2, 1), 0xFFFF0000u);
  EXPECT_EQ(flat.Pixel(5, 4), 0xFFFF0000u);
  EXPECT_EQ(flat.Pixel(6, 4), 0xFFFFFFFFu);
  EXPECT_EQ(flat.Pixel(5, 5), 0xFFFFFFFFu);
  const TColor32 blended = flat.Pixel(9, 7);
  EXPECT_EQ(AlphaOf(blended), 255);
  EXPECT_GT(BlueOf(blended), 250);
  EXPECT_NEAR(RedOf(blended), 127, 2);
}

}  // namespace
}  // namespace mwtest
