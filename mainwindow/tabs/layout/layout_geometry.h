#pragma once
// The arithmetic of the layout canvas and its fields, without widgets: points
// turned into a layer's unturned frame, the corner zones of the hover test,
// grid snapping, anchor points and the values the fields accept.
//
// Page pixels, y down; angles in whole degrees, counter-clockwise on screen.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <array>

#include "core/document/primitive.h"

// P turned about C by minus `angle` degrees and rounded to whole pixels: a
// mouse point in the unturned frame of a layer turned by `angle`. Multiples of
// 360 give P unchanged.
QPoint RotatePointAround(QPoint p, QPointF c, int angle);

// The four corners turned by `angle` degrees about their centroid.
void RotateCorners(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int angle);

// What a drag from a point would do (DragMode): 0 nothing, 1 move, 6/7/8/9
// resize by the top-left/top-right/bottom-left/bottom-right corner,
// 10/11/12/13 rotate by those corners.
enum TDragMode : int {
  dmNone = 0,
  dmMove = 1,
  dmSizeTL = 6,
  dmSizeTR = 7,
  dmSizeBL = 8,
  dmSizeBR = 9,
  dmRotateTL = 10,
  dmRotateTR = 11,
  dmRotateBL = 12,
  dmRotateBR = 13,
};

// The hover test of a selected layer: q is the mouse in the layer's unturned
// frame, `frame` its frame rectangle (right and bottom exclusive), `scale` the
// view's scale. Each corner has a square of about 10 screen pixels around it:
// outside the frame it turns the layer, inside it moves it, and (not for texts)
// its inner square of about 5 screen pixels resizes it.
int HoverDragMode(QPoint q, const TIntRect& frame, double scale, bool isText);

// The canvas cursor id of a drag mode: 111 arrow, 112 move, 113 size, 114 rotate.
int CursorOfDragMode(int mode);

// A displacement snapped to the grid: Round(d / grid) * grid (halves to even).
int SnapToGrid(int d, int grid);

// The anchor point 1..9 of a rectangle: 1 top-left, 2 top-centre, 3
// top-right, 4 right-middle, 5 bottom-right, 6 bottom-centre, 7 bottom-left,
// 8 left-middle, 9 centre.
QPointF AnchorPoint(const QRectF& r, int anchor);
// The rectangle of width w and height h whose anchor point is (x, y).
QRectF BoundsAtAnchor(int anchor, double x, double y, double w, double h);

// An angle brought into -180..180 by whole turns.
int AngleIn180(int a);
// Opacity percent 0..100 of a field, and its byte: Round(p * 2.55).
int ClampPercent(int p);
uint8_t PercentToAlpha(int p);
int AlphaToPercent(int alpha);
