/*
 * Implements the image view widget. Every change of scale, offset or mode goes through Apply,
 * which stores the new mapping, syncs the scroll bars, requests a repaint and emits scaleChanged
 * or scrolled only when something actually moved. Painting renders the exposed part of the
 * viewport into an off-screen RGB32 buffer in a fixed order (ground, BelowBitmap stage, scaled
 * bitmap, BelowLayers stage, each visible layer, AboveLayers stage) and then copies it to the
 * widget. While a button is held, mouse events go to the captured layer; otherwise they go to the
 * layer hit-tested under the pointer, which also decides the cursor shown. Owner signals and layer
 * handlers run inside Guarded, so their exceptions are logged and go no further.
 */
#include "widgets/image_view32.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/base/numeric.h"
#include "core/pixel/resample.h"

namespace {

// Signals and layer handlers run owners' code; nothing they throw may reach
// the event loop.
template <class F>
void Guarded(const char* what, F&& f) {
  // std::exception is caught first so its message can be logged; anything else is logged with the
  // stage name only.
  try {
    f();
  } catch (const std::exception& e) {
    qWarning("Image view %s failed: %s", what, e.what());
  } catch (...) {
    qWarning("Image view %s failed", what);
  }
}

}  // namespace

TImgView32::TImgView32(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background before paintEvent, because paintEvent draws every exposed
  // viewport pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Tracking delivers moves with no button held, which mouseMoveEvent needs in order to switch
  // cursors per layer.
  setMouseTracking(true);
  fHorzBar = new QScrollBar(Qt::Horizontal, this);
  fVertBar = new QScrollBar(Qt::Vertical, this);
  fHorzBar->hide();
  fVertBar->hide();
  fHorzBar->setCursor(Qt::ArrowCursor);
  fVertBar->setCursor(Qt::ArrowCursor);
  // Both bars report moves through ScrollBarMoved, which ignores values set by SyncScrollBars by
  // checking fSyncingBars.
  connect(fHorzBar, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
  connect(fVertBar, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
  // The cursor in force at construction becomes the owner cursor, shown wherever no layer supplies
  // its own.
  fOwnerCursor = cursor();
}

TImgView32::~TImgView32() = default;

TBitmapLayer* TImgView32::AddLayer() { return Layers.Add<TBitmapLayer>(); }

// A size or mode change can move the whole picture, so every cached scaled copy is dropped and the
// bars are resynced before the repaint.
void TImgView32::Changed() {
  fCache.Invalidate();
  for (const auto& layer : Layers)
    if (auto* b = dynamic_cast<TBitmapLayer*>(layer.get())) b->Changed();
  SyncScrollBars();
  update();
}

void TImgView32::Changed(const QRect& bitmapArea) {
  // Only the cache entries for bitmapArea are dropped; the repaint rectangle is that area in
  // control coordinates, aligned outward and grown by one more pixel on each side.
  fCache.Invalidate(bitmapArea);
  const QRectF r = Mapping().BitmapToControl(QRectF(bitmapArea));
  update(r.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// ---- Scale and scrolling ----

TViewMapping TImgView32::Mapping() const {
  // Builds a fresh snapshot of the current state on each call; callers that need one consistent
  // mapping across several steps take it once and pass it on.
  TViewMapping m;
  m.BitmapSize = QSize(Bitmap.Width(), Bitmap.Height());
  m.ControlSize = size();
  m.Mode = ScaleMode;
  m.Scale = fScale;
  m.Offset = fOffset;
  m.ScrollBarExtent = ScrollBars ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
  return m;
}

// The requested mapping is compared with the current one. scaleChanged fires only when the
// effective scale differs; scrolled fires when the scale, the picture origin or the viewport
// changed. Zooming to 2.0 while already at 2.0 with the same offset emits neither.
void TImgView32::Apply(const TViewMapping& m) {
  const TViewMapping before = Mapping();
  const bool rescaled = m.EffectiveScale() != before.EffectiveScale();
  ScaleMode = m.Mode;
  fScale = m.Scale;
  fOffset = m.Offset;
  const TViewMapping after = Mapping();
  const bool moved = after.Origin() != before.Origin() || after.Viewport() != before.Viewport();
  SyncScrollBars();
  update();
  // Signals go out last, after the state, bars and repaint request are in place, so handlers
  // reading Scale() or the offsets see the new values.
  if (rescaled) Guarded("scale handler", [this] { emit scaleChanged(); });
  if (moved || rescaled) Guarded("scroll handler", [this] { emit scrolled(); });
}

void TImgView32::SetScale(double scale) {
  // Zooms about the viewport centre: a 400×300 viewport zooms about control point (200, 150).
  const QSize vp = ViewportSize();
  ZoomAbout(scale, QPointF(vp.width() / 2.0, vp.height() / 2.0));
}

void TImgView32::ZoomAbout(double scale, QPointF controlPoint) {
  // Rejects zero, negative, NaN (it fails scale > 0) and infinite scales before they reach the
  // mapping.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  Apply(Mapping().ZoomedAbout(scale, controlPoint));
}

void TImgView32::ScrollToCenter(QPointF bitmapPoint) { Apply(Mapping().CenteredOn(bitmapPoint)); }

void TImgView32::Scroll(double dx, double dy) { Apply(Mapping().Scrolled(dx, dy)); }

void TImgView32::SetOffset(QPointF offset) { Apply(Mapping().WithOffset(offset)); }

void TImgView32::SyncScrollBars() {
  const TViewMapping m = Mapping();
  const QSize vp = m.Viewport();
  const int ext = m.ScrollBarExtent;
  // setRange and setValue emit valueChanged; the flag keeps ScrollBarMoved from feeding these
  // values back into Apply.
  fSyncingBars = true;
  const bool h = m.HorzScrollBar(), v = m.VertScrollBar();
  if (h) {
    // The horizontal bar sits below the viewport across its width and the vertical one to its
    // right across its height; each bar's range is the scrollable extent and its page step the
    // visible extent, at least 1.
    fHorzBar->setGeometry(0, vp.height(), vp.width(), ext);
    fHorzBar->setRange(0, m.HorzRange());
    fHorzBar->setPageStep(std::max(1, vp.width()));
    fHorzBar->setSingleStep(ScrollIncrement());
    fHorzBar->setValue(m.HorzPosition());
  }
  if (v) {
    fVertBar->setGeometry(vp.width(), 0, ext, vp.height());
    fVertBar->setRange(0, m.VertRange());
    fVertBar->setPageStep(std::max(1, vp.height()));
    fVertBar->setSingleStep(ScrollIncrement());
    fVertBar->setValue(m.VertPosition());
  }
  // Visibility is set after geometry and values, so a bar that appears already shows the right
  // position; a hidden bar keeps its old values.
  fHorzBar->setVisible(h);
  fVertBar->setVisible(v);
  fSyncingBars = false;
}

// A bar's value is how far the picture has scrolled, so the origin is its negative: a horizontal
// value of 120 puts the picture's left edge at x = -120. An axis without a bar keeps its current
// origin.
void TImgView32::ScrollBarMoved() {
  if (fSyncingBars) return;
  const TViewMapping m = Mapping();
  QPointF o = m.Origin();
  if (m.HorzScrollBar()) o.setX(-fHorzBar->value());
  if (m.VertScrollBar()) o.setY(-fVertBar->value());
  Apply(m.WithOffset(o));
}

// ---- Painting ----

void TImgView32::EmitStage(TPaintContext& ctx, TPaintStage stage) {
  // Saving and restoring around the signal keeps pen, transform or clip changes made by a receiver
  // from leaking into the next stage or the bitmap drawing.
  ctx.Painter.save();
  Guarded("paint stage", [&] { emit paintStage(ctx, stage); });
  ctx.Painter.restore();
}

void TImgView32::RenderArea(const TViewMapping& map, const QRect& area) {
  const QSize vp = map.Viewport();
  if (vp.isEmpty()) return;
  // The buffer is reallocated only when the viewport size changes; if allocation fails, nothing is
  // rendered and paintEvent skips its copy.
  if (fBuffer.size() != vp) {
    fBuffer = QImage(vp, QImage::Format_RGB32);
    if (fBuffer.isNull()) return;
  }
  // Clamping to the buffer also covers Render calls whose area reaches outside the viewport.
  const QRect a = area.intersected(fBuffer.rect());
  if (a.isEmpty()) return;
  TBitmapDraw d;
  d.Bitmap = &Bitmap;
  d.Target = map.PictureRect();
  d.Mode = Bitmap.DrawMode;
  d.MasterAlpha = Bitmap.MasterAlpha;
  d.Filter = BitmapDisplayFilter ? &BitmapDisplayFilter : nullptr;
  d.Cache = &fCache;
  QPainter p(&fBuffer);
  p.setClipRect(a);
  // The ground under a picture that will cover it pixel for pixel is not
  // painted first, unless an owner draws there before the picture.
  QRegion ground(a);
  // Any connected paintStage receiver counts, whichever stages it draws in, because the check
  // cannot tell stages apart.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TImgView32::paintStage)))
    ground -= QRegion(OpaqueCover(d).intersected(a));
  // The region is filled as its set of non-overlapping rectangles, one fill each.
  for (const QRect& r : ground) p.fillRect(r, Ground);
  TPaintContext ctx{p, fBuffer, map, a};
  EmitStage(ctx, TPaintStage::BelowBitmap);
  // DrawScaledBitmap applies the owner's display filter, so it is guarded like the other owner
  // code.
  Guarded("bitmap filter", [&] { DrawScaledBitmap(p, fBuffer, a, d); });
  EmitStage(ctx, TPaintStage::BelowLayers);
  // Layers are painted in collection order, so later layers appear above earlier ones; each gets
  // its own saved painter state.
  for (const auto& layer : Layers) {
    if (!layer->Visible) continue;
    // A layer known to lie elsewhere and without a handler of its own is skipped.
    const QRectF r = layer->ControlRect(map);
    // An empty ControlRect gives no extent to test against, so such a layer is always painted.
    if (!layer->OnPaint && !r.isEmpty() && !r.intersects(QRectF(a))) continue;
    p.save();
    Guarded("layer paint", [&] { layer->Paint(ctx); });
    p.restore();
  }
  EmitStage(ctx, TPaintStage::AboveLayers);
}

const QImage& TImgView32::Render(const QRect& area) {
  const TViewMapping m = Mapping();
  // An empty area means the whole viewport; the mapping is computed here, so rendering does not
  // depend on a prior paint.
  RenderArea(m, area.isEmpty() ? QRect(QPoint(0, 0), m.Viewport()) : area);
  return fBuffer;
}

void TImgView32::paintEvent(QPaintEvent* e) {
  const TViewMapping m = Mapping();
  const QSize vp = m.Viewport();
  QPainter wp(this);
  // The exposed rectangle is cut to the viewport; the scroll bars are child widgets and paint
  // themselves.
  const QRect area = e->rect().intersected(QRect(QPoint(0, 0), vp));
  if (!area.isEmpty()) {
    RenderArea(m, area);
    // The size check skips the copy when the buffer could not be allocated for this viewport.
    if (fBuffer.size() == vp) wp.drawImage(area.topLeft(), fBuffer, area);
  }
  // The square between two scroll bars.
  if (m.HorzScrollBar() && m.VertScrollBar())
    wp.fillRect(QRect(vp.width(), vp.height(), width() - vp.width(), height() - vp.height()),
                palette().color(QPalette::Window));
}

void TImgView32::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A new control size changes the viewport and the fitted scale, so the bars are laid out again.
  // This path bypasses Apply, so no scrolled or scaleChanged is emitted here.
  SyncScrollBars();
}

void TImgView32::LayerChanged(TCustomLayer*) { update(); }

void TImgView32::LayerRemoving(TCustomLayer* layer) {
  // Dropping the capture keeps later move and release events from reaching a layer that is being
  // removed.
  if (fCapture == layer) fCapture = nullptr;
  update();
}

// ---- Mouse, wheel and keys ----

TLayerMouseEvent TImgView32::MakeEvent(const TViewMapping& map, const QMouseEvent* e, TCustomLayer* layer) const {
  TLayerMouseEvent ev;
  ev.Button = e->button();
  ev.Buttons = e->buttons();
  ev.Modifiers = e->modifiers();
  ev.ControlPos = e->position();
  // Both bitmap positions come from the same mapping the caller hit-tested with, so position and
  // layer agree.
  ev.BitmapPos = map.ControlToBitmap(ev.ControlPos);
  ev.BitmapPixel = map.BitmapPixelAt(ev.ControlPos);
  ev.Layer = layer;
  return ev;
}

void TImgView32::Press(QMouseEvent* e, bool doubleClick) {
  const TViewMapping m = Mapping();
  // A press with no other button held starts a new capture (a release lost to
  // a popup leaves no stale one behind).
  const bool fresh = !fCapturing || (e->buttons() & ~e->button()) == Qt::NoButton;
  // With the left button held and the right one pressed, buttons() minus button() still contains
  // left, so the press joins the existing capture layer.
  TCustomLayer* layer = fresh ? Layers.HitTest(m, e->position()) : fCapture;
  fCapturing = true;
  fCapture = layer;
  TLayerMouseEvent ev = MakeEvent(m, e, layer);
  ev.DoubleClick = doubleClick;
  Guarded("mouse handler", [&] { emit mouseDown(ev); });
  // The owner may have removed, hidden or silenced the layer meanwhile.
  if (fCapture && fCapture->Visible && fCapture->MouseEvents) {
    // The layer's handler gets a fresh Mapping(), because mouseDown receivers may have scrolled or
    // zoomed in the meantime.
    TCustomLayer* target = fCapture;
    Guarded("layer mouse handler", [&] { target->MouseDown(ev, Mapping()); });
  }
  e->accept();
}

void TImgView32::mousePressEvent(QMouseEvent* e) { Press(e, false); }

void TImgView32::mouseDoubleClickEvent(QMouseEvent* e) { Press(e, true); }

void TImgView32::mouseMoveEvent(QMouseEvent* e) {
  const TViewMapping m = Mapping();
  // While a button is held, the captured layer gets the move even outside its area and the cursor
  // stays unchanged. Otherwise the layer under the pointer only sets the cursor and no layer
  // handler runs; the signal fires in both cases.
  const bool held = fCapturing && e->buttons() != Qt::NoButton;
  TCustomLayer* layer = held ? fCapture : Layers.HitTest(m, e->position());
  if (!held) ShowCursorOf(m, e->position(), layer);
  const TLayerMouseEvent ev = MakeEvent(m, e, layer);
  if (held && layer) Guarded("layer mouse handler", [&] { layer->MouseMove(ev, m); });
  Guarded("mouse handler", [&] { emit mouseMove(ev); });
  e->accept();
}

void TImgView32::mouseReleaseEvent(QMouseEvent* e) {
  const TViewMapping m = Mapping();
  TCustomLayer* layer = fCapturing ? fCapture : Layers.HitTest(m, e->position());
  const TLayerMouseEvent ev = MakeEvent(m, e, layer);
  // The layer's MouseUp runs before capture ends and before the mouseUp signal.
  if (layer) Guarded("layer mouse handler", [&] { layer->MouseUp(ev, m); });
  // Capture ends only when the last button is up, so releasing one of two held buttons keeps it.
  if (e->buttons() == Qt::NoButton) {
    fCapturing = false;
    fCapture = nullptr;
  }
  Guarded("mouse handler", [&] { emit mouseUp(ev); });
  if (!fCapturing) {
    // The cursor is recomputed with a fresh mapping, because the handlers may have moved the
    // picture or the layers.
    const TViewMapping after = Mapping();
    ShowCursorOf(after, e->position(), Layers.HitTest(after, e->position()));
  }
  e->accept();
}

void TImgView32::wheelEvent(QWheelEvent* e) {
  const TViewMapping m = Mapping();
  TViewWheelEvent ev;
  ev.AngleDelta = e->angleDelta();
  ev.Modifiers = e->modifiers();
  ev.ControlPos = e->position();
  ev.BitmapPos = m.ControlToBitmap(ev.ControlPos);
  // Receivers get the first chance at the turn; only an unhandled turn scrolls the view.
  Guarded("wheel handler", [&] { emit mouseWheel(ev); });
  if (ev.Handled) {
    e->accept();
    return;
  }
  // Unhandled: one notch scrolls three steps, sideways with Shift or for a
  // horizontal wheel.
  const bool sideways = (e->modifiers() & Qt::ShiftModifier) || ev.AngleDelta.y() == 0;
  const int delta = ev.AngleDelta.y() != 0 ? ev.AngleDelta.y() : ev.AngleDelta.x();
  // One notch down gives angleDelta.y = -120, so steps = 120 / 120 × 3 × 16 = 48 control pixels,
  // showing more of the bottom.
  const double steps = -delta / 120.0 * 3 * ScrollIncrement();
  const QPointF before = m.Origin();
  // Scrolling is attempted only along an axis that has something to scroll.
  if ((sideways && m.HorzRange() > 0) || (!sideways && m.VertRange() > 0))
    sideways ? Scroll(steps, 0) : Scroll(0, steps);
  // The event is accepted only if the origin really moved, so a view at its limit lets the wheel
  // go on to the parent.
  if (Mapping().Origin() != before)
    e->accept();
  else
    e->ignore();
}

void TImgView32::keyPressEvent(QKeyEvent* e) {
  // Ignoring first means only a receiver that calls accept() stops the key; otherwise the base
  // class passes it to the parent.
  e->ignore();
  Guarded("key handler", [&] { emit keyDown(e); });
  if (!e->isAccepted()) QWidget::keyPressEvent(e);
}

void TImgView32::keyReleaseEvent(QKeyEvent* e) {
  e->ignore();
  Guarded("key handler", [&] { emit keyUp(e); });
  if (!e->isAccepted()) QWidget::keyReleaseEvent(e);
}

void TImgView32::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  Guarded("mouse handler", [&] { emit mouseEnter(); });
}

void TImgView32::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  Guarded("mouse handler", [&] { emit mouseLeave(); });
}

// ---- Cursors ----

bool TImgView32::event(QEvent* e) {
  // A cursor set from outside is the owner's; it shows wherever no layer
  // shows its own.
  if (e->type() == QEvent::CursorChange && !fSettingCursor) fOwnerCursor = cursor();
  return QWidget::event(e);
}

void TImgView32::SetShownCursor(const QCursor& c) {
  const QCursor now = cursor();
  // The call is skipped when the shape is unchanged, except for bitmap cursors, which all share
  // one shape value and cannot be compared this way.
  if (now.shape() == c.shape() && c.shape() != Qt::BitmapCursor) return;
  // The flag marks the resulting CursorChange as the view's own, so event() does not take it as
  // the owner cursor.
  fSettingCursor = true;
  setCursor(c);
  fSettingCursor = false;
}

void TImgView32::ShowCursorOf(const TViewMapping& map, QPointF pos, TCustomLayer* layer) {
  std::optional<QCursor> c;
  // With no layer, or a layer that returns no cursor, the owner's cursor is shown.
  if (layer) c = layer->CursorAt(map, pos);
  SetShownCursor(c ? *c : fOwnerCursor);
}

// ---- Flattening ----

TBitmap32 FlateLayers(const TImgView32& view) {
  // Works on a copy, so the view's bitmap is left unchanged; layers are drawn in collection order.
  TBitmap32 out = view.Bitmap;
  if (out.Empty()) return out;
  for (const auto& item : view.Layers) {
    const auto* layer = dynamic_cast<const TBitmapLayer*>(item.get());
    if (!layer || !layer->Visible || !layer->Scaled || layer->Bitmap.Empty()) continue;
    const QRectF loc = layer->Location;
    // Edges are truncated one by one: a location from 10.7 to 50.2 gives l = 10 and r = 50, a
    // width of 40. A layer that has no whole pixel left after truncation is skipped.
    const int l = Trunc(loc.left()), t = Trunc(loc.top()), r = Trunc(loc.right()), b = Trunc(loc.bottom());
    if (r <= l || b <= t) continue;
    // Drawn with the layer bitmap's own draw mode, master alpha and resampler.
    StretchDraw(out, QRect(l, t, r - l, b - t), layer->Bitmap);
  }
  return out;
}
