// A person rendered as a framed vignette with its caption.

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/person.h"
#include "core/filters/filters.h"
#include "core/frames/albo_frame.h"
#include "core/settings/appconsts.h"
#include "core/text/efont_text.h"
#include "tests/core/document/project_file_builder.h"

namespace {

const TColor32 kRed = Color32(220, 20, 20);
const TColor32 kBlue = Color32(20, 20, 220);
const TColor32 kGold = Color32(212, 175, 55);

bool Near(TColor32 a, TColor32 b, int tol = 20) {
  return std::abs(RedOf(a) - RedOf(b)) <= tol && std::abs(GreenOf(a) - GreenOf(b)) <= tol &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tol && std::abs(AlphaOf(a) - AlphaOf(b)) <= tol;
}

// A pupil frame of 100 x 125 pixels: a 10-pixel gold border around a clear
// window, its four 8 x 8 corners cut away by the mask, a caption area near the
// bottom.
TAlboFrame PupilFrame() {
  TAlboFrame f;
  f.FileName = QStringLiteral("pupil.alf");
  f.Frame.SetSize(100, 125);
  f.Frame.Clear(kGold);
  f.Frame.FillRect(QRect(10, 10, 80, 105), 0x00000000);
  f.MaskBMP.SetSize(100, 125);
  for (QPoint c : {QPoint(0, 0), QPoint(92, 0), QPoint(0, 117), QPoint(92, 117)})
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) f.MaskBMP.SetValue(c.x() + x, c.y() + y, 255);
  f.TextRect = {20, 100, 80, 120};
  f.CalcTextCenter();
  return f;
}

// A photo whose left half (x < w/2) is red and right half blue.
QByteArray HalvesJpeg(int w, int h) { return albumora::test::HalvesJpeg(w, h, kRed, kBlue); }

class VignetteTest : public testing::Test {
 protected:
  void SetUp() override {
    fPerson.JPEGBuf = HalvesJpeg(400, 500);
    fPerson.FrameLeftTop = QPoint(100, 100);
    fPerson.FrameRightBottom = QPoint(300, 350);  // 200 x 250: red up to x 200, blue after
    fPerson.SetFileFrame(fFrame.FileName, fFrame.TextCenterX, fFrame.TextCenterY);
  }
  TAlboFrame fFrame = PupilFrame();
  TalbPerson fPerson{QStringLiteral("class.alw"), 25.0, 31.25, QString()};
};

TEST_F(VignetteTest, SizeIsTheFrameSizeInMillimetresTruncatedAtTheDpi) {
  struct TCase {
    int dpi;
    double scale;
    int w, h;
  };
  const TCase cases[] = {{200, 1.0, 196, 246}, {300, 1.0, 295, 369}, {200, 2.0, 393, 492}, {96, 1.0, 94, 118}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi x" << c.scale);
    fPerson.Scale = c.scale;
    ASSERT_TRUE(fPerson.MakeVingette(c.dpi, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
    EXPECT_EQ(fPerson.ReadyBMP.Width(), c.w);
    EXPECT_EQ(fPerson.ReadyBMP.Height(), c.h);
    EXPECT_TRUE(fPerson.Sized);
  }
  // The one-for-all vignette takes the given size and scale.
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, true, 125.0, 156.25, 0.5));
  EXPECT_EQ(fPerson.ReadyBMP.Width(), 492);
  EXPECT_EQ(fPerson.ReadyBMP.Height(), 615);
}

TEST_F(VignetteTest, CropSitsInTheFrameWindowAndTheMaskCutsTheCorners) {
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  const TBitmap32& v = fPerson.ReadyBMP;
  // Frame pixels scale by 1.96 (x) and 1.968 (y): the border ends near 19.6,
  // the photo's red/blue edge (crop x 200 -> frame x 50) lies at 98.
  struct TCase {
    int x, y;
    TColor32 colour;
  };
  const TCase cases[] = {
      {5, 123, kGold},  {190, 123, kGold}, {98, 5, kGold},    {98, 240, kGold},  // border
      {30, 123, kRed},  {90, 60, kRed},    {106, 60, kBlue},  {170, 200, kBlue},  // window
  };
  for (const TCase& c : cases) {
    EXPECT_TRUE(Near(v.Pixel(c.x, c.y), c.colour))
        << c.x << "," << c.y << ": " << std::hex << v.Pixel(c.x, c.y) << " wanted " << c.colour;
  }
  // The mask cuts the corners away; elsewhere the vignette is opaque.
  for (QPoint corner : {QPoint(0, 0), QPoint(195, 0), QPoint(0, 245), QPoint(195, 245), QPoint(12, 12)})
    EXPECT_EQ(AlphaOf(v.Pixel(corner.x(), corner.y())), 0) << corner.x() << "," << corner.y();
  EXPECT_EQ(AlphaOf(v.Pixel(20, 20)), 255);
  EXPECT_EQ(AlphaOf(v.Pixel(98, 123)), 255);
}

TEST_F(VignetteTest, CropBeyondThePhotoLeavesBlackUnderTheFrame) {
  // 50 pixels beyond the left edge: the first quarter of the window is black.
  fPerson.FrameLeftTop = QPoint(-50, 100);
  fPerson.FrameRightBottom = QPoint(150, 350);
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  const TBitmap32& v = fPerson.ReadyBMP;
  EXPECT_TRUE(Near(v.Pixel(5, 123), kGold));
  EXPECT_TRUE(Near(v.Pixel(35, 123), 0xFF000000));   // frame x ~18: black, opaque
  EXPECT_TRUE(Near(v.Pixel(60, 123), kRed));         // frame x ~31: photo x 12
  EXPECT_EQ(AlphaOf(v.Pixel(0, 0)), 0);              // and the mask still cuts
}

TEST_F(VignetteTest, FrameColourCorrectionExceptForTheOneForAllFrame) {
  fPerson.SetRGBBright(40, 0, -40, 0);
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(5, 123), Color32(252, 175, 15), 2));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(30, 123), kRed));  // the photo is not corrected
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, true, 25.0, 31.25, 1.0));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(5, 123), kGold, 2));
}

TEST_F(VignetteTest, MaskOfAnotherSizeLeavesTheVignetteOpaque) {
  TMask8 small;
  small.SetSize(10, 10);
  small.Fill(255);
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, small, false, 0, 0, 0));
  EXPECT_EQ(AlphaOf(fPerson.ReadyBMP.Pixel(0, 0)), 255);
}

TEST_F(VignetteTest, TurnedPhotoIsCroppedInItsTurnedPixels) {
  // Turned a quarter clockwise the red half is on top: 500 x 400.
  fPerson.SetAngleOfSrcFile(1);
  fPerson.FrameLeftTop = QPoint(100, 0);
  fPerson.FrameRightBottom = QPoint(260, 200);  // red above y 200
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(98, 60), kRed));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(98, 200), kRed));
}

TEST_F(VignetteTest, LargePhotoIsDecodedAtTheResolutionTheFrameNeeds) {
  // 1600 x 2000 with the crop 800 x 1000 onto a 100 x 125 frame: an eighth of
  // the photo is enough, and the red/blue edge must stay where it was.
  fPerson.JPEGBuf = HalvesJpeg(1600, 2000);
  fPerson.FrameLeftTop = QPoint(400, 400);
  fPerson.FrameRightBottom = QPoint(1200, 1400);
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  EXPECT_EQ(fPerson.BitmapWidth, 1600);  // the full size is still known
  EXPECT_EQ(fPerson.BitmapHeight, 2000);
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(93, 123), kRed));
  EXPECT_TRUE(Near(fPerson.ReadyBMP.Pixel(103, 123), kBlue));
}

TEST_F(VignetteTest, FailuresAreReportedWithoutDividingByZero) {
  // Crop not set: false, the picture keeps what it had.
  fPerson.ReadyBMP.SetSize(196, 246);
  fPerson.ReadyBMP.Clear(0xFF010203);
  fPerson.FrameRightBottom = fPerson.FrameLeftTop;
  EXPECT_FALSE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  EXPECT_EQ(fPerson.ReadyBMP.Pixel(50, 50), 0xFF010203u);
  EXPECT_FALSE(fPerson.Sized);

  // No frame size (never set), or no frame picture: false and nothing to show.
  TalbPerson noSize(QString{});
  noSize.JPEGBuf = fPerson.JPEGBuf;
  noSize.FrameLeftTop = QPoint(0, 0);
  noSize.FrameRightBottom = QPoint(80, 100);
  EXPECT_FALSE(noSize.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  EXPECT_TRUE(noSize.ReadyBMP.Empty());
  EXPECT_FALSE(noSize.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, true, 25, 31.25, 0));
  fPerson.FrameRightBottom = QPoint(300, 350);
  EXPECT_FALSE(fPerson.MakeVingette(200, TBitmap32(), TMask8(), false, 0, 0, 0));
  EXPECT_TRUE(fPerson.ReadyBMP.Empty());
  EXPECT_FALSE(fPerson.MakeVingette(0, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));

  // A photo that cannot be decoded: false and a white vignette.
  fPerson.JPEGBuf = QByteArray("\xFF\xD8\xFF\xE0 broken", 11);
  EXPECT_FALSE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  ASSERT_EQ(fPerson.ReadyBMP.Width(), 196);
  EXPECT_EQ(fPerson.ReadyBMP.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(fPerson.ReadyBMP.Pixel(100, 100), 0xFFFFFFFFu);
}

TEST_F(VignetteTest, CaptionCentreComesFromTheFrameCaptionArea) {
  // The caption area (20, 100)-(80, 120) of the 100 x 125 frame, centred at
  // (50, 110), is at (98, 216.48) in the 196 x 246 vignette.
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  const double cx = (fPerson.TextCenterX + 1) / 2 * fPerson.ReadyBMP.Width();
  const double cy = (fPerson.TextCenterY + 1) / 2 * fPerson.ReadyBMP.Height();
  EXPECT_NEAR(cx, 98.0, 1e-9);
  EXPECT_NEAR(cy, 216.48, 1e-9);
  EXPECT_EQ(fPerson.FileFrame, QStringLiteral("pupil.alf"));
}

TEST(Caption, SupersamplingAngleScaleAndStyle) {
  TalbPerson p(QString{});
  p.Scribe << QStringLiteral("Сидоров Петя") << QStringLiteral("5 «А»");
  p.EFont.Size = 3.0;
  p.Scale = 1.5;
  const QString text = QStringLiteral("Сидоров Петя\r\n5 «А»\r\n");
  TEFont scaled = p.EFont;
  scaled.Size = 4.5;

  // Straight captions are drawn with double supersampling whatever is asked.
  p.MakeText(200, false, DefaultEFont, 1, 0, 0, 3, nullptr);
  TBitmap32 expected;
  RenderEFontText(expected, text, scaled, 0, 200, 2);
  EXPECT_EQ(p.TextBMP, expected);

  // A turned caption uses the factor asked for (0 counts as 1), then turns.
  p.TextAngle = 15;
  p.TextArc = 20;
  TBitmap32 into;
  p.MakeText(200, false, DefaultEFont, 1, 0, 0, 0, &into);
  TBitmap32 straight;
  RenderEFontText(straight, text, scaled, 0.2, 200, 1);
  straight.Resampler = TResamplerKind::rkLinear;
  TBitmap32 turned;
  RotateBitmap(straight, turned, 15.0f);
  EXPECT_EQ(into.Width(), turned.Width());
  EXPECT_EQ(into.Height(), turned.Height());
  EXPECT_TRUE(into.Width() > straight.Width() && into.Height() > straight.Height());
  EXPECT_TRUE(into == turned);

  // The one-for-all caption uses the given style, scale, angle and arc.
  TEFont o2a = DefaultEFont;
  o2a.Size = 2.0;
  o2a.Bold = true;
  TBitmap32 other;
  p.MakeText(300, true, o2a, 2.0, 0, 0, 1, &other);
  TEFont o2aScaled = o2a;
  o2aScaled.Size = 4.0;
  RenderEFontText(expected, text, o2aScaled, 0, 300, 2);
  EXPECT_EQ(other, expected);
  EXPECT_EQ(other.Resampler, TResamplerKind::rkLinear);
}

TEST(Caption, NoVisibleGlyphsStillGiveAPixel) {
  TalbPerson p(QString{});
  p.MakeText(200, false, DefaultEFont, 1, 0, 0, 2, nullptr);
  EXPECT_EQ(p.TextBMP.Width(), 1);
  EXPECT_EQ(p.TextBMP.Height(), 1);
  p.Scribe << QStringLiteral("   ");
  p.TextAngle = 30;
  p.MakeText(200, false, DefaultEFont, 1, 0, 0, 2, nullptr);
  EXPECT_GE(p.TextBMP.Width(), 1);
  EXPECT_GE(p.TextBMP.Height(), 1);
}

TEST_F(VignetteTest, VignetteIntoAGivenPictureLeavesThePersonsPicturesAlone) {
  ASSERT_TRUE(fPerson.MakeVingette(200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0));
  const TBitmap32 own = fPerson.ReadyBMP;
  fPerson.Sized = false;

  // The person's own crop gives the same vignette; ReadyBMP and Sized stay.
  TBitmap32 dst;
  ASSERT_TRUE(fPerson.MakeVingetteInto(dst, 200, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0, fPerson.FrameLeftTop,
                                       fPerson.FrameRightBottom));
  EXPECT_TRUE(dst == own);
  EXPECT_TRUE(fPerson.ReadyBMP == own);
  EXPECT_FALSE(fPerson.Sized);

  // Another crop (the blue half only) is drawn from without touching the
  // stored one.
  ASSERT_TRUE(fPerson.MakeVingetteInto(dst, 300, fFrame.Frame, fFrame.MaskBMP, false, 0, 0, 0, QPoint(220, 100),
                                       QPoint(380, 300)));
  EXPECT_EQ(dst.Width(), 295);
  EXPECT_TRUE(Near(dst.Pixel(60, 180), kBlue));
  EXPECT_EQ(fPerson.FrameLeftTop, QPoint(100, 100));
  EXPECT_EQ(fPerson.FrameRightBottom, QPoint(300, 350));
  EXPECT_TRUE(fPerson.ReadyBMP == own);
}

}  // namespace
