/*
 * Builds the editor canvas's cursors on request and keeps each one once it is made. EditorCursor
 * maps a cursor number either to a shape drawn here or to a standard Qt cursor, and caches the
 * result by number, so each shape is painted only on the first request for it. Every drawn cursor
 * goes through DrawnCursor on a 32-pixel square. Each has its own hot spot: the arrow tip, the
 * cross centre, the bucket's drop or the pipette's tip.
 */
#include "editor/editor_cursors.h"

#include <QPainter>
#include <map>

#include "widgets/drawn_art.h"

namespace {

constexpr int kSide = 32;

// A black arrow with a white rim, its tip at (1, 1).
void DrawArrow(QPainter& p) {
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(Qt::black);
  p.drawPath(PointerArrow(QPointF(1, 1)));
}

// A small sign right below the arrow.
void DrawBadge(QPainter& p, int kind) {
  // The badge box spans 14 to 25 on both axes, below and to the right of the arrow tip at (1, 1).
  // Its centre (19.5, 19.5) anchors every stroke of every badge.
  const QRectF box(14, 14, 11, 11);
  p.setPen(QPen(Qt::white, 3));
  // Each badge is drawn twice through this lambda, first with a wide white pen and then with a
  // thin black one. This puts the black strokes on a white rim. The pen set just above is replaced
  // by the first call.
  auto strokes = [&](const QPen& pen) {
    p.setPen(pen);
    switch (kind) {
      case crArrowPlus:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        break;
      case crArrowMinus: p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y())); break;
      case crArrowClose:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        break;
      case crArrowMoveSelection: {
        const QPointF c = box.center();
        p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        // For s = -1 and +1 this draws a two-line arrowhead at each end of both bars. The tips lie
        // 5.5 pixels from the centre, and the barbs lie 3.5 pixels from it and 2 pixels to either
        // side.
        for (int s : {-1, 1}) {
          p.drawLine(QPointF(c.x() + s * 5.5, c.y()), QPointF(c.x() + s * 3.5, c.y() - 2));
          p.drawLine(QPointF(c.x() + s * 5.5, c.y()), QPointF(c.x() + s * 3.5, c.y() + 2));
          p.drawLine(QPointF(c.x(), c.y() + s * 5.5), QPointF(c.x() - 2, c.y() + s * 3.5));
          p.drawLine(QPointF(c.x(), c.y() + s * 5.5), QPointF(c.x() + 2, c.y() + s * 3.5));
        }
        break;
      }
      default: break;
    }
  };
  strokes(QPen(Qt::white, 3.5));
  strokes(QPen(Qt::black, 1.5));
}

QCursor ArrowWithBadge(int kind) {
  return DrawnCursor(kSide, QPoint(1, 1), [kind](QPainter& p) {
    DrawArrow(p);
    DrawBadge(p, kind);
  });
}

QCursor Cross() {
  // With a side of 32 the centre is 16. Each arm stops 3 pixels short of it, so the hot-spot pixel
  // itself stays uncovered.
  const int c = kSide / 2;
  return DrawnCursor(kSide, QPoint(c, c), [c](QPainter& p) {
    // Hard one-pixel lines: the cross marks the very pixel a brush hits.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QPen& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
      p.setPen(pen);
      p.drawLine(c, 2, c, c - 3);
      p.drawLine(c, c + 3, c, kSide - 3);
      p.drawLine(2, c, c - 3, c);
      p.drawLine(c + 3, c, kSide - 3, c);
    }
  });
}

QCursor Bucket() {
  // The hot spot (24, 27) is near the bottom of the drop, whose ellipse centred at (24, 24)
  // reaches down to 27.5.
  return DrawnCursor(kSide, QPoint(24, 27), [](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(ClosedPath({{10, 8}, {20, 14}, {14, 24}, {4, 18}}));
    // The paint running from the can's lip; the hot spot is its drop.
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(24, 24), 2.5, 3.5);
    p.drawLine(QPointF(20, 14), QPointF(24, 20));
  });
}

QCursor Pipette() {
  return DrawnCursor(kSide, QPoint(2, 29), [](QPainter& p) {
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 29), QPointF(20, 11));
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 29), QPointF(20, 11));
    p.setBrush(Qt::black);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPointF(24, 7), 5, 5);
  });
}

}  // namespace

QCursor EditorCursor(int id) {
  // Numbers the switch does not know are cached too, each with its own standard arrow.
  static std::map<int, QCursor> cache;
  const auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  QCursor c;
  switch (id) {
    case crArrowPlus:
    case crArrowMinus:
    case crArrowClose:
    case crArrowMoveSelection: c = ArrowWithBadge(id); break;
    case crArrowMove: c = QCursor(Qt::OpenHandCursor); break;
    case crFill: c = Bucket(); break;
    case crCross: c = Cross(); break;
    case crPicker: c = Pipette(); break;
    default: c = QCursor(Qt::ArrowCursor); break;
  }
  cache.emplace(id, c);
  return c;
}
