#pragma once
// What every picture drawn in code shares: icons drawn on a 24 x 24 grid and
// rendered at the sizes asked for, cursors drawn on a transparent square, and
// closed outlines given as their corner points.

#include <QCursor>
#include <QIcon>
#include <QPainterPath>
#include <QPoint>
#include <functional>
#include <initializer_list>

class QPainter;

using TArtPaint = std::function<void(QPainter&)>;

// A drawing made on a 24 x 24 grid, rendered anti-aliased at each of `sizes`
// pixels.
QIcon RenderGridIcon(const TArtPaint& paint, std::initializer_list<int> sizes);

// A cursor of `side` x `side` pixels drawn anti-aliased on a transparent
// square, its hot spot at `hot`.
QCursor DrawnCursor(int side, QPoint hot, const TArtPaint& paint);

// The closed outline through `points` in order.
QPainterPath ClosedPath(std::initializer_list<QPointF> points);

// The outline of the usual mouse pointer, 11 wide and 19 high, its tip at
// `tip`.
QPainterPath PointerArrow(const QPointF& tip);
