// Page size, coordinates, turning and placing pictures on the page.

#include "core/page/page_routines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/pixel/pixel_parallel.h"
#include "tests/core/page/page_test_env.h"

namespace {

using albumora::test::kBlue;
using albumora::test::kRed;
using albumora::test::Near;

TEST(PageRoutines, PageSideIsTruncatedNotRounded) {
  struct TCase {
    int mm, dpi, px;
  };
  const TCase cases[] = {
      {210, 200, 1653},  // 1653.54
      {297, 200, 2338},  // 2338.58
      {210, 300, 2480}, {297, 300, 3507}, {297, 600, 7015},
      {420, 600, 9921}, {210, 72, 595},   {127, 100, 500},  // exactly 500
      {0, 300, 0},      {210, 0, 0},      {-5, 300, 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(PageSidePx(c.mm, c.dpi), c.px) << c.mm << " mm at " << c.dpi;
}

TEST(PageRoutines, PageOfTheProjectAtAnyResolution) {
  albumora::test::TPageProject env;
  env.Project->SetPaperSize(210, 297);
  EXPECT_EQ(PageWidthPx(*env.Project, 200), 1653);
  EXPECT_EQ(PageHeightPx(*env.Project, 200), 2338);
  env.Project->SetPaperSize(420, 297);
  EXPECT_EQ(PageWidthPx(*env.Project, 600), 9921);
  EXPECT_EQ(PageHeightPx(*env.Project, 600), 7015);
}

TEST(PageRoutines, NormToPixel) {
  struct TCase {
    double norm, length, px;
  };
  const TCase cases[] = {{-1, 100, 0},    {1, 100, 100},   {0, 100, 50},   {0.5, 200, 150},
                         {-0.5, 10, 2.5}, {1.5, 100, 125}, {-2, 100, -50}, {0.25, 0, 0}};
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(NormToPixel(c.norm, c.length), c.px) << c.norm << " of " << c.length;
}

TEST(PageRoutines, CentresOnThePageWithYPointingUp) {
  struct TCase {
    double x, y;
    double cx, cy;
  };
  const TCase cases[] = {{0, 0, 100, 50}, {-1, 1, 0, 0}, {1, -1, 200, 100}, {0.5, 0.5, 150, 25}};
  for (const TCase& c : cases) {
    const QPointF p = PageCentrePx(c.x, c.y, 200, 100);
    EXPECT_DOUBLE_EQ(p.x(), c.cx) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(p.y(), c.cy) << c.x << "," << c.y;
  }
  EXPECT_TRUE(IsUnplaced(-2, 0.3));
  EXPECT_TRUE(IsUnplaced(0.3, -2));
  EXPECT_FALSE(IsUnplaced(-1.9, -1.9));
}

TEST(PageRoutines, TurnedBox) {
  struct TCase {
    int angle;
    double w, h;
  };
  const double d45 = 150 / std::sqrt(2.0);
  const TCase cases[] = {{0, 100, 50},
                         {90, 50, 100},
                         {180, 100, 50},
                         {-90, 50, 100},
                         {450, 50, 100},
                         {45, d45, d45},
                         {30, 100 * std::sqrt(3.0) / 2 + 25, 50 + 25 * std::sqrt(3.0)}};
  for (const TCase& c : cases) {
    const QSizeF b = TurnedBox(QSizeF(100, 50), c.angle);
    EXPECT_NEAR(b.width(), c.w, 1e-9) << c.angle;
    EXPECT_NEAR(b.height(), c.h, 1e-9) << c.angle;
  }
}

TEST(PageRoutines, SetResamplerTakesTheFiveSettingsCodes) {
  struct TCase {
    int value;
    TResamplerKind kind;
  };
  const TCase cases[] = {{0, TResamplerKind::rkNearest}, {1, TResamplerKind::rkLinear},   {2, TResamplerKind::rkCubic},
                         {3, TResamplerKind::rkLanczos}, {4, TResamplerKind::rkGaussian}, {5, TResamplerKind::rkCubic},
                         {-1, TResamplerKind::rkCubic}};
  for (const TCase& c : cases) {
    TBitmap32 b;
    b.Resampler = TResamplerKind::rkCubic;  // what other values leave
    SetResampler(b, c.value);
    EXPECT_EQ(b.Resampler, c.kind) << c.value;
  }
}

TEST(PageRoutines, RotateBitmapByAngle) {
  // 3 x 2 pixels, each its own value.
  TBitmap32 src(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, Color32(uint8_t(10 * x), uint8_t(100 + y), 7));
  src.DrawMode = TDrawMode::dmBlend;
  src.MasterAlpha = 99;
  src.Resampler = TResamplerKind::rkLinear;

  // 0: a copy with src's settings except the master alpha.
  TBitmap32 dst;
  dst.MasterAlpha = 40;
  RotateBitmapByAngle(src, dst, 0);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_EQ(dst.Pixel(2, 1), src.Pixel(2, 1));
  EXPECT_EQ(dst.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(dst.MasterAlpha, 40);

  // A quarter turn counter-clockwise is exact: the top-right pixel goes to
  // the top-left; dst keeps its own settings.
  TBitmap32 q;
  q.MasterAlpha = 40;
  RotateBitmapByAngle(src, q, 90);
  ASSERT_EQ(q.Width(), 2);
  ASSERT_EQ(q.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(q.Pixel(x, y), src.Pixel(2 - y, x)) << x << "," << y;
  EXPECT_EQ(q.DrawMode, TDrawMode::dmOpaque);
  EXPECT_EQ(q.MasterAlpha, 40);

  // Any other angle: the turned bounds, each side rounded.
  TBitmap32 big(100, 50), t;
  RotateBitmapByAngle(big, t, 30);
  EXPECT_EQ(t.Width(), 112);  // 111.60
  EXPECT_EQ(t.Height(), 93);  // 93.30
}

// A 40 x 20 red layer on a 100 x 100 white page, centred at (50, 50).
TPageLayer RedLayer(int angle, uint8_t opacity = 255) {
  TPageLayer layer;
  layer.Picture.SetSize(40, 20);
  layer.Picture.Clear(kRed);
  layer.Size = QSizeF(40, 20);
  layer.Centre = QPointF(50, 50);
  layer.Angle = angle;
  layer.Opacity = opacity;
  return layer;
}

TBitmap32 WhitePage() {
  TBitmap32 page(100, 100);
  page.Clear(0xFFFFFFFF);
  return page;
}

TEST(PageRoutines, UnturnedLayersGoExactlyIntoTheirLocation) {
  for (int angle : {0, 360, 90}) {
    SCOPED_TRACE(angle);
    TBitmap32 page = WhitePage();
    DrawPageLayer(page, RedLayer(angle), TResamplerKind::rkLinear);
    // A quarter turn is turned in one resampling; away from the edges it is exact.
    const QRect red = angle == 90 ? QRect(40, 30, 20, 40) : QRect(30, 40, 40, 20);
    for (int y = 0; y < 100; y += 3)
      for (int x = 0; x < 100; x += 3) {
        const bool inside = red.adjusted(1, 1, -1, -1).contains(x, y);
        const bool outside = !red.adjusted(-1, -1, 1, 1).contains(x, y);
        if (inside) {
          EXPECT_EQ(page.Pixel(x, y), kRed | 0xFF000000u) << x << "," << y;
        } else if (outside) {
          EXPECT_EQ(page.Pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
        }
      }
  }
}

TEST(PageRoutines, TurnedLayersKeepTheirProportionsAndTurnCounterClockwise) {
  TBitmap32 page = WhitePage();
  DrawPageLayer(page, RedLayer(30), TResamplerKind::rkLinear);
  // Along the long axis, turned 30 degrees up to the right (y down on the
  // page), 18 pixels from the centre is inside; as far along the short axis
  // is outside, and so is the same point mirrored (a clockwise turn).
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  EXPECT_TRUE(Near(page.Pixel(int(50 + 18 * c), int(50 - 18 * s)), kRed));
  EXPECT_TRUE(Near(page.Pixel(int(50 - 18 * c), int(50 + 18 * s)), kRed));
  EXPECT_EQ(page.Pixel(int(50 + 18 * s), int(50 + 18 * c)), 0xFFFFFFFFu);
  EXPECT_EQ(page.Pixel(int(50 + 18 * c), int(50 + 18 * s)), 0xFFFFFFFFu);
  // The area stays 40 x 20.
  double red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += (255 - GreenOf(page.Pixel(x, y))) / double(255 - GreenOf(kRed));
  EXPECT_NEAR(red, 800, 8);
}

TEST(PageRoutines, LayersAreBlendedWithTheirOpacity) {
  TBitmap32 page = WhitePage();
  DrawPageLayer(page, RedLayer(0, 128), TResamplerKind::rkLinear);
  EXPECT_TRUE(Near(page.Pixel(50, 50), Color32(238, 137, 137), 2));
  // The picture's own draw settings are those it had.
  const TPageLayer layer = RedLayer(0, 10);
  DrawPageLayer(page, layer, TResamplerKind::rkLinear);
  EXPECT_EQ(layer.Picture.DrawMode, TDrawMode::dmOpaque);
  EXPECT_EQ(layer.Picture.MasterAlpha, 255);
}

TEST(PageRoutines, TurnedLayerIsWhatTheCanvasKeeps) {
  const TPageLayer layer = RedLayer(90, 77);
  const TBitmap32 turned = TurnedLayer(layer);
  EXPECT_EQ(turned.Width(), 20);
  EXPECT_EQ(turned.Height(), 40);
  EXPECT_EQ(turned.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(turned.MasterAlpha, 77);
  const QRectF loc = layer.Location();
  EXPECT_DOUBLE_EQ(loc.left(), 40);
  EXPECT_DOUBLE_EQ(loc.top(), 30);
  EXPECT_DOUBLE_EQ(loc.width(), 20);
  EXPECT_DOUBLE_EQ(loc.height(), 40);
  EXPECT_TRUE(TurnedLayer(TPageLayer{}).Empty());
}

TEST(PageRoutines, TasksSideBySideAllRunAndErrorsComeAfterwards) {
  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    std::vector<int> done(40, 0);
    std::atomic<int> splitInside{-1};
    RunSideBySide(
        40,
        [&](int i) {
          ++done[static_cast<size_t>(i)];
          if (i == 0) splitInside = PixelWorkSplit();
        },
        parallel);
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 40);
    // Side by side every task keeps its pixel loops to itself.
    if (parallel && std::thread::hardware_concurrency() > 1) {
      EXPECT_EQ(splitInside.load(), 1);
    }
    EXPECT_EQ(PixelWorkSplit(), 0);

    // A task's error reaches the caller once every task has ended.
    std::fill(done.begin(), done.end(), 0);
    EXPECT_THROW(RunSideBySide(
                     40,
                     [&](int i) {
                       if (i == 3) throw std::runtime_error("task 3");
                       ++done[static_cast<size_t>(i)];
                     },
                     parallel),
                 std::runtime_error);
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 39);
    EXPECT_EQ(PixelWorkSplit(), 0);
  }
}

TEST(PageRoutines, TasksMarkedToSplitKeepTheirLoopsOnAllCores) {
  if (ParallelThreads() < 2) GTEST_SKIP() << "one core";
  // The first two tasks keep the automatic split (0); the others' loops stay
  // on their own thread (1), and no split leaks to the caller.
  std::vector<int> split(12, -1);
  RunSideBySide(
      12, [&](int i) { split[static_cast<size_t>(i)] = PixelWorkSplit(); }, true, 2);
  for (size_t i = 0; i < split.size(); ++i) EXPECT_EQ(split[i], i < 2 ? 0 : 1) << i;
  EXPECT_EQ(PixelWorkSplit(), 0);
  EXPECT_EQ(ThreadPixelWorkSplit(), 0);
}

}  // namespace
