/*
 * Geometry and mouse handling of the rubber band layer. DragStateAt turns a control point into a
 * drag state by its distance to the band's edges. MouseDown stores that state with the band's
 * location and the press point. Each MouseMove passes the start location and the total travel to
 * ProposeBandRect, which rebuilds the rectangle with HorzEdge, VertEdge and PlaceAxis. The result
 * goes through OnResizing, then SetLocation (which moves any child too), then OnUserChange.
 */
#include "widgets/rubberband_layer.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "widgets/stipple.h"

namespace {

// Which edge of an axis a drag state moves: -1 the left (top) one, +1 the
// right (bottom) one, 0 neither.
int HorzEdge(TRBDragState s) {
  switch (s) {
    case TRBDragState::SizeL:
    case TRBDragState::SizeTL:
    case TRBDragState::SizeBL:
      return -1;
    case TRBDragState::SizeR:
    case TRBDragState::SizeTR:
    case TRBDragState::SizeBR:
      return 1;
    default:
      return 0;
  }
}

// The same for the vertical axis: -1 for the top edge, +1 for the bottom one.
int VertEdge(TRBDragState s) {
  switch (s) {
    case TRBDragState::SizeT:
    case TRBDragState::SizeTL:
    case TRBDragState::SizeTR:
      return -1;
    case TRBDragState::SizeB:
    case TRBDragState::SizeBL:
    case TRBDragState::SizeBR:
      return 1;
    default:
      return 0;
  }
}

// Places a span of the given length on an axis: against the fixed edge, or
// about the old centre when no edge of the axis is dragged.
void PlaceAxis(int edge, double lo, double hi, double length, double& outLo, double& outHi) {
  // The low edge is dragged, so the high edge stays put and the span is rebuilt back from it.
  if (edge < 0) {
    outHi = hi;
    outLo = hi - length;
  } else if (edge > 0) {
    outLo = lo;
    outHi = lo + length;
  } else if (length == hi - lo) {
    outLo = lo;
    outHi = hi;
  } else {
    const double c = (lo + hi) / 2;
    outLo = c - length / 2;
    outHi = c + length / 2;
  }
}

}  // namespace

QRectF ProposeBandRect(const QRectF& start, TRBDragState state, QPointF delta, double minWidth, double minHeight,
                       double aspect) {
  // No drag leaves the rectangle as it was; a move only shifts it, with no minimum size, no aspect
  // and no normalising.
  if (state == TRBDragState::None) return start;
  if (state == TRBDragState::Move) return start.translated(delta);
  // Resizing works on the normalised rectangle, so width and height start non-negative and
  // left/top are the smaller coordinates.
  const QRectF s = start.normalized();
  const int hx = HorzEdge(state), vy = VertEdge(state);
  const double w0 = s.width(), h0 = s.height();
  minWidth = std::max(0.0, minWidth);
  minHeight = std::max(0.0, minHeight);
  // Dragging the low edge by +x shrinks the span: SizeL with width 100 and delta.x 30 gives width
  // 70. Dragging the high edge adds the delta instead.
  double w = hx < 0 ? w0 - delta.x() : hx > 0 ? w0 + delta.x() : w0;
  double h = vy < 0 ? h0 - delta.y() : vy > 0 ? h0 + delta.y() : h0;
  // The minimums were clamped at 0, so a drag past the opposite edge stops at zero width or height
  // rather than flipping the band.
  w = std::max(w, minWidth);
  h = std::max(h, minHeight);
  if (aspect > 0) {
    if (hx != 0 && vy != 0) {
      // A corner follows the axis that moved more, relative to its size.
      const double rw = w0 > 0 ? std::abs(w - w0) / w0 : std::abs(w - w0);
      const double rh = h0 > 0 ? std::abs(h - h0) / h0 : std::abs(h - h0);
      if (rw >= rh)
        h = w / aspect;
      else
        w = h * aspect;
    } else if (hx != 0) {
      // A horizontal side drag derives the height, which PlaceAxis then centres, because that axis
      // has no dragged edge.
      h = w / aspect;
    } else {
      w = h * aspect;
    }
    // The aspect step may have pushed a side below its minimum. Raising it and recomputing the
    // other side keeps the ratio, and since this only grows sizes the other minimum still holds.
    if (w < minWidth) {
      w = minWidth;
      h = w / aspect;
    }
    if (h < minHeight) {
      h = minHeight;
      w = h * aspect;
    }
  }
  double l, r, t, b;
  // Each axis is placed against its fixed edge, or centred when neither of its edges is dragged.
  PlaceAxis(hx, s.left(), s.right(), w, l, r);
  PlaceAxis(vy, s.top(), s.bottom(), h, t, b);
  return QRectF(QPointF(l, t), QPointF(r, b));
}

Qt::CursorShape CursorForDragState(TRBDragState state) {
  switch (state) {
    case TRBDragState::Move:
      return Qt::SizeAllCursor;
    case TRBDragState::SizeL:
    case TRBDragState::SizeR:
      return Qt::SizeHorCursor;
    case TRBDragState::SizeT:
    case TRBDragState::SizeB:
      return Qt::SizeVerCursor;
    case TRBDragState::SizeTL:
    case TRBDragState::SizeBR:
      return Qt::SizeFDiagCursor;
    case TRBDragState::SizeTR:
    case TRBDragState::SizeBL:
      return Qt::SizeBDiagCursor;
    case TRBDragState::None:
      break;
  }
  return Qt::ArrowCursor;
}

// The band copies the child's location and Scaled flag so that both use one coordinate space;
// Update runs even when the child is cleared.
void TRubberbandLayer::SetChildLayer(TPositionedLayer* child) {
  fChild = child;
  if (child) {
    Location = child->Location;
    Scaled = child->Scaled;
  }
  Update();
}

void TRubberbandLayer::SetLocation(const QRectF& r) {
  Location = r;
  // The child's Location field is written and the child notified directly, before the band's own
  // update.
  if (fChild) {
    fChild->Location = r;
    fChild->Update();
  }
  Update();
}

// The collection calls this on every other layer before deleting a layer, so the band drops its
// child pointer before the child is destroyed.
void TRubberbandLayer::LayerRemoved(TCustomLayer* layer) {
  if (layer == fChild) fChild = nullptr;
}

// Distances are in control pixels, measured from the band mapped through `map`; the grip distance
// is at least 1 even when HandleSize is zero or negative.
TRBDragState TRubberbandLayer::DragStateAt(const TViewMapping& map, QPointF p) const {
  const QRectF r = BandRect(map).normalized();
  const double g = std::max(1, HandleSize);
  const double dl = std::abs(p.x() - r.left()), dr = std::abs(p.x() - r.right());
  const double dt = std::abs(p.y() - r.top()), db = std::abs(p.y() - r.bottom());
  // The nearer edge of each axis within grip distance; on a band narrower
  // than the grip the far edge wins a tie, so that it can still be widened.
  const int hx = std::min(dl, dr) > g ? 0 : (dl < dr ? -1 : 1);
  const int vy = std::min(dt, db) > g ? 0 : (dt < db ? -1 : 1);
  // These check whether the point lies along the band's extent, grip included, so that a side is
  // taken only beside its edge. Example: band 0..100 x 0..50, grip 3, point (2, 40): dl 2 picks
  // the left edge, dt 40 and db 10 are beyond the grip, inY holds, so the result is SizeL.
  const bool inX = p.x() >= r.left() - g && p.x() <= r.right() + g;
  const bool inY = p.y() >= r.top() - g && p.y() <= r.bottom() + g;
  // A corner needs both axes within the grip; without corner handles such a point falls through to
  // the side test.
  if ((Handles & TRBHandle::Corners) && hx != 0 && vy != 0) {
    if (hx < 0) return vy < 0 ? TRBDragState::SizeTL : TRBDragState::SizeBL;
    return vy < 0 ? TRBDragState::SizeTR : TRBDragState::SizeBR;
  }
  if (Handles & TRBHandle::Sides) {
    const bool horz = hx != 0 && inY, vert = vy != 0 && inX;
    // Near a corner without corner handles the nearer edge takes it.
    const bool takeHorz = horz && (!vert || std::min(dl, dr) <= std::min(dt, db));
    if (takeHorz) return hx < 0 ? TRBDragState::SizeL : TRBDragState::SizeR;
    if (vert) return vy < 0 ? TRBDragState::SizeT : TRBDragState::SizeB;
  }
  // The inside is half-open, as in TPositionedLayer::HitTest. A point within the grip but outside
  // the rectangle starts nothing when neither side nor corner handles are set.
  if ((Handles & TRBHandle::Center) && p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() &&
      p.y() < r.bottom())
    return TRBDragState::Move;
  return TRBDragState::None;
}

// With resize handles the rectangle grows by the grip plus one pixel on each side, so handle
// squares drawn on the corners lie inside it: HandleSize 3 gives 4 pixels.
QRectF TRubberbandLayer::ControlRect(const TViewMapping& map) const {
  const QRectF r = BandRect(map).normalized();
  if (!HasResizeHandles()) return r;
  const double g = std::max(1, HandleSize) + 1;
  return r.adjusted(-g, -g, g, g);
}

// The inside counts as a hit even without the Center handle, so the band takes the press although
// DragStateAt gives None and nothing moves.
bool TRubberbandLayer::HitTest(const TViewMapping& map, QPointF p) const {
  if (DragStateAt(map, p) != TRBDragState::None) return true;
  // The widened rectangle only tells the painter where the handles may reach.
  const QRectF r = BandRect(map).normalized();
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Outside every handle the layer's own Cursor is returned, possibly empty. A move uses that Cursor
// when one is set, else the four-way arrow; a resize always shows its sizing shape.
std::optional<QCursor> TRubberbandLayer::CursorAt(const TViewMapping& map, QPointF p) const {
  const TRBDragState s = DragStateAt(map, p);
  if (s == TRBDragState::None) return Cursor;
  if (s == TRBDragState::Move) return Cursor ? *Cursor : QCursor(Qt::SizeAllCursor);
  return QCursor(CursorForDragState(s));
}

void TRubberbandLayer::Paint(TPaintContext& ctx) {
  RunPaintHandler(ctx);
  const QRectF r = BandRect(ctx.Map).normalized();
  // The edges are rounded to whole pixels, and a frame is drawn only with at least one pixel in
  // each direction.
  const int l = Round(r.left()), t = Round(r.top()), rr = Round(r.right()), b = Round(r.bottom());
  if ((Handles & TRBHandle::Frame) && rr > l && b > t) {
    // The frame is stippled straight into the buffer image, not drawn with the painter.
    TStipple stipple(FrameStipple, FrameStippleStep);
    stipple.FrameRect(ctx.Buffer, QRect(l, t, rr - l, b - t), ctx.Exposed);
  }
  // With HandleSize 0 or below no squares are drawn, although the one-pixel grip still works.
  if (HandleSize <= 0 || !HasResizeHandles()) return;
  std::vector<QPoint> points;
  if (Handles & TRBHandle::Corners) points.insert(points.end(), {{l, t}, {rr, t}, {rr, b}, {l, b}});
  if (Handles & TRBHandle::Sides) {
    const int cx = (l + rr) / 2, cy = (t + b) / 2;
    points.insert(points.end(), {{cx, t}, {rr, cy}, {cx, b}, {l, cy}});
  }
  QPainter& p = ctx.Painter;
  p.save();
  // The handles are drawn in plain control pixels, clipped to the exposed area, with source-over
  // blending; save and restore keep these settings from reaching later drawing.
  p.resetTransform();
  p.setClipRect(ctx.Exposed);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QColor fill = QColor::fromRgba(HandleFill), frame = QColor::fromRgba(HandleFrame);
  const int side = 2 * HandleSize;
  for (const QPoint& c : points) {
    // Each handle is a square of side 2 * HandleSize around its point: HandleSize 3 gives 6
    // pixels, from c - 3 to c + 2.
    const QRect sq(c.x() - HandleSize, c.y() - HandleSize, side, side);
    p.fillRect(sq, fill);
    // The one-pixel outline is full top and bottom rows, then the left and right columns without
    // the corner pixels the rows already drew.
    p.fillRect(QRect(sq.left(), sq.top(), side, 1), frame);
    p.fillRect(QRect(sq.left(), sq.bottom(), side, 1), frame);
    p.fillRect(QRect(sq.left(), sq.top() + 1, 1, side - 2), frame);
    p.fillRect(QRect(sq.right(), sq.top() + 1, 1, side - 2), frame);
  }
  p.restore();
}

void TRubberbandLayer::MouseDown(const TLayerMouseEvent& e, const TViewMapping& map) {
  if (e.Button != Qt::LeftButton) return;
  // The press fixes the drag state for the whole drag; a press outside every handle leaves it
  // None, so the later moves do nothing.
  fDrag = DragStateAt(map, e.ControlPos);
  fDragStartLocation = Location;
  // The press point is kept in the band's coordinates (bitmap ones when Scaled), matching
  // Location, so the deltas are in the same units.
  fDragStartPoint = LayerPoint(map, e.ControlPos);
}

void TRubberbandLayer::MouseMove(const TLayerMouseEvent& e, const TViewMapping& map) {
  if (fDrag == TRBDragState::None) return;
  // A band hidden or made deaf while it was held lets go.
  if (!Visible || !MouseEvents || !(e.Buttons & Qt::LeftButton)) {
    fDrag = TRBDragState::None;
    return;
  }
  // The delta is measured from the press, not from the previous move, so each proposal is derived
  // afresh from the start location.
  const QPointF delta = LayerPoint(map, e.ControlPos) - fDragStartPoint;
  QRectF proposed = ProposeBandRect(fDragStartLocation, fDrag, delta, MinWidth, MinHeight, AspectRatio);
  if (OnResizing) OnResizing(fDragStartLocation, proposed, fDrag, e.Modifiers);
  // Only a real change moves the band and reaches OnUserChange, judged on the rectangle as
  // OnResizing left it.
  if (proposed == Location) return;
  SetLocation(proposed);
  if (OnUserChange) OnUserChange();
}

void TRubberbandLayer::MouseUp(const TLayerMouseEvent& e, const TViewMapping&) {
  // The drag ends when the left button is the one released, or when the event shows it is no
  // longer held.
  if (e.Button == Qt::LeftButton || !(e.Buttons & Qt::LeftButton)) fDrag = TRBDragState::None;
}
