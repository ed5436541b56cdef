#include "editor/core/selection_outline.h"

#include <QPen>
#include <QPolygonF>

void DrawSelectionOutline(QPainter& painter, const TContours& contours, double scale, QPointF origin, int phase,
                          QColor second) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen white(Qt::white, 0);
  QPen dots(second, 0);
  // Three pixels white (the line under), three in the second colour; the
  // phase moves the pattern along.
  dots.setDashPattern({3, 3});
  dots.setDashOffset(3 + (phase % 6));
  for (const TContour& c : contours) {
    if (c.size() < 2) continue;
    QPolygonF line;
    line.reserve(qsizetype(c.size()));
    for (const TFixedPoint& p : c)
      line << QPointF(origin.x() + FixedToDouble(p.X) * scale, origin.y() + FixedToDouble(p.Y) * scale);
    painter.setPen(white);
    painter.drawPolyline(line);
    painter.setPen(dots);
    painter.drawPolyline(line);
  }
  painter.restore();
}
