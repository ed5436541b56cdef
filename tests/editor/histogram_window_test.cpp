// The histogram window: counts, bars, the peak cut and the read-out.
#include "editor/histogram_window.h"

#include <gtest/gtest.h>

#include "editor/core/histogram_scale.h"
#include "tests/editor/widget_events.h"
#include "tests/support/test_env.h"

namespace {

using namespace albumora::test;

// 10 x 10: 40 pixels black, 30 at grey 100, 20 at grey 200, 10 pure red.
TBitmap32 KnownPicture() {
  // Each pixel's index i maps to column i % 10 and row i / 10, so every band fills whole rows:
  // rows 0–3 are black, rows 4–6 are grey 100, rows 7–8 are grey 200 and row 9 is red.
  TBitmap32 b(10, 10);
  for (int i = 0; i < 100; ++i) {
    const TColor32 c = i < 40 ? Color32(0, 0, 0) : i < 70 ? Color32(100, 100, 100) : i < 90 ? Color32(200, 200, 200)
                                                                                       : Color32(255, 0, 0);
    b.SetPixel(i % 10, i / 10, c);
  }
  return b;
}

bool IsBar(const QImage& bars, int x, int y, int channel) {
  // Sets the alpha byte to full before comparing, so only the pixel's colour is matched against
  // the channel's bar colour.
  return (bars.pixel(x, y) | 0xFF000000u) == HistogramChannelColour(channel);
}

// fPicture is declared before fWin. It is therefore built first and destroyed last, so aBitmap
// never points at a destroyed picture while the window exists.
class HistogramWindowTest : public ::testing::Test {
 protected:
  TTempDataDirs fDirs;
  TBitmap32 fPicture = KnownPicture();
  TFormEditor_Histogram fWin;
  void SetUp() override {
    // CountsAndReadOut reads the counts without calling UpdateHistogram. Setting aBitmap before
    // show() is therefore what makes the first histogram cover this picture.
    fWin.aBitmap = &fPicture;
    fWin.show();
  }
};

TEST_F(HistogramWindowTest, CountsAndReadOut) {
  EXPECT_EQ(fWin.lblPixelsValue->text(), "100");
  EXPECT_EQ(fWin.aHistogram[0], 40);
  EXPECT_EQ(fWin.aHistogram[60], 10);  // red: 255 * 61 >> 8
  const QImage& bars = fWin.Img32Histogram->Bars;
  const int bottom = bars.height() - 1;
  EXPECT_TRUE(IsBar(bars, 0, 0, 0)) << "the tallest bar fills the height";
  EXPECT_TRUE(IsBar(bars, 100, bottom - 85, 0)) << "30 of 40: Trunc(0.75 * 114) = 85";
  // The pixel just above must be background. The bar then spans bottom - 85 to bottom, 86 rows
  // including the bottom one.
  EXPECT_FALSE(IsBar(bars, 100, bottom - 86, 0));
  EXPECT_TRUE(IsBar(bars, 50, bottom, 0)) << "an empty level keeps its bottom pixel";
  EXPECT_FALSE(IsBar(bars, 50, bottom - 1, 0));

  struct Row {
    int x;
    QString level, count;
  } rows[] = {{100, "100", "30"}, {10, "10", "0"}, {200, "200", "20"}, {300, "255", "0"}, {-4, "0", "40"}};
  for (const Row& r : rows) {
    // Sent with no button held, as plain hovering.
    Move(fWin.Img32Histogram, {r.x, 5}, Qt::NoButton);
    EXPECT_EQ(fWin.lblLevelValue->text(), r.level) << r.x;
    EXPECT_EQ(fWin.lblCountValue->text(), r.count) << r.x;
    EXPECT_EQ(fWin.mX, r.level.toInt());
  }
  // Leaving the widget resets mX to -1. The last row hovered was level 0, which the label still
  // shows.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(fWin.Img32Histogram, &leave);
  EXPECT_EQ(fWin.mX, -1);
  EXPECT_EQ(fWin.lblLevelValue->text(), "0") << "the read-out keeps its last values";
}

TEST_F(HistogramWindowTest, ChannelsAndPeakCut) {
  // Qt emits activated only for user choices, not for setCurrentIndex, so the test emits it itself
  // to run the window's handler.
  fWin.cbChanell->setCurrentIndex(1);
  emit fWin.cbChanell->activated(1);
  EXPECT_EQ(fWin.HistChanell, 1);
  // In channel 1 the red pixels count at 255 and the black ones still at 0, giving 10 and 40.
  EXPECT_EQ(fWin.aHistogram[255], 10);
  EXPECT_EQ(fWin.aHistogram[0], 40);
  const int bottom = fWin.Img32Histogram->Bars.height() - 1;
  EXPECT_TRUE(IsBar(fWin.Img32Histogram->Bars, 255, bottom - 28, 1)) << "10 of 40: Trunc(0.25 * 114)";

  // Back to luminance and cut the peaks: 40 % at 0 and 30 % at 100 are peaks,
  // so the scale is 1.2 x the grey 200's 20 and both peaks reach the top row.
  fWin.cbChanell->setCurrentIndex(0);
  emit fWin.cbChanell->activated(0);
  fWin.cbxCutPeaks->click();
  EXPECT_DOUBLE_EQ(fWin.ScaleHist, 24);
  const QImage& bars = fWin.Img32Histogram->Bars;
  // Both peaks exceed the scale of 24, so each is clipped to the top row.
  EXPECT_TRUE(IsBar(bars, 0, 0, 0));
  EXPECT_TRUE(IsBar(bars, 100, 0, 0));
  EXPECT_TRUE(IsBar(bars, 200, bottom - 95, 0)) << "Trunc(20 / 24 * 114) = 95";
  EXPECT_FALSE(IsBar(bars, 200, bottom - 96, 0));

  // A channel change keeps the scale of the earlier channel.
  fWin.cbChanell->setCurrentIndex(3);
  emit fWin.cbChanell->activated(3);
  EXPECT_DOUBLE_EQ(fWin.ScaleHist, 24);
}

TEST_F(HistogramWindowTest, EmptyPictureDrawsNothing) {
  TBitmap32 empty;
  fWin.aBitmap = &empty;
  fWin.UpdateHistogram();
  EXPECT_EQ(fWin.lblPixelsValue->text(), "0");
  const QImage& bars = fWin.Img32Histogram->Bars;
  // In an empty picture not even the bottom row is drawn, unlike an empty level in a non-empty
  // picture.
  for (int x = 0; x < 256; ++x) EXPECT_FALSE(IsBar(bars, x, bars.height() - 1, 0)) << x;
  Move(fWin.Img32Histogram, {20, 5}, Qt::NoButton);
  EXPECT_EQ(fWin.lblCountValue->text(), "0");
}

TEST_F(HistogramWindowTest, CloseBoxOnlyHides) {
  bool told = false;
  fWin.OnHiddenByUser = [&] { told = true; };
  // close() returning false means the close was refused. The window is still hidden and
  // OnHiddenByUser is called.
  EXPECT_FALSE(fWin.close());
  EXPECT_FALSE(fWin.isVisible());
  EXPECT_TRUE(told);
}

}  // namespace
