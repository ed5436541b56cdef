// The framing view's arithmetic without widgets: the frame band's fitting,
// the caption's place on the frame and back, the caption preview's
// resolution, fitting and zoom steps, the shading, the bounded edits and the
// colour dialog's letterbox.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/frames/frame_mask.h"
#include "mainwindow/duration_status.h"
#include "mainwindow/tabs/framing/framing_geometry.h"

namespace {

void ExpectRect(const QRectF& got, double l, double t, double r, double b, const char* what) {
  EXPECT_NEAR(got.left(), l, 1e-4) << what;
  EXPECT_NEAR(got.top(), t, 1e-4) << what;
  EXPECT_NEAR(got.right(), r, 1e-4) << what;
  EXPECT_NEAR(got.bottom(), b, 1e-4) << what;
}

QRectF Edges(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

TEST(FramingGeometry, FrameBandKeepsTheFramesProportions) {
  // A 100 x 125 frame at (0, 0); each row is what the band proposes and how
  // the frame is fitted.
  const QRectF o = Edges(0, 0, 100, 125);
  struct Row {
    const char* name;
    QRectF n;
    bool moving, anchored;
    double l, t, r, b;
  };
  const Row rows[] = {
      {"right edge, about the centre", Edges(0, 0, 110, 125), false, false, -10, -12.5, 110, 137.5},
      {"right edge with Shift: left and top stay", Edges(0, 0, 110, 125), false, true, 0, 0, 110, 137.5},
      {"left edge with Ctrl: right and top stay", Edges(-20, 0, 100, 125), false, true, -20, 0, 100, 150},
      {"bottom edge leads the width", Edges(0, 0, 100, 150), false, true, 0, 0, 120, 150},
      {"top edge, about the centre", Edges(0, -25, 100, 125), false, false, -20, -25, 120, 150},
      {"corner: the horizontal drag leads", Edges(0, 0, 120, 130), false, true, 0, 0, 120, 150},
      {"top-left corner anchored at the bottom right", Edges(20, 10, 100, 125), false, true, 20, 25, 100, 125},
      {"a move keeps the proposal", Edges(30, -7, 130, 118), true, false, 30, -7, 130, 118},
      {"shrunk past nothing: at least 2 wide", Edges(99, 0, 100, 125), false, true, 98, 0, 100, 2.5},
  };
  for (const Row& r : rows)
    ExpectRect(FrameBandRect(o, r.n, r.moving, r.anchored), r.l, r.t, r.r, r.b, r.name);
  // A frame without width at the start keeps the proposal (at least 2 by 2)
  // instead of dividing by its width.
  ExpectRect(FrameBandRect(Edges(5, 5, 5, 40), Edges(5, 5, 6, 50), false, false), 5, 5, 7, 50, "zero width");
}

TEST(FramingGeometry, CropIsTheFramesPlaceRoundedHalfToEven) {
  QPoint lt, rb;
  CropOfRect(Edges(10.5, 11.5, -2.5, 137.5), lt, rb);
  EXPECT_EQ(lt, QPoint(10, 12));
  EXPECT_EQ(rb, QPoint(-2, 138));
  EXPECT_EQ(RectOfCrop(QPoint(3, 4), QPoint(53, 66)), Edges(3, 4, 53, 66));
  ExpectRect(DefaultFrameRect(512, 512, 40, 50), 236, 231, 276, 281, "centred");
  ExpectRect(DefaultFrameRect(41, 60, 40, 50), 0.5, 5, 40.5, 55, "half pixels kept");
}

TEST(FramingGeometry, CaptionSitsOnItsCentreScaledLikeTheFrame) {
  // A frame picture 40 wide shown 200 wide: the caption picture is scaled by 5.
  const QRectF frame = Edges(100, 50, 300, 300);
  struct Row {
    double tcx, tcy;
    double l, t, r, b;
  };
  const Row rows[] = {
      {0, 0, 150, 150, 250, 200},       // the frame's centre
      {0, 0.8, 150, 250, 250, 300},     // near the bottom
      {-1, -1, 50, 25, 150, 75},        // centred on the top-left corner
      {0.5, 1.2, 200, 300, 300, 350},   // beyond the frame is allowed
  };
  for (const Row& r : rows) {
    const QRectF got = CaptionRect(frame, 40, QSize(20, 10), r.tcx, r.tcy);
    ExpectRect(got, r.l, r.t, r.r, r.b, "caption place");
    // Moving the caption to that place gives the centre back.
    double tcx = 9, tcy = 9;
    ASSERT_TRUE(CaptionCentreOfRect(frame, 40, QSize(20, 10), got, tcx, tcy));
    EXPECT_NEAR(tcx, r.tcx, 1e-9);
    EXPECT_NEAR(tcy, r.tcy, 1e-9);
  }
}

TEST(FramingGeometry, CaptionWithoutFrameWidthIsNotPlaced) {
  // Nothing is divided by a width of zero: no place, and the centre stays.
  struct Row {
    const char* name;
    QRectF frame;
    int pictureWidth;
    QSize caption;
  };
  const Row rows[] = {
      {"frame without width", Edges(100, 50, 100, 300), 40, QSize(20, 10)},
      {"frame without height", Edges(100, 50, 300, 50), 40, QSize(20, 10)},
      {"frame picture without width", Edges(100, 50, 300, 300), 0, QSize(20, 10)},
  };
  for (const Row& r : rows) {
    double tcx = 0.25, tcy = -0.5;
    EXPECT_FALSE(CaptionCentreOfRect(r.frame, r.pictureWidth, r.caption, Edges(0, 0, 10, 10), tcx, tcy)) << r.name;
    EXPECT_EQ(tcx, 0.25) << r.name;
    EXPECT_EQ(tcy, -0.5) << r.name;
    if (r.frame.width() == 0 || r.pictureWidth == 0) {
      EXPECT_TRUE(CaptionRect(r.frame, r.pictureWidth, r.caption, 0, 0).isEmpty()) << r.name;
    }
  }
  EXPECT_TRUE(CaptionRect(Edges(0, 0, 100, 100), 40, QSize(0, 0), 0, 0).isEmpty());
}

TEST(FramingGeometry, CaptionPreviewResolution) {
  struct Row {
    int pictureWidth;
    double mm;
    int quality;
    int dpi;
  };
  const Row rows[] = {
      {200, 25.0, 3, 3 * 203},  // Round(203.2)
      {200, 25.0, 1, 203},
      {40, 30.0, 3, 3 * 34},    // Round(33.87)
      {100, 25.4, 1, 100},
      {0, 25.0, 3, 0},          // no frame picture
      {200, 0.0, 3, 0},         // no frame width: nothing to divide by
      {200, -5.0, 3, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CaptionPreviewDpi(r.pictureWidth, r.mm, r.quality), r.dpi) << r.pictureWidth << " px, " << r.mm << " mm";
}

TEST(FramingGeometry, FittingAndZoomSteps) {
  // A 1000 x 2000 photo and a 250 x 300 frame in a 600 x 400 viewport.
  EXPECT_DOUBLE_EQ(FitScale(QSizeF(600, 400), QSizeF(1000, 2000), QSizeF(250, 300)), 0.2);
  // A frame that needs a smaller scale than the photo: the frame decides.
  EXPECT_DOUBLE_EQ(FitScale(QSizeF(600, 400), QSizeF(100, 100), QSizeF(1200, 800)), 0.5);
  EXPECT_EQ(FitScale(QSizeF(600, 400), QSizeF(), QSizeF(10, 10)), 0);
  EXPECT_EQ(FitScale(QSizeF(600, 400), QSizeF(10, 10), QSizeF(0, 10)), 0);

  struct Row {
    double scale, out, in;
  };
  const Row rows[] = {
      {1.0, 0.8, 1.25},
      {0.1, 0.1, 0.125},   // out refused at 0.1
      {0.11, 0.088, 0.1375},  // the last step out ends below 0.1
      {6.0, 4.8, 6.0},     // in refused at 6
      {5.9, 4.72, 7.375},  // the last step in ends above 6
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(ZoomOutStep(r.scale), r.out, 1e-12) << r.scale;
    EXPECT_NEAR(ZoomInStep(r.scale), r.in, 1e-12) << r.scale;
  }
}

// A 20 x 10 screen of one grey and a frame at (4, 2)-(14, 8) whose 5 x 3 mask
// is 0 except a 255 at its top-left and a 128 at its bottom-right.
struct ShadeFixture {
  QImage buffer{20, 10, QImage::Format_RGB32};
  TBitmap32 mask;
  ShadeFixture() {
    buffer.fill(qRgb(200, 100, 255));
    TMask8 m;
    m.SetSize(5, 3);
    m.SetValue(0, 0, 255);
    m.SetValue(4, 2, 128);
    MaskToBitmap(m, mask);
  }
  QRgb At(int x, int y) const { return buffer.pixel(x, y); }
};

TEST(FramingGeometry, ShadingDarkensWhatTheVignetteDoesNotShow) {
  ShadeFixture f;
  ShadeOutsideFrame(f.buffer, QRect(0, 0, 18, 10), Edges(4, 2, 14, 8), f.mask);
  const QRgb grey = qRgb(200, 100, 255);
  const QRgb outside = qRgb(200 * 80 / 255, 100 * 80 / 255, 255 * 80 / 255);
  const QRgb cut = qRgb(200 * 60 / 255, 100 * 60 / 255, 255 * 60 / 255);  // mask 255: weight 60
  const int w128 = (335 - 128) * 255 / 335;                                  // 157
  const QRgb half = qRgb(200 * w128 / 255, 100 * w128 / 255, 255 * w128 / 255);
  struct Row {
    int x, y;
    QRgb want;
    const char* what;
  };
  const Row rows[] = {
      {0, 0, outside, "outside the frame"},   {3, 5, outside, "left of the frame"},
      {14, 5, outside, "right edge excluded"}, {8, 8, outside, "bottom edge excluded"},
      {4, 2, cut, "mask 255"},                 {5, 3, cut, "still mask pixel (0, 0)"},
      {13, 7, half, "mask 128"},               {8, 4, grey, "mask 0 leaves the photo"},
      {18, 5, grey, "outside the area"},       {19, 0, grey, "outside the area"},
  };
  for (const Row& r : rows) EXPECT_EQ(f.At(r.x, r.y), r.want) << r.what << " at " << r.x << "," << r.y;
}

TEST(FramingGeometry, ShadingOfAFrameWithoutWidthDividesByNothing) {
  // A frame rounded inwards to no pixels, and a fractional one.
  ShadeFixture f;
  ShadeOutsideFrame(f.buffer, f.buffer.rect(), Edges(4.5, 2, 4.9, 8), f.mask);
  EXPECT_EQ(f.At(4, 4), qRgb(200 * 80 / 255, 100 * 80 / 255, 255 * 80 / 255));
  ShadeFixture g;
  ShadeOutsideFrame(g.buffer, g.buffer.rect(), Edges(3.5, 1.5, 14.2, 8.9), g.mask);
  EXPECT_EQ(g.At(3, 4), qRgb(200 * 80 / 255, 100 * 80 / 255, 255 * 80 / 255));  // rounded inwards: 4..14
  EXPECT_EQ(g.At(4, 2), qRgb(200 * 60 / 255, 100 * 60 / 255, 255 * 60 / 255));
  // No mask at all: inside the frame the photo stays.
  ShadeFixture h;
  ShadeOutsideFrame(h.buffer, h.buffer.rect(), Edges(4, 2, 14, 8), TBitmap32());
  EXPECT_EQ(h.At(8, 4), qRgb(200, 100, 255));
}

// The photo covers the frame's top-right part (x 8.., y ..4): the rest of the
// frame lies past it, black as the vignette is, as opaque as the mask lets
// the vignette be.
TEST(FramingGeometry, WhatLiesPastThePhotoInTheFrameIsBlackWhereTheMaskKeepsIt) {
  const QRect photo(8, 0, 12, 5);
  const QRgb grey = qRgb(200, 100, 255), black = qRgb(0, 0, 0);
  const QRgb half = qRgb(200 * 128 / 255, 100 * 128 / 255, 255 * 128 / 255);  // black of opacity 127
  const struct {
    const char* name;
    bool masked;
    QRect area;
    int x, y;
    QRgb want;
  } rows[] = {
      {"past the photo, mask 0", true, QRect(0, 0, 20, 10), 6, 4, black},
      {"below the photo, mask 0", true, QRect(0, 0, 20, 10), 10, 6, black},
      {"past the photo, mask 255: the vignette is cut", true, QRect(0, 0, 20, 10), 4, 2, grey},
      {"past the photo, mask 128", true, QRect(0, 0, 20, 10), 13, 7, half},
      {"on the photo", true, QRect(0, 0, 20, 10), 10, 3, grey},
      {"left of the frame", true, QRect(0, 0, 20, 10), 3, 5, grey},
      {"right edge excluded", true, QRect(0, 0, 20, 10), 14, 6, grey},
      {"bottom edge excluded", true, QRect(0, 0, 20, 10), 6, 8, grey},
      {"outside the area", true, QRect(0, 0, 6, 10), 6, 4, grey},
      {"inside the area", true, QRect(0, 0, 6, 10), 5, 4, black},
      {"no mask: cut nowhere", false, QRect(0, 0, 20, 10), 4, 2, black},
      {"no mask, mask 128's place", false, QRect(0, 0, 20, 10), 13, 7, black},
      {"no mask, on the photo", false, QRect(0, 0, 20, 10), 10, 3, grey},
  };
  for (const auto& r : rows) {
    ShadeFixture f;
    BlackenPastPhoto(f.buffer, r.area, Edges(4, 2, 14, 8), photo, r.masked ? f.mask : TBitmap32());
    EXPECT_EQ(f.At(r.x, r.y), r.want) << r.name << " at " << r.x << "," << r.y;
  }
}

TEST(FramingGeometry, BoundedAngleAndArcEdits) {
  struct Row {
    const char* text;
    int limit;
    bool valid, clamped;
    int value;
  };
  const Row rows[] = {
      {"200", 180, true, true, 180},   {"-150", 100, true, true, -100}, {" 45 ", 180, true, false, 45},
      {"-180", 180, true, false, -180}, {"100", 100, true, false, 100},  {"abc", 180, false, false, 0},
      {"", 100, false, false, 0},      {"-", 100, false, false, 0},     {"99999999999", 180, true, true, 180},
  };
  for (const Row& r : rows) {
    const TBoundedValue v = ParseBoundedValue(QString::fromUtf8(r.text), r.limit);
    EXPECT_EQ(v.valid, r.valid) << r.text;
    EXPECT_EQ(v.clamped, r.clamped) << r.text;
    if (r.valid) {
      EXPECT_EQ(v.value, r.value) << r.text;
    }
  }
}

TEST(FramingGeometry, DurationInSecondsWithADecimalComma) {
  EXPECT_EQ(DurationStatus(125), QStringLiteral("Duration: 0,125"));
  EXPECT_EQ(DurationStatus(1500), QStringLiteral("Duration: 1,5"));
  EXPECT_EQ(DurationStatus(2000), QStringLiteral("Duration: 2"));
  EXPECT_EQ(DurationStatus(0), QStringLiteral("Duration: 0"));
}

TEST(FramingGeometry, LetterboxFillsTheLimitingSide) {
  struct Row {
    QSize box, picture;
    QRect want;
  };
  const Row rows[] = {
      {{305, 402}, {200, 250}, QRect(QPoint(0, 10), QPoint(304, 390))},   // height 381.25: rows 10..390
      {{305, 402}, {100, 250}, QRect(QPoint(72, 0), QPoint(232, 401))},   // width 160.8: 72..233
      {{100, 100}, {50, 50}, QRect(0, 0, 100, 100)},
      {{100, 100}, {0, 50}, QRect()},
  };
  for (const Row& r : rows) EXPECT_EQ(LetterboxRect(r.box, r.picture), r.want) << r.picture.width();
}

}  // namespace
