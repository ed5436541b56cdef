#include "face/facelib.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/bitmap32.h"
#include "face/head_area.h"
#include "tests/face/portrait_data.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::TScopedEnv;
using albumora::test::PortraitImage;

constexpr char kDataDirVariable[] = "ALBUMORA_FACE_DATA_DIR";
constexpr char kFaceCascade[] = "haarcascade_frontalface_alt2.xml";

// What portrait.jpg (512 x 512, one frontal face) shows, measured by eye on the
// picture: the eye centres, and the head's outline from the top of the hair to
// the chin and from the hair on one side to the hair on the other.
constexpr double kPortraitSide = 512;
const QPointF kTrueFirstEye(200, 99);
const QPointF kTrueSecondEye(245, 102);
// A head area must hold this box (the head's outline, a few pixels in)...
const QRectF kHeadMustHold(QPointF(156, 20), QPointF(295, 175));
// ...and stay inside this one (about a tenth of the head's size around it).
const QRectF kHeadMayReach(QPointF(139, 0), QPointF(317, 193));

TBitmap32 ToBitmap(const QImage& image) { return TBitmap32::FromQImage(image); }

// The working copy head detection makes: longer side 170.
QImage WorkingCopy(const QImage& photo) { return MakeHeadSearchCopy(ToBitmap(photo)).ToQImage(); }

// The portrait scaled by `scale` onto a grey canvas at `offset`.
QImage PortraitOnCanvas(QSize canvas, double scale, QPoint offset) {
  QImage out(canvas, QImage::Format_ARGB32);
  out.fill(QColor(128, 128, 128));
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(offset, QSizeF(kPortraitSide * scale, kPortraitSide * scale)), PortraitImage());
  return out;
}

struct TDetection {
  TFacePosition face;  // the one face DetectMultipleFaces gave
  FSDK_Features features;
  int top = 0;
};

// Loads `image`, detects its faces and, for the most prominent one, the feature
// points and the head's upper bound; the picture must hold exactly one face.
void DetectSingleFace(const QImage& image, TDetection& out) {
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(image)), FSDKE_OK);
  TFacePosition faces[100];
  int count = -1;
  EXPECT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_OK);
  EXPECT_EQ(count, 1);
  out.face = faces[0];
  EXPECT_EQ(FSDK_DetectFacialFeatures(img, &out.features), FSDKE_OK);
  EXPECT_EQ(FSDK_DetectHeadUpperBound(img, &out.features, &out.top), FSDKE_OK);
  // The feature points of the region DetectMultipleFaces gave are those of the
  // face itself, up to the rounding of the region to whole pixels (which moves
  // the eyes by a fraction of a pixel, and the head's sides, a few eye
  // distances out, by a little more on a large face).
  FSDK_Features inRegion;
  EXPECT_EQ(FSDK_DetectFacialFeaturesInRegion(img, &faces[0], &inRegion), FSDKE_OK);
  const double tolerance = std::max(2.0, 0.01 * faces[0].w);
  for (int i = 0; i < FSDK_FACIAL_FEATURE_COUNT; ++i) {
    EXPECT_NEAR(inRegion[i].x, out.features[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(inRegion[i].y, out.features[i].y, tolerance) << "point " << i;
  }
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

QRectF HeadArea(const TDetection& d) {
  return QRectF(QPointF(d.features[FSDKP_HEAD_LEFT].x, d.top),
                QPointF(d.features[FSDKP_HEAD_RIGHT].x, d.features[FSDKP_CHIN_BOTTOM].y));
}
QRectF FaceBox(const TFacePosition& f) {
  return QRectF(f.xc - f.w / 2.0, f.yc - f.h / 2.0, f.w, f.h);
}
QPointF At(const FSDK_Features& f, int i) { return QPointF(f[i].x, f[i].y); }
int EyeWidth(const FSDK_Features& f, int outer, int inner) { return std::abs(f[outer].x - f[inner].x); }

class FaceLibTest : public ::testing::Test {
 protected:
  void SetUp() override { FSDK_Finalize(); }
  void TearDown() override { FSDK_Finalize(); }
  TScopedEnv fNoOverride{kDataDirVariable, std::nullopt};
};

// ---- The portrait -----------------------------------------------------------------

struct TPortraitCase {
  const char* name;
  bool workingCopy;     // detect on the 170-pixel copy head detection makes
  bool withEyeCascade;  // false: only the face cascade is there; eyes are estimated
  double eyeTolerance;  // in portrait pixels
};

TEST_F(FaceLibTest, PortraitGivesOneFaceWithEyesAndHeadArea) {
  const TPortraitCase cases[] = {
      {"whole picture", false, true, 5},
      {"170-pixel working copy", true, true, 6},
      {"whole picture, eyes estimated", false, false, 8},
  };
  for (const TPortraitCase& c : cases) {
    SCOPED_TRACE(c.name);
    FSDK_Finalize();
    QTemporaryDir faceOnly;
    if (c.withEyeCascade) {
      ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
    } else {
      ASSERT_TRUE(QFile::copy(QString::fromStdString(FaceCascadeFolder()) + "/" + kFaceCascade,
                              faceOnly.filePath(kFaceCascade)));
      ASSERT_EQ(FSDK_Initialize(faceOnly.path().toUtf8().constData()), FSDKE_OK);
    }
    const QImage picture = c.workingCopy ? WorkingCopy(PortraitImage()) : PortraitImage();
    if (c.workingCopy) {
      ASSERT_EQ(picture.size(), QSize(170, 170));
      ASSERT_EQ(FSDK_SetFaceDetectionThreshold(1), FSDKE_OK);
      ASSERT_EQ(FSDK_SetFaceDetectionParameters(false, false, 170), FSDKE_OK);
    }
    TDetection d;
    DetectSingleFace(picture, d);
    if (HasFatalFailure()) return;
    // Everything in portrait pixels from here on.
    const double k = kPortraitSide / picture.width();
    const QTransform toPortrait = QTransform::fromScale(k, k);
    const QRectF face = toPortrait.mapRect(FaceBox(d.face));
    const QRectF head = toPortrait.mapRect(HeadArea(d));
    const QPointF eye1 = toPortrait.map(At(d.features, FSDKP_FIRST_EYE));
    const QPointF eye2 = toPortrait.map(At(d.features, FSDKP_SECOND_EYE));

    // The first eye is the one on the picture's left; both lie in the upper half
    // of the face box, where the picture shows them.
    EXPECT_LT(eye1.x(), eye2.x());
    const QRectF upperHalf(face.topLeft(), QSizeF(face.width(), face.height() / 2));
    EXPECT_TRUE(upperHalf.contains(eye1));
    EXPECT_TRUE(upperHalf.contains(eye2));
    EXPECT_NEAR(eye1.x(), kTrueFirstEye.x(), c.eyeTolerance);
    EXPECT_NEAR(eye1.y(), kTrueFirstEye.y(), c.eyeTolerance);
    EXPECT_NEAR(eye2.x(), kTrueSecondEye.x(), c.eyeTolerance);
    EXPECT_NEAR(eye2.y(), kTrueSecondEye.y(), c.eyeTolerance);
    // Eye widths: the eyes are about 15 pixels wide; a search around a centre
    // with that width must hold the pupil and not much of the face.
    for (int w : {EyeWidth(d.features, FSDKP_FIRST_EYE_OUTER_CORNER, FSDKP_FIRST_EYE_INNER_CORNER),
                  EyeWidth(d.features, FSDKP_SECOND_EYE_INNER_CORNER, FSDKP_SECOND_EYE_OUTER_CORNER)}) {
      EXPECT_GE(w * k, 10);
      EXPECT_LE(w * k, 24);
    }
    EXPECT_LT(d.features[FSDKP_FIRST_EYE_OUTER_CORNER].x, d.features[FSDKP_FIRST_EYE_INNER_CORNER].x);
    EXPECT_LT(d.features[FSDKP_SECOND_EYE_INNER_CORNER].x, d.features[FSDKP_SECOND_EYE_OUTER_CORNER].x);

    // The head area: inside the picture, around both eyes and the face box, and
    // around the whole head without much more.
    EXPECT_TRUE(QRectF(0, 0, kPortraitSide, kPortraitSide).contains(head)) << head.x() << "," << head.y();
    EXPECT_TRUE(head.contains(eye1) && head.contains(eye2));
    const QRectF common = head & face;
    EXPECT_GE(common.width() * common.height(), 0.9 * face.width() * face.height());
    EXPECT_TRUE(head.contains(kHeadMustHold))
        << "head " << head.left() << " " << head.top() << " " << head.right() << " " << head.bottom();
    EXPECT_TRUE(kHeadMayReach.contains(head))
        << "head " << head.left() << " " << head.top() << " " << head.right() << " " << head.bottom();
  }
}

TEST_F(FaceLibTest, LargePhotoGivesProportionallyScaledResults) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  TDetection small;
  DetectSingleFace(PortraitImage(), small);
  ASSERT_FALSE(HasFatalFailure());

  // 12 megapixels: the portrait enlarged to 3000 x 3000 in the middle of 4000 x 3000.
  const double scale = 3000 / kPortraitSide;
  const QPoint offset(500, 0);
  TDetection big;
  DetectSingleFace(PortraitOnCanvas(QSize(4000, 3000), scale, offset), big);
  ASSERT_FALSE(HasFatalFailure());

  const QTransform expected = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(offset.x(), offset.y());
  const double tolerance = 0.03 * small.face.w * scale;  // 3 % of the face's width
  const QRectF expectedFace = expected.mapRect(FaceBox(small.face));
  EXPECT_NEAR(big.face.xc, expectedFace.center().x(), tolerance);
  EXPECT_NEAR(big.face.yc, expectedFace.center().y(), tolerance);
  EXPECT_NEAR(big.face.w, expectedFace.width(), tolerance);
  for (int i : {FSDKP_FIRST_EYE, FSDKP_SECOND_EYE, FSDKP_HEAD_LEFT, FSDKP_HEAD_RIGHT, FSDKP_CHIN_BOTTOM,
                FSDKP_FIRST_EYE_OUTER_CORNER, FSDKP_FIRST_EYE_INNER_CORNER, FSDKP_SECOND_EYE_INNER_CORNER,
                FSDKP_SECOND_EYE_OUTER_CORNER}) {
    const QPointF want = expected.map(At(small.features, i));
    EXPECT_NEAR(big.features[i].x, want.x(), tolerance) << "point " << i;
    EXPECT_NEAR(big.features[i].y, want.y(), tolerance) << "point " << i;
  }
  EXPECT_NEAR(big.top, small.top * scale + offset.y(), tolerance);
}

// A smaller copy of the portrait (384 pixels) on the left of a grey picture,
// the full-size one (512) on the right.
QImage TwoPortraits() {
  QImage picture(1000, 512, QImage::Format_ARGB32);
  picture.fill(QColor(128, 128, 128));
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 100, 384, 384), PortraitImage());
    p.drawImage(QPointF(440, 0), PortraitImage());
  }
  return picture;
}

TEST_F(FaceLibTest, FacesComeLeftToRightAndTheLargestWhenTheArrayIsShort) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  const QImage picture = TwoPortraits();
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(picture)), FSDKE_OK);
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(true, false, 512), FSDKE_OK);

  TFacePosition faces[100];
  int count = 0;
  ASSERT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_OK);
  ASSERT_EQ(count, 2);
  EXPECT_LT(faces[0].xc, 384);
  EXPECT_GT(faces[1].xc, 440);
  EXPECT_LT(faces[0].w, faces[1].w);

  // Room for one record only: the larger face, and nothing written beyond it.
  TFacePosition one[2];
  one[1].xc = 12345;
  ASSERT_EQ(FSDK_DetectMultipleFaces(img, &count, one, sizeof(TFacePosition)), FSDKE_OK);
  EXPECT_EQ(count, 1);
  EXPECT_GT(one[0].xc, 440);
  EXPECT_EQ(one[1].xc, 12345);
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

TEST_F(FaceLibTest, FeatureSearchTellsTheBoxOfTheFaceItMeasured) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  // Two faces: the box handed out is one of those the face list gives, the
  // one whose eyes the features hold, and measuring that box again gives the
  // same head.
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(TwoPortraits())), FSDKE_OK);
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(false, false, 512), FSDKE_OK);
  TFacePosition faces[4];
  int count = 0;
  ASSERT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_OK);
  ASSERT_EQ(count, 2);
  FSDK_Features features;
  TFacePosition box{-7, -7, -7, -7, 0};
  ASSERT_EQ(FSDK_DetectFacialFeaturesEx(img, &features, nullptr, &box), FSDKE_OK);
  const auto same = [&](const TFacePosition& f) {
    return f.xc == box.xc && f.yc == box.yc && f.w == box.w && f.h == box.h;
  };
  EXPECT_TRUE(same(faces[0]) || same(faces[1])) << box.xc << " " << box.yc << " " << box.w << " " << box.h;
  // The box alone, without the features, is the same one.
  TFacePosition alone{-7, -7, -7, -7, 0};
  ASSERT_EQ(FSDK_DetectFace(img, &alone), FSDKE_OK);
  EXPECT_TRUE(same(alone)) << alone.xc << " " << alone.yc << " " << alone.w << " " << alone.h;
  for (int eye : {FSDKP_FIRST_EYE, FSDKP_SECOND_EYE})
    EXPECT_TRUE(FaceBox(box).contains(At(features, eye))) << "eye " << eye;
  FSDK_Features again;
  ASSERT_EQ(FSDK_DetectFacialFeaturesInRegion(img, &box, &again), FSDKE_OK);
  for (int point : {FSDKP_HEAD_LEFT, FSDKP_HEAD_RIGHT, FSDKP_CHIN_BOTTOM}) {
    EXPECT_NEAR(again[point].x, features[point].x, 1) << "point " << point;
    EXPECT_NEAR(again[point].y, features[point].y, 1) << "point " << point;
  }
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);

  // No face, or no features to fill: the box is left alone.
  const TFacePosition found = box;
  QImage grey(400, 300, QImage::Format_ARGB32);
  grey.fill(QColor(128, 128, 128));
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(grey)), FSDKE_OK);
  EXPECT_EQ(FSDK_DetectFacialFeaturesEx(img, &features, nullptr, &box), FSDKE_FACE_NOT_FOUND);
  EXPECT_EQ(FSDK_DetectFacialFeaturesEx(img, nullptr, nullptr, &box), FSDKE_INVALID_ARGUMENT);
  EXPECT_EQ(FSDK_DetectFace(img, &box), FSDKE_FACE_NOT_FOUND);
  EXPECT_EQ(FSDK_DetectFace(img, nullptr), FSDKE_INVALID_ARGUMENT);
  EXPECT_TRUE(same(found));
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

TEST_F(FaceLibTest, SmallestFaceSizeLeavesOutSmallerFaces) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  // The portrait at three quarters of its size and whole: faces boxed about 78
  // and 98 pixels wide, searched on a copy about half as wide, to which the
  // limit is carried over. The cascade still hits a face with windows somewhat
  // larger than its box, so the limits lie well above each face.
  const QImage picture = TwoPortraits();
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(picture)), FSDKE_OK);
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(false, false, 512), FSDKE_OK);
  const struct {
    int minFace;  // in the picture's pixels
    int count;
  } cases[] = {{0, 2}, {100, 1}, {130, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "smallest face " << c.minFace);
    ASSERT_EQ(FSDK_SetFaceDetectionMinFaceSize(c.minFace), FSDKE_OK);
    TFacePosition faces[100];
    int count = -1;
    EXPECT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)),
              c.count > 0 ? FSDKE_OK : FSDKE_FACE_NOT_FOUND);
    ASSERT_EQ(count, c.count);
    for (int i = 0; i < count; ++i) EXPECT_GE(faces[i].w, c.minFace - 2) << "face " << i;
    if (count == 1) {
      EXPECT_GT(faces[0].xc, 440);  // the whole portrait's face
    }
    FSDK_Features f;
    EXPECT_EQ(FSDK_DetectFacialFeatures(img, &f), c.count > 0 ? FSDKE_OK : FSDKE_FACE_NOT_FOUND);
  }
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

TEST_F(FaceLibTest, TiltedFaceIsFoundWithArbitraryRotations) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  // The portrait turned 30 degrees counter-clockwise as seen.
  const QImage tilted = PortraitImage().transformed(QTransform().rotate(-30), Qt::SmoothTransformation);
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(tilted)), FSDKE_OK);

  for (bool reportAngle : {true, false}) {
    SCOPED_TRACE(reportAngle ? "angle reported" : "angle not reported");
    ASSERT_EQ(FSDK_SetFaceDetectionParameters(true, reportAngle, 512), FSDKE_OK);
    TFacePosition faces[100];
    int count = 0;
    ASSERT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_OK);
    ASSERT_EQ(count, 1);
    if (reportAngle) {
      EXPECT_GT(faces[0].angle, 10);
      EXPECT_LT(faces[0].angle, 45);
    } else {
      EXPECT_EQ(faces[0].angle, 0);
    }
    // The face leans to the left: the eye on the picture's left is the lower one.
    FSDK_Features f;
    ASSERT_EQ(FSDK_DetectFacialFeatures(img, &f), FSDKE_OK);
    EXPECT_LT(f[FSDKP_FIRST_EYE].x, f[FSDKP_SECOND_EYE].x);
    EXPECT_GT(f[FSDKP_FIRST_EYE].y, f[FSDKP_SECOND_EYE].y + 10);
    // Where the eyes are: the portrait's eyes turned with the picture.
    const QTransform turn = QTransform::fromTranslate(-kPortraitSide / 2, -kPortraitSide / 2) *
                            QTransform().rotate(-30) *
                            QTransform::fromTranslate(tilted.width() / 2.0, tilted.height() / 2.0);
    for (auto [index, truth] : {std::pair{FSDKP_FIRST_EYE, kTrueFirstEye}, std::pair{FSDKP_SECOND_EYE, kTrueSecondEye}}) {
      const QPointF want = turn.map(truth);
      EXPECT_NEAR(f[index].x, want.x(), 8) << "eye " << index;
      EXPECT_NEAR(f[index].y, want.y(), 8) << "eye " << index;
    }
  }
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

// ---- Pictures without a face --------------------------------------------------------

QImage Gradient() {
  QImage img(400, 300, QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, 128));
  return img;
}
QImage Noise() {
  QImage img(640, 480, QImage::Format_ARGB32);
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int g = byte(gen);
      img.setPixel(x, y, qRgb(g, g, g));
    }
  return img;
}
QImage Flat() {
  QImage img(1, 1, QImage::Format_ARGB32);
  img.fill(Qt::white);
  return img;
}

TEST_F(FaceLibTest, PictureWithoutFaceGivesNoFace) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  const struct {
    const char* name;
    QImage picture;
  } cases[] = {{"gradient", Gradient()}, {"noise", Noise()}, {"single white pixel", Flat()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HImage img = 0;
    ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(c.picture)), FSDKE_OK);
    // The settings of head detection, then those of red-eye removal.
    for (bool redEye : {false, true}) {
      ASSERT_EQ(FSDK_SetFaceDetectionParameters(redEye, false, redEye ? 512 : 170), FSDKE_OK);
      FSDK_Features f;
      f.fill(TFacePoint{7, 7});
      EXPECT_EQ(FSDK_DetectFacialFeatures(img, &f), FSDKE_FACE_NOT_FOUND);
      EXPECT_EQ(f[FSDKP_CHIN_BOTTOM].y, 7);  // untouched
      TFacePosition faces[100];
      int count = -1;
      EXPECT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_FACE_NOT_FOUND);
      EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
  }
}

// ---- States in which detection is off -------------------------------------------

// Runs every call as a caller would and checks that each is refused without
// writing results; `expected` is the code the calls give.
void ExpectEveryCallRefused(int expected) {
  HImage img = 99;
  EXPECT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(PortraitImage())), expected);
  EXPECT_EQ(img, 0);
  EXPECT_EQ(FSDK_SetFaceDetectionThreshold(1), expected);
  EXPECT_EQ(FSDK_SetFaceDetectionParameters(false, false, 170), expected);
  EXPECT_EQ(FSDK_SetFaceDetectionMinFaceSize(40), expected);
  FSDK_Features f;
  f.fill(TFacePoint{7, 7});
  EXPECT_EQ(FSDK_DetectFacialFeatures(1, &f), expected);
  EXPECT_EQ(f[0].x, 7);
  TFacePosition box{7, 7, 7, 7, 0};
  EXPECT_EQ(FSDK_DetectFace(1, &box), expected);
  EXPECT_EQ(box.xc, 7);
  int top = 7;
  EXPECT_EQ(FSDK_DetectHeadUpperBound(1, &f, &top), expected);
  EXPECT_EQ(top, 7);
  TFacePosition faces[100];
  int count = 7;
  EXPECT_EQ(FSDK_DetectMultipleFaces(1, &count, faces, sizeof(faces)), expected);
  EXPECT_EQ(count, 0);
  TFacePosition region{100, 100, 50, 50, 0};
  EXPECT_EQ(FSDK_DetectFacialFeaturesInRegion(1, &region, &f), expected);
  EXPECT_EQ(f[0].x, 7);
  EXPECT_EQ(FSDK_FreeImage(1), expected);
  EXPECT_EQ(FSDK_Finalize(), expected);
}

TEST_F(FaceLibTest, WithoutWorkingInitialisationEveryCallIsRefusedSafely) {
  QTemporaryDir empty;
  QTemporaryDir damaged;
  {
    QFile file(damaged.filePath(kFaceCascade));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<opencv_storage><cascade>broken");
  }
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"never initialised", [] {}},
      {"cascade folder empty (environment)",
       [&] {
         TScopedEnv env(kDataDirVariable, empty.path());
         EXPECT_EQ(FaceCascadeFolder(), empty.path().toStdString());
         EXPECT_EQ(FSDK_Initialize(""), FSDKE_DATA_NOT_FOUND);
       }},
      {"cascade folder missing", [] { EXPECT_EQ(FSDK_Initialize("/nonexistent/albumora-face"), FSDKE_DATA_NOT_FOUND); }},
      {"face cascade damaged",
       [&] { EXPECT_EQ(FSDK_Initialize(damaged.path().toUtf8().constData()), FSDKE_DATA_NOT_FOUND); }},
      {"finalised",
       [] {
         ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
         ASSERT_EQ(FSDK_Finalize(), FSDKE_OK);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FSDK_Finalize();
    c.prepare();
    ExpectEveryCallRefused(FSDKE_NOT_INITIALIZED);
  }
  // A failed start leaves nothing behind: the next one with the cascades works.
  EXPECT_EQ(FSDK_Initialize(""), FSDKE_OK);
}

TEST_F(FaceLibTest, BadArgumentsAreRefused) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(PortraitImage())), FSDKE_OK);
  ASSERT_GT(img, 0);
  HImage freed = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&freed, ToBitmap(Flat())), FSDKE_OK);
  ASSERT_EQ(FSDK_FreeImage(freed), FSDKE_OK);
  ASSERT_NE(freed, img);

  FSDK_Features f;
  ASSERT_EQ(FSDK_DetectFacialFeatures(img, &f), FSDKE_OK);
  FSDK_Features chinAboveEyes = f;
  chinAboveEyes[FSDKP_CHIN_BOTTOM].y = f[FSDKP_FIRST_EYE].y - 1;
  TFacePosition faces[4];
  int count = 0;
  int top = 0;
  TFacePosition flatRegion{200, 200, 0, 90, 0};
  TFacePosition region{200, 200, 90, 90, 0};

  const struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"load into null", [] { return FSDK_LoadImageFromHBitmap(nullptr, ToBitmap(Flat())); }},
      {"load empty bitmap", [] { HImage h; return FSDK_LoadImageFromHBitmap(&h, TBitmap32()); }},
      {"free unknown handle", [] { return FSDK_FreeImage(0); }},
      {"free twice", [&] { return FSDK_FreeImage(freed); }},
      {"detect on freed image", [&] { return FSDK_DetectFacialFeatures(freed, &f); }},
      {"features into null", [&] { return FSDK_DetectFacialFeatures(img, nullptr); }},
      {"threshold 0", [] { return FSDK_SetFaceDetectionThreshold(0); }},
      {"threshold too high", [] { return FSDK_SetFaceDetectionThreshold(kMaxFaceDetectionThreshold + 1); }},
      {"resize width 0", [] { return FSDK_SetFaceDetectionParameters(false, false, 0); }},
      {"smallest face below 0", [] { return FSDK_SetFaceDetectionMinFaceSize(-1); }},
      {"head bound without features", [&] { return FSDK_DetectHeadUpperBound(img, nullptr, &top); }},
      {"head bound into null", [&] { return FSDK_DetectHeadUpperBound(img, &f, nullptr); }},
      {"head bound, chin above eyes", [&] { return FSDK_DetectHeadUpperBound(img, &chinAboveEyes, &top); }},
      {"faces into null", [&] { return FSDK_DetectMultipleFaces(img, &count, nullptr, sizeof(faces)); }},
      {"face count into null", [&] { return FSDK_DetectMultipleFaces(img, nullptr, faces, sizeof(faces)); }},
      {"face array under one record",
       [&] { return FSDK_DetectMultipleFaces(img, &count, faces, int(sizeof(TFacePosition)) - 1); }},
      {"region of width 0", [&] { return FSDK_DetectFacialFeaturesInRegion(img, &flatRegion, &f); }},
      {"region null", [&] { return FSDK_DetectFacialFeaturesInRegion(img, nullptr, &f); }},
      {"region features into null", [&] { return FSDK_DetectFacialFeaturesInRegion(img, &region, nullptr); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), FSDKE_INVALID_ARGUMENT) << c.name;

  // The image stays usable after all that, and a handle dies with finalising.
  EXPECT_EQ(FSDK_DetectFacialFeatures(img, &f), FSDKE_OK);
  ASSERT_EQ(FSDK_Finalize(), FSDKE_OK);
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  EXPECT_EQ(FSDK_DetectFacialFeatures(img, &f), FSDKE_INVALID_ARGUMENT);
}

TEST_F(FaceLibTest, RegionsAnywhereGiveFeaturesInsideTheirBox) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(PortraitImage())), FSDKE_OK);
  // Regions a caller may pass: outside the picture, across its corner, tiny, huge.
  const TFacePosition regions[] = {
      {-5000, -5000, 300, 300, 0}, {0, 0, 200, 200, 0}, {256, 256, 1, 1, 0}, {256, 256, 100000, 100000, 0},
      {224, 114, 93, 93, 90}};
  for (const TFacePosition& r : regions) {
    SCOPED_TRACE(testing::Message() << r.xc << "," << r.yc << " " << r.w << " angle " << r.angle);
    FSDK_Features f;
    ASSERT_EQ(FSDK_DetectFacialFeaturesInRegion(img, &r, &f), FSDKE_OK);
    // The eyes always lie within the face box's reach (turned boxes included).
    const double reach = 0.75 * std::max(r.w, r.h) + 1;
    for (int i : {FSDKP_FIRST_EYE, FSDKP_SECOND_EYE}) {
      EXPECT_LE(std::abs(f[i].x - r.xc), reach);
      EXPECT_LE(std::abs(f[i].y - r.yc), reach);
    }
  }
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}


// ---- Several threads ------------------------------------------------------------

// One use of the library as a caller makes it, start to end, on one thread.
struct TJobResult {
  int rc = 0;
  FSDK_Features features{};
  int top = 0;
  std::vector<TFacePosition> faces;
  bool operator==(const TJobResult& o) const {
    if (rc != o.rc || top != o.top || faces.size() != o.faces.size()) return false;
    for (int i = 0; i < FSDK_FACIAL_FEATURE_COUNT; ++i)
      if (features[i].x != o.features[i].x || features[i].y != o.features[i].y) return false;
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i].xc != o.faces[i].xc || faces[i].yc != o.faces[i].yc || faces[i].w != o.faces[i].w ||
          faces[i].angle != o.faces[i].angle)
        return false;
    return true;
  }
};

// The head-area sequence: load, threshold, parameters for the 170-pixel copy,
// features, head bound, free.
TJobResult HeadJob(const TBitmap32& picture) {
  TJobResult r;
  HImage img = 0;
  r.rc = FSDK_LoadImageFromHBitmap(&img, picture);
  if (r.rc != FSDKE_OK) return r;
  FSDK_SetFaceDetectionThreshold(1);
  FSDK_SetFaceDetectionParameters(false, false, 170);
  r.rc = FSDK_DetectFacialFeatures(img, &r.features);
  if (r.rc == FSDKE_OK) r.rc = FSDK_DetectHeadUpperBound(img, &r.features, &r.top);
  FSDK_FreeImage(img);
  return r;
}

// The red-eye sequence: load, parameters with rotations and angles, all faces,
// the features of the first, free.
TJobResult RedEyeJob(const TBitmap32& picture) {
  TJobResult r;
  HImage img = 0;
  r.rc = FSDK_LoadImageFromHBitmap(&img, picture);
  if (r.rc != FSDKE_OK) return r;
  FSDK_SetFaceDetectionParameters(true, true, 512);
  TFacePosition faces[100];
  int count = 0;
  r.rc = FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces));
  r.faces.assign(faces, faces + count);
  if (r.rc == FSDKE_OK) r.rc = FSDK_DetectFacialFeaturesInRegion(img, &faces[0], &r.features);
  FSDK_FreeImage(img);
  return r;
}

TEST_F(FaceLibTest, SearchesOnSeveralThreadsAtOnceGiveTheirOwnResults) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  const TBitmap32 small = ToBitmap(WorkingCopy(PortraitImage()));
  const TBitmap32 tilted =
      ToBitmap(PortraitImage().transformed(QTransform().rotate(-30), Qt::SmoothTransformation));
  const TBitmap32 noise = ToBitmap(Noise());
  // Each job with its own settings; the results one thread gives alone.
  const std::vector<std::function<TJobResult()>> jobs = {
      [&] { return HeadJob(small); }, [&] { return RedEyeJob(tilted); }, [&] { return HeadJob(noise); },
      [&] { return RedEyeJob(small); }};
  std::vector<TJobResult> alone;
  for (const auto& job : jobs) alone.push_back(job());
  ASSERT_EQ(alone[0].rc, FSDKE_OK);
  ASSERT_EQ(alone[1].rc, FSDKE_OK);
  ASSERT_NE(alone[1].faces.at(0).angle, 0);  // the red-eye settings were in force
  ASSERT_EQ(alone[2].rc, FSDKE_FACE_NOT_FOUND);

  // The main thread's own settings: angles reported. The threads set others.
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(true, true, 512), FSDKE_OK);
  // A picture loaded here and searched by every thread at once.
  HImage shared = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&shared, small), FSDKE_OK);
  FSDK_Features sharedAlone;
  {
    std::thread t([&] {
      FSDK_SetFaceDetectionParameters(false, false, 170);
      FSDK_DetectFacialFeatures(shared, &sharedAlone);
    });
    t.join();
  }

  constexpr int kThreads = 8, kRounds = 2;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Every thread runs the jobs in another order, so different settings meet.
        for (size_t j = 0; j < jobs.size(); ++j) {
          const size_t k = (j + t + round) % jobs.size();
          if (!(jobs[k]() == alone[k])) ++mismatches[t];
        }
        FSDK_SetFaceDetectionParameters(false, false, 170);
        FSDK_Features f;
        if (FSDK_DetectFacialFeatures(shared, &f) != FSDKE_OK || f[FSDKP_CHIN_BOTTOM].y != sharedAlone[FSDKP_CHIN_BOTTOM].y ||
            f[FSDKP_FIRST_EYE].x != sharedAlone[FSDKP_FIRST_EYE].x)
          ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;

  // The main thread's settings survived the others' changes.
  const TJobResult after = [&] {
    TJobResult r;
    HImage img = 0;
    EXPECT_EQ(FSDK_LoadImageFromHBitmap(&img, tilted), FSDKE_OK);
    TFacePosition faces[100];
    int count = 0;
    r.rc = FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces));
    r.faces.assign(faces, faces + count);
    FSDK_FreeImage(img);
    return r;
  }();
  ASSERT_EQ(after.rc, FSDKE_OK);
  EXPECT_EQ(after.faces.at(0).angle, alone[1].faces.at(0).angle);
  EXPECT_EQ(FSDK_FreeImage(shared), FSDKE_OK);
}

TEST_F(FaceLibTest, EveryThreadStartsFromTheDefaultSettings) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  const TBitmap32 tilted =
      ToBitmap(PortraitImage().transformed(QTransform().rotate(-30), Qt::SmoothTransformation));
  // Rotations on here; a new thread that sets nothing searches upright faces only.
  ASSERT_EQ(FSDK_SetFaceDetectionParameters(true, true, 512), FSDKE_OK);
  HImage img = 0;
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, tilted), FSDKE_OK);
  TFacePosition faces[100];
  int here = 0, there = -1;
  ASSERT_EQ(FSDK_DetectMultipleFaces(img, &here, faces, sizeof(faces)), FSDKE_OK);
  EXPECT_EQ(here, 1);
  std::thread([&] { FSDK_DetectMultipleFaces(img, &there, faces, sizeof(faces)); }).join();
  EXPECT_EQ(there, 0);
  // A new start brings this thread back to the defaults as well.
  ASSERT_EQ(FSDK_Finalize(), FSDKE_OK);
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, tilted), FSDKE_OK);
  EXPECT_EQ(FSDK_DetectMultipleFaces(img, &here, faces, sizeof(faces)), FSDKE_FACE_NOT_FOUND);
  EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
}

TEST_F(FaceLibTest, RegionFeaturesTellLocatedEyesFromEstimatedOnes) {
  ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  // The portrait, and the portrait with both eyes painted over in skin colour
  // (its face is still found; its eyes can only be estimated).
  QImage noEyes = PortraitImage();
  {
    QPainter p(&noEyes);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 185, 160));
    for (QPointF eye : {QPointF(203.5, 100.5), QPointF(246.5, 103.5)}) p.drawEllipse(eye, 11, 7);
  }
  struct Row {
    const char* name;
    QImage picture;
    bool first, second;
    bool paired;  // the head measured from the two eyes
  } rows[] = {{"portrait", PortraitImage(), true, true, true}, {"eyes painted over", noEyes, false, false, false}};
  for (const Row& r : rows) {
    HImage img = 0;
    ASSERT_EQ(FSDK_LoadImageFromHBitmap(&img, ToBitmap(r.picture)), FSDKE_OK);
    TFacePosition faces[100];
    int count = 0;
    ASSERT_EQ(FSDK_DetectMultipleFaces(img, &count, faces, sizeof(faces)), FSDKE_OK) << r.name;
    ASSERT_EQ(count, 1) << r.name;
    FSDK_Features plain, withFlags;
    TEyesFound found{true, true};
    EXPECT_EQ(FSDK_DetectFacialFeaturesInRegion(img, &faces[0], &plain), FSDKE_OK);
    EXPECT_EQ(FSDK_DetectFacialFeaturesInRegionEx(img, &faces[0], &withFlags, &found), FSDKE_OK);
    EXPECT_EQ(found.FirstEye, r.first) << r.name;
    EXPECT_EQ(found.SecondEye, r.second) << r.name;
    EXPECT_EQ(found.Paired, r.paired) << r.name;
    // The search of the whole picture tells the same of the face it takes.
    FSDK_Features whole, wholeWithFlags;
    TEyesFound wholeFound{!r.first, !r.second, !r.paired};
    EXPECT_EQ(FSDK_DetectFacialFeatures(img, &whole), FSDKE_OK);
    EXPECT_EQ(FSDK_DetectFacialFeaturesEx(img, &wholeWithFlags, &wholeFound), FSDKE_OK);
    EXPECT_EQ(wholeFound.FirstEye, r.first) << r.name;
    EXPECT_EQ(wholeFound.SecondEye, r.second) << r.name;
    EXPECT_EQ(wholeFound.Paired, r.paired) << r.name;
    for (int i = 0; i < FSDK_FACIAL_FEATURE_COUNT; ++i) {
      EXPECT_EQ(withFlags[i].x, plain[i].x) << r.name << " point " << i;
      EXPECT_EQ(withFlags[i].y, plain[i].y) << r.name << " point " << i;
      EXPECT_EQ(wholeWithFlags[i].x, whole[i].x) << r.name << " point " << i;
      EXPECT_EQ(wholeWithFlags[i].y, whole[i].y) << r.name << " point " << i;
    }
    // A failing call reports no eyes; a null flag record is allowed.
    found = {true, true, true};
    EXPECT_EQ(FSDK_DetectFacialFeaturesInRegionEx(img, nullptr, &withFlags, &found), FSDKE_INVALID_ARGUMENT);
    EXPECT_FALSE(found.FirstEye || found.SecondEye || found.Paired);
    found = {true, true, true};
    EXPECT_EQ(FSDK_DetectFacialFeaturesEx(img, nullptr, &found), FSDKE_INVALID_ARGUMENT);
    EXPECT_FALSE(found.FirstEye || found.SecondEye || found.Paired);
    EXPECT_EQ(FSDK_DetectFacialFeaturesInRegionEx(img, &faces[0], &withFlags, nullptr), FSDKE_OK);
    EXPECT_EQ(FSDK_FreeImage(img), FSDKE_OK);
  }
}

}  // namespace
