// The view as it paints: exact pixels when magnified, filtered when shrunk,
// draw modes, layers at their places, the display filter, the order of paint
// stages and handlers, partial repaints, scroll bars, the wheel, keys, and
// flattening.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <stdexcept>

#include "widgets/image_view32.h"

namespace {

// Opaque background colour; every control pixel outside the picture should show it exactly.
constexpr TColor32 kGround = 0xFF102030;

// Reads a 32-bit pixel straight from the scan line and forces alpha to full, so comparisons look
// at colour only; the halving paint handler below also clears the alpha byte.
TColor32 At(const QImage& img, int x, int y) { return reinterpret_cast<const TColor32*>(img.constScanLine(y))[x] | 0xFF000000u; }

// Scroll bars are off, so the viewport is the whole widget and the centring arithmetic in the
// tests uses the sizes passed to Show.
struct View : ::testing::Test {
  TImgView32 view;
  void SetUp() override {
    view.ScrollBars = false;
    view.Ground = QColor::fromRgba(kGround);
  }
  void Show(int w, int h) { view.resize(w, h); }
};

// Pixel (x, y) of a small picture gets a colour of its own.
TColor32 Tint(int x, int y) { return Color32(uint8_t(x * 5 + 10), uint8_t(y * 7 + 10), 200); }

void FillTinted(TBitmap32& b, int w, int h) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Tint(x, y));
}

TEST_F(View, MagnifiedPixelsAreExact) {
  Show(50, 40);
  FillTinted(view.Bitmap, 7, 5);
  view.SetScale(3);  // 21 x 15 centred: picture from (14.5, 12.5)
  const QImage& img = view.Render();
  struct Row {
    int x, y;
    TColor32 want;
  };
  // Each control pixel shows the bitmap pixel under its centre: x 14 samples 14.5, the picture's
  // left edge, so column 0; x 17 samples (17.5 - 14.5) / 3 = 1; x 34 samples 6.67, still column 6,
  // and x 35 reaches 7, past the last column, so ground.
  const Row rows[] = {{14, 12, Tint(0, 0)}, {16, 14, Tint(0, 0)}, {17, 15, Tint(1, 1)}, {34, 26, Tint(6, 4)},
                      {13, 12, kGround},    {35, 26, kGround},    {34, 27, kGround},    {14, 11, kGround}};
  for (const Row& r : rows) EXPECT_EQ(At(img, r.x, r.y), r.want) << r.x << "," << r.y;

  // At a fractional scale with offsets every pixel still shows the bitmap pixel
  // the mapping names for it.
  FillTinted(view.Bitmap, 40, 30);
  view.Changed();
  view.SetScale(2.37);
  view.ScrollToCenter(QPointF(20, 15));  // picture origin (-22.4, -15.55)
  // Both offsets must be negative and fractional (-22.4 = 25 - 20 * 2.37, -15.55 = 20 - 15 *
  // 2.37), or the comparison below would not cover a shifted, non-integer mapping.
  ASSERT_LT(view.OffsetHorz(), -22);
  ASSERT_LT(view.OffsetVert(), -15);
  const QImage& shot = view.Render();
  const TViewMapping m = view.Mapping();
  int mismatches = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      // The view's own mapping names the expected source pixel; a pixel drawn from a neighbouring
      // column or row counts as a mismatch.
      const QPoint p = m.BitmapPixelAt(QPointF(x, y));
      const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < 40 && p.y() < 30;
      mismatches += At(shot, x, y) != (inside ? Tint(p.x(), p.y()) : kGround);
    }
  EXPECT_EQ(mismatches, 0);
}

// Alternating black and white pixels average to mid grey, so correct filtering when shrinking
// gives values near 128.
TBitmap32 Checker(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  return b;
}

// Red and blue must be within 8 of 128; a nearest-pixel shrink gives 0 or 255 and fails. ASSERT
// leaves only this helper at the first bad pixel.
void ExpectGrey(const QImage& img, const QRect& r, const char* what) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const TColor32 c = At(img, x, y);
      ASSERT_NEAR(RedOf(c), 128, 8) << what << " at " << x << "," << y;
      ASSERT_NEAR(BlueOf(c), 128, 8) << what << " at " << x << "," << y;
    }
}

TEST_F(View, ShrunkPicturesAreFilteredAndFollowPartialChanges) {
  // A one-pixel checkerboard shown shrunk must come out grey, never black and
  // white stripes.
  Show(16, 16);
  view.Bitmap = Checker(64, 64);
  view.Changed();
  // No scale was set: the label names the fitted view, 64 pixels into 16, one quarter.
  ExpectGrey(view.Render(), QRect(0, 0, 16, 16), "fit at 1/4");
  view.SetScale(0.3);
  ExpectGrey(view.Render(), QRect(0, 0, 16, 16), "scale 0.3");

  // A block repainted in the bitmap shows after Changed(area), the rest stays.
  view.ScaleMode = TScaleMode::Fit;
  view.Changed();
  // A full render first, so the following Changed(area) updates a picture already drawn.
  view.Render();
  view.Bitmap.FillRect(QRect(16, 16, 16, 16), 0xFFFF0000u);
  // Bitmap 16..31 lands on control 4..7 at one quarter; the checks at 5 and 6 stay clear of the
  // block's filtered border, while the corner and side regions, bitmap 0..11 and 40..63, must
  // still be grey.
  view.Changed(QRect(16, 16, 16, 16));
  const QImage& img = view.Render();
  for (const QPoint p : {QPoint(5, 5), QPoint(6, 6)}) {
    EXPECT_GT(RedOf(At(img, p.x(), p.y())), 230);
    EXPECT_LT(GreenOf(At(img, p.x(), p.y())), 25);
  }
  ExpectGrey(img, QRect(0, 0, 3, 3), "untouched corner");
  ExpectGrey(img, QRect(10, 10, 6, 6), "untouched side");
}

TEST_F(View, DrawModesAndMasterAlpha) {
  Show(20, 10);
  view.Ground = Qt::white;
  view.Bitmap.SetSize(2, 1);
  view.Bitmap.SetPixel(0, 0, 0x00FF0000u);  // transparent red
  view.Bitmap.SetPixel(1, 0, 0xFF000000u);  // opaque black
  view.SetScale(10);
  struct Row {
    TDrawMode mode;
    uint8_t master;
    TColor32 left, right;
  };
  // dmOpaque shows the transparent red as red and ignores MasterAlpha; dmBlend lets the white
  // ground show through it, and at master 128 the black pixel mixes with white to 255 * (1 - 128 /
  // 255) = 127, 0x7F.
  const Row rows[] = {{TDrawMode::dmOpaque, 255, 0xFFFF0000u, 0xFF000000u},
                      {TDrawMode::dmOpaque, 64, 0xFFFF0000u, 0xFF000000u},  // master alpha is for blending only
                      {TDrawMode::dmBlend, 255, 0xFFFFFFFFu, 0xFF000000u},
                      {TDrawMode::dmBlend, 128, 0xFFFFFFFFu, 0xFF7F7F7Fu}};
  for (const Row& r : rows) {
    view.Bitmap.DrawMode = r.mode;
    view.Bitmap.MasterAlpha = r.master;
    view.Changed();
    const QImage& img = view.Render();
    // Scale 10 makes the 2 x 1 bitmap exactly 20 x 10, so x 5 is the left pixel and x 15 the right
    // one.
    EXPECT_EQ(At(img, 5, 5), r.left) << int(r.mode) << " " << int(r.master);
    EXPECT_NEAR(RedOf(At(img, 15, 5)), RedOf(r.right), 1) << int(r.mode) << " " << int(r.master);
  }
}

TEST_F(View, LayersLieAtTheirPlacesAndScaleWithTheView) {
  Show(40, 40);
  view.Bitmap.SetSize(20, 20);
  view.Bitmap.Clear(0xFFFFFFFFu);
  view.SetScale(2);
  TBitmapLayer* red = view.AddLayer();
  red->Bitmap.SetSize(2, 2);
  red->Bitmap.Clear(0xFFFF0000u);
  red->Location = QRectF(5, 5, 4, 4);  // control 10 .. 18
  TBitmapLayer* screen = view.AddLayer();
  screen->Scaled = false;
  screen->Bitmap.SetSize(1, 1);
  screen->Bitmap.Clear(0xFF00FF00u);
  screen->Location = QRectF(0, 0, 3, 3);  // control pixels, whatever the scale
  TBitmapLayer* glass = view.AddLayer();
  glass->Bitmap.SetSize(1, 1);
  glass->Bitmap.Clear(0xFF0000FFu);
  glass->Bitmap.DrawMode = TDrawMode::dmBlend;
  glass->Bitmap.MasterAlpha = 128;
  glass->Location = QRectF(15, 15, 5, 5);  // control 30 .. 40
  TBitmapLayer* fine = view.AddLayer();
  fine->Bitmap = Checker(8, 8);
  fine->Location = QRectF(15, 0, 2, 2);  // 8 x 8 pixels shown on 4 x 4: filtered
  struct Row {
    int x, y;
    TColor32 want;
  };
  // At scale 2 red covers control 10..17, so 18 and 9 are white; the unscaled green covers 0..2;
  // half-transparent blue over white gives 0x7F7FFF, with blue compared exactly since both are
  // 255.
  const Row rows[] = {{10, 10, 0xFFFF0000u}, {17, 17, 0xFFFF0000u}, {18, 18, 0xFFFFFFFFu}, {9, 9, 0xFFFFFFFFu},
                      {0, 0, 0xFF00FF00u},   {2, 2, 0xFF00FF00u},   {3, 3, 0xFFFFFFFFu},   {30, 30, 0xFF7F7FFFu}};
  const QImage& img = view.Render();
  for (const Row& r : rows) {
    EXPECT_NEAR(RedOf(At(img, r.x, r.y)), RedOf(r.want), 1) << r.x << "," << r.y;
    EXPECT_NEAR(GreenOf(At(img, r.x, r.y)), GreenOf(r.want), 1) << r.x << "," << r.y;
    EXPECT_EQ(BlueOf(At(img, r.x, r.y)), BlueOf(r.want)) << r.x << "," << r.y;
  }
  ExpectGrey(img, QRect(30, 0, 4, 4), "shrunk layer");
  // Zoomed about the top-left, the scaled layer doubles its place; the other stays.
  view.ZoomAbout(4, QPointF(0, 0));
  const QImage& zoomed = view.Render();
  // At scale 4 with the origin fixed, red bitmap 5..9 lands on control 20..35, while the unscaled
  // green stays at 0..2.
  EXPECT_EQ(At(zoomed, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(At(zoomed, 19, 19), 0xFFFFFFFFu);
  EXPECT_EQ(At(zoomed, 35, 35), 0xFFFF0000u);
  EXPECT_EQ(At(zoomed, 1, 1), 0xFF00FF00u);
}

TEST_F(View, DisplayFilterChangesOnlyWhatIsShown) {
  // Inverts red, green and blue and keeps alpha: 0x102030 shows as 0xEFDFCF.
  view.BitmapDisplayFilter = [](TColor32* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = (px[i] & 0xFF000000u) | (~px[i] & 0x00FFFFFFu);
  };
  // Magnified, then shrunk (the two ways of drawing).
  Show(16, 16);
  view.Bitmap.SetSize(4, 4);
  view.Bitmap.Clear(0xFF102030u);
  view.Changed();
  EXPECT_EQ(At(view.Render(), 8, 8), 0xFFEFDFCFu);
  view.Bitmap.SetSize(64, 64);
  view.Bitmap.Clear(0xFF102030u);
  view.Changed();
  EXPECT_EQ(At(view.Render(), 8, 8), 0xFFEFDFCFu);
  // The bitmap itself keeps its colour: the filter works only on what is drawn.
  EXPECT_EQ(view.Bitmap.Pixel(8, 8), 0xFF102030u);
  // A filter that fails (it may run on worker threads) leaves the pixels as they are.
  view.BitmapDisplayFilter = [](TColor32*, int) { throw std::runtime_error("filter"); };
  for (const double scale : {4.0, 0.25}) {
    view.SetScale(scale);
    // The exception does not leave Render, and the unfiltered colour shows at both a magnifying
    // and a shrinking scale.
    EXPECT_EQ(At(view.Render(), 8, 8), 0xFF102030u) << scale;
  }
}

TEST_F(View, StagesAndHandlersPaintInOrder) {
  Show(20, 20);
  view.Ground = Qt::black;
  view.Bitmap.SetSize(10, 10);
  view.Bitmap.Clear(0xFFFFFFFFu);
  view.SetScale(1);  // picture at (5, 5)
  QRect exposed;
  // Records the area of the last stage call; the stages paint blue under the bitmap, green over it
  // below the layers, and magenta above the layers.
  QObject::connect(&view, &TImgView32::paintStage, [&](TPaintContext& ctx, TPaintStage stage) {
    exposed = ctx.Exposed;
    if (stage == TPaintStage::BelowBitmap) ctx.Painter.fillRect(ctx.Exposed, Qt::blue);
    if (stage == TPaintStage::BelowLayers) ctx.Painter.fillRect(QRect(5, 5, 4, 4), Qt::green);
    if (stage == TPaintStage::AboveLayers) ctx.Painter.fillRect(QRect(9, 9, 1, 1), Qt::magenta);
  });
  TBitmapLayer* red = view.AddLayer();
  red->Bitmap.SetSize(1, 1);
  red->Bitmap.Clear(0xFFFF0000u);
  red->Location = QRectF(2, 2, 2, 2);  // control 7 .. 9
  // Runs after the layer drew itself: halves every pixel of what is shown so far.
  red->OnPaint = [](TPaintContext& ctx) {
    for (int y = ctx.Exposed.top(); y <= ctx.Exposed.bottom(); ++y) {
      auto* row = reinterpret_cast<TColor32*>(ctx.Buffer.scanLine(y));
      for (int x = ctx.Exposed.left(); x <= ctx.Exposed.right(); ++x) row[x] = (row[x] >> 1) & 0x7F7F7Fu;
    }
  };
  TPaintLayer* yellow = view.Layers.Add<TPaintLayer>();
  yellow->OnPaint = [](TPaintContext& ctx) { ctx.Painter.fillRect(QRect(8, 8, 1, 1), Qt::yellow); };
  const QImage& img = view.Render();
  struct Row {
    int x, y;
    TColor32 want;
  };
  // Picture at 5..14, red layer at 7..8. Everything drawn before the red layer's handler is
  // halved: blue ground to 0x7F, green to 0x7F00, white bitmap to 0x7F7F7F, red to 0x7F0000; the
  // later yellow layer and the magenta AboveLayers stage at 9, outside red, keep full strength.
  const Row rows[] = {{0, 0, 0xFF00007Fu},  {6, 6, 0xFF007F00u},  {12, 12, 0xFF7F7F7Fu},
                      {7, 7, 0xFF7F0000u},  {8, 8, 0xFFFFFF00u},  {9, 9, 0xFFFF00FFu}};
  for (const Row& r : rows) EXPECT_EQ(At(img, r.x, r.y), r.want) << r.x << "," << r.y;
  EXPECT_EQ(exposed, QRect(0, 0, 20, 20));

  // Only the exposed part is painted again.
  red->OnPaint = nullptr;
  // img still refers to the view's buffer, so it shows this partial render; (1, 1) lies in the
  // blue BelowBitmap area and is now at full strength.
  view.Render(QRect(0, 0, 5, 5));
  EXPECT_EQ(exposed, QRect(0, 0, 5, 5));
  EXPECT_EQ(At(img, 1, 1), 0xFF0000FFu);   // repainted without the halving
  EXPECT_EQ(At(img, 12, 12), 0xFF7F7F7Fu); // outside: left as it was
}

TEST_F(View, ScrollBarsFollowTheOffsets) {
  view.ScrollBars = true;
  Show(200, 150);
  view.Bitmap.SetSize(400, 100);
  int scrolls = 0;
  QObject::connect(&view, &TImgView32::scrolled, [&] { ++scrolls; });
  view.SetScale(1);  // zoomed about the centre of the fitted picture
  QScrollBar *horz = nullptr, *vert = nullptr;
  for (QScrollBar* b : view.findChildren<QScrollBar*>()) (b->orientation() == Qt::Horizontal ? horz : vert) = b;
  ASSERT_TRUE(horz && vert);
  EXPECT_TRUE(horz->isVisibleTo(&view));
  EXPECT_FALSE(vert->isVisibleTo(&view));
  // The 400-wide picture needs a horizontal bar, which takes its height from the viewport; 100
  // rows still fit in what remains, so there is no vertical bar.
  EXPECT_EQ(view.ViewportSize(), QSize(200, 150 - horz->height()));
  // The fitted picture's centre x 200 goes to the viewport centre 100, so the offset is -100; the
  // bar's value is the negated offset and its maximum 400 - 200 = 200.
  EXPECT_EQ(view.OffsetHorz(), -100);
  EXPECT_EQ(horz->value(), 100);
  EXPECT_EQ(horz->maximum(), 200);
  view.Scroll(30, 0);
  EXPECT_EQ(horz->value(), 130);
  horz->setValue(10);
  EXPECT_EQ(view.OffsetHorz(), -10);
  EXPECT_GE(scrolls, 3);
  view.SetScale(0.25);  // smaller than the view: no bars
  EXPECT_FALSE(horz->isVisibleTo(&view));
}

// Starts the event unaccepted, so the result reports whether the view took it.
void Wheel(QWidget& w, int delta, Qt::KeyboardModifiers mods, bool* accepted) {
  QWheelEvent e(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  e.setAccepted(false);
  QApplication::sendEvent(&w, &e);
  *accepted = e.isAccepted();
}

TEST_F(View, WheelScrollsUnlessAnOwnerTakesIt) {
  view.ScrollBars = true;
  Show(200, 150);
  view.Bitmap.SetSize(100, 600);
  view.SetScale(1);
  view.ScrollToCenter(QPointF(50, 0));
  ASSERT_EQ(view.OffsetVert(), 0);
  QObject::connect(&view, &TImgView32::mouseWheel, [](TViewWheelEvent& e) {
    if (e.Modifiers & Qt::ControlModifier) e.Handled = true;
  });
  bool accepted = false;
  Wheel(view, -120, Qt::NoModifier, &accepted);  // one notch towards the user: down by 3 steps
  EXPECT_TRUE(accepted);
  EXPECT_EQ(view.OffsetVert(), -3 * view.ScrollIncrement());
  Wheel(view, -120, Qt::ControlModifier, &accepted);  // the owner's
  // An owner that sets Handled stops the scroll, yet the event still counts as accepted; the
  // offset stays where it was.
  EXPECT_TRUE(accepted);
  EXPECT_EQ(view.OffsetVert(), -3 * view.ScrollIncrement());
  Wheel(view, -120, Qt::ShiftModifier, &accepted);  // sideways, but nothing to scroll there
  // The picture is 100 wide in a 200-wide view, so a sideways scroll cannot move it, and the event
  // is left unaccepted for the parent.
  EXPECT_FALSE(accepted);
}

TEST_F(View, KeysGoToOwnersAndOnWhenNotTaken) {
  QObject::connect(&view, &TImgView32::keyDown, [](QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) e->accept();
  });
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&view, &space);
  EXPECT_TRUE(space.isAccepted());
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&view, &other);
  // A key no handler accepts stays unaccepted, so it can go on to the parent.
  EXPECT_FALSE(other.isAccepted());
}

TEST_F(View, MouseEventsNameTheLayerHitAndOwnersCannotBreakTheView) {
  Show(100, 100);
  view.Bitmap.SetSize(50, 50);
  view.SetScale(2);
  TBitmapLayer* a = view.AddLayer();
  a->Location = QRectF(10, 10, 10, 10);
  std::vector<TLayerMouseEvent> downs;
  QObject::connect(&view, &TImgView32::mouseDown, [&](const TLayerMouseEvent& e) {
    downs.push_back(e);
    throw std::runtime_error("owner failure");
  });
  // At scale 2 with origin 0 the layer covers control 20..40: (30, 30) is bitmap (15, 15) inside
  // it, and (70, 70) is bitmap pixel (35, 35) with no layer.
  for (const QPointF p : {QPointF(30, 30), QPointF(70, 70)}) {
    QMouseEvent press(QEvent::MouseButtonPress, p, view.mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                      Qt::ControlModifier);
    // The handler throws; the view must keep the exception from escaping sendEvent, and the next
    // press must still reach the handler.
    EXPECT_NO_THROW(QApplication::sendEvent(&view, &press));
    QMouseEvent release(QEvent::MouseButtonRelease, p, view.mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
  }
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].Layer, a);
  EXPECT_EQ(downs[0].BitmapPos, QPointF(15, 15));
  EXPECT_EQ(downs[0].Button, Qt::RightButton);
  EXPECT_EQ(downs[0].Modifiers, Qt::ControlModifier);
  EXPECT_EQ(downs[1].Layer, nullptr);
  EXPECT_EQ(downs[1].BitmapPixel, QPoint(35, 35));
  QObject::connect(&view, &TImgView32::paintStage, [](TPaintContext&, TPaintStage) { throw std::runtime_error("paint"); });
  a->OnPaint = [](TPaintContext&) { throw std::runtime_error("layer paint"); };
  // Throwing stage and layer handlers must not break Render either.
  EXPECT_NO_THROW(view.Render());
}

TEST_F(View, FlatteningKeepsOnlyThePicturesOfThePage) {
  view.Bitmap.SetSize(10, 10);
  view.Bitmap.Clear(0xFFFFFFFFu);
  TBitmapLayer* red = view.AddLayer();
  red->Bitmap.SetSize(1, 1);
  red->Bitmap.Clear(0xFFFF0000u);
  red->Location = QRectF(2, 2, 2, 2);
  TBitmapLayer* overlay = view.AddLayer();  // placed in control pixels: screen only
  overlay->Scaled = false;
  overlay->Bitmap.SetSize(1, 1);
  overlay->Bitmap.Clear(0xFF00FF00u);
  overlay->Location = QRectF(0, 0, 10, 10);
  auto* band = view.Layers.Add<TRubberbandLayer>();
  band->SetChildLayer(red);
  auto* paint = view.Layers.Add<TPaintLayer>();
  paint->OnPaint = [](TPaintContext& ctx) { ctx.Painter.fillRect(ctx.Exposed, Qt::blue); };
  // Only the main bitmap and the scaled bitmap layer reach the flat result: the unscaled green
  // overlay over 0..9 and the blue paint layer leave no trace at the corners.
  const TBitmap32 flat = FlateLayers(view);
  EXPECT_EQ(flat.Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(flat.Pixel(3, 3), 0xFFFF0000u);
  EXPECT_EQ(flat.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(flat.Pixel(9, 9), 0xFFFFFFFFu);
}

}  // namespace
