/*
 * Paints a bitmap scaled and centred in the widget over a Ground fill, then the visible overlay
 * layers, which are placed in bitmap coordinates and scaled by the same factor. PictureRect
 * chooses the scale: Scale as given in Scale mode, otherwise the factor that fits the widget,
 * capped at 1 in Shrink mode. FlattenView merges the layers into a copy of the bitmap at their
 * truncated integer locations.
 */
#include "mainwindow/widgets/image_view32.h"

#include <QPainter>
#include <algorithm>

#include "core/base/numeric.h"
#include "core/pixel/resample.h"

TImgView32::TImgView32(QWidget* parent) : QWidget(parent) {
  // Allowed because paintEvent always fills the whole rectangle with Ground first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TBitmapLayer* TImgView32::AddLayer() {
  Layers.push_back(std::make_unique<TBitmapLayer>());
  return Layers.back().get();
}

void TImgView32::Changed() { update(); }

QRectF TImgView32::PictureRect() const {
  if (Bitmap.Empty()) return {};
  const double bw = Bitmap.Width(), bh = Bitmap.Height();
  double s = Scale;
  if (ScaleMode != TScaleMode::Scale) {
    // E.g. a 400 x 300 bitmap in a 200 x 300 widget: min(0.5, 1) = 0.5, drawn 200 x 150 at (0,
    // 75).
    s = std::min(width() / bw, height() / bh);
    if (ScaleMode == TScaleMode::Shrink) s = std::min(s, 1.0);
  }
  const double w = bw * s, h = bh * s;
  return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void TImgView32::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Ground);
  if (Bitmap.Empty()) return;
  const QRectF target = PictureRect();
  const double s = target.width() / Bitmap.Width();
  // Smoothing is off only at whole-number enlargements such as 2x, so pixels stay sharp there.
  p.setRenderHint(QPainter::SmoothPixmapTransform, s < 1.0 || s != std::floor(s));
  p.drawImage(target, Bitmap.ToQImage());
  for (const auto& layer : Layers) {
    if (!layer->Visible || layer->Bitmap.Empty()) continue;
    const QRectF loc = layer->Location;
    const QRectF r(target.left() + loc.left() * s, target.top() + loc.top() * s, loc.width() * s, loc.height() * s);
    // MasterAlpha runs 0 to 255; opacity is reset after each layer so it doesn't carry over.
    p.setOpacity(layer->Bitmap.MasterAlpha / 255.0);
    p.drawImage(r, layer->Bitmap.ToQImage());
    p.setOpacity(1.0);
  }
}

TBitmap32 FlattenView(const TImgView32& view) {
  TBitmap32 out = view.Bitmap;
  if (out.Empty()) return out;
  for (const auto& layer : view.Layers) {
    if (!layer->Visible || layer->Bitmap.Empty()) continue;
    const QRectF loc = layer->Location;
    // Edges are truncated to whole pixels; a layer left with zero or negative size is skipped.
    const int l = Trunc(loc.left()), t = Trunc(loc.top()), r = Trunc(loc.right()), b = Trunc(loc.bottom());
    if (r <= l || b <= t) continue;
    // Drawn with the layer bitmap's own draw mode, master alpha and resampler.
    StretchDraw(out, QRect(l, t, r - l, b - t), layer->Bitmap);
  }
  return out;
}
