/*
 * Plane geometry for the layout canvas, in page pixels with y down. It covers turning points and
 * corner sets about a centre, mapping a mouse point near a frame to a drag mode and that mode to a
 * cursor id, and grid snapping. It also covers nine anchor points of a box and their inverse,
 * folding angles into ±180, and converting percents to 0–255 alpha.
 */
#include "mainwindow/tabs/layout/layout_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/numeric.h"

QPoint RotatePointAround(QPoint p, QPointF c, int angle) {
  // Any whole turn, negative ones included, returns the point unchanged without rounding.
  if (angle % 360 == 0) return p;
  const double a = -angle * M_PI / 180.0;
  const double cs = std::cos(a), sn = std::sin(a);
  const double dx = p.x() - c.x(), dy = p.y() - c.y();
  // Counter-clockwise on a canvas whose y points down.
  return QPoint(Round(c.x() + dx * cs + dy * sn), Round(c.y() - dx * sn + dy * cs));
}

void RotateCorners(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int angle) {
  if (angle == 0) return;
  TFloatPoint p[4] = {lt, lb, rt, rb};
  // The centre is the mean of the four corners, so a rectangle turns about its middle.
  const TFloatPoint c{(lt.X + lb.X + rt.X + rb.X) / 4, (lt.Y + lb.Y + rt.Y + rb.Y) / 4};
  RotatePoints(p, 4, angle, c);
  lt = p[0];
  lb = p[1];
  rt = p[2];
  rb = p[3];
}

int HoverDragMode(QPoint q, const TIntRect& frame, double scale, bool isText) {
  // A zero, negative or NaN scale yields no mode.
  if (!(scale > 0)) return dmNone;
  // Right and bottom are the last pixels inside the frame, since Right and Bottom are exclusive.
  const int left = frame.Left, top = frame.Top, right = frame.Right - 1, bottom = frame.Bottom - 1;
  const bool inside = frame.Left <= q.x() && q.x() < frame.Right && frame.Top <= q.y() && q.y() < frame.Bottom;
  auto near = [&](int r, bool& l, bool& t, bool& rr, bool& b) {
    l = r >= std::abs(left - q.x());
    rr = r >= std::abs(right - q.x());
    t = r >= std::abs(top - q.y());
    b = r >= std::abs(bottom - q.y());
  };
  int mode = dmNone;
  bool l, t, r, b;
  // The radii are divided by the scale so the rings stay 10 and 5 control pixels wide: at scale
  // 0.5 they are 20 and 10 page pixels.
  near(Round(10 / scale), l, t, r, b);
  if (b && r)
    mode = dmRotateBR;
  else if (l && b)
    mode = dmRotateBL;
  else if (t && r)
    mode = dmRotateTR;
  else if (l && t)
    mode = dmRotateTL;
  // Text layers get no size modes, and inside the frame moving wins over the rotation ring.
  if (isText) return inside ? dmMove : mode;
  near(Round(5 / scale), l, t, r, b);
  if (b && r) return dmSizeBR;
  if (l && b) return dmSizeBL;
  if (t && r) return dmSizeTR;
  if (l && t) return dmSizeTL;
  return inside ? dmMove : mode;
}

// Relies on the size modes and the rotation modes each forming one contiguous range.
int CursorOfDragMode(int mode) {
  if (mode == dmMove) return 112;
  if (mode >= dmSizeTL && mode <= dmSizeBR) return 113;
  if (mode >= dmRotateTL && mode <= dmRotateBR) return 114;
  return 111;
}

int SnapToGrid(int d, int grid) {
  if (grid <= 0) return d;
  // For example, 160 on a grid of 100 becomes 200.
  return Round(double(d) / grid) * grid;
}

QPointF AnchorPoint(const QRectF& r, int anchor) {
  const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  const double cx = (l + rt) / 2, cy = (t + b) / 2;
  // Anchors 1 to 8 run clockwise from the top-left corner, and any other value is the centre.
  switch (anchor) {
    case 1: return {l, t};
    case 2: return {cx, t};
    case 3: return {rt, t};
    case 4: return {rt, cy};
    case 5: return {rt, b};
    case 6: return {cx, b};
    case 7: return {l, b};
    case 8: return {l, cy};
    default: return {cx, cy};
  }
}

// The inverse of AnchorPoint gives the w×h box whose anchor lies at (x, y). For example, anchor 5
// at (100, 50) with 40×20 gives (60, 30)–(100, 50).
QRectF BoundsAtAnchor(int anchor, double x, double y, double w, double h) {
  switch (anchor) {
    case 1: return QRectF(QPointF(x, y), QPointF(x + w, y + h));
    case 2: return QRectF(QPointF(x - w / 2, y), QPointF(x + w / 2, y + h));
    case 3: return QRectF(QPointF(x - w, y), QPointF(x, y + h));
    case 4: return QRectF(QPointF(x - w, y - h / 2), QPointF(x, y + h / 2));
    case 5: return QRectF(QPointF(x - w, y - h), QPointF(x, y));
    case 6: return QRectF(QPointF(x - w / 2, y - h), QPointF(x + w / 2, y));
    case 7: return QRectF(QPointF(x, y - h), QPointF(x + w, y));
    case 8: return QRectF(QPointF(x, y - h / 2), QPointF(x + w, y + h / 2));
    default: return QRectF(QPointF(x - w / 2, y - h / 2), QPointF(x + w / 2, y + h / 2));
  }
}

int AngleIn180(int a) {
  // Whole turns at once: a value typed into a field may be huge.
  a %= 360;
  // The % keeps the sign, so a lies in (-360, 360) here. For example, 540 becomes 180 and 190
  // becomes -170, while ±180 are kept.
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}

int ClampPercent(int p) { return std::clamp(p, 0, 100); }
// p * 2.55, computed exactly: 50 % is 127.5, which rounds to 128.
uint8_t PercentToAlpha(int p) { return static_cast<uint8_t>(std::clamp(Round(ClampPercent(p) * 255 / 100.0), 0, 255)); }
// This inverts PercentToAlpha, so 128 gives 50.
int AlphaToPercent(int alpha) { return Round(alpha / 255.0 * 100); }
