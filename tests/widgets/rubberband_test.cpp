// The rubber band: which handle a point grabs with each set of handles, the
// rectangle a drag proposes (minimum size, aspect), and whole drags driven by
// mouse events sent to a view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <vector>

#include "widgets/image_view32.h"

namespace {

using S = TRBDragState;

// A 100 x 100 picture at scale 2 in a 200 x 200 view: control = 2 x bitmap.
TViewMapping Double() {
  TViewMapping m;
  m.Mode = TScaleMode::Scale;
  m.Scale = 2;
  m.BitmapSize = QSize(100, 100);
  m.ControlSize = QSize(200, 200);
  return m;
}

TEST(RubberBand, HandlesGrabWhatTheirSetOffers) {
  // Band (10, 10, 40, 20) in bitmap pixels: control left 20, top 20, right 100, bottom 60.
  const TRBHandles all = TRBHandle::Center | TRBHandle::Sides | TRBHandle::Corners | TRBHandle::Frame;
  const TRBHandles sides = TRBHandle::Center | TRBHandle::Sides;
  const TRBHandles moveOnly = TRBHandle::Center | TRBHandle::Frame;
  struct Row {
    TRBHandles handles;
    QPointF at;
    S want;
  };
  const Row rows[] = {
      {all, {20, 20}, S::SizeTL},       {all, {100, 20}, S::SizeTR},     {all, {20, 60}, S::SizeBL},
      {all, {100, 60}, S::SizeBR},      {all, {23, 23}, S::SizeTL},      {all, {60, 20}, S::SizeT},
      {all, {60, 60}, S::SizeB},        {all, {20, 40}, S::SizeL},       {all, {100, 40}, S::SizeR},
      {all, {60, 40}, S::Move},         {all, {60, 17}, S::SizeT},       {all, {60, 15}, S::None},
      {all, {105, 40}, S::None},        {sides, {21, 23}, S::SizeL},     {sides, {23, 21}, S::SizeT},
      {sides, {98, 58}, S::SizeR},      {sides, {60, 40}, S::Move},      {moveOnly, {20, 20}, S::Move},
      {moveOnly, {99, 40}, S::Move},    {moveOnly, {100, 40}, S::None},  {{}, {60, 40}, S::None},
  };
  const TViewMapping m = Double();
  for (const Row& r : rows) {
    TRubberbandLayer band;
    band.Location = QRectF(10, 10, 40, 20);
    band.HandleSize = 4;
    band.Handles = r.handles;
    EXPECT_EQ(band.DragStateAt(m, r.at), r.want) << int(r.handles) << " at " << r.at.x() << "," << r.at.y();
    // Besides its grips the band takes the mouse inside its rectangle (right and bottom edges excluded).
    const bool inside = r.at.x() >= 20 && r.at.x() < 100 && r.at.y() >= 20 && r.at.y() < 60;
    EXPECT_EQ(band.HitTest(m, r.at), r.want != S::None || inside)
        << int(r.handles) << " at " << r.at.x() << "," << r.at.y();
  }
}

TEST(RubberBand, CursorFollowsTheHandle) {
  TRubberbandLayer band;
  band.Location = QRectF(10, 10, 40, 20);
  band.HandleSize = 4;
  const TViewMapping m = Double();
  struct Row {
    QPointF at;
    Qt::CursorShape shape;
  };
  const Row rows[] = {{{20, 20}, Qt::SizeFDiagCursor}, {{100, 60}, Qt::SizeFDiagCursor}, {{100, 20}, Qt::SizeBDiagCursor},
                      {{20, 60}, Qt::SizeBDiagCursor}, {{60, 20}, Qt::SizeVerCursor},    {{20, 40}, Qt::SizeHorCursor},
                      {{60, 40}, Qt::SizeAllCursor}};
  for (const Row& r : rows) {
    const auto c = band.CursorAt(m, r.at);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->shape(), r.shape) << r.at.x() << "," << r.at.y();
  }
  // The band's own cursor serves for moving; outside every grip the view's shows.
  band.Cursor = QCursor(Qt::PointingHandCursor);
  EXPECT_EQ(band.CursorAt(m, {60, 40})->shape(), Qt::PointingHandCursor);
  band.Handles = {};
  EXPECT_EQ(band.CursorAt(m, {60, 40})->shape(), Qt::PointingHandCursor);
  band.Cursor.reset();
  EXPECT_FALSE(band.CursorAt(m, {60, 40}).has_value());
}

TEST(RubberBand, ProposedRectangles) {
  const QRectF start(10, 20, 100, 125);  // right 110, bottom 145
  const double a = 100.0 / 125;
  struct Row {
    const char* name;
    S state;
    QPointF delta;
    double minW, minH, aspect;
    QRectF want;
  };
  const Row rows[] = {
      {"move", S::Move, {5, -3}, 0, 0, 0, {15, 17, 100, 125}},
      {"right edge", S::SizeR, {10, 0}, 0, 0, 0, {10, 20, 110, 125}},
      {"left edge", S::SizeL, {30, 7}, 0, 0, 0, {40, 20, 70, 125}},
      {"left edge past the right one", S::SizeL, {150, 0}, 5, 5, 0, {105, 20, 5, 125}},
      {"bottom edge past the top one", S::SizeB, {0, -200}, 5, 5, 0, {10, 20, 100, 5}},
      {"top-left corner", S::SizeTL, {-10, -20}, 0, 0, 0, {0, 0, 110, 145}},
      {"corner with aspect, horizontal leads", S::SizeBR, {10, 5}, 0, 0, a, {10, 20, 110, 137.5}},
      {"corner with aspect, vertical leads", S::SizeBR, {2, 25}, 0, 0, a, {10, 20, 120, 150}},
      {"opposite corner stays", S::SizeTL, {10, 0}, 0, 0, a, {20, 32.5, 90, 112.5}},
      {"side with aspect keeps the other axis centred", S::SizeR, {10, 0}, 0, 0, a, {10, 13.75, 110, 137.5}},
      {"top side with aspect", S::SizeT, {0, 25}, 0, 0, a, {20, 45, 80, 100}},
      {"aspect and minimum together", S::SizeBR, {-200, -200}, 5, 5, a, {10, 20, 5, 6.25}},
      {"no drag", S::None, {50, 50}, 5, 5, a, {10, 20, 100, 125}},
  };
  for (const Row& r : rows) {
    const QRectF got = ProposeBandRect(start, r.state, r.delta, r.minW, r.minH, r.aspect);
    EXPECT_NEAR(got.left(), r.want.left(), 1e-9) << r.name;
    EXPECT_NEAR(got.top(), r.want.top(), 1e-9) << r.name;
    EXPECT_NEAR(got.width(), r.want.width(), 1e-9) << r.name;
    EXPECT_NEAR(got.height(), r.want.height(), 1e-9) << r.name;
  }
}

// ---- Drags through the view ----

void Mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, mods);
  QApplication::sendEvent(&w, &e);
}
void Press(QWidget& w, QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
}
void Drag(QWidget& w, QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
}
void Hover(QWidget& w, QPointF p) { Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
void Release(QWidget& w, QPointF p) { Mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

struct BandView : ::testing::Test {
  TImgView32 view;
  TBitmapLayer* photo = nullptr;
  TRubberbandLayer* band = nullptr;
  struct Call {
    QRectF old, proposed;
    S state;
    Qt::KeyboardModifiers mods;
  };
  std::vector<Call> resizing;
  int userChanges = 0;

  void SetUp() override {
    view.ScrollBars = false;
    view.resize(200, 200);
    view.Bitmap.SetSize(100, 100);
    view.SetScale(2);
    photo = view.AddLayer();
    photo->Bitmap.SetSize(4, 2);
    photo->Location = QRectF(10, 10, 40, 20);
    band = view.Layers.Add<TRubberbandLayer>();
    band->HandleSize = 4;
    band->MinWidth = band->MinHeight = 5;
    band->SetChildLayer(photo);
    band->OnResizing = [this](const QRectF& o, QRectF& n, S s, Qt::KeyboardModifiers m) {
      resizing.push_back({o, n, s, m});
      n.setRight(std::min(n.right(), 45.0));  // the owner keeps the band left of x 45
    };
    band->OnUserChange = [this] { ++userChanges; };
  }
};

TEST_F(BandView, ResizeByAHandleGoesThroughTheOwner) {
  ASSERT_DOUBLE_EQ(view.Scale(), 2);
  Press(view, {100, 40});  // the right edge
  EXPECT_EQ(band->DragState(), S::SizeR);
  Drag(view, {120, 44}, Qt::ShiftModifier);  // 10 bitmap pixels to the right
  ASSERT_EQ(resizing.size(), 1u);
  EXPECT_EQ(resizing[0].old, QRectF(10, 10, 40, 20));
  EXPECT_EQ(resizing[0].proposed, QRectF(10, 10, 50, 20));
  EXPECT_EQ(resizing[0].state, S::SizeR);
  EXPECT_EQ(resizing[0].mods, Qt::ShiftModifier);
  EXPECT_EQ(band->Location, QRectF(10, 10, 35, 20));  // as the owner adjusted it
  EXPECT_EQ(photo->Location, band->Location);
  EXPECT_EQ(userChanges, 1);
  Drag(view, {0, 40});  // far past the left edge: the minimum width holds
  EXPECT_EQ(resizing.back().old, QRectF(10, 10, 40, 20));  // always measured from the press
  EXPECT_EQ(band->Location, QRectF(10, 10, 5, 20));
  Release(view, {0, 40});
  EXPECT_EQ(band->DragState(), S::None);
  Drag(view, {50, 50});  // a stray move after the release changes nothing
  EXPECT_EQ(band->Location, QRectF(10, 10, 5, 20));
  EXPECT_EQ(userChanges, 2);
}

TEST_F(BandView, MoveByTheInsideAndCornerResize) {
  Press(view, {60, 40});  // inside: bitmap (30, 20)
  Drag(view, {50, 70});   // by (-5, 15) bitmap pixels
  Release(view, {50, 70});
  EXPECT_EQ(band->Location, QRectF(5, 25, 40, 20));
  Press(view, {10, 50});  // top-left corner at control (10, 50)
  EXPECT_EQ(band->DragState(), S::SizeTL);
  Drag(view, {0, 30});  // by (-5, -10)
  EXPECT_EQ(band->Location, QRectF(0, 15, 45, 30));
  Release(view, {0, 30});
  EXPECT_EQ(userChanges, 2);
}

TEST_F(BandView, EventsNameTheBandAndItsBitmapPoint) {
  std::vector<TLayerMouseEvent> downs, moves, ups;
  QObject::connect(&view, &TImgView32::mouseDown, [&](const TLayerMouseEvent& e) { downs.push_back(e); });
  QObject::connect(&view, &TImgView32::mouseMove, [&](const TLayerMouseEvent& e) { moves.push_back(e); });
  QObject::connect(&view, &TImgView32::mouseUp, [&](const TLayerMouseEvent& e) { ups.push_back(e); });
  Press(view, {100, 40});
  Drag(view, {190, 190});  // outside the band: the drag still belongs to it
  Release(view, {190, 190});
  Hover(view, {190, 190});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].Layer, band);
  EXPECT_EQ(downs[0].BitmapPos, QPointF(50, 20));
  EXPECT_EQ(downs[0].BitmapPixel, QPoint(50, 20));
  EXPECT_EQ(downs[0].Button, Qt::LeftButton);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].Layer, band);
  EXPECT_EQ(moves[0].BitmapPos, QPointF(95, 95));
  EXPECT_EQ(moves[1].Layer, nullptr);  // a hover finds nothing there
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].Layer, band);
}

TEST_F(BandView, AnOwnerThatHidesTheBandOnPressStopsTheDrag) {
  // As an owner does with Alt: the press takes the band away.
  QObject::connect(&view, &TImgView32::mouseDown, [&](const TLayerMouseEvent& e) {
    if ((e.Modifiers & Qt::AltModifier) && e.Layer == band) {
      band->SetChildLayer(nullptr);
      band->Visible = false;
      band->MouseEvents = false;
    }
  });
  Press(view, {60, 40}, Qt::AltModifier);
  Drag(view, {80, 80}, Qt::AltModifier);
  Release(view, {80, 80});
  EXPECT_EQ(photo->Location, QRectF(10, 10, 40, 20));
  EXPECT_EQ(band->Location, QRectF(10, 10, 40, 20));
  EXPECT_EQ(userChanges, 0);
  // Deleting the band while it is held is safe too.
  band->Visible = band->MouseEvents = true;
  band->SetChildLayer(photo);
  Press(view, {60, 40});
  view.Layers.Remove(band);
  Drag(view, {80, 80});
  Release(view, {80, 80});
  EXPECT_EQ(photo->Location, QRectF(10, 10, 40, 20));
}

TEST_F(BandView, HoverShowsHandleCursorsAndGivesTheOwnersCursorBack) {
  view.setCursor(Qt::CrossCursor);  // the owner's cursor
  band->Cursor = QCursor(Qt::PointingHandCursor);
  struct Row {
    QPointF at;
    Qt::CursorShape shape;
  };
  const Row rows[] = {{{100, 40}, Qt::SizeHorCursor}, {{60, 40}, Qt::PointingHandCursor}, {{150, 150}, Qt::CrossCursor},
                      {{20, 20}, Qt::SizeFDiagCursor}, {{150, 150}, Qt::CrossCursor}};
  for (const Row& r : rows) {
    Hover(view, r.at);
    EXPECT_EQ(view.cursor().shape(), r.shape) << r.at.x() << "," << r.at.y();
  }
  // The owner changes its cursor while a handle's shows; it is the one given back.
  Hover(view, {100, 40});
  view.setCursor(Qt::OpenHandCursor);
  Hover(view, {150, 150});
  EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
}

}  // namespace

namespace {

TEST_F(BandView, CornerDragKeepsTheAspect) {
  band->OnResizing = nullptr;
  band->AspectRatio = 2;  // the band is 40 x 20
  Press(view, {100, 60});  // bottom-right corner
  Drag(view, {120, 64});   // by (10, 2): the horizontal move leads
  EXPECT_EQ(band->Location, QRectF(10, 10, 50, 25));
  Drag(view, {104, 100});  // by (2, 20): the vertical move leads
  EXPECT_EQ(band->Location, QRectF(10, 10, 80, 40));
  Drag(view, {0, 0});      // far past the opposite corner: the minimum at the aspect
  EXPECT_EQ(band->Location, QRectF(10, 10, 10, 5));
  Release(view, {0, 0});
}

TEST_F(BandView, FrameAndHandlesPaintOverTheOwnersDrawing) {
  constexpr TColor32 A = 0xFFFF0000u, B = 0xFF0000FFu;
  band->FrameStipple = {A, B};
  band->HandleFrame = 0xFF7F7F7Fu;
  band->HandleFill = 0xFFFFFFFFu;
  // The band's own handler runs first: it blacks out everything.
  band->OnPaint = [](TPaintContext& ctx) { ctx.Painter.fillRect(ctx.Exposed, Qt::black); };
  const QImage& img = view.Render();
  auto at = [&](int x, int y) { return img.pixel(x, y); };
  // Band in control pixels: (20, 20) to (100, 60); its top edge starts the pattern at x 20.
  EXPECT_EQ(at(40, 20), A);
  EXPECT_EQ(at(41, 20), B);
  EXPECT_EQ(at(40, 21), 0xFF000000u);  // inside: the owner's black
  EXPECT_EQ(at(18, 18), 0xFFFFFFFFu);  // top-left handle, filled
  EXPECT_EQ(at(16, 18), 0xFF7F7F7Fu);  // and framed
  EXPECT_EQ(at(60, 18), 0xFFFFFFFFu);  // top side handle
  EXPECT_EQ(at(30, 30), 0xFF000000u);
  band->Handles = TRBHandle::Center;  // no frame, no handles
  const QImage& plain = view.Render();
  EXPECT_EQ(plain.pixel(40, 20), 0xFF000000u);
  EXPECT_EQ(plain.pixel(18, 18), 0xFF000000u);
}

}  // namespace
