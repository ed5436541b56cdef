#include "editor/editor_canvas.h"

#include <QPainter>

#include "core/base/wincolor.h"
#include "editor/editor_cursors.h"

namespace {
// The canvas ground is the system's grey text colour.
constexpr TColor clGrayText = TColor(0x80000011);
}  // namespace

TEditorCanvas::TEditorCanvas(QWidget* parent) : TImgView32(parent) {
  setFocusPolicy(Qt::StrongFocus);
  ScaleMode = TScaleMode::Scale;
  ScrollBars = true;
  const TColor g = ColorToRGB(clGrayText);
  Ground = QColor(g & 0xFF, (g >> 8) & 0xFF, (g >> 16) & 0xFF);
  Bitmap.Resampler = TResamplerKind::rkNearest;

  // The base layer: no picture, no mouse events.
  TBitmapLayer* base = AddLayer();
  base->MouseEvents = false;
  // The brush outline.
  auto* outline = Layers.Add<TPaintLayer>();
  outline->OnPaint = [this](TPaintContext& ctx) {
    if (!OutlineShown()) return;
    // A dotted circle, white dashes over black, so it shows on any picture.
    // The painter is clipped to the exposed part of the view.
    QPainter& p = ctx.Painter;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    const QRectF r = OutlineRect();
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(r);
    QPen dash(Qt::white, 1);
    dash.setDashPattern({4, 5});
    p.setPen(dash);
    p.drawEllipse(r);
  };
  // The selection's layer: the selection code draws its outline here.
  Layers.Add<TPaintLayer>();

  connect(this, &TImgView32::mouseEnter, this, [this] {
    fMouseInside = true;
    fOutlineCentre = mapFromGlobal(QCursor::pos());
    RepaintOutline(OutlineRect());
  });
  connect(this, &TImgView32::mouseLeave, this, [this] {
    const QRectF r = OutlineRect();
    fMouseInside = false;
    RepaintOutline(r);
  });
  connect(this, &TImgView32::mouseMove, this, [this](const TLayerMouseEvent& e) {
    fMouseInside = true;
    MoveOutline(e.ControlPos);
  });
  connect(this, &TImgView32::scaleChanged, this, [this] { update(); });
  SetCanvasCursor(crCross);
}

void TEditorCanvas::PictureChanged(const QRect& r) {
  if (!r.isEmpty()) Changed(r);
}

QRectF TEditorCanvas::OutlineRect() const {
  const double d = fOutlineDiameter * Scale();
  return QRectF(fOutlineCentre.x() - d / 2, fOutlineCentre.y() - d / 2, d, d);
}

void TEditorCanvas::RepaintOutline(const QRectF& r) {
  if (r.isEmpty()) return;
  // Only the outline's own area is painted again, clipped to the view; a
  // circle larger than the view repaints what is visible of it.
  update(r.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect()));
}

void TEditorCanvas::SetOutline(double diameter, bool visible) {
  const QRectF before = OutlineRect();
  const bool wasShown = OutlineShown();
  fOutlineDiameter = diameter;
  fOutlineVisible = visible;
  if (wasShown) RepaintOutline(before);
  if (OutlineShown()) RepaintOutline(OutlineRect());
}

void TEditorCanvas::MoveOutline(QPointF controlCentre) {
  const QRectF before = OutlineRect();
  fOutlineCentre = controlCentre;
  if (!OutlineShown()) return;
  RepaintOutline(before);
  RepaintOutline(OutlineRect());
}

void TEditorCanvas::SetCanvasCursor(int id) {
  fCursorId = id;
  setCursor(EditorCursor(id));
}
