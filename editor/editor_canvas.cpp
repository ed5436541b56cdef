#include "editor/editor_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "editor/editor_cursors.h"

TEditorCanvas::TEditorCanvas(QWidget* parent) : TImgView32(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  ScaleMode = TScaleMode::Scale;
  Ground = QColor(0x80, 0x80, 0x80);  // the grey of inactive captions
  SetCanvasCursor(crCross);
}

void TEditorCanvas::SetViewScale(double scale) {
  if (!(scale > 0)) scale = 1.0;
  fScale = scale;
  Scale = scale;
  update();
}

void TEditorCanvas::ScrollBy(int, int) {}

int TEditorCanvas::ScrollIncrement() const { return 8; }

QPoint TEditorCanvas::PixelAt(QPointF controlPos) const {
  const QRectF r = PictureRect();
  const double s = fScale > 0 ? fScale : 1.0;
  return QPoint(int(std::floor((controlPos.x() - r.left()) / s)), int(std::floor((controlPos.y() - r.top()) / s)));
}

QPointF TEditorCanvas::ToControl(QPointF picturePos) const {
  const QRectF r = PictureRect();
  return QPointF(r.left() + picturePos.x() * fScale, r.top() + picturePos.y() * fScale);
}

void TEditorCanvas::PictureChanged(const QRect& r) {
  if (r.isEmpty()) return;
  const QPointF a = ToControl(r.topLeft()), b = ToControl(QPointF(r.right() + 1, r.bottom() + 1));
  update(QRectF(a, b).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TEditorCanvas::SetOutline(double diameter, bool visible) {
  const QRect before = OutlineRect().toAlignedRect();
  fOutlineDiameter = diameter;
  fOutlineVisible = visible;
  update(before.adjusted(-2, -2, 2, 2));
  update(OutlineRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void TEditorCanvas::MoveOutline(QPointF controlCentre) {
  if (!OutlineShown()) {
    fOutlineCentre = controlCentre;
    return;
  }
  const QRect before = OutlineRect().toAlignedRect();
  fOutlineCentre = controlCentre;
  update(before.adjusted(-2, -2, 2, 2));
  update(OutlineRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRectF TEditorCanvas::OutlineRect() const {
  const double d = fOutlineDiameter * fScale;
  return QRectF(fOutlineCentre.x() - d / 2, fOutlineCentre.y() - d / 2, d, d);
}

void TEditorCanvas::SetCanvasCursor(int id) {
  fCursorId = id;
  setCursor(EditorCursor(id));
}

void TEditorCanvas::paintEvent(QPaintEvent* e) {
  TImgView32::paintEvent(e);
  if (!OutlineShown()) return;
  // The outline is a dotted circle, white dashes over black, so it shows on
  // any picture; only the part inside the view is drawn.
  QPainter p(this);
  p.setClipRect(rect());
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRectF r = OutlineRect();
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(r);
  QPen dash(Qt::white, 1);
  dash.setDashPattern({4, 5});
  p.setPen(dash);
  p.drawEllipse(r);
}

void TEditorCanvas::mousePressEvent(QMouseEvent* e) {
  emit MousePressed(e->button(), e->modifiers(), e->position());
}

void TEditorCanvas::mouseMoveEvent(QMouseEvent* e) {
  emit MouseMoved(e->buttons(), e->modifiers(), e->position());
}

void TEditorCanvas::mouseReleaseEvent(QMouseEvent* e) {
  emit MouseReleased(e->button(), e->modifiers(), e->position());
}

void TEditorCanvas::enterEvent(QEnterEvent* e) {
  fMouseInside = true;
  fOutlineCentre = e->position();
  emit MouseEntered();
  update(OutlineRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void TEditorCanvas::leaveEvent(QEvent*) {
  const QRect r = OutlineRect().toAlignedRect();
  fMouseInside = false;
  emit MouseLeft();
  update(r.adjusted(-2, -2, 2, 2));
}
