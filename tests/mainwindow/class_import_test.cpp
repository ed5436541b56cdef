// A class of portraits taken in as a new user does it: the files added
// through the import with no hand work, then the page laid out. Every
// portrait is framed from its head (or centred when no head was found) and
// the page shows every one of them without a message.

#include <QDir>
#include <QFile>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/document/default_crop.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/main_context.h"
#include "mainwindow/page_frames.h"
#include "tests/face/portrait_data.h"
#include "tests/mainwindow/layout_env.h"

namespace mwtest {
namespace {

// Portrait i of the class, as a photographer takes a class: 3 : 4 portraits
// of about the same tightness, the hair cut by the top edge (about a seventh
// and a fifth of the head), at it or just below it, turned by up to 5 degrees
// either way, lighter or darker. About 400 x 530 pixels, small enough for a
// quick test. `headHeight` receives the whole head's height in the picture's
// pixels, also where the edge cuts it.
QImage ClassPortrait(int i, double* headHeight) {
  const double hairTops[] = {-0.04, -0.06, 0.0, 0.02, 0.05};
  const double headWidths[] = {0.36, 0.38, 0.4};
  const int angles[] = {-5, 0, 5};
  const double light[] = {0.8, 1.0, 1.2};
  QRectF cut;
  QImage img = albumora::test::TightPortrait(0.75, hairTops[i % 5], headWidths[(i / 5) % 3], 1.0, &cut);
  *headHeight = albumora::test::kPortraitHead.height() * img.width() / cut.width();
  const int angle = angles[(i / 15 + i) % 3];
  if (angle != 0) {
    // Turned about its centre and cut back to its size, as a tilted camera
    // would have taken it.
    const QImage turned = img.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    img = turned.copy((turned.width() - img.width()) / 2, (turned.height() - img.height()) / 2, img.width(),
                      img.height());
  }
  const double k = light[(i / 3 + i / 2) % 3];
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      auto c = [k](int v) { return std::clamp(int(v * k), 0, 255); };
      row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
    }
  }
  return img;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ClassImportTest : public LayoutTest {};

TEST_F(ClassImportTest, AClassImportedWithoutHandWorkIsFramedFromItsHeadsInsideItsPhotos) {
  MakeForm();
  form->resize(1200, 900);
  NewProject(Projects() + "/class.alw");
  TurnFaceLibraryOn();
  const QString folder = Root() + "/class";
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList files;
  double headHeights[30];
  for (int i = 0; i < 30; ++i) {
    const QString file = folder + QStringLiteral("/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(ClassPortrait(i, &headHeights[i]).save(file, "JPG", 92));
    files << file;
  }
  // Nobody marks a head by hand: the head-area dialog, if it opens, is closed.
  int dialogs = 0;
  execModal = [&dialogs](QDialog*) {
    ++dialogs;
    return int(QDialog::Rejected);
  };
  form->ProjectTab()->AddPhotoFiles(files, 1);
  ASSERT_EQ(Prj().FileList().Count(), 30);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();

  EnterLayout();
  EXPECT_EQ(Canvas().PageLayerCount(), 30);
  for (const QString& text : MessageTexts()) EXPECT_FALSE(text.contains(QStringLiteral("не подготовлен"))) << text.toStdString();
  for (int k = 0; k < Canvas().PageLayerCount(); ++k) EXPECT_FALSE(Canvas().PageLayer(k)->Bitmap.Empty()) << k;

  // Where the pupils' frame wants the face.
  const TFrameCatalogue& cat = form->Catalogue();
  const int frame = cat.FrameIndexOf(Prj().DefFileFrame1());
  ASSERT_GE(frame, 0);
  const TFrPars pars = cat.FramePars()[size_t(frame)];
  TCacheFrames source(form->Context().FrameCache, &cat);
  TPageFrames frames(source, TPageFrameSize::Screen);
  int framedFromHead = 0;
  // The whole head's share of its crop's height, of every portrait and of
  // those whose hair the photo cuts and those it does not.
  std::vector<double> shares;
  double cutSum = 0, wholeSum = 0;
  int cutCount = 0, wholeCount = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(testing::Message() << "pupil " << i);
    TalbPerson& p = *Prj().FileList().Get(i);
    // Nothing is stored: the portrait is framed from its head by every drawing.
    EXPECT_FALSE(p.CropDefined());
    const QSize photo = p.PhotoSize();
    ASSERT_FALSE(photo.isEmpty());
    const TPersonJob job = PreparePerson(Prj(), i, frames, Prj().DPI());
    ASSERT_EQ(job.Status, TPersonStatus::Ok);
    const QRect drawn(job.CropLT, job.CropRB - QPoint(1, 1));
    // Nothing of the photo's outside, which would be drawn black.
    EXPECT_TRUE(QRect(QPoint(0, 0), photo).contains(drawn));
    EXPECT_EQ(drawn.width() * 5, drawn.height() * 4);
    if (!p.HeadDefined()) {
      // No head found: drawn from the whole photo, centred.
      EXPECT_NEAR(drawn.center().x(), photo.width() / 2.0, 1.0);
      EXPECT_NEAR(drawn.center().y(), photo.height() / 2.0, 1.0);
      EXPECT_NEAR(std::max(drawn.width() / double(photo.width()), drawn.height() / double(photo.height())), 1.0,
                  0.01);
      continue;
    }
    ++framedFromHead;
    const QRectF crop = QRectF(QPointF(job.CropLT), QPointF(job.CropRB));
    const TFloatRect h = p.HeadRect();
    const QRectF head(QPointF(h.Left * photo.width(), h.Top * photo.height()),
                      QPointF(h.Right * photo.width(), h.Bottom * photo.height()));
    // The whole head area inside the vignette, its centre where the frame's
    // shift puts it across unless that would take the crop past the photo.
    EXPECT_TRUE(crop.contains(head));
    if (crop.left() > 0 && crop.right() < photo.width()) {
      EXPECT_NEAR(head.center().x(), crop.center().x() - pars.X * crop.width() / 2, 2.0);
    }
    const double share = headHeights[i] / crop.height();
    shares.push_back(share);
    (i % 5 < 2 ? cutSum : wholeSum) += share;
    ++(i % 5 < 2 ? cutCount : wholeCount);
  }
  // Classmates' heads fill their vignettes alike, to the spread of the head
  // search, whether the photo cuts their hair or not.
  ASSERT_FALSE(shares.empty());
  std::sort(shares.begin(), shares.end());
  const double median = shares[shares.size() / 2];
  EXPECT_GT(shares.front(), 0.95 * median);
  EXPECT_LT(shares.back(), 1.05 * median);
  ASSERT_GT(cutCount, 0);
  ASSERT_GT(wholeCount, 0);
  EXPECT_NEAR((cutSum / cutCount) / (wholeSum / wholeCount), 1.0, 0.03);
  // Every portrait without a head area opened the dialog once, and no other.
  EXPECT_EQ(dialogs, 30 - framedFromHead);
  EXPECT_GE(framedFromHead, 28);
  std::printf("[          ] heads found on %d of 30 portraits, filling %.3f to %.3f of their crops\n", framedFromHead,
              shares.front(), shares.back());

  // Opened again and saved without an edit, the project is the same bytes.
  ui->messages.clear();
  const QString path = Prj().FileName();
  form->aSaveProject->trigger();
  const QByteArray saved = ReadFileBytes(path);
  ASSERT_FALSE(saved.isEmpty());
  form->OpenProject(path);
  ASSERT_EQ(Prj().FileList().Count(), 30);
  form->aSaveProject->trigger();
  EXPECT_TRUE(ReadFileBytes(path) == saved);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();

  // The page for each pupil draws it in the one-for-all frame from its head,
  // inside its photo as well.
  Prj().O2A_Index = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(testing::Message() << "pupil " << i << " in the one-for-all frame");
    TScopedSlotPupil slot(Prj(), i);
    const TPersonJob job = PreparePerson(Prj(), 0, frames, Prj().DPI());
    ASSERT_TRUE(job.Look.Slot);
    ASSERT_EQ(job.Status, TPersonStatus::Ok);
    const QSize photo = job.Person->PhotoSize();
    EXPECT_TRUE(QRect(QPoint(0, 0), photo).contains(QRect(job.CropLT, job.CropRB - QPoint(1, 1))));
  }
}

}  // namespace
}  // namespace mwtest
