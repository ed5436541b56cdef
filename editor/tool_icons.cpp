/*
 * Draws the pictures of the editor's tools in code and turns each into a QIcon. Draw paints one
 * tool on a 24 x 24 grid with a dark round-capped pen. ToolIcon hands that drawing to
 * RenderGridIcon for four sizes and keeps the result per tool id. A later call for the same id
 * returns the stored icon without drawing again.
 */
#include "editor/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <map>

#include "editor/core/tools.h"
#include "widgets/drawn_art.h"

namespace {

// Every icon is drawn on a 24 x 24 grid and scaled to the sizes asked for.
void Draw(QPainter& p, int kind) {
  const QColor ink(40, 40, 40);
  // The default outline for every case; cases that want a plain fill switch the pen off
  // themselves.
  p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case tlNone:  // arrow
      p.setBrush(Qt::white);
      p.drawPath(PointerArrow(QPointF(6, 3)));
      break;
    case tlBlur: {  // a drop
      QPainterPath d;
      d.moveTo(12, 3);
      d.cubicTo(17, 10, 19, 13, 19, 15);
      // The arc starts at (19, 15), where the curve above ended. Its negative sweep runs clockwise
      // through the bottom to (5, 15), which rounds off the foot of the drop.
      d.arcTo(QRectF(5, 8, 14, 14), 0, -180);
      d.cubicTo(5, 13, 7, 10, 12, 3);
      p.setBrush(QColor(120, 170, 230));
      p.drawPath(d);
      break;
    }
    case tlSharpen:  // a sharp triangle
      p.setBrush(QColor(120, 170, 230));
      p.drawPath(ClosedPath({{12, 3}, {20, 20}, {4, 20}}));
      break;
    case tlDodge:  // a lollipop: the dodging tool of the darkroom
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(6, 3, 12, 12));
      p.drawLine(QPointF(12, 15), QPointF(12, 22));
      break;
    case tlBurn: {  // a hand forming a hole: a dark disc with a light ring
      p.setBrush(QColor(60, 60, 60));
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.setBrush(QColor(230, 230, 230));
      p.drawEllipse(QRectF(9, 9, 6, 6));
      break;
    }
    case tlSponge:  // a sponge with holes
      p.setBrush(QColor(240, 210, 90));
      p.drawRoundedRect(QRectF(3, 6, 18, 13), 3, 3);
      p.setBrush(QColor(200, 160, 50));
      p.setPen(Qt::NoPen);
      // The pen is off, so the holes are plain darker dots with no outline.
      for (QPointF c : {QPointF(8, 10), QPointF(15, 11), QPointF(11, 15), QPointF(17, 16)}) p.drawEllipse(c, 1.6, 1.6);
      break;
    case tlEraser:  // a tilted block
      // The block is drawn around the origin after moving it to the grid centre (12, 12) and
      // tilting it. The white rectangle covers its left 6 units as the other end of the eraser.
      p.translate(12, 12);
      p.rotate(-35);
      p.setBrush(QColor(240, 150, 170));
      p.drawRect(QRectF(-8, -5, 16, 10));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(-8, -5, 6, 10));
      break;
    case tlCloneStamp:  // a stamp
      p.setBrush(QColor(170, 120, 80));
      p.drawEllipse(QRectF(8, 2, 8, 7));
      p.drawRect(QRectF(10, 9, 4, 6));
      p.setBrush(QColor(90, 90, 90));
      p.drawRect(QRectF(4, 15, 16, 4));
      p.drawLine(QPointF(4, 21), QPointF(20, 21));
      break;
    case tlPaint: {  // a brush
      // The brush is built along the y axis around the grid centre and then turned 45 degrees:
      // handle from -11 to 0, ferrule from 0 to 3, tip from 3 to 11.
      p.translate(12, 12);
      p.rotate(45);
      p.setBrush(QColor(170, 120, 80));
      p.drawRect(QRectF(-1.5, -11, 3, 11));
      p.setBrush(QColor(90, 90, 90));
      p.drawRect(QRectF(-2.5, 0, 5, 3));
      p.setBrush(QColor(200, 40, 40));
      QPainterPath tip;
      tip.moveTo(-2.5, 3);
      tip.lineTo(2.5, 3);
      tip.quadTo(1, 9, 0, 11);
      tip.quadTo(-1, 9, -2.5, 3);
      p.drawPath(tip);
      break;
    }
    case tlLiquify: {  // a wave pushed sideways
      QPainterPath w;
      for (int row = 0; row < 3; ++row) {
        // Three waves at y = 6, 12 and 18. Each one starts at x 3, dips above and below its line,
        // and ends at x 21.
        const double y = 6 + row * 6;
        w.moveTo(3, y);
        w.cubicTo(8, y - 4, 12, y + 4, 21, y);
      }
      p.drawPath(w);
      break;
    }
    case tlFill:  // a bucket pouring
      p.setBrush(Qt::white);
      p.drawPath(ClosedPath({{9, 4}, {18, 10}, {13, 19}, {4, 13}}));
      p.setBrush(QColor(40, 100, 200));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(20, 18), 2.5, 3.5);
      break;
    case tlHistoryBrush: {  // a brush with a turning arrow
      // Qt counts arc angles in sixteenths of a degree. The circle starts at the top (90 degrees)
      // and sweeps 270 degrees, which leaves the top-right quarter open. The two arrowhead lines
      // meet at the arc's start, (12, 4).
      p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
      p.drawLine(QPointF(12, 4), QPointF(9, 1.5));
      p.drawLine(QPointF(12, 4), QPointF(9, 6.5));
      p.setBrush(QColor(200, 40, 40));
      p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      break;
    }
    case tlPicker:  // a pipette
      p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 20), QPointF(15, 9));
      p.setBrush(ink);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(17.5, 6.5), 4, 4);
      break;
    case kToolIconHand: {  // an open hand
      p.setBrush(QColor(250, 225, 195));
      QPainterPath h;
      h.addRoundedRect(QRectF(6, 10, 12, 11), 4, 4);
      // Four fingers 3 units apart, at x 6, 9, 12 and 15. The outer two start 2 units lower, at y
      // 5. simplified() merges the overlapping palm and fingers into one outline, so no seams are
      // drawn inside the hand.
      for (int i = 0; i < 4; ++i) h.addRoundedRect(QRectF(6 + i * 3, 3 + (i == 0 || i == 3 ? 2 : 0), 2.6, 9), 1.3, 1.3);
      p.drawPath(h.simplified());
      break;
    }
    case tlSelRect:
    case tlSelOval:
    case tlSelPoly: {
      QPen dash(ink, 1.4);
      // Qt measures dash lengths in pen widths, so dashes and gaps are each 2.8 grid units long.
      dash.setDashPattern({2, 2});
      p.setPen(dash);
      if (kind == tlSelRect)
        p.drawRect(QRectF(4, 5, 16, 14));
      else if (kind == tlSelOval)
        p.drawEllipse(QRectF(3, 5, 18, 14));
      else
        p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(16, 3), QPointF(20, 14), QPointF(10, 20), QPointF(6, 14)}));
      break;
    }
    // An unknown kind leaves the canvas untouched, which gives an empty icon.
    default: break;
  }
}

}  // namespace

QIcon ToolIcon(int kind) {
  static std::map<int, QIcon> cache;
  const auto it = cache.find(kind);
  if (it != cache.end()) return it->second;
  // Each size is rendered from the same 24-unit drawing, so all four sizes have the same
  // proportions.
  const QIcon icon = RenderGridIcon([kind](QPainter& p) { Draw(p, kind); }, {16, 24, 32, 48});
  cache.emplace(kind, icon);
  return icon;
}
