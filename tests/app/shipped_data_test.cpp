// The frames and templates shipped with the program, as the build draws them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cstdio>
#include <map>

#include "core/base/numeric.h"
#include "core/document/photo_import.h"
#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "core/image/jpeg_codec.h"
#include "core/page/page_person.h"
#include "core/settings/appconsts.h"
#include "core/text/efont_text.h"
#include "face/facelib.h"
#include "face/head_area.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/page_frames.h"
#include "tests/support/test_env.h"

namespace {

QString ShippedFolder() { return QStringLiteral(ALBUMORA_BUILD_DATA_DIR) + QStringLiteral("/Additions"); }

QStringList ShippedFiles(const QString& pattern) {
  // Listed as the catalogue lists a folder: by name, letter case aside.
  return QDir(ShippedFolder()).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Every shipped file reads; a new project, which takes the first template by
// name, finds one made for its own paper and orientation, so the first page a
// user sees is laid out for the sheet it is printed on.
TEST(ShippedData, EveryFileReadsAndTheFirstTemplateSuitsANewProject) {
  const QStringList makets = ShippedFiles(QStringLiteral("*.alm"));
  const QStringList frames = ShippedFiles(QStringLiteral("*.alf"));
  ASSERT_FALSE(makets.isEmpty()) << ShippedFolder().toStdString();
  ASSERT_FALSE(frames.isEmpty());
  for (const QString& name : frames) {
    TAlboFrame f;
    EXPECT_TRUE(f.ReadFromFile(QDir(ShippedFolder()).filePath(name))) << name.toStdString();
  }
  std::vector<TAlboMaket> read(makets.size());
  for (int i = 0; i < makets.size(); ++i)
    EXPECT_TRUE(read[i].ReadFromFile(QDir(ShippedFolder()).filePath(makets[i]))) << makets[i].toStdString();

  albumora::test::TTempDataDirs dirs;
  const TalbProject fresh(dirs.Projects() + QStringLiteral("/new.alw"));
  EXPECT_EQ(read[0].PaperSize, fresh.PaperSize()) << makets[0].toStdString();
  EXPECT_EQ(read[0].PaperOrientation, fresh.PaperOrientation()) << makets[0].toStdString();
}

// What shows of a vignette in its frame, in the frame's own proportions (0..1
// of its width and height): the bounding box of every pixel the mask keeps at
// all, together with the caption area.
QRectF ShownPart(const TAlboFrame& f) {
  const TMask8& m = f.MaskBMP;
  int left = m.Width(), top = m.Height(), right = 0, bottom = 0;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x)
      if (m.Value(x, y) < 255) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  QRectF shown = right > left ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
  shown |= QRectF(QPointF(f.TextRect.Left, f.TextRect.Top), QPointF(f.TextRect.Right, f.TextRect.Bottom));
  const double w = f.Frame.Width(), h = f.Frame.Height();
  return QRectF(shown.left() / w, shown.top() / h, shown.width() / w, shown.height() / h);
}

// The program's data folders for a test: the shipped folder as the common
// one, a fresh user folder.
class TShippedDataDirs {
 public:
  TShippedDataDirs() : fOldCommon(CommonAppDir), fOldUser(UserAppDir) {
    CommonAppDir = QStringLiteral(ALBUMORA_BUILD_DATA_DIR) + u'/';
    UserAppDir = fDirs.User() + u'/';
  }
  ~TShippedDataDirs() {
    CommonAppDir = fOldCommon;
    UserAppDir = fOldUser;
  }
  QString Projects() const { return fDirs.Projects(); }

 private:
  albumora::test::TTempDataDirs fDirs;
  QString fOldCommon, fOldUser;
};

// A class of 30, two teachers and 28 pupils, is an ordinary class: every
// shipped template, with its own paper, frame sizes and frames as "Использовать
// параметры макета" takes them, places it by its tracks on its paper with no
// vignette or caption over another. What counts is what shows of each person:
// the part of the vignette its frame's mask keeps and the frame's caption
// area, as boxes on the page.
TEST(ShippedData, EveryTemplatePlacesAClassOf30WithNothingOverAnother) {
  const QStringList makets = ShippedFiles(QStringLiteral("*.alm"));
  ASSERT_FALSE(makets.isEmpty()) << ShippedFolder().toStdString();
  TBitmap32 photo(40, 50);
  photo.Clear(0xFF8090A0);
  TImportedPhoto imported;
  EncodeJPEGStream(photo, imported.Jpeg, 90);
  imported.Width = photo.Width();
  imported.Height = photo.Height();

  for (const QString& name : makets) {
    SCOPED_TRACE(name.toStdString());
    TShippedDataDirs dirs;
    TalbProject prj(dirs.Projects() + QStringLiteral("/class.alw"));
    prj.SetFileMaketForced(name);
    ASSERT_EQ(prj.FileMaket(), name);
    TAlboMaket& maket = prj.Maket();
    const FrameSizesArr sizes = maket.FrameSizes;
    prj.SetDefFileFrame0(maket.FramesFileName[0]);
    prj.SetDefFileFrame1(maket.FramesFileName[1]);
    prj.SetDefFileFrame_O2A(maket.FramesFileName[4]);
    prj.SetMaketPars(maket.PaperSize, static_cast<int>(maket.PaperOrientation), sizes[0], sizes[1], sizes[2],
                     sizes[3], sizes[8], sizes[9], &maket.GroundBMP, maket.GroundRotate);
    for (int i = 0; i < 30; ++i) {
      imported.FileName = QStringLiteral("/photos/Фамилия Имя %1.jpg").arg(i + 1);
      ASSERT_GE(AddImportedPhoto(prj, imported, i < 2 ? 0 : 1), 0);
    }
    // Placed as the layout-choice tab and the free-layout tab place a class.
    maket.SetSize(MmToPxRound(prj.PageWidth(), prj.DPI()), MmToPxRound(prj.PageHeight(), prj.DPI()));
    prj.DefineAutoCoords();
    prj.O2A_Index = maket.O2A_Number();
    prj.AssignAutoCoords(prj.FrameWidth0(), prj.FrameHeight0(), prj.FrameWidth1(), prj.FrameHeight1(), true, true);
    const bool oneForAll = std::any_of(maket.Track.begin(), maket.Track.end(), [](const TCurveObject& t) {
      return t.Kind() == TCurveKind::ckOneForAll;
    });
    EXPECT_EQ(OneForAllSlot(prj) >= 0, oneForAll);

    std::map<QString, QRectF> shownParts;
    std::vector<QRectF> shown;
    const QRectF paper(0, 0, prj.PageWidth(), prj.PageHeight());
    for (int i = 0; i < prj.FileList().Count(); ++i) {
      const TalbPerson& p = *prj.FileList().GetPhFile(i);
      ASSERT_GT(p.X, -2.0) << "person " << i << " has no place";
      const TPersonLook look = PersonLook(prj, i);
      ASSERT_EQ(look.Angle, 0);
      if (!shownParts.count(look.FrameName)) {
        TAlboFrame f;
        ASSERT_TRUE(f.ReadFromFile(QDir(ShippedFolder()).filePath(look.FrameName))) << look.FrameName.toStdString();
        shownParts[look.FrameName] = ShownPart(f);
      }
      const QRectF part = shownParts[look.FrameName];
      const double w = look.WidthMm * look.SizeScale, h = look.HeightMm * look.SizeScale;
      const double left = (look.X + 1) / 2 * paper.width() - w / 2, top = (1 - look.Y) / 2 * paper.height() - h / 2;
      shown.push_back(QRectF(left + part.left() * w, top + part.top() * h, part.width() * w, part.height() * h));
      EXPECT_TRUE(paper.contains(shown.back())) << "person " << i << " is not on the paper";
    }
    QStringList overlaps;
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const QRectF both = shown[i] & shown[j];
        if (!both.isEmpty())
          overlaps << QStringLiteral("%1 and %2 by %3 x %4 mm").arg(i).arg(j).arg(both.width()).arg(both.height());
      }
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.size() << " pairs over one another: "
                                    << overlaps.join(QStringLiteral("; ")).toStdString();
  }
}

// Whether the ground of a vignette at one of its pixels is light: what the
// frame (or the white page) shows there, not the photo, and at least two
// thirds as bright as white. The frame shows when its picture and mask let
// at most a quarter of the photo through (a soft vignette's white fade
// counts as the frame's); the caption may stick out of the vignette onto the
// page. Burgundy and blue cards, gold mouldings, lines and dividers and the
// photo are no light ground.
bool LightGround(const TBitmap32& vignette, const TPageFrame& frame, int x, int y) {
  if (x < 0 || y < 0 || x >= vignette.Width() || y >= vignette.Height()) return true;
  const bool masked = frame.Mask.Width() == frame.Picture.Width() && frame.Mask.Height() == frame.Picture.Height();
  const double keep = masked ? 1 - frame.Mask.Value(x, y) / 255.0 : 1.0;
  const double photoShows = (1 - AlphaOf(frame.Picture.Pixel(x, y)) / 255.0) * keep;
  const TColor32 g = vignette.Pixel(x, y);
  const double a = AlphaOf(g) / 255.0;  // over the white page
  const double luma = (0.299 * RedOf(g) + 0.587 * GreenOf(g) + 0.114 * BlueOf(g)) * a + 255 * (1 - a);
  return photoShows <= 0.25 && luma >= 170;
}

// Where a person's caption lies on its vignette: the share of its ink (the
// caption picture's alpha) on light ground, and the share of the caption's
// cell (the font's cell height, centred where the caption is, over the ink's
// width) that is light ground. Vignette pixels.
struct TCaptionGround {
  double inkOnLight = 0;
  double cellOnLight = 0;
  QRect ink;
};

TCaptionGround CaptionGround(const TPersonPicture& picture, const TPageFrame& frame, int cellPx) {
  const TBitmap32& v = picture.Vignette;
  const TBitmap32& c = picture.Caption;
  EXPECT_EQ(frame.Picture.Width(), v.Width());
  EXPECT_EQ(frame.Picture.Height(), v.Height());
  TCaptionGround out;
  double ink = 0, onLight = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      const double a = AlphaOf(c.Pixel(x, y)) / 255.0;
      if (a <= 0) continue;
      const QPoint at = picture.CaptionAt + QPoint(x, y);
      out.ink |= QRect(at, QSize(1, 1));
      ink += a;
      if (LightGround(v, frame, at.x(), at.y())) onLight += a;
    }
  out.inkOnLight = ink > 0 ? onLight / ink : 0;
  const int top = picture.CaptionAt.y() + c.Height() / 2 - cellPx / 2;
  int light = 0, all = 0;
  for (int y = top; y < top + cellPx; ++y)
    for (int x = out.ink.left(); x <= out.ink.right(); ++x, ++all)
      if (LightGround(v, frame, x, y)) ++light;
  out.cellOnLight = all > 0 ? double(light) / all : 0;
  return out;
}

// A new project's portrait with a short caption in the default style, at the
// default 25 x 31.25 mm, drawn for print in every shipped frame: the caption,
// centred where the frame puts it, lies with nearly all its ink on the
// frame's plate, ribbon or mat (or the page), and the plate is as tall as the
// caption's cell, so that other letters of that size stay on it too and no
// caption touches the photo, the card or a divider.
TEST(ShippedData, AShortCaptionInTheDefaultStyleLiesOnEveryFramesPlate) {
  TShippedDataDirs dirs;
  TFrameCatalogue catalogue;
  catalogue.LoadShablons();
  ASSERT_GE(catalogue.FrameCount(), 4);
  TFrameCache cache(&catalogue);
  TCacheFrames source(cache, &catalogue);

  // Two short captions: a first name, and a file name as a camera gives it;
  // each portrait framed from its head, as the import frames it.
  struct TFaceLibrary {
    ~TFaceLibrary() { FSDK_Finalize(); }
  } faceLibrary;
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  TalbProject prj(dirs.Projects() + QStringLiteral("/captions.alw"));
  ASSERT_TRUE(QDir().mkpath(dirs.Projects()));
  std::vector<int> persons;
  for (const QString& caption : {QStringLiteral("Мария"), QStringLiteral("p03")}) {
    const QString file = dirs.Projects() + u'/' + caption + QStringLiteral(".jpg");
    ASSERT_TRUE(QFile::copy(albumora::test::TestDataPath(QStringLiteral("portrait.jpg")), file));
    const TImportedPhoto photo = ReadPhotoForImport(file, FindHeadForImport);
    ASSERT_TRUE(photo.Ok()) << photo.Error.toStdString();
    EXPECT_TRUE(photo.Head.found);
    persons.push_back(AddImportedPhoto(prj, photo, 1));
    ASSERT_GE(persons.back(), 0);
    ASSERT_EQ(prj.FileList().Get(persons.back())->Caption(), caption);
  }

  const int dpi = 300;
  const int cell = int(EFontCellHeightPx(DefaultEFont.Size, dpi, 1));
  TPersonParams params;
  params.Dpi = dpi;
  params.KeepParts = true;
  for (const QString& name : catalogue.AllFrames()) {
    SCOPED_TRACE(name.toStdString());
    prj.SetDefFileFrame1(name);
    ASSERT_EQ(prj.DefFileFrame1(), name);
    TPageFrames frames(source, TPageFrameSize::Print);
    for (int i : persons) {
      const TPersonJob job = PreparePerson(prj, i, frames, dpi);
      ASSERT_EQ(job.Status, TPersonStatus::Ok);
      ASSERT_EQ(job.Look.FrameName, name);
      EXPECT_EQ(job.Look.WidthMm * job.Look.SizeScale, 25.0);
      EXPECT_EQ(job.Look.HeightMm * job.Look.SizeScale, 31.25);
      EXPECT_TRUE(job.Look.Font == DefaultEFont);
      const TPersonPicture picture = RenderPerson(job, params);
      ASSERT_EQ(picture.Status, TPersonStatus::Ok);
      ASSERT_FALSE(picture.Caption.Empty());
      const TCaptionGround ground = CaptionGround(picture, *job.Frame, cell);
      const double h = picture.Vignette.Height();
      std::printf("[          ] %s, \"%s\": ink %.3f..%.3f of the height, %.1f %% of it and %.1f %% of the cell on "
                  "light ground\n",
                  qPrintable(name), qPrintable(job.Caption), ground.ink.top() / h, (ground.ink.bottom() + 1) / h,
                  100 * ground.inkOnLight, 100 * ground.cellOnLight);
      EXPECT_GE(ground.inkOnLight, 0.98) << job.Caption.toStdString();
      EXPECT_GE(ground.cellOnLight, 0.99) << job.Caption.toStdString();
    }
  }
}

}  // namespace
