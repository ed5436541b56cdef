// A class of portraits taken in as a new user does it: the files added
// through the import with no hand work, then the page laid out. Every
// portrait is framed from its head (or centred when no head was found) and
// the page shows every one of them without a message.

#include <QDir>
#include <QTransform>
#include <cmath>

#include "core/document/default_crop.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/main_context.h"
#include "mainwindow/page_frames.h"
#include "tests/face/portrait_data.h"
#include "tests/mainwindow/layout_env.h"

namespace mwtest {
namespace {

// Portrait i of the class: the test portrait cut tighter or looser, the hair
// at or near the top edge, turned by up to 5 degrees either way, lighter or
// darker. About 300 x 375 pixels, small enough for a quick test.
QImage ClassPortrait(int i) {
  const double hairTops[] = {0.0, 0.02, 0.06};
  const double headWidths[] = {0.45, 0.52, 0.6};
  const int angles[] = {-5, 0, 5};
  const double light[] = {0.8, 1.0, 1.2};
  QImage img = albumora::test::TightPortrait(0.8, hairTops[i % 3], headWidths[(i / 3) % 3], 1.0);
  const int angle = angles[(i / 9 + i) % 3];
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

class ClassImportTest : public LayoutTest {};

TEST_F(ClassImportTest, AClassImportedWithoutHandWorkIsFramedFromItsHeadsAndLaidOut) {
  MakeForm();
  form->resize(1200, 900);
  NewProject(Projects() + "/class.alw");
  TurnFaceLibraryOn();
  const QString folder = Root() + "/class";
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList files;
  for (int i = 0; i < 30; ++i) {
    const QString file = folder + QStringLiteral("/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(ClassPortrait(i).save(file, "JPG", 92));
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
  int framedFromHead = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(testing::Message() << "pupil " << i);
    TalbPerson& p = *Prj().FileList().Get(i);
    const QSize photo = p.PhotoSize();
    ASSERT_FALSE(photo.isEmpty());
    if (!p.HeadDefined()) {
      // No head found: not framed yet, drawn from the whole photo, centred.
      EXPECT_FALSE(CropHasArea(p.FrameLeftTop, p.FrameRightBottom));
      TCacheFrames source(form->Context().FrameCache, &cat);
      TPageFrames frames(source, TPageFrameSize::Screen);
      const TPersonJob job = PreparePerson(Prj(), i, frames, Prj().DPI());
      const QRect drawn(job.CropLT, job.CropRB - QPoint(1, 1));
      EXPECT_NEAR(drawn.center().x(), photo.width() / 2.0, 1.0);
      EXPECT_NEAR(drawn.center().y(), photo.height() / 2.0, 1.0);
      EXPECT_NEAR(std::max(drawn.width() / double(photo.width()), drawn.height() / double(photo.height())), 1.0,
                  0.01);
      continue;
    }
    ++framedFromHead;
    ASSERT_TRUE(CropHasArea(p.FrameLeftTop, p.FrameRightBottom));
    const QRectF crop = QRectF(QPointF(p.FrameLeftTop), QPointF(p.FrameRightBottom));
    const TFloatRect h = p.HeadRect();
    const QRectF head(QPointF(h.Left * photo.width(), h.Top * photo.height()),
                      QPointF(h.Right * photo.width(), h.Bottom * photo.height()));
    // The whole head inside the vignette, at three fifths of the face scale
    // of its height, its centre where the frame's shifts put it.
    EXPECT_TRUE(crop.contains(head));
    EXPECT_NEAR(head.height() / crop.height(), kHeadShareOfCrop * pars.Scale, 0.01);
    EXPECT_NEAR(crop.width() / crop.height(), 0.8, 0.01);
    EXPECT_NEAR(head.center().x(), crop.center().x() - pars.X * crop.width() / 2, 1.0);
    EXPECT_NEAR(head.center().y(), crop.center().y() + pars.Y * crop.height() / 2, 1.0);
  }
  // Every portrait without a head area opened the dialog once, and no other.
  EXPECT_EQ(dialogs, 30 - framedFromHead);
  std::printf("[          ] heads found on %d of 30 portraits\n", framedFromHead);
}

}  // namespace
}  // namespace mwtest
