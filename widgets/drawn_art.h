#pragma once
// What every picture drawn in code shares: icons drawn on a 24 x 24 grid and
// rendered at the sizes asked for, cursors drawn on a transparent square, and
// closed outlines given as their corner points.

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QPen>
#include <QPainterPath>
#include <QPoint>
#include <functional>
#include <initializer_list>

class QPainter;

using TArtPaint = std::function<void(QPainter&)>;

// One palette for every drawn icon, so the toolbar, the menus and the panels
// look alike.
inline const QColor kArtInk(0x3A, 0x46, 0x55);
inline const QColor kArtBlue(0x2F, 0x6D, 0xB5);
inline const QColor kArtBlueLight(0xA9, 0xC8, 0xEC);
inline const QColor kArtFolder(0xE9, 0xB8, 0x4B);
inline const QColor kArtFolderDark(0xC2, 0x8E, 0x2A);
inline const QColor kArtGreen(0x3C, 0x9A, 0x4A);
inline const QColor kArtRed(0xC8, 0x41, 0x3B);
inline const QColor kArtPaper(0xFF, 0xFF, 0xFF);
inline const QColor kArtPaperEdge(0x8A, 0x96, 0xA6);
inline const QColor kArtGold(0xC9, 0x9A, 0x3A);

// The pen of the icons' strokes: round caps and joins.
inline QPen ArtPen(const QColor& c, double width) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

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
