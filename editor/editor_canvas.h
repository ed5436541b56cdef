#pragma once
// The editor's canvas: the image view with layers showing the picture being
// edited at the zoom the user chose (exact pixels when magnified), with scroll
// bars and three layers, bottom to top:
//   0 an empty base layer that takes no mouse events,
//   1 the brush outline, a paint layer that draws a dotted vector circle
//     around the mouse, clipped to the view (never a bitmap of brush size
//     times zoom),
//   2 the selection's layer, for the selection outline.
// The view's signals (mouse with bitmap pixels, wheel, enter and leave) are
// what the editor listens to.

#include <QPointF>
#include <QRect>

#include "widgets/image_view32.h"

inline constexpr int BrushOutlineLayerIndex = 1;
inline constexpr int SelectionLayerIndex = 2;

class TEditorCanvas : public TImgView32 {
  Q_OBJECT
 public:
  explicit TEditorCanvas(QWidget* parent = nullptr);

  TBitmap32& Picture() { return Bitmap; }

  // The zoom factor (control pixels per picture pixel).
  double ViewScale() const { return Scale(); }
  // Zooms about the view's centre.
  void SetViewScale(double scale) { SetScale(scale > 0 ? scale : 1.0); }
  // Scrolls by control pixels: positive shows more of the right and bottom.
  void ScrollBy(double dx, double dy) { Scroll(dx, dy); }

  // The picture pixel shown under a control point, and the control point of a
  // picture position.
  QPoint PixelAt(QPointF controlPos) const { return Mapping().BitmapPixelAt(controlPos); }
  QPointF ToControl(QPointF picturePos) const { return BitmapToControl(picturePos); }

  // Repaints the part of the view that shows picture rectangle `r`.
  void PictureChanged(const QRect& r);

  // The brush outline: a circle of `diameter` picture pixels around the
  // mouse, shown only while `visible` and the mouse is over the canvas.
  void SetOutline(double diameter, bool visible);
  void MoveOutline(QPointF controlCentre);
  bool OutlineShown() const { return fOutlineVisible && fMouseInside && fOutlineDiameter > 0; }
  QPointF OutlineCentre() const { return fOutlineCentre; }
  double OutlineDiameter() const { return fOutlineDiameter; }
  // The control rectangle the outline covers now.
  QRectF OutlineRect() const;

  // The canvas cursor by its number (editor_cursors.h).
  void SetCanvasCursor(int id);
  int CanvasCursor() const { return fCursorId; }

 private:
  void RepaintOutline(const QRectF& r);

  double fOutlineDiameter = 0;
  bool fOutlineVisible = false;
  bool fMouseInside = false;
  QPointF fOutlineCentre;
  int fCursorId = 0;
};
