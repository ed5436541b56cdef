#pragma once
// Where a picture lies in an image view and how points move between the
// view's control pixels and the picture's pixels. Plain arithmetic without a
// widget: the view fills one of these from its state whenever it paints, maps
// a point or hit-tests its layers, and tests can build one directly.
//
// The picture's scaled size decides each axis on its own: an axis where it is
// smaller than the viewport is centred, an axis where it is larger starts at
// Offset (a value <= 0) kept so that no ground shows beside the picture.
// Scroll bars, when the view has them, appear only in Scale mode and only for
// an axis whose picture is larger than the viewport; they take their
// thickness from the control's right and bottom edges.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

enum class TScaleMode {
  Fit,     // the whole picture fits the view, aspect kept (enlarged too)
  Shrink,  // like Fit, but never enlarged
  Scale,   // drawn at Scale, scrolled by the offsets when larger than the view
};

struct TViewMapping {
  QSize BitmapSize;                      // the picture, in pixels
  QSize ControlSize;                     // the whole control, scroll bars included
  TScaleMode Mode = TScaleMode::Fit;
  double Scale = 1.0;                    // the scale of Scale mode
  QPointF Offset;                        // wanted top-left of a picture larger than the viewport
  int ScrollBarExtent = 0;               // thickness of a scroll bar; 0: the view has none

  // The scale in force: Scale, or the fitting scale of Fit and Shrink. A
  // picture or control without pixels fits at 0.
  double EffectiveScale() const;

  bool HorzScrollBar() const;
  bool VertScrollBar() const;
  // The control minus its scroll bars: the area the picture is drawn in.
  QSize Viewport() const;

  // Top-left of the picture in control coordinates, and its whole rectangle
  // (empty without a picture).
  QPointF Origin() const;
  QRectF PictureRect() const;

  // Control <-> bitmap coordinates, continuous: the bitmap point (0, 0) is the
  // top-left corner of its first pixel. A scale of 0 maps every control point
  // to the bitmap's origin.
  QPointF BitmapToControl(QPointF p) const;
  QRectF BitmapToControl(const QRectF& r) const;
  QPointF ControlToBitmap(QPointF p) const;
  QRectF ControlToBitmap(const QRectF& r) const;
  // The bitmap pixel the view shows at a control position: the one under the
  // centre of the control pixel that holds the position. It may lie outside
  // the bitmap.
  QPoint BitmapPixelAt(QPointF controlPos) const;

  // The same view with another offset, clamped as drawing clamps it: the
  // offset becomes the picture's actual origin on every axis.
  TViewMapping WithOffset(QPointF offset) const;
  // Scale mode at `scale` with the bitmap point under `controlPoint` kept
  // there, as far as the clamping allows.
  TViewMapping ZoomedAbout(double scale, QPointF controlPoint) const;
  // The bitmap point brought to the viewport's centre, as far as it can be.
  TViewMapping CenteredOn(QPointF bitmapPoint) const;
  // The visible window moved over the picture by (dx, dy) control pixels:
  // positive values show more of the right and bottom.
  TViewMapping Scrolled(double dx, double dy) const;

  // Scroll bar positions: 0 .. HorzRange() and the current value, the number of
  // control pixels the picture is scrolled by (the same vertically).
  int HorzRange() const;
  int VertRange() const;
  int HorzPosition() const;
  int VertPosition() const;
};
