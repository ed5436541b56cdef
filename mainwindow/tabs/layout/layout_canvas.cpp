/*
 * Builds the canvas of the layout tab (tool column, two rulers and the image view) and handles
 * editing on it. Each project layer k is bitmap layer k of the view; one rubberband layer, created
 * on first selection and kept above them, carries the selected layer and is excluded from every
 * page-layer count and index. A mouse press hit-tests the layers, selects one and records the
 * start state; moves then drag, resize or rotate it by writing the project item and showing a
 * preview; release commits the angle or asks the tab to redraw. PaintStage draws the crosshair,
 * the selection outline and handles over the layers, and UpdateRulers redraws both rulers from the
 * page's place in the view.
 */
#include "mainwindow/tabs/layout/layout_canvas.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/filters/filters.h"
#include "core/geometry/geometry.h"
#include "core/page/page_items.h"
#include "core/page/page_person.h"
#include "core/page/page_routines.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout/layer_props_panel.h"
#include "mainwindow/tabs/layout/layout_geometry.h"
#include "mainwindow/tabs/layout/layout_icons.h"
#include "mainwindow/tabs/layout_tab.h"
#include "widgets/app_art.h"
#include "widgets/form_track.h"
#include "widgets/stipple.h"

namespace {
constexpr int kRulerThickness = 22;
// The largest preview of a turned or resized graphic while dragging: the view
// stretches it to its place, and the compositor draws it in full afterwards.
constexpr double kPreviewPixels = 1.5e6;

// Converts the project's float point type to QPointF for the geometry helpers.
QPointF ToPointF(const TFloatPoint& p) { return QPointF(p.X, p.Y); }
}  // namespace

// ---- Rulers ----

TRulerBar::TRulerBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), fOrientation(orientation) {
  // A ruler has a fixed thickness across and stretches along its orientation.
  if (orientation == Qt::Horizontal)
    setFixedHeight(kRulerThickness);
  else
    setFixedWidth(kRulerThickness);
}

void TRulerBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Nothing but the button colour is drawn until UpdateRulers has made an image.
  if (Image.isNull()) return;
  if (fOrientation == Qt::Horizontal)
    p.drawImage(QPoint(Offset, 0), Image);
  else
    p.drawImage(QPoint(0, Offset), Image);
}

// ---- Building ----

TLayoutCanvas::TLayoutCanvas(TMainContext& ctx, TLayoutTab& tab, QWidget* parent)
    : QObject(parent), fCtx(ctx), fTab(tab) {
  BuildPanel(parent);
}

void TLayoutCanvas::BuildPanel(QWidget* parent) {
  Panel = new QWidget(parent);
  Panel->setObjectName(QStringLiteral("pnl5Canvas"));
  auto* outer = new QHBoxLayout(Panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);

  auto* tools = new QVBoxLayout;
  tools->setContentsMargins(2, 2, 2, 2);
  tools->setSpacing(2);
  auto button = [this](TLayoutIcon icon, const QString& hint, bool checkable) {
    auto* b = new QToolButton(Panel);
    b->setIcon(LayoutIcon(icon));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    // The tooltips are written with CRLF breaks; Qt shows them with plain newlines.
    b->setToolTip(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    b->setCheckable(checkable);
    return b;
  };
  SB5ZoomInc = button(TLayoutIcon::ZoomIn, QStringLiteral("Увеличить \r\n(Ctrl + \"+\")"), false);
  SB5ZoomDec = button(TLayoutIcon::ZoomOut, QStringLiteral("Уменьшить\r\n(Ctrl + \"-\")"), false);
  btn5OptimalScale = button(TLayoutIcon::FitPage, QStringLiteral("Уместить на экран"), false);
  sb5_DrawSight = button(TLayoutIcon::Sight, QStringLiteral("Отображать перекрестье"), true);
  sb5_DrawSlices = button(TLayoutIcon::Slices, QStringLiteral("Отображать границы объекта"), true);
  SB5Grid = button(TLayoutIcon::Grid, QStringLiteral("Привязать объекты к сетке"), true);
  SBGridValue = new QToolButton(Panel);
  SBGridValue->setText(QStringLiteral("100"));
  SBGridValue->setToolTip(QStringLiteral("Шаг сетки"));
  SBGridValue->setAutoRaise(true);
  SBGridValue->setFixedWidth(30);
  // The grid step button is shown only while snapping to the grid is on (see SetGridOn).
  SBGridValue->setVisible(false);
  SB5ReplaceFrames = button(TLayoutIcon::AutoPlace, QStringLiteral("Разместить автоматически по шаблону"), false);
  for (QToolButton* b :
       {SB5ZoomInc, SB5ZoomDec, btn5OptimalScale, sb5_DrawSight, sb5_DrawSlices, SB5Grid, SBGridValue, SB5ReplaceFrames})
    tools->addWidget(b);
  tools->addStretch(1);
  outer->addLayout(tools);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto* corner = new QWidget(Panel);
  corner->setFixedSize(kRulerThickness, kRulerThickness);
  imgRulerHorz = new TRulerBar(Qt::Horizontal, Panel);
  imgRulerVert = new TRulerBar(Qt::Vertical, Panel);
  ivCanvas = new TImgView32(Panel);
  ivCanvas->setObjectName(QStringLiteral("ivCanvas"));
  ivCanvas->Ground = QColor(0x9A, 0xA3, 0xAE);
  ivCanvas->ScaleMode = TScaleMode::Scale;
  ivCanvas->setFocusPolicy(Qt::StrongFocus);
  ivCanvas->setMouseTracking(true);
  grid->addWidget(corner, 0, 0);
  grid->addWidget(imgRulerHorz, 0, 1);
  grid->addWidget(imgRulerVert, 1, 0);
  grid->addWidget(ivCanvas, 1, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid, 1);

  TMainContext& ctx = fCtx;
  auto command = [&ctx](std::function<void()> f) { return [&ctx, f] { ctx.Shell.RunCommand(f); }; };
  connect(SB5ZoomInc, &QToolButton::clicked, this, command([this] { ZoomInc(); }));
  connect(SB5ZoomDec, &QToolButton::clicked, this, command([this] { ZoomDec(); }));
  connect(btn5OptimalScale, &QToolButton::clicked, this, command([this] { FitPage(); }));
  connect(sb5_DrawSight, &QToolButton::clicked, this, command([this] {
            DrawSight = sb5_DrawSight->isChecked();
            ivCanvas->update();
          }));
  connect(sb5_DrawSlices, &QToolButton::clicked, this, command([this] {
            DrawSlices = sb5_DrawSlices->isChecked();
            ivCanvas->update();
          }));
  connect(SB5Grid, &QToolButton::clicked, this, command([this] { SetGridOn(SB5Grid->isChecked()); }));
  connect(SBGridValue, &QToolButton::clicked, this, command([this] {
            if (!CurrentProject || !FormTrack) return;
            // The slider sets the grid step between 5 and 100; it does not go through RunCommand.
            FormTrack->OpenForButton(SBGridValue, 5, 100, 10, [this](int v) { Grid = v; });
          }));

  connect(ivCanvas, &TImgView32::mouseDown, this, [this](const TLayerMouseEvent& e) {
    fCtx.Shell.RunCommand([&] { MouseDownAt(e.BitmapPixel, e.Button, e.Modifiers); });
  });
  connect(ivCanvas, &TImgView32::mouseMove, this, [this](const TLayerMouseEvent& e) {
    fCtx.Shell.RunCommand([&] { MouseMoveAt(e.BitmapPixel, e.ControlPos, e.Buttons, e.Modifiers); });
  });
  connect(ivCanvas, &TImgView32::mouseUp, this, [this](const TLayerMouseEvent& e) {
    fCtx.Shell.RunCommand([&] { MouseUpAt(e.BitmapPixel, e.Button, e.Modifiers); });
  });
  connect(ivCanvas, &TImgView32::paintStage, this, [this](TPaintContext& ctx, TPaintStage stage) {
    // The overlay is drawn once per paint, after all layers.
    if (stage == TPaintStage::AboveLayers) PaintStage(ctx);
  });
  connect(ivCanvas, &TImgView32::scrolled, this, [this] { UpdateRulers(0); });
  ivCanvas->installEventFilter(this);
  connect(ivCanvas, &TImgView32::scaleChanged, this, [this] { UpdateRulers(0); });
}

TalbProject* TLayoutCanvas::Project() const { return CurrentProject; }

bool TLayoutCanvas::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ivCanvas && e->type() == QEvent::Resize)
    fCtx.Shell.RunCommand([this] {
      // A pending fit is applied again each time the view is resized, until a manual zoom clears
      // fFitPending.
      if (fFitPending) ApplyFitScale();
      UpdateRulers(0);
    });
  // Returns the base result, so the resize event still reaches the view.
  return QObject::eventFilter(watched, e);
}

void TLayoutCanvas::SetGridOn(bool on) {
  SB5Grid->setChecked(on);
  SBGridValue->setVisible(on);
}

// ---- Page layers ----

int TLayoutCanvas::PageLayerCount() const {
  const int n = ivCanvas->Layers.Count();
  // The band, once added, sits in the same layer list as the page layers and above them, so it is
  // subtracted from the count.
  return fBand && ivCanvas->Layers.Contains(fBand) ? n - 1 : n;
}

TBitmapLayer* TLayoutCanvas::PageLayer(int k) const {
  // Out-of-range indices, including the band's, give nullptr.
  if (k < 0 || k >= PageLayerCount()) return nullptr;
  return ivCanvas->Layers.BitmapLayer(k);
}

int TLayoutCanvas::PageLayerIndex(const TCustomLayer* layer) const {
  const int i = layer ? ivCanvas->Layers.IndexOf(layer) : -1;
  // The band's index equals PageLayerCount and so maps to -1, as does a layer not in the list.
  return i < PageLayerCount() ? i : -1;
}

TBitmapLayer* TLayoutCanvas::InsertPageLayer(int k) {
  // The index is clamped to 0..PageLayerCount, so a new page layer goes in below the band.
  auto* layer = ivCanvas->Layers.Insert<TBitmapLayer>(std::clamp(k, 0, PageLayerCount()));
  // Page layers take no mouse events; the canvas hit-tests them itself in MouseDownAt.
  layer->MouseEvents = false;
  layer->Scaled = true;
  layer->Bitmap.DrawMode = TDrawMode::dmBlend;
  SetResampler(layer->Bitmap, resamplerEditor);
  return layer;
}

void TLayoutCanvas::DeletePageLayer(int k) {
  TBitmapLayer* layer = PageLayer(k);
  if (!layer) return;
  // The selection is dropped first, so the band is detached from the layer before it is deleted.
  if (layer == fSelection) SetGraphSelection(nullptr);
  ivCanvas->Layers.Delete(k);
}

void TLayoutCanvas::SwapPageLayers(int a, int b) {
  const int n = PageLayerCount();
  if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
  // Swaps by two moves. If Move takes an item out and puts it in at the target, then with lo = 1,
  // hi = 3 on A B C D the first move gives A C D B and the second gives A D C B.
  const int lo = std::min(a, b), hi = std::max(a, b);
  ivCanvas->Layers.Move(lo, hi);
  ivCanvas->Layers.Move(hi - 1, lo);
}

void TLayoutCanvas::ClearLayers() {
  // The pointers are cleared before the view deletes the layers, so neither is left pointing at a
  // deleted layer.
  fSelection = nullptr;
  fBand = nullptr;
  ivCanvas->ClearLayers();
}

// ---- Selection ----

int TLayoutCanvas::SelectedIndex() const { return PageLayerIndex(fSelection); }

void TLayoutCanvas::SetGraphSelection(TBitmapLayer* layer) {
  // Selecting the layer already selected changes nothing, so its corners are not recomputed.
  if (layer == fSelection) return;
  // The band lets go of the old layer and hides before the new choice is made; with nullptr it
  // stays hidden.
  if (fBand) {
    fBand->SetChildLayer(nullptr);
    fBand->Visible = false;
    fBand->MouseEvents = false;
    ivCanvas->update();
  }
  fSelection = layer;
  if (!layer) return;
  // The band is created on first use and otherwise brought to the top, so it stays above every
  // page layer.
  if (fBand && ivCanvas->Layers.Contains(fBand)) {
    fBand->BringToFront();
  } else {
    fBand = ivCanvas->Layers.Add<TRubberbandLayer>();
    // Minimum size of one pixel.
    fBand->MinWidth = fBand->MinHeight = 1.0;
  }
  // The band only carries the selected layer; the canvas draws the outline
  // and handles the mouse itself.
  fBand->Handles = TRBHandles();
  fBand->SetChildLayer(layer);
  fBand->Visible = true;
  fBand->MouseEvents = false;
  RefreshSelCorners(1.0);
  RefreshSelFrame();
  // The start corners equal the current ones, so a resize that begins without a fresh press starts
  // from here.
  std::copy(std::begin(SelCorners), std::end(SelCorners), std::begin(SelCornersAtStart));
  ivCanvas->update();
}

void TLayoutCanvas::SetSelectionLocation(const QRectF& r) {
  // When the band carries the selection the band is moved; otherwise the layer is placed directly.
  if (fBand && fSelection && fBand->ChildLayer() == fSelection)
    fBand->SetLocation(r);
  else if (fSelection)
    fSelection->SetLocation(r);
}

QRectF TLayoutCanvas::PlaceOfLayer(int k) const {
  const TalbProject* prj = Project();
  TPageLayer place;
  if (!prj || k < 0) return QRectF();
  const int W = PageWidth(), H = PageHeight();
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  if (k < G) {
    const TalbImage* g = prj->GraphList().GetPhFile(k);
    // A graphic's Width and Height are in page units where the full page spans 2, so Width 0.5 on
    // a 1000-pixel page gives 250 pixels.
    place.Size = QSizeF(g->Width * W / 2, g->Height * H / 2);
    place.Centre = PageCentrePx(g->X, g->Y, W, H);
    place.Angle = g->Angle();
  } else if (k < G + T) {
    const TalbText* t = prj->TextList().GetPhText(k - G);
    place.Size = QSizeF(t->ReadyBMP.Width(), t->ReadyBMP.Height());
    place.Centre = PageCentrePx(t->X, t->Y, W, H);
    place.Angle = t->Angle();
  } else if (const TalbPerson* p = prj->FileList().GetPhFile(k - G - T)) {
    const TPersonLook look = PersonLook(*prj, k - G - T);
    place.Size = QSizeF(p->ReadyWithText.Width(), p->ReadyWithText.Height());
    place.Centre = PageCentrePx(look.X, look.Y, W, H);
    place.Angle = look.Angle;
  }
  // The axis-aligned box of the turned place, as the compositor would lay it.
  return place.Location();
}

void TLayoutCanvas::RefreshSelCorners(double scl) {
  const int k = SelectedIndex();
  const TalbProject* prj = Project();
  if (k < 0 || !prj) return;
  // `scl` scales the frame; DragLayer passes the photo's stretch factor while the old rendering is
  // shown stretched.
  prj->GetFrameCoords(k, SelCorners[0], SelCorners[1], SelCorners[2], SelCorners[3], PageWidth(), PageHeight(), scl);
}

void TLayoutCanvas::RefreshSelFrame() {
  const int k = SelectedIndex();
  const TalbProject* prj = Project();
  if (k < 0 || !prj) return;
  SelFrameRect = prj->GetFrameRect(k, PageWidth(), PageHeight(), SelCenter, 1.0);
}

// The axis-aligned box around the four selection corners, used as the band's place while a turned
// or stretched layer is dragged.
QRectF TLayoutCanvas::CornersBox() const {
  float l = SelCorners[0].X, t = SelCorners[0].Y, r = l, b = t;
  for (const TFloatPoint& p : SelCorners) {
    l = std::min(l, p.X);
    t = std::min(t, p.Y);
    r = std::max(r, p.X);
    b = std::max(b, p.Y);
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// ---- Mouse ----

void TLayoutCanvas::SetCanvasCursor(int id) {
  // The cursor is set only when its id changes, so a hover over the same zone does not reset it on
  // every move.
  if (id == fCursorId) return;
  fCursorId = id;
  ivCanvas->setCursor(TwCursor(id));
}

void TLayoutCanvas::MouseDownAt(QPoint p, Qt::MouseButton, Qt::KeyboardModifiers) {
  TalbProject* prj = Project();
  if (!prj || PageLayerCount() == 0) return;
  MousePressed = true;
  // In hand scrolling a press only records where the scroll starts.
  if (Editor_ScrollMode) {
    Editor_ScrollStart = p;
    return;
  }
  // A new hit test runs only when the pointer is not over a handle or the inside of the current
  // selection, as set by HoverHitTest; otherwise the press starts dragging that selection.
  if (DragMode == dmNone) {
    // Searches from the topmost layer down, so the frontmost layer under the pointer wins.
    for (int k = PageLayerCount() - 1; k >= 0; --k) {
      TFloatPoint c;
      const TIntRect r = prj->GetFrameRect(k, PageWidth(), PageHeight(), c, 1.0);
      // The point is turned back by the layer's angle into the layer's unturned frame, so the
      // rectangle test holds for turned layers.
      const QPoint q = RotatePointAround(p, ToPointF(c), prj->GetLayerAngle(k));
      if (r.Left <= q.x() && q.x() < r.Right && r.Top <= q.y() && q.y() < r.Bottom) {
        SetGraphSelection(PageLayer(k));
        // List entry 0 is the background, so layer k is entry k + 1.
        fTab.SelectEntry(k + 1);
        fTab.FillFontPanel();
        break;
      }
    }
  }
  // Called even when nothing was hit, to record the press point and clear the last drag's picture.
  BeginLayerDrag(p);
}

void TLayoutCanvas::BeginLayerDrag(QPoint p) {
  MouseStart = p;
  fDragPictureTaken = false;
  fGraphResized = false;
  CurLayerBmp.Delete();
  TalbProject* prj = Project();
  const int k = SelectedIndex();
  if (prj && k >= 0) {
    // The layer's place, the angle and the pointer's angle around the centre are kept, so each
    // move computes from the press instead of adding up small steps.
    OldLocation = fSelection->Location;
    DragStartLayerAngle = prj->GetLayerAngle(k);
    DragStartAngle = VectorAngle(p.x() - SelCenter.X, p.y() - SelCenter.Y);
    RefreshSelCorners(1.0);
    RefreshSelFrame();
    std::copy(std::begin(SelCorners), std::end(SelCorners), std::begin(SelCornersAtStart));
    if (prj->isGraphLayer(k)) {
      const TalbImage* g = prj->GraphList().GetPhFile(k);
      DragStartSizeX = g->Width;
      DragStartSizeY = g->Height;
    } else if (prj->isPhotoLayer(k)) {
      const int i = k - prj->FileListIndent();
      // For a photo only the scale is kept, in DragStartSizeX; DragStartSizeY keeps its earlier
      // value.
      DragStartSizeX = prj->isO2A(i) ? prj->O2A_Scale : prj->FileList().GetPhFile(i)->Scale;
    }
  }
  ivCanvas->update();
}

void TLayoutCanvas::TakeDragPicture() {
  // Built once per drag; MouseUpAt and BeginLayerDrag clear the flag and the picture.
  if (fDragPictureTaken) return;
  fDragPictureTaken = true;
  TalbProject* prj = Project();
  const int k = SelectedIndex();
  if (!prj || k < 0) return;
  prj->GetReadyBitmap(k, CurLayerBmp, false);
  CurLayerBmp.Resampler = TResamplerKind::rkLinear;
  // A graphic is shown through its colour tables.
  if (prj->isGraphLayer(k)) {
    const TalbImage* g = prj->GraphList().GetPhFile(k);
    // The colour tables are applied only when at least one correction differs from zero.
    if (g->RCorr() || g->GCorr() || g->BCorr() || g->Bright())
      ApplyRGBLUTs(&CurLayerBmp, &CurLayerBmp, g->RLut(), g->GLut(), g->BLut());
  }
}

void TLayoutCanvas::MouseMoveAt(QPoint p, QPointF control, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  if (DrawSight) {
    // Stored in control pixels, where PaintStage draws the crosshair.
    OldCanvasX = Trunc(control.x());
    OldCanvasY = Trunc(control.y());
    ivCanvas->update();
  }
  // A move counts as a drag only after a press on this canvas, not with a button held from
  // elsewhere.
  const bool held = buttons != Qt::NoButton && MousePressed;
  if (Editor_ScrollMode) {
    if (!held) return;
    const double s = ivCanvas->Scale();
    // The pointer's move in bitmap pixels times the scale gives the scroll in control pixels.
    const int dx = Trunc((Editor_ScrollStart.x() - p.x()) * s);
    const int dy = Trunc((Editor_ScrollStart.y() - p.y()) * s);
    ivCanvas->Scroll(dx, dy);
    // The start is reset to the bitmap pixel now under the pointer, so the next move scrolls by
    // its own step only.
    Editor_ScrollStart = ivCanvas->Mapping().BitmapPixelAt(control);
    UpdateRulers(0);
    return;
  }
  if (!fSelection) return;
  if (held)
    DragLayer(p, DragMode, mods);
  else
    HoverHitTest(p);
}

void TLayoutCanvas::HoverHitTest(QPoint p) {
  // Falls back to dmNone, the plain cursor, when nothing is selected.
  DragMode = dmNone;
  TalbProject* prj = Project();
  const int k = SelectedIndex();
  if (prj && k >= 0) {
    // The pointer is turned into the selection's unturned frame before the frame rectangle and
    // handles are tested.
    const QPoint q = RotatePointAround(p, ToPointF(SelCenter), prj->GetLayerAngle(k));
    DragMode = HoverDragMode(q, SelFrameRect, ivCanvas->Scale(), prj->isTextLayer(k));
  }
  SetCanvasCursor(CursorOfDragMode(DragMode));
}

void TLayoutCanvas::SetItemCentre(int k, double x, double y) {
  TalbProject& prj = *Project();
  const int G = prj.GraphList().Count(), T = prj.TextList().Count();
  TalbPrimitive* item = nullptr;
  if (k < G)
    item = prj.GraphList().GetPhFile(k);
  else if (k < G + T)
    item = prj.TextList().GetPhText(k - G);
  else
    item = prj.FileList().GetPhFile(k - G - T);
  // A photo index with no file leaves nothing to move.
  if (!item) return;
  item->X = x;
  item->Y = y;
}

void TLayoutCanvas::GraphPreview(int k, int angle) {
  TalbProject& prj = *Project();
  const TalbImage* g = prj.GraphList().GetPhFile(k);
  TakeDragPicture();
  if (!g || CurLayerBmp.Empty()) return;
  // The graphic's size on the page (its intermediate picture), at most
  // kPreviewPixels with its proportions: the view stretches it to its place.
  double w = g->Width * PageWidth() / 2, h = g->Height * PageHeight() / 2;
  if (w * h > kPreviewPixels) {
    const double f = std::sqrt(kPreviewPixels / (w * h));
    w *= f;
    h *= f;
  }
  TBitmap32 preview;
  if (!preview.SetSize(std::max(1, Round(w)), std::max(1, Round(h)))) return;
  // Transparent white, so parts outside the stretched picture stay see-through.
  preview.Clear(0x00FFFFFF);
  preview.Resampler = TResamplerKind::rkLinear;
  StretchDraw(preview, preview.BoundsRect(), CurLayerBmp, CurLayerBmp.BoundsRect(), TResamplerKind::rkLinear);
  // The turned preview replaces the selected layer's bitmap directly, and the view stretches it to
  // the band's place.
  RotateBitmapByAngle(preview, fSelection->Bitmap, angle);
  fSelection->Bitmap.DrawMode = TDrawMode::dmBlend;
  fSelection->Changed();
}

void TLayoutCanvas::DragLayer(QPoint p, int mode, Qt::KeyboardModifiers mods) {
  TalbProject* prj = Project();
  const int k = SelectedIndex();
  if (!prj || k < 0 || Editor_ScrollMode || mode == dmNone) return;
  // However the step ends, the anchor panel shows where the layer is.
  struct TEnd {
    TLayoutCanvas& c;
    ~TEnd() {
      c.fTab.Props->UpdateAnchorPanel();
      c.LayerDragActive = false;
    }
  } end{*this};
  LayerDragActive = true;
  const int W = PageWidth(), H = PageHeight();
  if (W <= 0 || H <= 0) return;

  if (mode == dmMove) {
    // The offset is taken from the press, not from the last move, so snapping rounds the whole
    // offset to the grid.
    int dx = p.x() - MouseStart.x(), dy = p.y() - MouseStart.y();
    if (GridOn()) {
      dx = SnapToGrid(dx, Grid);
      dy = SnapToGrid(dy, Grid);
    }
    const QRectF loc = OldLocation.translated(dx, dy);
    // The moved place's centre in page units from -1 to 1, with Y pointing up; the same conversion
    // as ApplyLayerBounds.
    SetItemCentre(k, (loc.left() + loc.right()) / 2 / W * 2 - 1, 1 - (loc.top() + loc.bottom()) / 2 / H * 2);
    // Placed from the item's centre, as the compositor places it.
    SetSelectionLocation(PlaceOfLayer(k));
    prj->SetChanged(true);
    RefreshSelCorners(1.0);
    return;
  }

  if (mode >= dmSizeTL && mode <= dmSizeBR) {
    // Text layers cannot be resized by their handles.
    if (prj->isTextLayer(k)) return;
    const TIntRect& R = SelFrameRect;
    const double W0 = R.Right - R.Left, H0 = R.Bottom - R.Top;
    if (W0 == 0 || H0 == 0) return;
    const bool isGraph = prj->isGraphLayer(k);
    // Photos always keep their proportions; graphics do so only with Ctrl held.
    const bool keep = !isGraph || (mods & Qt::ControlModifier);
    const QPoint q = RotatePointAround(p, ToPointF(SelCenter), prj->GetLayerAngle(k));
    const double nw = (mode == dmSizeTL || mode == dmSizeBL) ? R.Right - q.x() : q.x() - R.Left;
    const double nh = (mode == dmSizeTL || mode == dmSizeTR) ? R.Bottom - q.y() : q.y() - R.Top;
    // A drag that would make the frame narrower or lower than 8 pixels is ignored for this move.
    if (nw < 8 || nh < 8) return;
    double fx = std::max(nw / W0, 0.001), fy = std::max(nh / H0, 0.001);
    // The fixed corner (current) and the dragged one (at drag start): LT 0, LB 1, RT 2, RB 3.
    const int fixedIndex = mode == dmSizeTL ? 3 : mode == dmSizeTR ? 1 : mode == dmSizeBL ? 2 : 0;
    const int draggedIndex = 3 - fixedIndex;
    const TFloatPoint F = SelCorners[fixedIndex];
    QPointF P = p;
    if (keep) {
      const double t = W0 - nw, u = H0 - nh;
      // The axis with the larger relative change sets both factors; t and u are how far each side
      // shrank.
      if (std::abs(t / W0) > std::abs(u / H0))
        fy = fx;
      else
        fx = fy;
      const TFloatPoint S = SelCornersAtStart[draggedIndex];
      // The dragged corner is placed again by scaling its start position about the fixed corner: F
      // = (100, 100), S = (300, 200), fx = 1.5 gives P = (400, 250).
      P = QPointF(Round(F.X + (S.X - F.X) * fx), Round(F.Y + (S.Y - F.Y) * fx));
    }
    // The new centre is the midpoint of the fixed and dragged corners in page units: (P.x + F.x) /
    // 2 / W * 2 - 1.
    const double cx = (P.x() + F.X) / W - 1, cy = 1 - (P.y() + F.Y) / H;
    if (isGraph) {
      TalbImage* g = prj->GraphList().GetPhFile(k);
      // With Shift held the graphic's centre stays where it was and only the size changes.
      if (!(mods & Qt::ShiftModifier)) {
        g->X = cx;
        g->Y = cy;
      }
      // Sizes scale from their values at the press, so repeated moves do not compound.
      g->SetSize(DragStartSizeX * fx, DragStartSizeY * fy);
      fGraphResized = true;
      GraphPreview(k, prj->GetLayerAngle(k));
      RefreshSelCorners(1.0);
    } else {
      const int i = k - prj->FileListIndent();
      TalbPerson* person = prj->FileList().GetPhFile(i);
      person->X = cx;
      person->Y = cy;
      if (prj->isO2A(i))
        prj->O2A_Scale = DragStartSizeX * fx;
      else
        person->Scale = DragStartSizeX * fx;
      // The photo is queued for a full redraw; until then the canvas shows its old rendering
      // stretched.
      prj->ChangesList().AddEvent(i, ggPhoto, csAll);
      // The canvas still shows the old rendering, stretched.
      RefreshSelCorners(fx);
    }
    prj->SetChanged(true);
    SetSelectionLocation(CornersBox());
    return;
  }

  if (mode >= dmRotateTL && mode <= dmRotateBR) {
    RotationDragged = true;
    const double a = VectorAngle(p.x() - SelCenter.X, p.y() - SelCenter.Y);
    // VectorAngle gives radians; the change since the press is turned into whole degrees.
    RotationDelta = Round((DragStartAngle - a) / M_PI * 180);
    const int angle = DragStartLayerAngle + RotationDelta;
    if (prj->isGraphLayer(k)) {
      if (OnlyFrameOnRotate) {
        // With OnlyFrameOnRotate the layer is cleared to transparent, so only the frame turns
        // while dragging.
        fSelection->Bitmap.Clear(0x00FFFFFF);
        fSelection->Changed();
      } else {
        GraphPreview(k, angle);
      }
    } else {
      TakeDragPicture();
      RotateBitmapByAngle(CurLayerBmp, fSelection->Bitmap, angle);
      fSelection->Bitmap.DrawMode = TDrawMode::dmBlend;
      fSelection->Changed();
    }
    RefreshSelCorners(1.0);
    // Corners are read at the stored angle and then turned by the drag's change, so the outline
    // follows the pointer before the angle is committed.
    RotateCorners(SelCorners[0], SelCorners[1], SelCorners[2], SelCorners[3], RotationDelta);
    SetSelectionLocation(CornersBox());
  }
}

void TLayoutCanvas::MouseUpAt(QPoint, Qt::MouseButton, Qt::KeyboardModifiers) {
  MousePressed = false;
  TalbProject* prj = Project();
  int k = SelectedIndex();
  // The drag picture is dropped on every release, so the next drag builds it again.
  CurLayerBmp.Delete();
  fDragPictureTaken = false;
  if (prj && k >= 0 && !Editor_ScrollMode) {
    if (RotationDragged) {
      // The rotation is committed only now, from the angle at the press plus the dragged change;
      // the panels and the edit view are rebuilt from it.
      prj->SetLayerAngle(k, prj->GetLayerAngle(k) + RotationDelta);
      fTab.FillFontPanel();
      fTab.MakeEditView(true, false);
      if (RotationDelta != 0) prj->SetChanged(true);
    } else if (prj->isPhotoLayer(k)) {
      // Photos are redrawn after any drag, since a move or resize queued changes for them.
      fTab.MakeEditView(true, false);
    } else if (fGraphResized && prj->isGraphLayer(k)) {
      // The preview was drawn from a reduced picture: the graphic is drawn
      // again at its new size.
      prj->ChangesList().AddEvent(k, ggGraph, csAll);
      fTab.MakeEditView(true, false);
    }
    // Read again after MakeEditView, and the corners and frame refreshed only when a selection
    // remains.
    k = SelectedIndex();
    if (k >= 0) {
      RefreshSelCorners(1.0);
      RefreshSelFrame();
    }
  }
  // The drag flags are cleared after every release, including in scroll mode or with no selection.
  fGraphResized = false;
  RotationDragged = false;
  RotationDelta = 0;
  ivCanvas->update();
}

// ---- Overlay ----

namespace {

// A white 8 x 8 handle framed in grey, centred on corner c.
void DrawHandleSquare(QPainter& p, QPoint c) {
  const QRect square(c.x() - 4, c.y() - 4, 8, 8);
  p.fillRect(square, QColor(0xFF, 0xFF, 0xFF));
  p.setPen(QColor(0x7F, 0x7F, 0x7F));
  p.setBrush(Qt::NoBrush);
  p.drawRect(square.adjusted(0, 0, -1, -1));
}

}  // namespace

void TLayoutCanvas::PaintStage(TPaintContext& ctx) {
  const QSize vp = ctx.Map.Viewport();
  // Negative coordinates mean no pointer position has been recorded, so no crosshair is drawn.
  if (DrawSight && OldCanvasX >= 0 && OldCanvasY >= 0) {
    TStipple sight({0xFF888888, 0xFF888888, 0xFFFFFFFF});
    sight.Line(ctx.Buffer, QPoint(0, OldCanvasY), QPoint(vp.width() - 1, OldCanvasY), ctx.Exposed);
    // Starts the second line at the beginning of the stipple pattern.
    sight.Reset();
    sight.Line(ctx.Buffer, QPoint(OldCanvasX, 0), QPoint(OldCanvasX, vp.height() - 1), ctx.Exposed);
  }
  if (!fSelection || SelectedIndex() < 0) return;
  TStipple stipple({0xFF7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  // Ring order LT, RT, RB, LB.
  const TFloatPoint* ring[4] = {&SelCorners[0], &SelCorners[2], &SelCorners[3], &SelCorners[1]};
  QPoint pts[4];
  for (int i = 0; i < 4; ++i) {
    const QPointF c = ctx.Map.BitmapToControl(ToPointF(*ring[i]));
    pts[i] = QPoint(Round(c.x()), Round(c.y()));
  }
  for (int i = 0; i < 4; ++i)
    if (pts[i] == pts[(i + 1) % 4]) return;
  if (DrawSlices) {
    // With DrawSlices each edge becomes an infinite line clipped to the viewport, showing the
    // object's borders across the whole view.
    const TRect2D box = MakeRect2D(0, 0, vp.width() - 1, vp.height() - 1);
    const int edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    for (const auto& e : edges) {
      const std::optional<TSegment2D> s = ClipLineToRect(LineThroughPoints(pts[e[0]], pts[e[1]]), box);
      if (s)
        stipple.Line(ctx.Buffer, QPoint(Round(s->X1), Round(s->Y1)), QPoint(Round(s->X2), Round(s->Y2)),
                     ctx.Exposed);
    }
  } else {
    stipple.Reset();
    // Otherwise the four corners are joined as a closed outline.
    stipple.Polyline(ctx.Buffer, std::span<const QPoint>(pts, 4), true, ctx.Exposed);
  }
  ctx.Painter.save();
  // Handles are drawn without antialiasing so their 8-pixel squares stay sharp.
  ctx.Painter.setRenderHint(QPainter::Antialiasing, false);
  for (const QPoint& c : pts) DrawHandleSquare(ctx.Painter, c);
  ctx.Painter.restore();
}

// ---- Zoom, fit, scrolling ----

void TLayoutCanvas::ZoomInc() {
  if (!Project()) return;
  const double s = ivCanvas->Scale();
  // Zoom steps by 1.25 and stops at a scale of 20; the negated test also stops on NaN.
  if (!(s < 20)) return;
  // A manual zoom stops later resizes from refitting the page.
  fFitPending = false;
  ivCanvas->SetScale(s * 1.25);
  UpdateRulers(0);
}

void TLayoutCanvas::ZoomDec() {
  if (!Project()) return;
  const double s = ivCanvas->Scale();
  // The lower bound is a scale of 0.02.
  if (!(s > 0.02)) return;
  fFitPending = false;
  ivCanvas->SetScale(s / 1.25);
  UpdateRulers(0);
}

void TLayoutCanvas::FitScale() {
  fFitPending = true;
  ApplyFitScale();
}

void TLayoutCanvas::ApplyFitScale() {
  const int bw = ivCanvas->Bitmap.Width(), bh = ivCanvas->Bitmap.Height();
  if (bw <= 0 || bh <= 0) return;
  // Fits the whole bitmap with a 10% margin: a 800 x 600 view and a 2000 x 1000 bitmap give 0.9 *
  // min(0.4, 0.6) = 0.36.
  const double s = 0.9 * std::min(double(ivCanvas->width()) / bw, double(ivCanvas->height()) / bh);
  if (s > 0) ivCanvas->SetScale(s);
}

void TLayoutCanvas::FitPage() {
  if (ivCanvas->Bitmap.Empty()) return;
  FitScale();
  UpdateRulers(0);
}

void TLayoutCanvas::SetEditorScrollMode(bool on) {
  // Repeated calls with the same state change nothing, so the saved cursor is not overwritten.
  if (on == Editor_ScrollMode) return;
  // Hand scrolling starts only on this tab; it always ends.
  if (on && fCtx.Shell.ActiveTab() != tabLayout) return;
  Editor_ScrollMode = on;
  if (on) {
    Editor_OldCursor = ivCanvas->cursor();
    ivCanvas->setCursor(Qt::PointingHandCursor);
  } else {
    ivCanvas->setCursor(Editor_OldCursor);
  }
}

// ---- Rulers ----

namespace {

// One ruler's picture: `length` pixels along, the page from `a` to `b`
// (control pixels), `mm` whole millimetres long.
QImage RulerImage(Qt::Orientation o, int length, double a, double b, int mm, const QPalette& pal) {
  const bool horz = o == Qt::Horizontal;
  // The image covers at least the ruler's length and the page's full span.
  const int along = std::max(length, Round(b - a));
  const int across = kRulerThickness;
  QImage img = horz ? QImage(std::max(1, along), across, QImage::Format_RGB32)
                    : QImage(across, std::max(1, along), QImage::Format_RGB32);
  img.fill(pal.color(QPalette::Button));
  if (mm <= 0 || b <= a) return img;
  QPainter p(&img);
  // When the page starts before the control's edge, the image starts at the page instead, and
  // TRulerBar draws it with a negative offset.
  const double O = a < 0 ? -a : 0;
  // The band of the page: framed, filled one pixel in.
  const QRectF band = horz ? QRectF(QPointF(a + O, 3), QPointF(b + O, across - 3))
                           : QRectF(QPointF(3, a + O), QPointF(across - 3, b + O));
  const QRect bandPx = band.toAlignedRect();
  p.setPen(pal.color(QPalette::Mid));
  p.setBrush(Qt::NoBrush);
  p.drawRect(bandPx.adjusted(0, 0, -1, -1));
  const QRect inside = bandPx.adjusted(1, 1, -1, -1);
  p.fillRect(inside, pal.color(QPalette::Base));

  // k is control pixels per millimetre; the loop walks in 2.5 mm steps. A 210 mm page 420 pixels
  // wide gives k = 2 and n = 84.
  const double k = (b - a) / mm;
  const int n = Trunc(mm / 2.5);
  QFont font = p.font();
  font.setPixelSize(8);
  font.setBold(true);
  p.setFont(font);
  const QFontMetrics fm(font);
  const int w = horz ? fm.horizontalAdvance(QStringLiteral("22")) : fm.height();
  // w is the label size in pixels along the ruler. Above 4 mm only every other label is written,
  // above 6.4 mm the 2.5 mm ticks are dropped, and above 8 mm the 5 mm ticks too.
  const bool crowd = w > 4 * k, drop25 = w > 6.4 * k, drop5 = w > 8 * k;
  const QColor tick(0xBF, 0xBF, 0xBF);
  const QColor text = pal.color(QPalette::Disabled, QPalette::WindowText);
  const int lo = horz ? inside.top() : inside.left();
  const int hi = horz ? inside.bottom() : inside.right();
  auto drawTick = [&](int pos, int inset) {
    p.setPen(tick);
    if (horz)
      p.drawLine(pos, lo + inset, pos, hi - inset);
    else
      p.drawLine(lo + inset, pos, hi - inset, pos);
  };
  int label = 0;
  for (int i = 1; i < n; ++i) {
    // Step i sits i * 2.5 mm along; with k = 2 and the page starting at 30 pixels, i = 4 lies at
    // 20 + 30 = 50.
    const int pos = Round(i * 2.5 * k) + Round(std::max(a, 0.0));
    // Every fourth step is a whole centimetre, labelled with its count i / 4.
    if (i % 4 == 0) {
      const bool show = !crowd || label % 2 == 0;
      ++label;
      if (show) {
        const QString s = QString::number(i / 4);
        p.setPen(text);
        const int tw = fm.horizontalAdvance(s);
        if (horz)
          p.drawText(pos - tw / 2, lo + 2 + fm.ascent(), s);
        else
          p.drawText((lo + hi) / 2 - tw / 2, pos - fm.height() / 2 + fm.ascent(), s);
      } else if (drop25) {
        drawTick(pos, 6);
      }
    } else if (i % 2 == 1) {
      if (!drop25) drawTick(pos, 6);
    } else if (!drop5) {
      drawTick(pos, 4);
    }
  }
  return img;
}

}  // namespace

void TLayoutCanvas::UpdateRulers(int updVal) {
  const TalbProject* prj = Project();
  if (!prj) return;
  const QRectF page = ivCanvas->PictureRect();
  // updVal 0 redraws both rulers, 1 only the horizontal one and 2 only the vertical one.
  if (updVal == 0 || updVal == 1) {
    imgRulerHorz->Image =
        RulerImage(Qt::Horizontal, imgRulerHorz->width(), page.left(), page.right(), prj->PageWidth(), Panel->palette());
    imgRulerHorz->Offset = page.left() < 0 ? Round(page.left()) : 0;
    imgRulerHorz->update();
  }
  if (updVal == 0 || updVal == 2) {
    imgRulerVert->Image =
        RulerImage(Qt::Vertical, imgRulerVert->height(), page.top(), page.bottom(), prj->PageHeight(), Panel->palette());
    imgRulerVert->Offset = page.top() < 0 ? Round(page.top()) : 0;
    imgRulerVert->update();
  }
}
