// The background, graphic layers and text layers as the page draws them.

#include "core/page/page_items.h"

#include <gtest/gtest.h>

#include "core/document/image_item.h"
#include "core/document/project.h"
#include "core/document/text_item.h"
#include "core/settings/appconsts.h"
#include "core/text/efont_text.h"
#include "tests/core/page/page_test_env.h"

namespace {

using albumora::test::kBlue;
using albumora::test::kGreen;
using albumora::test::kRed;
using albumora::test::Near;

class GroundTest : public testing::Test {
 protected:
  // A 40 x 20 background: red in the left quarter, green in the top quarter
  // of the rest, blue elsewhere.
  void SetPicture() {
    TBitmap32 s(40, 20);
    s.Clear(kBlue);
    s.FillRect(QRect(10, 0, 30, 5), kGreen);
    s.FillRect(QRect(0, 0, 10, 20), kRed);
    fProject.SetGround(s, 0);
  }
  TBitmap32 Draw(int w, int h) {
    TBitmap32 page(w, h);
    EXPECT_TRUE(DrawGround(fProject, page, TResamplerKind::rkLinear));
    return page;
  }
  TalbProject fProject{QStringLiteral("/nowhere/class.alw")};
};

TEST_F(GroundTest, WithoutAPictureTheStyleDecides) {
  struct TCase {
    int style;
    TColor colour;
    TColor32 page;
  };
  const TCase cases[] = {
      {0, 0, kGroundMissingColor}, {1, 0, kGroundMissingColor}, {2, 0, kGroundMissingColor},
      {3, 0, 0xFFFFFFFF},          {4, 0x0000FF, 0xFFFF0000},   {4, TColor(0x80000005), 0xFFFFFFFF},
      {5, 0x0000FF, 0xFFFFFFFF},   {-1, 0x0000FF, 0xFFFFFFFF},
  };
  for (const TCase& c : cases) {
    fProject.GroundDrawStyle = c.style;
    fProject.GroundColor = c.colour;
    const TBitmap32 page = Draw(30, 20);
    EXPECT_EQ(page.Pixel(0, 0), c.page) << c.style;
    EXPECT_EQ(page.Pixel(29, 19), c.page) << c.style;
  }
}

TEST_F(GroundTest, PictureStyles) {
  SetPicture();
  struct TCase {
    const char* name;
    int style;
    int w, h;
    int x, y;
    TColor32 colour;
  };
  const TCase cases[] = {
      // Tiled from the top-left: the second tile starts at x 40.
      {"tile", 0, 100, 50, 3, 10, kRed},
      {"tile", 0, 100, 50, 43, 30, kRed},
      {"tile", 0, 100, 50, 60, 2, kGreen},
      {"tile", 0, 100, 50, 90, 35, kBlue},
      // Centred at ((100 - 40) / 2, (50 - 20) / 2) = (30, 15) on white.
      {"centre", 1, 100, 50, 33, 25, kRed},
      {"centre", 1, 100, 50, 60, 30, kBlue},
      {"centre", 1, 100, 50, 10, 10, 0xFFFFFFFF},
      // Stretched over the whole page.
      {"stretch", 2, 80, 80, 5, 40, kRed},
      {"stretch", 2, 80, 80, 50, 5, kGreen},
      // Filling a narrower page cuts both sides: the red quarter is gone
      // (stretched, the left edge would be red).
      {"fill narrow", 3, 20, 40, 2, 20, kBlue},
      {"fill narrow", 3, 20, 40, 10, 1, kGreen},
      // Filling a wider page cuts top and bottom: the green quarter is gone.
      {"fill wide", 3, 400, 50, 200, 3, kBlue},
      {"fill wide", 3, 400, 50, 3, 25, kRed},
  };
  for (const TCase& c : cases) {
    fProject.GroundDrawStyle = c.style;
    const TBitmap32 page = Draw(c.w, c.h);
    EXPECT_TRUE(Near(page.Pixel(c.x, c.y), c.colour, 40))
        << c.name << " at " << c.x << "," << c.y << ": " << std::hex << page.Pixel(c.x, c.y);
  }
}

TEST_F(GroundTest, ColourTablesApplyToThePictureButNotToTheColour) {
  SetPicture();
  fProject.SetRGBBright(0, -100, 100, 0);
  fProject.GroundDrawStyle = 2;
  EXPECT_TRUE(Near(Draw(80, 80).Pixel(50, 5), Color32(20, 100, 120), 40));
  fProject.GroundDrawStyle = 4;
  fProject.GroundColor = 0x00FF00;
  EXPECT_EQ(Draw(8, 8).Pixel(4, 4), 0xFF00FF00u);
}

TEST_F(GroundTest, BrokenPictureIsReportedAndLeavesTheWhitePage) {
  fProject.GroundJPEGBuf = QByteArray("\xFF\xD8\xFF\xE0 broken", 11);
  fProject.GroundDrawStyle = 2;
  TBitmap32 page(10, 10);
  QString error;
  EXPECT_FALSE(DrawGround(fProject, page, TResamplerKind::rkLinear, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(page.Pixel(5, 5), 0xFFFFFFFFu);
}

// A graphic of w x h pixels whose left half is red and right half blue.
std::unique_ptr<TalbImage> Graphic(int w, int h, double width, double height, int angle) {
  auto p = std::make_unique<TalbImage>();
  TalbImage& g = *p;
  g.OrigBMP.SetSize(w, h);
  g.OrigBMP.FillRect(QRect(0, 0, w / 2, h), kRed);
  g.OrigBMP.FillRect(QRect(w / 2, 0, w - w / 2, h), kBlue);
  g.Width = width;
  g.Height = height;
  g.X = 0;
  g.Y = 0;
  g.SetAngle(angle);
  g.Transparent = 200;
  return p;
}

TEST(GraphLayer, PictureIsTheSizeItCoversOnThePageWhateverThePhotosSize) {
  struct TCase {
    int w, h;              // the picture as loaded
    double width, height;  // normalised size
    int pageW, pageH;
    int angle;
    int pw, ph;  // the picture made
  };
  const TCase cases[] = {
      {6000, 4000, 0.5, 0.5, 2480, 3507, 0, 620, 877},  // not 6000 x 6000 / 2480...
      {6000, 4000, 0.5, 0.5, 2480, 3507, 30, 620, 877}, {300, 200, 1.0, 0.25, 200, 400, 90, 100, 50},
      {10, 10, 2.0, 2.0, 1653, 2338, 45, 1653, 2338},   {40, 40, 0.125, 0.125, 100, 100, 0, 6, 6},  // 6.25 rounds to 6
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle);
    const auto owner = Graphic(c.w, c.h, c.width, c.height, c.angle);
    const TalbImage& g = *owner;
    const TPageLayer layer = MakeGraphLayer(g, c.pageW, c.pageH, TResamplerKind::rkLinear);
    EXPECT_TRUE(layer.Error.isEmpty());
    EXPECT_EQ(layer.Picture.Width(), c.pw);
    EXPECT_EQ(layer.Picture.Height(), c.ph);
    EXPECT_EQ(layer.Angle, c.angle);
    EXPECT_EQ(layer.Opacity, 200);
    // Its location on the page is the graphic's own turned box.
    const TFloatRect want = g.GetLocation(c.pageW, c.pageH);
    const QRectF loc = layer.Location();
    EXPECT_NEAR(loc.left(), want.Left, 0.01);
    EXPECT_NEAR(loc.top(), want.Top, 0.01);
    EXPECT_NEAR(loc.right(), want.Right, 0.01);
    EXPECT_NEAR(loc.bottom(), want.Bottom, 0.01);
  }
}

TEST(GraphLayer, TurnedGraphicKeepsItsProportionsOnThePage) {
  // 80 x 40 on a 200 x 200 page, turned a quarter: 40 wide and 80 high, red
  // (the picture's left half) at the bottom.
  const auto owner = Graphic(300, 150, 0.8, 0.4, 90);
  TalbImage& g = *owner;
  g.Transparent = 255;
  const TPageLayer layer = MakeGraphLayer(g, 200, 200, TResamplerKind::rkLinear);
  TBitmap32 page(200, 200);
  page.Clear(0xFFFFFFFF);
  DrawPageLayer(page, layer, TResamplerKind::rkLinear);
  int left = 200, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (page.Pixel(x, y) != 0xFFFFFFFFu) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(left, 80);
  EXPECT_EQ(right, 119);
  EXPECT_EQ(top, 60);
  EXPECT_EQ(bottom, 139);
  EXPECT_TRUE(Near(page.Pixel(100, 120), kRed));
  EXPECT_TRUE(Near(page.Pixel(100, 80), kBlue));
}

TEST(GraphLayer, ColourTablesApply) {
  const auto owner = Graphic(20, 20, 0.5, 0.5, 0);
  TalbImage& g = *owner;
  g.SetRGBBright(-100, 0, 0, 0);
  const TPageLayer layer = MakeGraphLayer(g, 40, 40, TResamplerKind::rkLinear);
  EXPECT_TRUE(Near(layer.Picture.Pixel(2, 5), Color32(120, 20, 20), 2));
}

TEST(GraphLayer, PictureThatCannotBeMadeKeepsItsPlace) {
  // Far over the pixel cap.
  const auto owner = Graphic(20, 20, 200, 200, 10);
  const TalbImage& g = *owner;
  const TPageLayer layer = MakeGraphLayer(g, 2480, 3507, TResamplerKind::rkLinear);
  EXPECT_TRUE(layer.Empty());
  EXPECT_FALSE(layer.Error.isEmpty());
  EXPECT_DOUBLE_EQ(layer.Centre.x(), 1240);
  EXPECT_EQ(layer.Angle, 10);
  // An empty picture has nothing to show and no error.
  TalbImage none;
  none.Width = none.Height = 0.5;
  none.X = none.Y = 0;
  const TPageLayer empty = MakeGraphLayer(none, 100, 100, TResamplerKind::rkLinear);
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(empty.Error.isEmpty());
}

TEST(TextLayer, RenderedAtTheGivenResolutionWithoutTouchingTheText) {
  TalbText t;
  t.Text << QStringLiteral("Выпуск 2024") << QStringLiteral("11 «Б»");
  t.EFont.Glow = true;
  t.EFont.GlowDist = 4;
  t.X = 0.5;
  t.Y = -0.5;
  t.SetAngle(-20);
  t.Transparent = 150;
  t.MakeBMP(100);
  const TBitmap32 before = t.ReadyBMP;

  const TPageLayer layer = MakeTextLayer(t, 300, 2480, 3507);
  TalbText same;
  same.Text = t.Text;
  same.EFont = t.EFont;
  same.MakeBMP(300);
  EXPECT_TRUE(layer.Picture == same.ReadyBMP);
  EXPECT_DOUBLE_EQ(layer.Size.width(), same.ReadyBMP.Width());
  EXPECT_DOUBLE_EQ(layer.Centre.x(), 1860);
  EXPECT_DOUBLE_EQ(layer.Centre.y(), 2630.25);
  EXPECT_EQ(layer.Angle, -20);
  EXPECT_EQ(layer.Opacity, 150);
  EXPECT_TRUE(t.ReadyBMP == before);
  EXPECT_EQ(t.fDPI, 100);

  // Without effects: as the style without glow; the style itself keeps it.
  const TPageLayer plain = MakeTextLayer(t, 300, 2480, 3507, true);
  same.EFont.Glow = false;
  same.MakeBMP(300);
  EXPECT_TRUE(plain.Picture == same.ReadyBMP);
  EXPECT_TRUE(t.EFont.Glow);

  // A text without lines keeps the picture it had.
  t.Text.clear();
  EXPECT_TRUE(MakeTextLayer(t, 300, 2480, 3507).Picture == before);
}

}  // namespace
