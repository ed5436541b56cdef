/*
 * Renders pictures drawn in code. Each requested icon size gets its own transparent square pixmap,
 * scaled so that the 24-unit grid fills it. A cursor is one such square, drawn at its own pixel
 * size.
 */
#include "widgets/drawn_art.h"

#include <QPainter>
#include <QPixmap>

QIcon RenderGridIcon(const TArtPaint& paint, std::initializer_list<int> sizes) {
  QIcon icon;
  for (int size : sizes) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At 16 pixels the factor is 16/24 ≈ 0.67, so grid point (12,12) lands at pixel (8,8).
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QCursor DrawnCursor(int side, QPoint hot, const TArtPaint& paint) {
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  return QCursor(pm, hot.x(), hot.y());
}

QPainterPath ClosedPath(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& pt : points) {
    // The first point starts the outline and each later one adds an edge; closeSubpath adds the
    // last edge back to the start.
    if (first)
      path.moveTo(pt);
    else
      path.lineTo(pt);
    first = false;
  }
  path.closeSubpath();
  return path;
}

QPainterPath PointerArrow(const QPointF& tip) {
  // The corners are given relative to a tip at (0,0) and then shifted, so the arrow spans 0..11 by
  // 0..19 from `tip`.
  return ClosedPath({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}}).translated(tip);
}
