// A class of portraits taken in as a new user does it: the files added
// through the import with no hand work, then the page laid out. Every
// portrait is framed from its head (or centred when no head was found) and
// the page shows every one of them without a message.

#include <QDir>
#include <QFile>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/document/default_crop.h"
#include "core/frames/albo_frame.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/main_context.h"
#include "mainwindow/page_frames.h"
#include "tests/face/portrait_data.h"
#include "tests/mainwindow/layout_env.h"

namespace mwtest {
namespace {

// Portrait i of the class, as a photographer takes a class: 3 : 4 portraits,
// the head from 0.36 of the width to `tightest`, the hair cut by the top edge
// (about a seventh and a fifth of the head), at it or just below it, turned
// by up to 5 degrees either way, lighter or darker. About 400 x 530 pixels
// (fewer for the tighter ones), small enough for a quick test. `headHeight`
// receives the whole head's height in the picture's pixels, also where the
// edge cuts it; `head` (when given) the box of the whole head's outline,
// turned with the picture, in its pixels (reaching above the picture where
// the edge cuts the hair).
QImage ClassPortrait(int i, double tightest, double* headHeight, QRectF* head = nullptr) {
  const double hairTops[] = {-0.04, -0.06, 0.0, 0.02, 0.05};
  const double headWidths[] = {0.36, (0.36 + tightest) / 2, tightest};
  const int angles[] = {-5, 0, 5};
  const double light[] = {0.8, 1.0, 1.2};
  QRectF cut;
  QImage img = albumora::test::TightPortrait(0.75, hairTops[i % 5], headWidths[(i / 5) % 3], 1.0, &cut);
  const double k = img.width() / cut.width();
  *headHeight = albumora::test::kPortraitHead.height() * k;
  // The head's outline (the ellipse in its box) in the picture's pixels.
  const QRectF box((albumora::test::kPortraitHead.topLeft() - cut.topLeft()) * k,
                   (albumora::test::kPortraitHead.bottomRight() - cut.topLeft()) * k);
  QPolygonF outline;
  for (int a = 0; a < 360; a += 2)
    outline << QPointF(box.center().x() + box.width() / 2 * std::cos(a * M_PI / 180),
                       box.center().y() + box.height() / 2 * std::sin(a * M_PI / 180));
  const int angle = angles[(i / 15 + i) % 3];
  if (angle != 0) {
    // Turned about its centre and cut back to its size, as a tilted camera
    // would have taken it.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(angle), img.width(), img.height());
    const QImage turned = img.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    const QPoint from((turned.width() - img.width()) / 2, (turned.height() - img.height()) / 2);
    outline = turn.map(outline).translated(-from);
    img = turned.copy(from.x(), from.y(), img.width(), img.height());
  }
  if (head) *head = outline.boundingRect();
  const double lit = light[(i / 3 + i / 2) % 3];
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      auto c = [lit](int v) { return std::clamp(int(v * lit), 0, 255); };
      row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
    }
  }
  return img;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a frame lets the photo show: the box of the pixels whose picture
// alpha and mask both let it through, in fractions of the picture's width and
// height.
QRectF ShowingWindow(const TAlboFrame& f) {
  const int w = f.Frame.Width(), h = f.Frame.Height();
  const bool masked = f.MaskBMP.Width() == w && f.MaskBMP.Height() == h;
  int left = w, top = h, right = 0, bottom = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (AlphaOf(f.Frame.Pixel(x, y)) < 255 && (!masked || f.MaskBMP.Value(x, y) < 255)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  return QRectF(QPointF(double(left) / w, double(top) / h), QPointF(double(right) / w, double(bottom) / h));
}

// The part of a crop (photo pixels) that shows through a frame's window.
QRectF ShownPart(QPoint lt, QPoint rb, const QRectF& window) {
  const QRectF crop = QRectF(QPointF(lt), QPointF(rb));
  return QRectF(crop.left() + window.left() * crop.width(), crop.top() + window.top() * crop.height(),
                window.width() * crop.width(), window.height() * crop.height());
}

// Whether a rectangle lies inside the photo, to the rounding of its edges.
bool InsidePhoto(const QRectF& r, QSize photo) {
  return r.left() >= -1e-6 && r.top() >= -1e-6 && r.right() <= photo.width() + 1e-6 &&
         r.bottom() <= photo.height() + 1e-6;
}

// The window of a frame of the catalogue.
QRectF CatalogueWindow(const QString& name) {
  TAlboFrame frame;
  EXPECT_TRUE(frame.ReadFromFile(AdditionFilePath(name))) << name.toStdString();
  return ShowingWindow(frame);
}

class ClassImportTest : public LayoutTest {
 protected:
  // A new project with the class of 30 portraits (ClassPortrait) added
  // through the import with no hand work; a head-area dialog that opens is
  // closed and counted.
  void ImportClass(double tightest) {
    MakeForm();
    form->resize(1200, 900);
    NewProject(Projects() + "/class.alw");
    TurnFaceLibraryOn();
    const QString folder = Root() + "/class";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList files;
    for (int i = 0; i < 30; ++i) {
      const QString file = folder + QStringLiteral("/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
      ASSERT_TRUE(ClassPortrait(i, tightest, &headHeights[i], &heads[i]).save(file, "JPG", 92));
      files << file;
    }
    execModal = [this](QDialog*) {
      ++dialogs;
      return int(QDialog::Rejected);
    };
    form->ProjectTab()->AddPhotoFiles(files, 1);
    ASSERT_EQ(Prj().FileList().Count(), 30);
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  }

  double headHeights[30] = {};
  QRectF heads[30];
  int dialogs = 0;
};

TEST_F(ClassImportTest, AClassImportedWithoutHandWorkIsFramedFromItsHeadsInsideItsPhotos) {
  ImportClass(0.4);
  if (HasFatalFailure()) return;

  EnterLayout();
  EXPECT_EQ(Canvas().PageLayerCount(), 30);
  for (const QString& text : MessageTexts()) EXPECT_FALSE(text.contains(QStringLiteral("не подготовлен"))) << text.toStdString();
  for (int k = 0; k < Canvas().PageLayerCount(); ++k) EXPECT_FALSE(Canvas().PageLayer(k)->Bitmap.Empty()) << k;

  // Where the pupils' frame wants the face.
  const TFrameCatalogue& cat = form->Catalogue();
  const int frame = cat.FrameIndexOf(Prj().DefFileFrame1());
  ASSERT_GE(frame, 0);
  const TFrPars pars = cat.FramePars()[size_t(frame)];
  const QRectF window = CatalogueWindow(Prj().DefFileFrame1());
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
    // Nothing of the photo's outside shows through the frame's window: it
    // would be drawn black.
    const QRectF shows = ShownPart(job.CropLT, job.CropRB, window);
    EXPECT_TRUE(InsidePhoto(shows, photo));
    EXPECT_EQ(drawn.width() * 5, drawn.height() * 4);
    if (!p.HeadDefined()) {
      // No head found: drawn from the whole photo, centred, all of it inside.
      EXPECT_TRUE(QRect(QPoint(0, 0), photo).contains(drawn));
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
    // shift puts it across unless that would take the window past the photo.
    EXPECT_TRUE(crop.contains(head));
    if (shows.left() > 0 && shows.right() < photo.width()) {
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
  // what shows of it inside its photo as well.
  Prj().O2A_Index = 0;
  const QRectF slotWindow = CatalogueWindow(Prj().DefFileFrame_O2A());
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(testing::Message() << "pupil " << i << " in the one-for-all frame");
    TScopedSlotPupil slot(Prj(), i);
    const TPersonJob job = PreparePerson(Prj(), 0, frames, Prj().DPI());
    ASSERT_TRUE(job.Look.Slot);
    ASSERT_EQ(job.Status, TPersonStatus::Ok);
    EXPECT_TRUE(InsidePhoto(ShownPart(job.CropLT, job.CropRB, slotWindow), job.Person->PhotoSize()));
  }
}

// The most that black shows anywhere in the vignette of a crop (photo
// pixels) of a white photo of `photo`'s size: the largest difference, on any
// channel, from the vignette of the same crop of a white photo that holds
// all of it. Black is what the vignette draws past the photo's edge.
int BlackShown(QSize photo, QPoint lt, QPoint rb, const TPageFrame& frame, const TPersonLook& look, int dpi) {
  const int m = std::max({0, -lt.x(), -lt.y(), rb.x() - photo.width(), rb.y() - photo.height()});
  if (m == 0) return 0;
  TBitmap32 vignette[2];
  for (int padded = 0; padded < 2; ++padded) {
    const int pad = padded ? m : 0;
    TBitmap32 white(photo.width() + 2 * pad, photo.height() + 2 * pad);
    white.Clear(0xFFFFFFFF);
    TalbPerson p(QString(), look.WidthMm, look.HeightMm, QString());
    EncodeJPEGStream(white, p.JPEGBuf, 95);
    const QPoint shift(pad, pad);
    EXPECT_TRUE(p.MakeVingetteInto(vignette[padded], dpi, frame.Picture, frame.Mask, true, look.WidthMm, look.HeightMm,
                                   look.SizeScale, lt + shift, rb + shift));
  }
  int most = 0;
  for (int y = 0; y < vignette[0].Height(); ++y)
    for (int x = 0; x < vignette[0].Width(); ++x) {
      const TColor32 a = vignette[0].Pixel(x, y), b = vignette[1].Pixel(x, y);
      most = std::max({most, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                       std::abs(BlueOf(a) - BlueOf(b))});
    }
  return most;
}

TEST_F(ClassImportTest, EveryShippedFrameShowsTheWholeHairAndHeadsFillItsWindowAlike) {
  // The frames the program ships join the catalogue.
  const QDir shipped(QStringLiteral(ALBUMORA_BUILD_DATA_DIR "/Additions"));
  const QStringList frameFiles = shipped.entryList({QStringLiteral("*.alf")});
  ASSERT_GE(frameFiles.size(), 4);
  for (const QString& name : frameFiles) {
    QFile::remove(CommonAdditions() + "/" + name);
    ASSERT_TRUE(QFile::copy(shipped.filePath(name), CommonAdditions() + "/" + name));
  }
  // Roomy portraits and tight ones, whose bordered frames reach past the photo.
  ImportClass(0.56);
  if (HasFatalFailure()) return;

  // Drawn for print, each shipped frame in turn the pupils' default.
  TCacheFrames source(form->Context().FrameCache, &form->Catalogue());
  TPageFrames frames(source, TPageFrameSize::Print), screenFrames(source, TPageFrameSize::Screen);
  const int dpi = 300;
  std::vector<double> frameShares;
  for (const QString& name : frameFiles) {
    SCOPED_TRACE(name.toStdString());
    Prj().SetDefFileFrame1(name);
    TAlboFrame frame;
    ASSERT_TRUE(frame.ReadFromFile(shipped.filePath(name)));
    const QRectF window = ShowingWindow(frame);
    // The whole head's share of the window's height, of the portraits whose
    // hair the photo does not cut.
    std::vector<double> shares;
    int roomAbove = 0, black = 0;
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(testing::Message() << "pupil " << i);
      TalbPerson& p = *Prj().FileList().Get(i);
      if (!p.HeadDefined()) continue;
      const QSize photo = p.PhotoSize();
      const TPersonJob job = PreparePerson(Prj(), i, frames, dpi);
      ASSERT_EQ(job.Status, TPersonStatus::Ok);
      ASSERT_EQ(job.Look.FrameName, name);
      const QRectF crop = QRectF(QPointF(job.CropLT), QPointF(job.CropRB));
      // What shows through the window lies inside the photo, and no black
      // shows where the vignette is drawn.
      const QRectF shows = ShownPart(job.CropLT, job.CropRB, window);
      EXPECT_TRUE(InsidePhoto(shows, photo)) << shows.left() << " " << shows.top() << " " << shows.right() << " "
                                             << shows.bottom();
      black = std::max(black, BlackShown(photo, job.CropLT, job.CropRB, *job.Frame, job.Look, dpi));
      // The layout's canvas, drawing the frame at a fifth of its size, frames
      // the portrait alike.
      const TPersonJob onScreen = PreparePerson(Prj(), i, screenFrames, Prj().DPI());
      EXPECT_EQ(onScreen.CropLT, job.CropLT);
      EXPECT_EQ(onScreen.CropRB, job.CropRB);
      const QRectF& head = heads[i];
      if (head.top() < 0) continue;  // the photo cuts the hair
      // Where the photo has room above the hair, the hair's top shows.
      if (head.top() >= 0.01 * photo.height()) {
        ++roomAbove;
        EXPECT_GE(head.top(), shows.top()) << "hair at " << (head.top() - crop.top()) / crop.height()
                                            << " of the vignette, window from " << window.top();
      }
      shares.push_back(headHeights[i] / shows.height());
    }
    EXPECT_LE(black, 8);
    ASSERT_GE(roomAbove, 8);
    ASSERT_GE(shares.size(), 10u);
    const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
    EXPECT_LE(*most / *least, 1.15);
    double sum = 0;
    for (double s : shares) sum += s;
    frameShares.push_back(sum / shares.size());
    std::printf("[          ] %s: window %.3f..%.3f high, uncut heads fill %.3f to %.3f of it, black %d\n",
                qPrintable(name), window.top(), window.bottom(), *least, *most, black);
  }
  // A head fills its window alike in every frame.
  const auto [least, most] = std::minmax_element(frameShares.begin(), frameShares.end());
  EXPECT_LE(*most / *least, 1.15);
}

}  // namespace
}  // namespace mwtest
