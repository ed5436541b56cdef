// Red-eye removal: the kernels on small synthetic eyes, and the whole command
// through the face layer on our real portrait with red pupils painted in.
#include "editor/core/redeye.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "face/facelib.h"
#include "tests/support/test_env.h"

namespace {

constexpr TColor32 kSkin = 0xFFE0B4A0u;   // (224, 180, 160)
constexpr TColor32 kPupil = 0xFFD21E23u;  // (210, 30, 35)

// A skin-coloured picture with a red disc of `radius` around the pixel `centre`.
TBitmap32 SkinWithRedDisc(int w, int h, QPoint centre, double radius) {
  TBitmap32 b(w, h);
  b.Clear(kSkin);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::hypot(x - centre.x(), y - centre.y()) <= radius) b.SetPixel(x, y, kPupil);
  return b;
}

// Records the steps the command reports.
struct TStepLog : IRedEyeSteps {
  std::vector<QRect> before, after;
  std::vector<int> numbers;
  void BeforeEye(const QRect& r) override { before.push_back(r); }
  void AfterEye(const QRect& r, int n) override {
    after.push_back(r);
    numbers.push_back(n);
  }
};

bool IsDarkGrey(TColor32 c, int maxLevel) {
  const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  return std::abs(r - g) <= 2 && std::abs(g - b) <= 2 && r <= maxLevel;
}

TEST(RedEye, SimilarityToRed) {
  struct Row {
    TColor32 c, ref;
    float expected;
  } rows[] = {
      {0xFFFF0000u, 0xFFFF0000u, 1.0f},         // the same colour, full red
      {0xFF000000u, 0xFFFF0000u, 0.0f},         // black has no direction
      {0xFF00FF00u, 0xFFFF0000u, 0.475f},       // at a right angle: cosine 0 maps to 0.5
      {0xFFFFFFFFu, 0xFFFF0000u, 0.7992404f},   // 0.95 (1/sqrt 3 + 1) / 2 + 0.05
      {0xFF800000u, 0xFFFF0000u, 0.9750980f},   // same direction, half the red
  };
  for (const Row& r : rows) EXPECT_NEAR(RedSimilarity(r.c, r.ref), r.expected, 1e-6) << std::hex << r.c;
}

TEST(RedEye, DarkenToGreyMixesTowardADarkerGrey) {
  // Grey of (200, 40, 40) is (12200 + 6960 + 840) >> 8 = 78; 60 % of it is 46.8 -> 47.
  struct Row {
    TColor32 pixel;
    int weight, darken;
    TColor32 expected;
  } rows[] = {
      {Color32(200, 40, 40, 128), 255, 40, Color32(47, 47, 47, 128)},   // alpha kept
      {Color32(200, 40, 40), 0, 40, Color32(200, 40, 40)},              // no weight, no change
      {Color32(200, 40, 40), 128, 40, Color32(123, 44, 44)},            // (200*127 + 128*47)/255 = 123.2
      {Color32(200, 40, 40), 255, 0, Color32(78, 78, 78)},              // no darkening: the grey itself
  };
  for (const Row& r : rows) EXPECT_EQ(DarkenToGrey(r.pixel, r.weight, r.darken), r.expected) << std::hex << r.pixel;
}

TEST(RedEye, MaskConvolutionTouchesOnlyInnerCells) {
  // 4 x 4 with one full cell at (1, 1) and small values in two corners.
  uint8_t mask[16] = {9, 0, 0, 0,  //
                      0, 255, 0, 0,  //
                      0, 0, 0, 0,  //
                      0, 0, 0, 7};
  ConvolveMask3x3({3, 3, 3, 3, 8, 3, 3, 3, 3}, 32, 4, 4, mask);
  const uint8_t expected[16] = {9, 0,   0,  0,  // the border keeps its values
                                0, 64,  23, 0,  // (255 * 8 + 9 * 3) / 32, 255 * 3 / 32
                                0, 23,  24, 0,  // (255 * 3 + 7 * 3) / 32
                                0, 0,   0,  7};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mask[i], expected[i]) << "cell " << i;
}

TEST(RedEye, CentreSearch) {
  struct Row {
    const char* name;
    TBitmap32 picture;
    QPoint start;
    double size;
    bool found;
    QPoint end;
  };
  TBitmap32 scattered(40, 40);
  scattered.Clear(kSkin);
  for (int y = 1; y < 40; y += 4)
    for (int x = 1; x < 40; x += 4) scattered.SetPixel(x, y, kPupil);
  TBitmap32 plain(40, 40);
  plain.Clear(kSkin);
  const Row rows[] = {
      {"a compact patch pulls the point to its centre", SkinWithRedDisc(80, 60, {40, 30}, 4), {35, 27}, 24, true,
       {40, 30}},
      {"scattered red pixels are no pupil", scattered, {20, 20}, 20, false, {20, 20}},
      {"no red at all", plain, {20, 20}, 20, false, {20, 20}},
      {"a square of 4 rows at the bottom edge is refused", SkinWithRedDisc(60, 40, {30, 38}, 4), {30, 37}, 6, false,
       {30, 37}},
      {"an eye beyond the picture's left edge is refused", SkinWithRedDisc(60, 40, {1, 20}, 4), {-12, 20}, 20,
       false, {-12, 20}},
      {"an eye wholly outside the picture", SkinWithRedDisc(60, 40, {30, 20}, 4), {500, -300}, 20, false,
       {500, -300}},
  };
  for (const Row& r : rows) {
    int x = r.start.x(), y = r.start.y();
    EXPECT_EQ(FindRedEyeCenter(r.picture, x, y, r.size), r.found) << r.name;
    EXPECT_EQ(QPoint(x, y), r.end) << r.name;
  }
}

TEST(RedEye, RemovalDarkensThePupilAndLeavesTheSkin) {
  TBitmap32 eye = SkinWithRedDisc(40, 40, {20, 20}, 5);
  // A red pixel in the rectangle's corner, outside its inscribed circle.
  eye.SetPixel(7, 7, kPupil);
  const TBitmap32 before = eye;
  RemoveRedEye(&eye, QRect(6, 6, 28, 28), kRedEyeTolerance, kRedEyeDarken);

  EXPECT_EQ(eye.Pixel(7, 7), kPupil) << "outside the circle nothing changes";
  // The pupil's grey is (210*61 + 30*174 + 35*21) >> 8 = 73; 60 % of it is 44.
  EXPECT_EQ(eye.Pixel(20, 20), Color32(44, 44, 44));
  int darkened = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const double d = std::hypot(x - 20, y - 20);
      if (d <= 4) {
        EXPECT_TRUE(IsDarkGrey(eye.Pixel(x, y), 45)) << x << "," << y << std::hex << " " << eye.Pixel(x, y);
        ++darkened;
      } else if (d > 8 && !(x == 7 && y == 7)) {
        EXPECT_EQ(eye.Pixel(x, y), before.Pixel(x, y)) << "skin at " << x << "," << y;
      }
    }
  EXPECT_GT(darkened, 40);
}

TEST(RedEye, LoneRedPixelsAreNoise) {
  // Two red pixels side by side: each has a single masked neighbour, so both
  // are dropped before the mask grows.
  TBitmap32 eye(20, 20);
  eye.Clear(kSkin);
  eye.SetPixel(10, 10, kPupil);
  eye.SetPixel(11, 10, kPupil);
  const TBitmap32 before = eye;
  RemoveRedEye(&eye, eye.BoundsRect(), kRedEyeTolerance, kRedEyeDarken);
  EXPECT_EQ(eye, before);
}

TEST(RedEye, RemovalRefusesNothingAndClipsItsRectangle) {
  EXPECT_THROW(RemoveRedEye(nullptr, QRect(0, 0, 5, 5), 40, 40), std::invalid_argument);
  TBitmap32 eye = SkinWithRedDisc(24, 24, {5, 5}, 3);
  const TBitmap32 before = eye;
  // Partly outside: only the part on the picture, (0, 0)-(16, 16), is worked on.
  RemoveRedEye(&eye, QRect(-6, -6, 22, 22), kRedEyeTolerance, kRedEyeDarken);
  EXPECT_EQ(eye.Pixel(5, 5), Color32(44, 44, 44));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (x >= 16 || y >= 16) {
        EXPECT_EQ(eye.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
      }
}

TEST(RedEye, RectanglesLieAroundTheFoundCentre) {
  const TBitmap32 eye = SkinWithRedDisc(80, 60, {40, 30}, 4);
  struct Row {
    const char* name;
    std::optional<QRect> got;
    std::optional<QRect> expected;
  } rows[] = {
      // A given eye 40 wide, placed 3 pixels off: the patch is found within 20
      // and the 40 x 20 rectangle lies around the patch, not the given point.
      {"given", GivenEyeRedRect(eye, {QPoint(37, 28), 40}), QRect(20, 20, 40, 20)},
      // A found eye 20 wide: a square of 2 * Round(0.4 * 20) = 16 around the patch.
      {"found", FoundEyeRedRect(eye, {QPoint(44, 33), 20}), QRect(32, 22, 16, 16)},
      {"given, no red there", GivenEyeRedRect(eye, {QPoint(10, 10), 40}), std::nullopt},
      {"found near the corner: clipped", FoundEyeRedRect(SkinWithRedDisc(30, 30, {6, 6}, 4), {QPoint(6, 6), 20}),
       QRect(0, 0, 14, 14)},
      {"an eye too small to search", FoundEyeRedRect(eye, {QPoint(40, 30), 3}), std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.name;
}

TEST(RedEye, GivenEyesAreStepsOneAndTwo) {
  TBitmap32 picture = SkinWithRedDisc(120, 60, {30, 30}, 4);
  // Only the left eye is red; the right one stays alone and gives no step.
  TGivenEyes eyes{{QPoint(31, 29), 40}, {QPoint(90, 30), 40}};
  TStepLog log;
  EXPECT_EQ(RemoveRedEyes(picture, eyes, log), 1);
  ASSERT_EQ(log.numbers, std::vector<int>{1});
  EXPECT_EQ(log.before, log.after);
  EXPECT_EQ(log.after[0], QRect(10, 20, 40, 20));
  EXPECT_EQ(picture.Pixel(30, 30), Color32(44, 44, 44));
}

// ---- Through the face layer ----------------------------------------------------

class RedEyeFaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK); }
  static void TearDownTestSuite() { FSDK_Finalize(); }

  static QImage Portrait() {
    return QImage(albumora::test::TestDataPath("portrait.jpg")).convertToFormat(QImage::Format_ARGB32);
  }
  static void PaintDisc(QImage& image, QPointF centre, double radius, QColor colour) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
  }
  // Face boxes the layer reports as the red-eye search asks for them.
  static std::vector<std::pair<TFacePosition, FSDK_Features>> Faces(const TBitmap32& b) {
    std::vector<std::pair<TFacePosition, FSDK_Features>> out;
    HImage h = 0;
    if (FSDK_LoadImageFromHBitmap(&h, b) != FSDKE_OK) return out;
    FSDK_SetFaceDetectionParameters(true, true, 512);
    TFacePosition faces[100];
    int n = 0;
    FSDK_DetectMultipleFaces(h, &n, faces, sizeof(faces));
    for (int i = 0; i < n; ++i) {
      FSDK_Features f;
      FSDK_DetectFacialFeaturesInRegion(h, &faces[i], &f);
      out.push_back({faces[i], f});
    }
    FSDK_FreeImage(h);
    return out;
  }
};

// The pupils of portrait.jpg, measured on the picture (their irises are about
// 8 pixels across and the eyes about 20 pixels from corner to corner).
const QPointF kPupils[2] = {{203.5, 100.5}, {246.5, 103.5}};

TEST_F(RedEyeFaceTest, PortraitWithRedPupilsGetsBothDarkened) {
  QImage image = Portrait();
  for (QPointF c : kPupils) PaintDisc(image, c, 3, QColor(210, 30, 35));
  TBitmap32 picture = TBitmap32::FromQImage(image);
  const TBitmap32 before = picture;

  TStepLog log;
  EXPECT_EQ(RemoveRedEyes(picture, TGivenEyes{{QPoint(-1, -1), 0}, {QPoint(-1, -1), 0}}, log), 2);
  EXPECT_EQ(log.numbers, (std::vector<int>{1, 2}));
  ASSERT_EQ(log.after.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const QPoint pupil = kPupils[i].toPoint();
    EXPECT_TRUE(log.after[i].contains(pupil)) << i;
    // The rectangle covers the iris and pupil and not much of the face.
    EXPECT_GE(log.after[i].width(), 10) << i;
    EXPECT_LE(log.after[i].width(), 20) << i;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        EXPECT_TRUE(IsDarkGrey(picture.Pixel(pupil.x() + dx, pupil.y() + dy), 60))
            << "pupil " << i << " at " << dx << "," << dy << std::hex << " " << picture.Pixel(pupil.x() + dx, pupil.y() + dy);
  }
  // Nothing outside the two rectangles changed.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (!log.after[0].contains(x, y) && !log.after[1].contains(x, y)) {
        ASSERT_EQ(picture.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
      }
}

TEST_F(RedEyeFaceTest, PortraitWithoutRedGivesNoStep) {
  TBitmap32 picture = TBitmap32::FromQImage(Portrait());
  const TBitmap32 before = picture;
  TStepLog log;
  EXPECT_EQ(RemoveRedEyes(picture, TGivenEyes{{QPoint(-1, -1), 0}, {QPoint(-1, -1), 0}}, log), 0);
  EXPECT_TRUE(log.numbers.empty());
  EXPECT_EQ(picture, before);
}

TEST_F(RedEyeFaceTest, TurnedFalseFacesOnTheSuitAreLeftAlone) {
  // At this size the turned search reports a face on the orange suit whose eyes
  // the eye search does not see. Red fabric where its eyes would be must keep
  // its colour, while the real face's red pupils are corrected.
  QImage image = Portrait().scaled(768, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(0, 0, 512, 768);
  for (QPointF c : kPupils) PaintDisc(image, c * 1.5, 4.5, QColor(210, 30, 35));
  const auto found = Faces(TBitmap32::FromQImage(image));
  const auto falseFace = std::find_if(found.begin(), found.end(), [](const auto& f) {
    return f.first.angle != 0 && f.first.yc > 350;  // below the real face, on the suit
  });
  ASSERT_NE(falseFace, found.end()) << "the fixture no longer shows the false face";
  const QPoint fabric[2] = {{falseFace->second[FSDKP_FIRST_EYE].x, falseFace->second[FSDKP_FIRST_EYE].y},
                            {falseFace->second[FSDKP_SECOND_EYE].x, falseFace->second[FSDKP_SECOND_EYE].y}};
  for (QPoint p : fabric) PaintDisc(image, p, 4, QColor(200, 20, 30));

  TBitmap32 picture = TBitmap32::FromQImage(image);
  const TBitmap32 before = picture;
  TStepLog log;
  EXPECT_EQ(RemoveRedEyes(picture, TGivenEyes{{QPoint(-1, -1), 0}, {QPoint(-1, -1), 0}}, log), 2);
  for (QPoint p : fabric)
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        EXPECT_EQ(picture.Pixel(p.x() + dx, p.y() + dy), before.Pixel(p.x() + dx, p.y() + dy)) << "fabric";
  for (QPointF c : kPupils) EXPECT_TRUE(IsDarkGrey(picture.Pixel((c * 1.5).toPoint().x(), (c * 1.5).toPoint().y()), 60));
}

TEST_F(RedEyeFaceTest, TurnedFacesWithOneEyeOnFabricGiveNoEyes) {
  // A crop of the suit and the shuttle where the turned search finds two faces
  // and the eye search answers once in each: not enough for a turned face.
  const QImage image =
      Portrait().scaled(768, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(100, 150, 512, 512);
  const TBitmap32 picture = TBitmap32::FromQImage(image);
  ASSERT_FALSE(Faces(picture).empty()) << "the fixture no longer shows false faces";
  EXPECT_TRUE(LocateEyesWithFaceLayer(picture).empty());
}

TEST_F(RedEyeFaceTest, UprightFaceWithoutSeenEyesGivesNoEyes) {
  // The eyes painted over with skin: the face is still found, its eyes are not,
  // so red at the place the layer would guess for them is not touched.
  QImage image = Portrait();
  for (QPointF c : kPupils) {
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 185, 160));
    p.drawEllipse(c, 11, 7);
  }
  const TBitmap32 picture = TBitmap32::FromQImage(image);
  ASSERT_EQ(Faces(picture).size(), 1u);
  EXPECT_TRUE(LocateEyesWithFaceLayer(picture).empty());
}

}  // namespace
