// The frames and templates shipped with the program, as the build draws them.
#include <gtest/gtest.h>

#include <QDir>
#include <QRectF>
#include <algorithm>
#include <map>

#include "core/base/numeric.h"
#include "core/document/photo_import.h"
#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "core/image/jpeg_codec.h"
#include "core/page/page_person.h"
#include "core/settings/appconsts.h"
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

}  // namespace
