/*
 * Turns a TViewMapping's sizes, mode, scale and offset into the picture's placement, and maps
 * points and rectangles between control and bitmap coordinates. Every result is recomputed from
 * the fields on each call; nothing is cached. EffectiveScale feeds the scroll bar tests, those
 * give Viewport, and Viewport with the scale gives Origin, which every mapping, range and position
 * builds on. The With, Zoomed, Centered and Scrolled methods return changed copies whose Offset is
 * already clamped.
 */
#include "widgets/view_mapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/numeric.h"

namespace {

// Origin of one axis: centred when the picture is not larger than the
// viewport, else the wanted offset kept between (viewport - size) and 0.
double AxisOrigin(double viewport, double size, double wanted) {
  // Example: viewport 400, size 1000 gives a clamp range of -600 .. 0, so a wanted 50 becomes 0
  // and -700 becomes -600.
  if (size <= viewport) return (viewport - size) / 2;
  return ClampDouble(wanted, viewport - size, 0.0);
}

int AxisRange(double viewport, double size) {
  if (size <= viewport) return 0;
  // The overshoot is rounded up and capped at the int maximum so that a huge scale cannot overflow
  // the cast; for example, 1000.4 - 400 gives 601.
  return std::max(0, static_cast<int>(std::min(std::ceil(size - viewport), 2147483647.0)));
}

// Whether the bar along one axis is shown (the horizontal bar runs along the
// width): only at a set scale, when the picture is longer than the control
// along the axis, or when the other bar narrows the control enough to make it
// so.
bool ScrollBarNeeded(const TViewMapping& m, bool horizontal) {
  if (m.Mode != TScaleMode::Scale || m.ScrollBarExtent <= 0 || m.BitmapSize.isEmpty()) return false;
  double along = m.BitmapSize.width() * m.Scale, across = m.BitmapSize.height() * m.Scale;
  int alongControl = m.ControlSize.width(), acrossControl = m.ControlSize.height();
  if (!horizontal) {
    std::swap(along, across);
    std::swap(alongControl, acrossControl);
  }
  if (along > alongControl) return true;
  // Example: with a 500x500 control and 16-pixel bars, a picture 490 wide and 600 tall needs a
  // vertical bar, which leaves 484 across, so 490 also needs a horizontal one.
  return across > acrossControl && along > alongControl - m.ScrollBarExtent;
}

}  // namespace

double TViewMapping::EffectiveScale() const {
  if (Mode == TScaleMode::Scale) return Scale;
  if (BitmapSize.width() <= 0 || BitmapSize.height() <= 0) return 0;
  // Negative control sizes count as 0. Example: a 1000x500 bitmap in a 400x400 control fits at
  // min(0.4, 0.8) = 0.4.
  const double s = std::min(double(std::max(0, ControlSize.width())) / BitmapSize.width(),
                            double(std::max(0, ControlSize.height())) / BitmapSize.height());
  return Mode == TScaleMode::Shrink ? std::min(s, 1.0) : s;
}

bool TViewMapping::HorzScrollBar() const { return ScrollBarNeeded(*this, true); }

bool TViewMapping::VertScrollBar() const { return ScrollBarNeeded(*this, false); }

QSize TViewMapping::Viewport() const {
  int w = ControlSize.width(), h = ControlSize.height();
  // Each bar test looks at the whole control and already allows for the other bar, so subtracting
  // both here does not loop.
  if (VertScrollBar()) w -= ScrollBarExtent;
  if (HorzScrollBar()) h -= ScrollBarExtent;
  return QSize(std::max(0, w), std::max(0, h));
}

QPointF TViewMapping::Origin() const {
  const double s = EffectiveScale();
  const QSize vp = Viewport();
  return QPointF(AxisOrigin(vp.width(), BitmapSize.width() * s, Offset.x()),
                 AxisOrigin(vp.height(), BitmapSize.height() * s, Offset.y()));
}

QRectF TViewMapping::PictureRect() const {
  if (BitmapSize.width() <= 0 || BitmapSize.height() <= 0) return {};
  const double s = EffectiveScale();
  return QRectF(Origin(), QSizeF(BitmapSize.width() * s, BitmapSize.height() * s));
}

QPointF TViewMapping::BitmapToControl(QPointF p) const { return Origin() + p * EffectiveScale(); }

QRectF TViewMapping::BitmapToControl(const QRectF& r) const {
  const double s = EffectiveScale();
  const QPointF o = Origin();
  return QRectF(o.x() + r.left() * s, o.y() + r.top() * s, r.width() * s, r.height() * s);
}

QPointF TViewMapping::ControlToBitmap(QPointF p) const {
  const double s = EffectiveScale();
  // The negated test also catches a NaN scale.
  if (!(s > 0)) return {};
  return (p - Origin()) / s;
}

QRectF TViewMapping::ControlToBitmap(const QRectF& r) const {
  const double s = EffectiveScale();
  if (!(s > 0)) return {};
  const QPointF o = Origin();
  return QRectF((r.left() - o.x()) / s, (r.top() - o.y()) / s, r.width() / s, r.height() / s);
}

QPoint TViewMapping::BitmapPixelAt(QPointF controlPos) const {
  // Taking the centre of the holding control pixel makes every position inside that pixel give the
  // same answer; floor gives -1, not 0, left of or above the bitmap.
  const QPointF centre(std::floor(controlPos.x()) + 0.5, std::floor(controlPos.y()) + 0.5);
  const QPointF b = ControlToBitmap(centre);
  return QPoint(static_cast<int>(std::floor(b.x())), static_cast<int>(std::floor(b.y())));
}

TViewMapping TViewMapping::WithOffset(QPointF offset) const {
  TViewMapping m = *this;
  m.Offset = offset;
  // Storing the actual origin, centred axes included, makes later reads of Offset agree with what
  // is drawn.
  m.Offset = m.Origin();
  return m;
}

TViewMapping TViewMapping::ZoomedAbout(double scale, QPointF controlPoint) const {
  const QPointF b = ControlToBitmap(controlPoint);
  TViewMapping m = *this;
  m.Mode = TScaleMode::Scale;
  m.Scale = scale;
  // This puts b under controlPoint at the new scale. Example: point (100, 100) over bitmap (50,
  // 50) at scale 4 wants the offset (-100, -100).
  return m.WithOffset(controlPoint - b * scale);
}

TViewMapping TViewMapping::CenteredOn(QPointF bitmapPoint) const {
  const QSize vp = Viewport();
  const QPointF centre(vp.width() / 2.0, vp.height() / 2.0);
  return WithOffset(centre - bitmapPoint * EffectiveScale());
}

// The origin moves opposite to the scroll direction.
TViewMapping TViewMapping::Scrolled(double dx, double dy) const { return WithOffset(Origin() - QPointF(dx, dy)); }

int TViewMapping::HorzRange() const { return AxisRange(Viewport().width(), BitmapSize.width() * EffectiveScale()); }
int TViewMapping::VertRange() const { return AxisRange(Viewport().height(), BitmapSize.height() * EffectiveScale()); }

// The scroll position is the negated origin, rounded and kept within the range.
int TViewMapping::HorzPosition() const { return HorzRange() > 0 ? ClampInt(Round(-Origin().x()), 0, HorzRange()) : 0; }
int TViewMapping::VertPosition() const { return VertRange() > 0 ? ClampInt(Round(-Origin().y()), 0, VertRange()) : 0; }
