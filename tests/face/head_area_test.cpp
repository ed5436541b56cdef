#include "face/head_area.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/base/uiservices.h"
#include "core/document/photo_import.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"
#include "face/facelib.h"
#include "tests/face/portrait_data.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::CoverFace;
using albumora::test::kPortraitHead;
using albumora::test::PersonInPhoto;
using albumora::test::PortraitImage;
using albumora::test::TightPortrait;

TBitmap32 ToBitmap(const QImage& image) { return TBitmap32::FromQImage(image); }

QRectF InPixels(const TFloatRect& r, QSizeF size) {
  return QRectF(QPointF(r.Left * size.width(), r.Top * size.height()),
                QPointF(r.Right * size.width(), r.Bottom * size.height()));
}

bool Same(const TFloatRect& a, const TFloatRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// With ALBUMORA_TEST_DRAW_DIR set, a picture with the head area drawn on it goes
// there, so the areas can be looked at.
void DrawForInspection(const QImage& picture, const THeadSearch& found, const QRectF& head, const QString& name) {
  const QByteArray dir = qgetenv("ALBUMORA_TEST_DRAW_DIR");
  if (dir.isEmpty()) return;
  QImage shown = picture.scaledToHeight(400, Qt::SmoothTransformation);
  QPainter p(&shown);
  const double k = double(shown.height()) / picture.height();
  p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
  p.drawRect(QRectF(head.topLeft() * k, head.bottomRight() * k));
  p.setPen(QPen(found.found ? Qt::green : Qt::red, 1));
  p.drawRect(InPixels(found.rect, shown.size()));
  p.end();
  shown.save(QDir(QString::fromUtf8(dir)).filePath(name + ".png"));
}

class HeadAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSDK_Finalize();
    ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  }
  void TearDown() override {
    FSDK_Finalize();
    CurrentProject = nullptr;
  }
  albumora::test::TScopedEnv fNoOverride{"ALBUMORA_FACE_DATA_DIR", std::nullopt};
};

// ---- Tightly framed portraits --------------------------------------------------------

TEST_F(HeadAreaTest, TightPortraitsGetAnAreaFromTheHairToBelowTheChin) {
  // School portraits: the top of the hair 3 to 10 % of the height below the top
  // edge, the head filling 60 to 85 % of the width, in the two usual shapes.
  struct TCut {
    double aspect, hairTop, headWidth;
  };
  std::vector<TCut> cuts;
  for (double aspect : {2.0 / 3, 3.0 / 4})
    for (double hairTop : {0.03, 0.06, 0.10})
      for (double headWidth : {0.60, 0.72, 0.85}) cuts.push_back({aspect, hairTop, headWidth});

  for (const TCut& c : cuts) {
    const QString name = QString("aspect %1, hair at %2 %, head %3 % wide")
                             .arg(c.aspect, 0, 'f', 2)
                             .arg(c.hairTop * 100)
                             .arg(c.headWidth * 100);
    SCOPED_TRACE(name.toStdString());
    QRectF cut;
    const QImage picture = TightPortrait(c.aspect, c.hairTop, c.headWidth, 4, &cut);
    const THeadSearch found = FindHeadArea(ToBitmap(picture), false);
    // The head in the picture's pixels, and the area in the same.
    const double k = picture.width() / cut.width();
    const QRectF head((kPortraitHead.topLeft() - cut.topLeft()) * k, (kPortraitHead.bottomRight() - cut.topLeft()) * k);
    const QRectF area = InPixels(found.rect, picture.size());
    DrawForInspection(picture, found, head, name);

    ASSERT_TRUE(found.found);
    EXPECT_TRUE(found.error.isEmpty());
    // Inside the picture, around the whole head (hair and chin included), and
    // not more than a tenth of the head's size beyond it on any side.
    EXPECT_GE(found.rect.Left, 0.0f);
    EXPECT_GE(found.rect.Top, 0.0f);
    EXPECT_LE(found.rect.Right, 1.0f);
    EXPECT_LE(found.rect.Bottom, 1.0f);
    EXPECT_TRUE(area.contains(head)) << "area " << area.left() << " " << area.top() << " " << area.right() << " "
                                     << area.bottom() << ", head " << head.left() << " " << head.top() << " "
                                     << head.right() << " " << head.bottom();
    const double mx = 0.1 * head.width(), my = 0.1 * head.height();
    EXPECT_TRUE(head.adjusted(-mx, -my, mx, my).contains(area));
  }
}

// ---- A person standing back in the photo ----------------------------------------------

QString SavedJpeg(const QTemporaryDir& dir, const TBitmap32& photo, const QString& name) {
  QByteArray bytes;
  EncodeJPEGStream(photo, bytes, 90);
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}

TEST_F(HeadAreaTest, FaceAFifthOfThePhotoWideIsFoundInEitherOrientation) {
  // 12-megapixel photos, landscape and upright, with the face 680 to 880 pixels
  // wide (17 to 22 % of the longer side, 29 to 37 pixels on the working copy).
  // The 680 and 772 rows stand the person where the working copy alone shows
  // no face: the cascade hits a face that small too few times, more or fewer
  // as it falls on the copy's pixels.
  struct TRow {
    const char* name;
    QSize canvas;
    double faceWidth;
    QPointF centre;  // fractions of the photo's width and height
    bool noisy;
  };
  const QSize landscape(4000, 3000), upright(3000, 4000);
  const TRow rows[] = {
      {"landscape, 772, plain", landscape, 772, {0.48, 0.45}, false},
      {"landscape, 772, noise", landscape, 772, {0.52, 0.35}, true},
      {"landscape, 680, noise", landscape, 680, {0.40, 0.40}, true},
      {"landscape, 880, plain", landscape, 880, {0.50, 0.40}, false},
      {"upright, 772, plain", upright, 772, {0.56, 0.40}, false},
      {"upright, 772, noise", upright, 772, {0.36, 0.40}, true},
      {"upright, 680, plain", upright, 680, {0.44, 0.45}, false},
      {"upright, 880, noise", upright, 880, {0.50, 0.40}, true},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.name);
    QRectF head;
    const QPointF centre(r.centre.x() * r.canvas.width(), r.centre.y() * r.canvas.height());
    const QImage picture = PersonInPhoto(r.canvas, r.faceWidth, centre, r.noisy, &head);
    const TBitmap32 photo = ToBitmap(picture);
    const THeadSearch found = FindHeadArea(photo, false);
    DrawForInspection(picture, found, head, QString::fromUtf8(r.name));
    EXPECT_TRUE(found.found);
    EXPECT_TRUE(found.error.isEmpty());
    // Around the whole head, up to 2 % of its height for the scaled picture's
    // smoothing, and not more than a tenth of the head's size beyond it.
    const double tolerance = 0.02 * head.height();
    const double mx = 0.1 * head.width(), my = 0.1 * head.height();
    const QRectF area = InPixels(found.rect, picture.size());
    EXPECT_TRUE(area.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(head))
        << "area " << area.left() << " " << area.top() << " " << area.right() << " " << area.bottom() << ", head "
        << head.left() << " " << head.top() << " " << head.right() << " " << head.bottom();
    EXPECT_TRUE(head.adjusted(-mx, -my, mx, my).contains(area));

    // The import reads the file and searches its reduced copy without a word;
    // with the head found no head-area dialog opens.
    const QString file = SavedJpeg(dir, photo, QStringLiteral("person.jpg"));
    ASSERT_FALSE(file.isEmpty());
    const TImportedPhoto imported = ReadPhotoForImport(file, FindHeadForImport);
    ASSERT_TRUE(imported.Ok()) << imported.Error.toStdString();
    EXPECT_TRUE(imported.Head.found);
    EXPECT_TRUE(imported.Head.error.isEmpty());
    const QRectF importedArea = InPixels(imported.Head.rect, picture.size());
    EXPECT_TRUE(importedArea.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(head))
        << "area " << importedArea.left() << " " << importedArea.top() << " " << importedArea.right() << " "
        << importedArea.bottom();
  }
}

// Whether the working copy of `photo`, searched as the first look searches it
// (the face layer's defaults), shows a face.
bool WorkingCopyShowsAFace(const TBitmap32& photo) {
  HImage image = 0;
  if (FSDK_LoadImageFromHBitmap(&image, MakeHeadSearchCopy(photo)) != FSDKE_OK) return false;
  FSDK_Features features;
  const bool shown = FSDK_DetectFacialFeatures(image, &features) == FSDKE_OK;
  FSDK_FreeImage(image);
  return shown;
}

TEST_F(HeadAreaTest, TheSameFaceGetsTheSameHeadAreaWhicheverLookFindsIt) {
  // The person standing back, the face 540 to 620 pixels wide in a 12-megapixel
  // photo, as in a loosely framed class portrait (23 to 26 pixels on the
  // working copy), drawn at the size the import searches (800 pixels on the
  // longer side) at 24 places of an upright and of a landscape photo. The
  // working copy shows the face at some places and not at others, so the
  // photos fall in three groups: upright and landscape ones whose face the
  // first look finds, and landscape ones whose face only the second look
  // finds. A single area is whole pixels of the working copy (3 to 5 % of the
  // head) and the first look's areas of one face differ that much from place
  // to place; on average over all places and sizes they differ by up to 2 %
  // between the orientations. On average the second look's areas are as large
  // as the first look's: within 2 % in the same orientation, within 3 % in the
  // other.
  const struct {
    double faceWidth;  // in pixels of the 12-megapixel photo
    bool noisy;
  } rows[] = {{540, false}, {560, true}, {580, false}, {600, true}, {620, false}};
  constexpr double kReduced = 800.0 / 4000;
  enum { kUprightFirst, kLandscapeFirst, kLandscapeSecond, kGroups };
  const char* const names[kGroups] = {"upright, first look", "landscape, first look", "landscape, second look"};
  // Per group, the sums of the areas' width and height as fractions of the head's.
  double width[kGroups] = {}, height[kGroups] = {};
  int count[kGroups] = {};
  for (const auto& r : rows) {
    for (bool landscape : {false, true}) {
      const QSize canvas = landscape ? QSize(800, 600) : QSize(600, 800);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
          const QPointF centre(canvas.width() * (0.38 + 0.047 * i), canvas.height() * (0.33 + 0.031 * j));
          SCOPED_TRACE(testing::Message() << "face " << r.faceWidth << (landscape ? ", landscape" : ", upright")
                                          << " at " << centre.x() << ", " << centre.y());
          QRectF head;
          const QImage picture = PersonInPhoto(canvas, r.faceWidth * kReduced, centre, r.noisy, &head);
          const TBitmap32 photo = ToBitmap(picture);
          const bool firstLook = WorkingCopyShowsAFace(photo);
          if (!landscape && !firstLook) continue;
          const int group = !landscape ? kUprightFirst : firstLook ? kLandscapeFirst : kLandscapeSecond;
          const THeadSearch found = FindHeadArea(photo, true);
          ASSERT_TRUE(found.found);
          const QRectF area = InPixels(found.rect, picture.size());
          width[group] += area.width() / head.width();
          height[group] += area.height() / head.height();
          ++count[group];
        }
    }
  }
  testing::Message figures;
  for (int g = 0; g < kGroups; ++g) {
    ASSERT_GE(count[g], 30) << names[g];
    width[g] /= count[g];
    height[g] /= count[g];
    figures << names[g] << ": " << count[g] << " photos, width " << width[g] << ", height " << height[g] << "; ";
  }
  SCOPED_TRACE(figures);
  const struct {
    int group;
    double tolerance;
  } comparisons[] = {{kLandscapeFirst, 0.02}, {kUprightFirst, 0.03}};
  for (const auto& c : comparisons) {
    SCOPED_TRACE(names[c.group]);
    EXPECT_NEAR(width[kLandscapeSecond] / width[c.group], 1, c.tolerance);
    EXPECT_NEAR(height[kLandscapeSecond] / height[c.group], 1, c.tolerance);
  }
}

TEST_F(HeadAreaTest, PhotoWithoutAFaceGivesNoHeadAreaAfterTheSecondLook) {
  // The person of the test above with the face painted over in skin colour, and
  // the portrait's shoulders and clothes stretched over an upright photo: the
  // cascade hits the latter's collar a few times on the larger copy, as it may
  // hit any photo's background.
  const auto faceCovered = [](QSize canvas, bool noisy) {
    const QPointF centre(canvas.width() * 0.5, canvas.height() * 0.4);
    QImage picture = PersonInPhoto(canvas, 772, centre, noisy);
    CoverFace(picture, 772, centre);
    return picture;
  };
  const auto bodyOnly = [](QSize canvas) {
    QImage picture(canvas, QImage::Format_ARGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(canvas)), PortraitImage().copy(0, 190, 512, 322));
    return picture;
  };
  const struct {
    const char* name;
    QImage picture;
  } cases[] = {
      {"landscape, face painted over", faceCovered(QSize(4000, 3000), false)},
      {"upright, face painted over, noise", faceCovered(QSize(3000, 4000), true)},
      {"upright, shoulders and clothes", bodyOnly(QSize(3000, 4000))},
      {"landscape, shoulders and clothes", bodyOnly(QSize(4000, 3000))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap32 photo = ToBitmap(c.picture);
    for (bool silent : {true, false}) {
      const THeadSearch s = FindHeadArea(photo, silent);
      EXPECT_FALSE(s.found);
      EXPECT_FALSE(s.computed);  // no face was measured at all
      EXPECT_EQ(s.error, silent ? QString() : kHeadNotFoundText);
    }
    const THeadFinding imported = FindHeadForImport(photo);
    EXPECT_FALSE(imported.found);
    EXPECT_TRUE(imported.error.isEmpty());
  }

  // The second look leaves this thread's face-layer settings as the working
  // copy's search set them: a caller that then sets only the rotations and the
  // copy's width (as the red-eye tool does) still finds a face 31 pixels wide.
  HImage image = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&image, MakeHeadSearchCopy(ToBitmap(PortraitImage()))), FSDKE_OK);
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(true, false, kHeadSearchSide), FSDKE_OK);
  TFacePosition faces[4];
  int count = 0;
  EXPECT_EQ(FSDK_DetectMultipleFaces(image, &count, faces, sizeof(faces)), FSDKE_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FSDK_FreeImage(image), FSDKE_OK);
}

// The test portrait cut through the mouth: the chin lies below the picture.
QImage ChinCutOff() { return PortraitImage().copy(QRect(100, 40, 260, 120)); }

TEST_F(HeadAreaTest, AreaOverTheTopIsCutToThePhotoAndOneWithoutTheChinIsRefused) {
  // The hair touching the top edge: the margin above it lies outside and is cut.
  {
    const THeadSearch touching = FindHeadArea(ToBitmap(TightPortrait(0.75, 0.0, 0.7, 2)), true);
    ASSERT_TRUE(touching.found);
    EXPECT_EQ(touching.rect.Top, 0.0f);
  }
  // The picture cut through the forehead: the face and both eyes are there, so
  // the area runs from the top edge to below the chin, across the whole head.
  {
    const QRect cut(100, 70, 260, 340);
    const THeadSearch forehead = FindHeadArea(ToBitmap(PortraitImage().copy(cut)), false);
    ASSERT_TRUE(forehead.found);
    EXPECT_TRUE(forehead.error.isEmpty());
    EXPECT_EQ(forehead.rect.Top, 0.0f);
    const QRectF area = InPixels(forehead.rect, cut.size());
    const QRectF visibleHead = QRectF(kPortraitHead).translated(-cut.topLeft()).intersected(QRectF(QPointF(0, 0), cut.size()));
    EXPECT_TRUE(area.contains(visibleHead)) << area.left() << " " << area.top() << " " << area.right() << " "
                                            << area.bottom();
  }
  // Without the chin the face itself is cut: nothing is found, but the
  // computed area is given, reaching below the picture.
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "with messages");
    const THeadSearch refused = FindHeadArea(ToBitmap(ChinCutOff()), silent);
    EXPECT_FALSE(refused.found);
    ASSERT_TRUE(refused.computed);
    EXPECT_GT(refused.rect.Bottom, 1.05f);
    EXPECT_GT(refused.rect.Bottom, refused.rect.Top);
    EXPECT_EQ(refused.error, silent ? QString() : kHeadNotFoundText);
  }
}

// ---- The computation and its checks ------------------------------------------------

TEST(HeadAreaFromPointsTest, AreasAreProperRectanglesInsideThePhoto) {
  const QSize work(100, 200);
  struct TCase {
    const char* name;
    int left, top, right, bottom;
    bool found;             // measured from the face box
    bool foundWithEyes;     // measured from both eyes
    TFloatRect rect;        // expected when refused (the computed values)
    TFloatRect clamped;     // expected when found
  };
  const TFloatRect kNone{-1, -1, -1, -1};
  const TCase cases[] = {
      {"inside", 20, 10, 80, 150, true, true, kNone, {0.2f, 0.05f, 0.8f, 0.75f}},
      {"on the edges", 0, 0, 100, 200, true, true, kNone, {0, 0, 1, 1}},
      {"a little over every edge: cut", -2, -5, 102, 205, true, true, kNone, {0, 0, 1, 1}},
      {"top far above", 20, -30, 80, 150, false, true, {0.2f, -0.15f, 0.8f, 0.75f}, {0.2f, 0, 0.8f, 0.75f}},
      {"left far outside", -10, 10, 80, 150, false, true, {-0.1f, 0.05f, 0.8f, 0.75f}, {0, 0.05f, 0.8f, 0.75f}},
      {"top and right far outside", 20, -30, 130, 150, false, true, {0.2f, -0.15f, 1.3f, 0.75f},
       {0.2f, 0, 1, 0.75f}},
      // The chin below the photo: the face is cut, not only the hair.
      {"bottom far below", 20, 10, 80, 230, false, false, {0.2f, 0.05f, 0.8f, 1.15f}, kNone},
      {"right and left swapped", 80, 10, 20, 150, false, false, {0.8f, 0.05f, 0.2f, 0.75f}, kNone},
      {"top below the bottom", 20, 150, 80, 10, false, false, {0.2f, 0.75f, 0.8f, 0.05f}, kNone},
      {"no width", 50, 10, 50, 150, false, false, {0.5f, 0.05f, 0.5f, 0.75f}, kNone},
      {"no height", 20, 90, 80, 90, false, false, {0.2f, 0.45f, 0.8f, 0.45f}, kNone},
      // Within the allowance beyond the right edge, but flat once cut.
      {"sliver beyond the right edge", 100, 10, 102, 150, false, false, {1.0f, 0.05f, 1.02f, 0.75f}, kNone},
      {"wholly beyond the right edge", 130, 10, 180, 150, false, false, {1.3f, 0.05f, 1.8f, 0.75f}, kNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool eyes : {false, true})
      for (bool silent : {true, false}) {
        SCOPED_TRACE(eyes ? "from the eyes" : "from the face box");
        const bool found = eyes ? c.foundWithEyes : c.found;
        const THeadSearch r = HeadAreaFromPoints(c.left, c.top, c.right, c.bottom, work, silent, eyes);
        EXPECT_EQ(r.found, found);
        EXPECT_TRUE(r.computed);
        EXPECT_TRUE(Same(r.rect, found ? c.clamped : c.rect))
            << r.rect.Left << " " << r.rect.Top << " " << r.rect.Right << " " << r.rect.Bottom;
        EXPECT_EQ(r.error, found || silent ? QString() : kHeadNotFoundText);
      }
  }
  EXPECT_FALSE(HeadAreaFromPoints(1, 1, 5, 5, QSize(), false).computed);
}

TEST(HeadSearchSizeTest, LongerSideIsTheSearchSideAndTheOtherCutTowardZero) {
  const struct {
    int w, h;
    QSize size;
    int side = kHeadSearchSide;
  } cases[] = {
      {2000, 3000, QSize(113, 170)},  // 113.33
      {3000, 2000, QSize(170, 113)},
      {4000, 4000, QSize(170, 170)},
      {40, 30, QSize(170, 127)},      // small photos are enlarged
      {1, 1, QSize(170, 170)},
      {1000, 6, QSize(170, 1)},       // 1.02
      {1000, 5, QSize()},             // 0.85 rounds down to nothing
      {5, 1000, QSize()},
      {0, 100, QSize()},
      {100, 0, QSize()},
      // The retry's copy.
      {4000, 3000, QSize(340, 255), kHeadRetrySide},
      {3000, 4000, QSize(255, 340), kHeadRetrySide},
      {200, 150, QSize(340, 255), kHeadRetrySide},  // enlarged
      {1000, 3, QSize(340, 1), kHeadRetrySide},     // 1.02
      {1000, 2, QSize(), kHeadRetrySide},           // 0.68
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", side " << c.side);
    EXPECT_EQ(HeadSearchSize(c.w, c.h, c.side), c.size);
    if (c.w > 0 && c.h > 0) {
      const TBitmap32 copy = MakeHeadSearchCopy(TBitmap32(c.w, c.h), c.side);
      EXPECT_EQ(QSize(copy.Width(), copy.Height()), c.size.isEmpty() ? QSize(0, 0) : c.size);
    }
  }
}

TEST(HeadSearchJpegScaleTest, SmallestDecodeStillTwiceTheWorkingCopy) {
  const struct {
    int w, h, scale;
  } cases[] = {
      {3000, 4000, 3},  // 375 x 500 >= 254 x 340
      {4000, 3000, 3},
      {1500, 2000, 2},  // 375 x 500; 1/8 would be 188 x 250
      {800, 1000, 1},   // 400 x 500; 1/4 would be 200 x 250
      {400, 500, 0},
      {100, 100, 0},    // smaller than the working copy: whole
      {2000, 5, 0},     // no working copy
  };
  for (const auto& c : cases) EXPECT_EQ(HeadSearchJpegScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

TEST_F(HeadAreaTest, JpegDecodedAtTheSearchScaleGivesTheSameArea) {
  const TBitmap32 photo = ToBitmap(TightPortrait(0.75, 0.06, 0.7, 6));
  QByteArray jpeg;
  EncodeJPEGStream(photo, jpeg, 90);
  const int scale = HeadSearchJpegScale(photo.Width(), photo.Height());
  ASSERT_GT(scale, 0);
  TBitmap32 whole, reduced;
  DecodeJPEGScaled(whole, jpeg, 0);
  DecodeJPEGScaled(reduced, jpeg, scale);
  const THeadSearch a = FindHeadArea(whole, true), b = FindHeadArea(reduced, true);
  ASSERT_TRUE(a.found);
  ASSERT_TRUE(b.found);
  // Within a pixel of the working copy.
  const QSize work = HeadSearchSize(photo.Width(), photo.Height());
  const float px = 1.0f / work.width(), py = 1.0f / work.height();
  EXPECT_NEAR(a.rect.Left, b.rect.Left, px);
  EXPECT_NEAR(a.rect.Right, b.rect.Right, px);
  EXPECT_NEAR(a.rect.Top, b.rect.Top, py);
  EXPECT_NEAR(a.rect.Bottom, b.rect.Bottom, py);
}

// ---- The detection as the windows run it ------------------------------------------

TEST_F(HeadAreaTest, DetectFaceShowsOnlyTheMessagesItShould) {
  TalbProject project("/nonexistent/detect.alw");
  const TBitmap32 portrait = ToBitmap(TightPortrait(0.75, 0.06, 0.7, 2));
  const TBitmap32 noFace = [] {
    QImage img(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, 128));
    return ToBitmap(img);
  }();
  // The whole portrait squeezed into a strip: no working copy can be made.
  const TBitmap32 strip = ToBitmap(PortraitImage().scaled(2000, 10));
  TBitmap32 noRows(500, 0);

  constexpr TFloatRect kUntouched{-7, -7, -7, -7};
  struct TCase {
    const char* name;
    const TBitmap32* bitmap;
    bool libraryReady;
    bool projectOpen;
    bool silent;
    bool found;
    bool rectSet;
    QString message;
  };
  const TCase cases[] = {
      {"found", &portrait, true, true, false, true, true, {}},
      {"found, silent", &portrait, true, true, true, true, true, {}},
      {"library not ready", &portrait, false, true, false, false, false, {}},
      {"no project", &portrait, true, false, false, false, false, {}},
      {"no rows", &noRows, true, true, false, false, false, {}},
      {"strip, silent", &strip, true, true, true, false, false, {}},
      {"strip, with messages", &strip, true, true, false, false, false, {}},
      {"no face, silent", &noFace, true, true, true, false, false, {}},
      {"no face, with messages", &noFace, true, true, false, false, false, kHeadNotFoundText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentProject = c.projectOpen ? &project : nullptr;
    TScopedUiRecorder ui;
    TFloatRect rect = kUntouched;
    EXPECT_EQ(DetectFace(*c.bitmap, rect, c.silent, c.libraryReady), c.found);
    EXPECT_EQ(!Same(rect, kUntouched), c.rectSet);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(ui->messages.empty());
    } else {
      ASSERT_EQ(ui->messages.size(), 1u);
      EXPECT_EQ(ui->messages[0].text, c.message);
      EXPECT_EQ(ui->messages[0].caption, kHeadErrorCaption);
    }
    if (c.found) {
      // The same area the search gives.
      EXPECT_TRUE(Same(rect, FindHeadArea(*c.bitmap, true).rect));
    }
  }
}

TEST_F(HeadAreaTest, DetectFaceHandsOnAnAreaOutsideThePhoto) {
  TalbProject project("/nonexistent/detect.alw");
  CurrentProject = &project;
  const TBitmap32 cut = ToBitmap(ChinCutOff());
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "with messages");
    TScopedUiRecorder ui;
    TFloatRect rect{-7, -7, -7, -7};
    EXPECT_FALSE(DetectFace(cut, rect, silent, true));
    EXPECT_GT(rect.Bottom, 1.0f);
    EXPECT_EQ(ui->messages.size(), silent ? 0u : 1u);
  }
}

TEST_F(HeadAreaTest, WithTheFaceLayerOffNothingIsFoundAndNothingShown) {
  ASSERT_EQ(FSDK_Finalize(), FSDKE_OK);
  const THeadSearch r = FindHeadArea(ToBitmap(TightPortrait(0.75, 0.06, 0.7, 1)), false);
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(r.computed);
  EXPECT_TRUE(r.error.isEmpty());
}

// ---- Several photos at once -----------------------------------------------------------

TEST_F(HeadAreaTest, PhotosSearchedOnSeveralThreadsGiveWhatEachGivesAlone) {
  std::vector<TBitmap32> photos;
  for (double hairTop : {0.03, 0.06, 0.10})
    for (double headWidth : {0.6, 0.85}) photos.push_back(ToBitmap(TightPortrait(0.75, hairTop, headWidth, 3)));
  photos.push_back(ToBitmap(ChinCutOff()));  // refused
  std::vector<THeadSearch> alone;
  for (const TBitmap32& p : photos) alone.push_back(FindHeadArea(p, false));

  constexpr int kThreads = 8;
  std::vector<std::vector<THeadSearch>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < photos.size(); ++i) {
        const size_t k = (i + t) % photos.size();
        got[t].resize(photos.size());
        got[t][k] = FindHeadArea(photos[k], false);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t k = 0; k < photos.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "thread " << t << ", photo " << k);
      EXPECT_EQ(got[t][k].found, alone[k].found);
      EXPECT_EQ(got[t][k].computed, alone[k].computed);
      EXPECT_TRUE(Same(got[t][k].rect, alone[k].rect));
      EXPECT_EQ(got[t][k].error, alone[k].error);
    }
  }
}

// ---- The manual dialog's pixel work ---------------------------------------------------

TEST(HeadDialogPixelsTest, DarkeningTableDimsToThreeQuartersAndKeepsAlpha) {
  const TTWLUT table = HeadDarkeningTable();
  EXPECT_EQ(table.ChCount(), 3);
  EXPECT_EQ(table.LUT(0xFFFFFFFFu), 0xFFBFBFBFu);
  EXPECT_EQ(table.LUT(0x80000000u), 0x80000000u);
  EXPECT_EQ(table.LUT(0x00808080u) & 0xFF000000u, 0u);
  const TColor32 mid = table.LUT(0xFF808080u);
  EXPECT_NEAR(int(mid & 0xFF), 96, 1);
}

TEST(HeadDialogPixelsTest, EllipseBoxIsTheAreaWithinTheShownPhoto) {
  const QRect shown(QPoint(10, 20), QSize(200, 100));
  EXPECT_EQ(HeadEllipseBox(shown, {0.25f, 0.1f, 0.75f, 0.9f}, true), QRect(QPoint(60, 30), QPoint(160, 110)));
  // Halves go to the even neighbour: 10 + 200 * 0.0025 = 10.5 -> 10, 20 + 100 * 0.125 = 32.5 -> 32.
  EXPECT_EQ(HeadEllipseBox(shown, {0.0025f, 0.125f, 1, 1}, true).topLeft(), QPoint(10, 32));
  EXPECT_EQ(HeadEllipseBox(shown, {-1, -1, -1, -1}, false), shown);
}

// Each pixel of a grey buffer after darkening: kept or dimmed once, never twice.
enum class TPixelState { Kept, Dimmed, Other };

TEST(HeadDialogPixelsTest, DarkeningLeavesTheEllipseAndStaysInTheBuffer) {
  constexpr TColor32 kGrey = 0xFFC8C8C8u;
  const TTWLUT table = HeadDarkeningTable();
  const TColor32 dimmed = table.LUT(kGrey);
  ASSERT_NE(table.LUT(dimmed), dimmed);  // dimming twice would show
  const int W = 60, H = 40;
  const struct {
    const char* name;
    QRect box;
  } cases[] = {
      {"inside", QRect(QPoint(10, 5), QPoint(50, 35))},
      {"whole buffer", QRect(QPoint(0, 0), QPoint(W - 1, H - 1))},
      {"past the left edge", QRect(QPoint(-30, 5), QPoint(20, 35))},
      {"past the right edge", QRect(QPoint(40, 5), QPoint(100, 35))},
      {"past top and bottom", QRect(QPoint(10, -20), QPoint(50, 70))},
      {"wholly right of the buffer", QRect(QPoint(80, 5), QPoint(140, 35))},
      {"wholly left of the buffer", QRect(QPoint(-90, 5), QPoint(-20, 35))},
      {"a point", QRect(QPoint(30, 20), QPoint(30, 20))},
      {"given right to left", QRect(QPoint(50, 35), QPoint(10, 5))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 buffer(W, H);
    buffer.Clear(kGrey);
    DarkenOutsideEllipse(buffer, c.box, table);
    const double cx = (c.box.left() + c.box.right()) / 2, cy = (c.box.top() + c.box.bottom()) / 2;
    const double rx = std::abs(c.box.right() - c.box.left()) / 2, ry = std::abs(c.box.bottom() - c.box.top()) / 2;
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const TColor32 p = buffer.Pixel(x, y);
        if (p != kGrey && p != dimmed) {
          ++wrong;  // dimmed twice, or written by something else
          continue;
        }
        if (rx < 2 || ry < 2) {
          if (p != dimmed) ++wrong;  // no ellipse: everything dims
          continue;
        }
        // Clearly inside the ellipse: kept; clearly outside: dimmed. The spans
        // end on whole pixels, the right one a pixel early, so the border may
        // be off by two.
        const double e = std::hypot((x - cx) / rx, (y - cy) / ry);
        const double tolerance = 2.5 / std::min(rx, ry);
        if (e < 1 - tolerance && p != kGrey) ++wrong;
        if (e > 1 + tolerance && p != dimmed) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(HeadDialogPixelsTest, MarksFollowTheEllipseAndCrossTheBuffer) {
  const int W = 80, H = 60;
  const QRect box(QPoint(20, 10), QPoint(60, 50));  // centre (40, 30), radii 20
  TBitmap32 buffer(W, H);
  DrawHeadEllipseMarks(buffer, box);
  int onEllipse = 0, stray = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const TColor32 p = buffer.Pixel(x, y);
      if (p == 0) continue;
      if (p != 0xFFFFFFFFu && p != 0xFF7F7F7Fu) {
        ++stray;
        continue;
      }
      if (x == 40 || y == 30) continue;  // the cross
      if (std::abs(std::hypot(x - 40.0, y - 30.0) - 20) <= 1.0)
        ++onEllipse;
      else
        ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(onEllipse, 100);  // about 2 pi 20 pixels
  // The cross runs over the whole buffer, four white and four grey in turn.
  for (int x = 0; x < W; ++x) EXPECT_NE(buffer.Pixel(x, 30), 0u) << "x " << x;
  for (int y = 0; y < H; ++y) EXPECT_NE(buffer.Pixel(40, y), 0u) << "y " << y;
  for (int x = 1; x + 8 < W; ++x) {
    if (x + 8 >= 40 && x <= 40) continue;  // where the vertical line crosses
    EXPECT_EQ(buffer.Pixel(x, 30), buffer.Pixel(x + 8, 30)) << "x " << x;
    EXPECT_NE(buffer.Pixel(x, 30), buffer.Pixel(x + 4, 30)) << "x " << x;
  }

  // An ellipse past the edges is cut; a single point draws nothing.
  TBitmap32 small(10, 10);
  DrawHeadEllipseMarks(small, QRect(QPoint(-50, -50), QPoint(50, 50)));
  TBitmap32 point(10, 10);
  DrawHeadEllipseMarks(point, QRect(QPoint(5, 5), QPoint(5, 5)));
  EXPECT_EQ(point, TBitmap32(10, 10));
}

TEST(HeadDialogPixelsTest, BandStaysOnThePhoto) {
  struct TCase {
    const char* name;
    int w, h;
    QRect band, expected;
  };
  auto R = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
  const TCase cases[] = {
      {"inside", 200, 100, R(20, 10, 80, 60), R(20, 10, 80, 60)},
      {"top above: row 0, bottom at least 15", 200, 100, R(20, -30, 80, 5), R(20, 0, 80, 15)},
      {"left outside: column 0, right at least 15", 200, 100, R(-40, 10, 3, 60), R(0, 10, 15, 60)},
      {"bottom below: last row, top at most H - 15", 200, 100, R(20, 95, 80, 130), R(20, 85, 80, 99)},
      {"right outside: last column, left at most W - 15", 200, 100, R(190, 10, 260, 60), R(185, 10, 199, 60)},
      {"larger than the photo", 200, 100, R(-10, -10, 300, 300), R(0, 0, 199, 99)},
      {"tiny photo, top above", 10, 8, R(2, -5, 6, 3), R(2, 0, 6, 7)},
      {"tiny photo, right outside", 10, 8, R(8, 1, 20, 5), R(0, 1, 9, 5)},
      {"tiny photo, past every edge", 10, 8, R(-5, -5, 50, 50), R(0, 0, 9, 7)},
      {"one pixel", 1, 1, R(-3, -3, 4, 4), R(0, 0, 0, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect got = ClampHeadBand(c.band, c.w, c.h);
    EXPECT_EQ(got, c.expected) << got.left() << " " << got.top() << " " << got.right() << " " << got.bottom();
    const TFloatRect head = HeadRectOfBand(got, c.w, c.h);
    for (float v : {head.Left, head.Top, head.Right, head.Bottom}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
  const TFloatRect head = HeadRectOfBand(R(20, 10, 80, 60), 200, 100);
  EXPECT_TRUE(Same(head, {0.1f, 0.1f, 0.4f, 0.6f}));
}

}  // namespace
