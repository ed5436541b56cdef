// The free-layout canvas: choosing a layer with the mouse, the hover zones,
// moving with grid snapping, resizing graphics and photos, turning with the
// live preview, zoom, hand scrolling and the selection's overlay. Points are
// page pixels at scale 1 unless said otherwise.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

#include "core/geometry/geometry.h"
#include "core/page/page_routines.h"
#include "mainwindow/tabs/layout/layout_geometry.h"
#include "widgets/app_art.h"
#include "tests/mainwindow/layout_env.h"

using mwtest::LayoutTest;

namespace {

class CanvasTest : public LayoutTest {
 public:
  // Persons 0..3 (layers 2..5), a graphic (layer 0, 400 x 300 on the page)
  // and a text (layer 1).
  void MakeCanvas() {
    MakeClass(1, 3);
    AddGraphic(800, 600, -0.3, -0.5);
    AddTextLayer(QStringLiteral("Подпись"), 0.4, 0.55);
    EnterLayout();
    Canvas().ivCanvas->SetScale(1.0);
  }
  void Select(int k) {
    Tab().SelectEntry(k + 1);
    Tab().lb5FilesClick();
  }
  QPointF Control(QPoint p) { return Canvas().ivCanvas->BitmapToControl(QPointF(p)); }
  void Hover(QPoint p) { Canvas().MouseMoveAt(p, Control(p), Qt::NoButton, Qt::NoModifier); }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier, bool release = true) {
    Hover(from);
    Canvas().MouseDownAt(from, Qt::LeftButton, mods);
    Canvas().MouseMoveAt(to, Control(to), Qt::LeftButton, mods);
    if (release) Canvas().MouseUpAt(to, Qt::LeftButton, mods);
  }
  TIntRect Frame(int k, TFloatPoint* centre = nullptr) {
    TFloatPoint c;
    const TIntRect r = Prj().GetFrameRect(k, Canvas().PageWidth(), Canvas().PageHeight(), c, 1.0);
    if (centre) *centre = c;
    return r;
  }
  QPoint Centre(int k) {
    TFloatPoint c;
    Frame(k, &c);
    return QPoint(Round(c.X), Round(c.Y));
  }
  TalbImage& Graphic() { return *Prj().GraphList().GetPhFile(0); }
};

}  // namespace

TEST_F(CanvasTest, MouseChoosesTheTopmostLayerAndAClickBesideKeepsTheChoice) {
  MakeCanvas();
  // Person 1 (layer 3) lies over the graphic's centre.
  const QPoint g = Centre(0);
  TalbPerson* p = Prj().FileList().Get(1);
  p->X = Graphic().X;
  p->Y = Graphic().Y;
  Prj().ChangesList().AddEvent(1, ggPhoto, csMove);
  Tab().MakeEditView(true, false);
  Tab().SelectEntry(0);
  Tab().lb5FilesClick();
  ASSERT_EQ(Canvas().GraphSelection(), nullptr);

  Drag(g, g);
  EXPECT_EQ(Canvas().SelectedIndex(), 3);
  EXPECT_EQ(Tab().lb5Files->currentRow(), 4);
  // Just beside the person but on the graphic: the graphic.
  const TIntRect pr = Frame(3);
  const TIntRect gr = Frame(0);
  const QPoint besidePerson(pr.Right + 12, (gr.Top + gr.Bottom) / 2);
  ASSERT_LT(besidePerson.x(), gr.Right);
  Drag(besidePerson, besidePerson);
  EXPECT_EQ(Canvas().SelectedIndex(), 0);
  EXPECT_EQ(Tab().Props->CurrentPage(), TLayerPropsPanel::pageGraph);

  // A click beside every layer keeps the choice, and a drag from there does nothing.
  const double x = Graphic().X;
  Drag(QPoint(3, 3), QPoint(60, 60));
  EXPECT_EQ(Canvas().SelectedIndex(), 0);
  EXPECT_EQ(Graphic().X, x);

  // With the mouse inside the chosen graphic, a drag moves the graphic even
  // where the person lies above it.
  const double px = p->X;
  Drag(g, g + QPoint(40, 0));
  EXPECT_EQ(Canvas().SelectedIndex(), 0);
  EXPECT_NE(Graphic().X, x);
  EXPECT_EQ(p->X, px);
}

TEST_F(CanvasTest, HoverGivesTheZonesAndCursors) {
  MakeCanvas();
  Select(0);
  const TIntRect r = Frame(0);
  struct TCase {
    QPoint p;
    int mode;
    int cursor;
  };
  const TCase cases[] = {
      {Centre(0), dmMove, 112},
      {{r.Left - 7, r.Top - 7}, dmRotateTL, 114},
      {{r.Left + 2, r.Top + 2}, dmSizeTL, 113},
      {{r.Right + 6, r.Bottom + 6}, dmRotateBR, 114},
      {{r.Right - 3, r.Bottom - 3}, dmSizeBR, 113},
      {{r.Left - 40, r.Top - 40}, dmNone, 111},
  };
  for (const TCase& c : cases) {
    Hover(c.p);
    EXPECT_EQ(Canvas().DragMode, c.mode) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(Canvas().ivCanvas->cursor().shape(), TwCursor(c.cursor).shape());
  }
  // A text never offers resizing.
  Select(1);
  const TIntRect t = Frame(1);
  Hover(QPoint(t.Left + 1, t.Top + 1));
  EXPECT_EQ(Canvas().DragMode, dmMove);
  Hover(QPoint(t.Left - 4, t.Top - 4));
  EXPECT_EQ(Canvas().DragMode, dmRotateTL);
}

TEST_F(CanvasTest, MovingSnapsTheWayToTheGridAndQueuesNothing) {
  MakeCanvas();
  struct TCase {
    bool grid;
    int dx;
    int moved;
  };
  const TCase cases[] = {{true, 149, 100}, {true, 151, 200}, {true, 150, 200}, {true, 250, 200}, {false, 149, 149}};
  for (const TCase& c : cases) {
    Canvas().SetGridOn(c.grid);
    Canvas().Grid = 100;
    for (int k : {0, 1, 3}) {
      SCOPED_TRACE(k);
      Select(k);
      TBitmapLayer* layer = Canvas().PageLayer(k);
      const QRectF before = layer->Location;
      const TBitmap32 picture = layer->Bitmap;
      const QPoint from = Centre(k);
      Prj().SetChanged(false);
      Drag(from, from + QPoint(c.dx, 0));
      const QRectF after = layer->Location;
      EXPECT_NEAR(after.left() - before.left(), c.moved, 1e-6) << c.dx;
      EXPECT_NEAR(after.top(), before.top(), 1e-6);
      // The item's centre follows the layer; nothing is drawn again.
      const TalbPrimitive* item = k == 0   ? static_cast<TalbPrimitive*>(&Graphic())
                                  : k == 1 ? static_cast<TalbPrimitive*>(Prj().TextList().GetPhText(0))
                                           : static_cast<TalbPrimitive*>(Prj().FileList().Get(1));
      EXPECT_NEAR(item->X, after.center().x() / Canvas().PageWidth() * 2 - 1, 1e-9);
      EXPECT_NEAR(item->Y, 1 - after.center().y() / Canvas().PageHeight() * 2, 1e-9);
      EXPECT_TRUE(Prj().Changed());
      EXPECT_EQ(Prj().ChangesList().Count(), 0);
      EXPECT_TRUE(layer->Bitmap == picture);
      // The anchor panel shows the new place.
      EXPECT_EQ(Tab().Props->edtX->text(), QString::number(Round(after.left() + 1e-6)));
    }
  }
  ExpectSameAsFullRebuild();
}

TEST_F(CanvasTest, ResizingGraphicsFreelyOrKeepingTheAspectAndPhotosByTheirScale) {
  MakeCanvas();
  struct TCase {
    const char* name;
    Qt::KeyboardModifiers mods;
    QPoint way;
    bool aspect;
    bool centreStays;
  };
  const TCase cases[] = {
      {"free", Qt::NoModifier, {40, -20}, false, false},
      {"Ctrl keeps the aspect", Qt::ControlModifier, {40, -20}, true, false},
      {"Shift keeps the centre", Qt::ShiftModifier, {-30, 25}, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Select(0);
    const TIntRect r = Frame(0);
    const double w0 = Graphic().Width, h0 = Graphic().Height, x0 = Graphic().X, y0 = Graphic().Y;
    const QPoint from(r.Right - 2, r.Bottom - 2);
    const QPoint to = from + c.way;
    Drag(from, to, c.mods);
    const double W0 = r.Right - r.Left, H0 = r.Bottom - r.Top;
    const double fx = (to.x() - r.Left) / W0;
    const double fy = (to.y() - r.Top) / H0;
    if (c.aspect) {
      // The side that moved more leads.
      const double f = std::abs(1 - fx) > std::abs(1 - fy) ? fx : fy;
      EXPECT_NEAR(Graphic().Width / Graphic().Height, w0 / h0, 1e-9);
      EXPECT_NEAR(Graphic().Width, w0 * f, 1e-9);
    } else {
      EXPECT_NEAR(Graphic().Width, w0 * fx, 1e-9);
      EXPECT_NEAR(Graphic().Height, h0 * fy, 1e-9);
    }
    if (c.centreStays) {
      EXPECT_EQ(Graphic().X, x0);
      EXPECT_EQ(Graphic().Y, y0);
    } else {
      // The top-left corner stays where it was.
      EXPECT_NEAR(Frame(0).Left, r.Left, 1);
      EXPECT_NEAR(Frame(0).Top, r.Top, 1);
    }
    // The graphic is drawn at its new size once the button is released.
    ExpectSameAsFullRebuild();
  }

  // Too small: the step is refused.
  Select(0);
  const TIntRect r = Frame(0);
  const double w = Graphic().Width;
  Drag(QPoint(r.Right - 2, r.Bottom - 2), QPoint(r.Left + 5, r.Bottom - 2));
  EXPECT_EQ(Graphic().Width, w);

  // A photo keeps its aspect and changes its size factor; it is drawn again
  // at its new size at the release.
  Select(3);
  TalbPerson* p = Prj().FileList().Get(1);
  const TIntRect pr = Frame(3);
  const int oldWidth = p->ReadyBMP.Width();
  Drag(QPoint(pr.Right - 2, pr.Bottom - 2), QPoint(pr.Right - 2 + 30, pr.Bottom - 2 + 5));
  const double fx = double(pr.Right - 2 + 30 - pr.Left) / (pr.Right - pr.Left);
  EXPECT_NEAR(p->Scale, fx, 1e-9);
  EXPECT_NEAR(p->ReadyBMP.Width(), oldWidth * fx, 2);
  EXPECT_EQ(Prj().ChangesList().Count(), 0);
  ExpectSameAsFullRebuild();
}

TEST_F(CanvasTest, TurningShowsAPreviewAndStoresTheAngleAtTheRelease) {
  MakeCanvas();
  // Text, graphic and photo, each a quarter turn counter-clockwise by the
  // top-right corner's zone.
  for (int k : {1, 0, 3}) {
    SCOPED_TRACE(k);
    Select(k);
    TFloatPoint c;
    const TIntRect r = Frame(k, &c);
    const int before = Prj().GetLayerAngle(k);
    const QPoint from(r.Right + 6, r.Top - 7);
    const QPointF d(from.x() - c.X, from.y() - c.Y);
    const QPoint to(Round(c.X + d.y()), Round(c.Y - d.x()));
    TBitmapLayer* layer = Canvas().PageLayer(k);
    const QSize shown(layer->Bitmap.Width(), layer->Bitmap.Height());
    Drag(from, to, Qt::NoModifier, false);
    ASSERT_TRUE(Canvas().RotationDragged);
    EXPECT_EQ(Canvas().RotationDelta, 90);
    // The preview: the picture turned a quarter (from the half-size copy).
    ASSERT_FALSE(layer->Bitmap.Empty());
    EXPECT_NEAR(double(layer->Bitmap.Width()) / layer->Bitmap.Height(), double(shown.height()) / shown.width(), 0.05);
    EXPECT_EQ(Prj().GetLayerAngle(k), before) << "the model changes only at the release";
    Canvas().MouseUpAt(to, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Prj().GetLayerAngle(k), before + 90);
    EXPECT_TRUE(Canvas().CurLayerBmp.Empty()) << "the drag picture lives for one drag";
    EXPECT_EQ(Tab().Props->EAngle->text(), QString::number(before + 90));
  }
  ExpectSameAsFullRebuild();

  // Across the zero direction the way is not wrapped: a small turn upwards
  // from just below the right gives a value near -360.
  Select(0);
  TFloatPoint c;
  Frame(0, &c);
  OnlyFrameOnRotate = true;
  const int before = Prj().GetLayerAngle(0);
  Canvas().HoverHitTest(QPoint(Round(c.X), Round(c.Y)));
  Canvas().DragMode = dmRotateBR;
  Canvas().MouseDownAt(QPoint(Round(c.X) + 80, Round(c.Y) + 4), Qt::LeftButton, Qt::NoModifier);
  const QPoint up(Round(c.X) + 80, Round(c.Y) - 4);
  Canvas().MouseMoveAt(up, Control(up), Qt::LeftButton, Qt::NoModifier);
  // Only the outline shows while a graphic turns with that setting.
  const TBitmap32& shown = Canvas().PageLayer(0)->Bitmap;
  bool clear = !shown.Empty();
  for (int y = 0; y < shown.Height() && clear; ++y)
    for (int x = 0; x < shown.Width() && clear; ++x) clear = shown.Pixel(x, y) == 0x00FFFFFFu;
  EXPECT_TRUE(clear);
  const double a0 = VectorAngle(Round(c.X) + 80 - c.X, Round(c.Y) + 4 - c.Y);
  const double a1 = VectorAngle(up.x() - c.X, up.y() - c.Y);
  const int delta = Round((a0 - a1) / M_PI * 180);
  EXPECT_LT(delta, -340);
  Canvas().MouseUpAt(up, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Prj().GetLayerAngle(0), before + delta);
  OnlyFrameOnRotate = false;

  // Pressed exactly on the centre, the start has no direction: it counts as
  // angle 0, and the turn that follows is a whole number of degrees.
  Select(0);
  Frame(0, &c);
  const QPoint centre(Round(c.X), Round(c.Y));
  Canvas().DragMode = dmRotateTL;
  Canvas().SelCenter = TFloatPoint{float(centre.x()), float(centre.y())};
  Canvas().MouseDownAt(centre, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Canvas().DragStartAngle, 0.0);
  const int start = Prj().GetLayerAngle(0);
  const QPoint above = centre - QPoint(0, 60);
  Canvas().MouseMoveAt(above, Control(above), Qt::LeftButton, Qt::NoModifier);
  EXPECT_NEAR(Canvas().RotationDelta, -270, 1);
  Canvas().MouseUpAt(above, Qt::LeftButton, Qt::NoModifier);
  EXPECT_NEAR(Prj().GetLayerAngle(0), start - 270, 1);
}

TEST_F(CanvasTest, ZoomStepsStayWithinTheirBoundsAndFitShowsThePage) {
  MakeCanvas();
  struct TCase {
    double from;
    bool in;
    double to;
  };
  const TCase cases[] = {{19, true, 23.75}, {20, true, 20}, {25, true, 25}, {1, true, 1.25},
                         {0.03, false, 0.024}, {0.02, false, 0.02}, {1, false, 0.8}};
  for (const TCase& c : cases) {
    Canvas().ivCanvas->SetScale(c.from);
    c.in ? Tab().ZoomInc() : Tab().ZoomDec();
    EXPECT_NEAR(Canvas().ivCanvas->Scale(), c.to, 1e-12) << c.from << (c.in ? " in" : " out");
  }
  Canvas().FitPage();
  const double fit = 0.9 * std::min(double(Canvas().ivCanvas->width()) / Canvas().PageWidth(),
                                    double(Canvas().ivCanvas->height()) / Canvas().PageHeight());
  EXPECT_NEAR(Canvas().ivCanvas->Scale(), fit, 1e-12);
}

TEST_F(CanvasTest, HandScrollingOnlyOnThisTabAndItAlwaysEnds) {
  MakeCanvas();
  Canvas().ivCanvas->SetScale(2);
  Select(0);
  Tab().SetCanvasScrollMode(true);
  ASSERT_TRUE(Canvas().Editor_ScrollMode);
  EXPECT_EQ(Canvas().ivCanvas->cursor().shape(), Qt::PointingHandCursor);
  // A press chooses nothing; a drag scrolls by the way times the scale.
  const QPointF origin(Canvas().ivCanvas->OffsetHorz(), Canvas().ivCanvas->OffsetVert());
  const QPoint start = Centre(3);
  Canvas().MouseDownAt(start, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Canvas().SelectedIndex(), 0);
  Canvas().MouseMoveAt(start - QPoint(20, 10), Control(start - QPoint(20, 10)), Qt::LeftButton, Qt::NoModifier);
  Canvas().MouseUpAt(start, Qt::LeftButton, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(Canvas().ivCanvas->OffsetHorz(), origin.x() - 40);
  EXPECT_DOUBLE_EQ(Canvas().ivCanvas->OffsetVert(), origin.y() - 20);

  // Leaving the tab with the key still held: its release ends the mode.
  form->RequestTab(tabProject);
  ASSERT_TRUE(Canvas().Editor_ScrollMode);
  Tab().SetCanvasScrollMode(false);
  EXPECT_FALSE(Canvas().Editor_ScrollMode);
  // Space held on another tab does not switch the canvas to hand scrolling.
  Tab().SetCanvasScrollMode(true);
  EXPECT_FALSE(Canvas().Editor_ScrollMode);
}

TEST_F(CanvasTest, SelectionIsOutlinedWithHandlesOrExtendedEdges) {
  MakeCanvas();
  Canvas().ivCanvas->resize(900, 700);
  Canvas().ivCanvas->SetScale(0.25);
  Select(0);
  DrawSight = false;
  DrawSlices = false;
  const TFloatPoint lt = Canvas().SelCorners[0];
  const QPointF c = Canvas().ivCanvas->BitmapToControl(QPointF(lt.X, lt.Y));
  const int x = Round(c.x()), y = Round(c.y());
  QImage shown = Canvas().ivCanvas->Render();
  EXPECT_EQ(shown.pixel(x - 4, y - 4), 0xFF7F7F7Fu) << "the handle's frame";
  EXPECT_EQ(shown.pixel(x, y), 0xFFFFFFFFu) << "the handle's inside";
  EXPECT_NE(shown.pixel(5, y) & 0xFFFFFF, 0x7F7F7Fu);
  // The edges extended across the whole view.
  DrawSlices = true;
  shown = Canvas().ivCanvas->Render();
  bool dotted = false;
  for (int i = 0; i < x - 10 && !dotted; ++i) dotted = shown.pixel(i, y) == 0xFF7F7F7Fu;
  EXPECT_TRUE(dotted);
}

TEST_F(CanvasTest, RulersMarkThePageInMillimetresWhereverTheViewShowsIt) {
  MakeCanvas();
  // The rulers run along the view, as the tab's layout keeps them.
  Canvas().ivCanvas->resize(1200, 1100);
  Canvas().imgRulerHorz->resize(1200, Canvas().imgRulerHorz->height());
  Canvas().imgRulerVert->resize(Canvas().imgRulerVert->width(), 1100);
  const double pixelsPerMm = double(Canvas().PageWidth()) / Prj().PageWidth();
  const QPalette pal = Canvas().Panel->palette();
  const QRgb tick = 0xFFBFBFBF, inside = pal.color(QPalette::Base).rgb(), face = pal.color(QPalette::Button).rgb();
  struct TCase {
    const char* name;
    Qt::Orientation o;
    double k;       // control pixels per millimetre
    bool scrolled;  // the page's start out of sight
    bool ticks;     // 2.5 and 5 mm ticks drawn
  };
  const TCase cases[] = {
      {"across, whole", Qt::Horizontal, 3, false, true},
      {"down, whole", Qt::Vertical, 3, false, true},
      {"across, tiny page", Qt::Horizontal, 0.6, false, false},
      {"across, scrolled", Qt::Horizontal, 12, true, true},
      {"down, scrolled", Qt::Vertical, 12, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool horz = c.o == Qt::Horizontal;
    Canvas().ivCanvas->SetScale(c.k / pixelsPerMm);
    if (c.scrolled) Canvas().ivCanvas->SetOffset(QPointF(-700, -900));
    Canvas().UpdateRulers(0);
    const TRulerBar* ruler = horz ? Canvas().imgRulerHorz : Canvas().imgRulerVert;
    const QRectF page = Canvas().ivCanvas->PictureRect();
    const double a = horz ? page.left() : page.top(), b = horz ? page.right() : page.bottom();
    ASSERT_EQ(a < 0, c.scrolled);
    const int mm = horz ? Prj().PageWidth() : Prj().PageHeight();
    const int length = horz ? ruler->width() : ruler->height();
    EXPECT_EQ(horz ? ruler->Image.width() : ruler->Image.height(), std::max(length, Round(b - a)));
    EXPECT_EQ(ruler->Offset, c.scrolled ? Round(a) : 0);
    auto at = [&](int along, int across) {
      return (horz ? ruler->Image.pixel(along, across) : ruler->Image.pixel(across, along)) | 0xFF000000u;
    };
    const int start = Round(std::max(a, 0.0));
    if (!c.scrolled) {
      EXPECT_EQ(at(start - 2, 10), face) << "beside the page";
    }
    // Ticks every 2.5 mm of the page (the first two), plain inside between them.
    const double k = (b - a) / mm;
    for (int i : {1, 2}) {
      EXPECT_EQ(at(Round(i * 2.5 * k) + start, 10), c.ticks ? tick : inside) << i;
    }
    if (c.ticks) {
      EXPECT_EQ(at(Round(1.25 * k) + start, 10), inside);
      EXPECT_EQ(at(Round(3.75 * k) + start, 10), inside);
    }
  }
}

TEST_F(CanvasTest, CtrlWheelOverTheCanvasZoomsAndAPlainWheelDoesNot) {
  MakeCanvas();
  form->show();
  QCoreApplication::processEvents();
  TImgView32* view = Canvas().ivCanvas;
  struct TCase {
    int delta;
    Qt::KeyboardModifiers mods;
    double scale;
  };
  const TCase cases[] = {{120, Qt::ControlModifier, 1.25}, {-120, Qt::ControlModifier, 0.8}, {120, Qt::NoModifier, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.delta * (c.mods == Qt::NoModifier ? 0 : 1));
    view->SetScale(1.0);
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton, c.mods, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_NEAR(view->Scale(), c.scale, 1e-12);
  }
}
