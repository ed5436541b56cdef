#pragma once
// The editor's canvas: the image view with layers showing the picture being
// edited at the zoom the user chose, nearest-neighbour when magnified, with
// the brush outline drawn over it as a vector circle. It maps the mouse to
// picture pixels and passes its events on; what they do is the editor's.

#include <QPointF>
#include <QRect>

#include "mainwindow/widgets/image_view32.h"

class TEditorCanvas : public TImgView32 {
  Q_OBJECT
 public:
  explicit TEditorCanvas(QWidget* parent = nullptr);

  TBitmap32& Picture() { return Bitmap; }

  // The zoom factor (view pixels per picture pixel).
  double ViewScale() const { return fScale; }
  // Zooms about the view's centre.
  void SetViewScale(double scale);
  // Scrolls by view pixels (positive: the picture moves up or left, i.e. the
  // view shows what lies further right or down).
  void ScrollBy(int dx, int dy);
  // One step of the scroll bars.
  int ScrollIncrement() const;

  // The picture pixel under a point of the control, and back (top-left of a pixel).
  QPoint PixelAt(QPointF controlPos) const;
  QPointF ToControl(QPointF picturePos) const;

  // Repaints the part of the view that shows picture rectangle `r`.
  void PictureChanged(const QRect& r);

  // The brush outline: a circle of `diameter` picture pixels around the
  // mouse, shown only while `visible` and the mouse is over the canvas.
  void SetOutline(double diameter, bool visible);
  void MoveOutline(QPointF controlCentre);
  bool OutlineShown() const { return fOutlineVisible && fMouseInside && fOutlineDiameter > 0; }
  QPointF OutlineCentre() const { return fOutlineCentre; }

  void SetCanvasCursor(int id);
  int CanvasCursor() const { return fCursorId; }

 signals:
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pos);
  void MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pos);
  void MouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pos);
  void MouseEntered();
  void MouseLeft();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QRectF OutlineRect() const;

  double fScale = 1.0;
  double fOutlineDiameter = 0;
  bool fOutlineVisible = false;
  bool fMouseInside = false;
  QPointF fOutlineCentre;
  int fCursorId = 0;
};
