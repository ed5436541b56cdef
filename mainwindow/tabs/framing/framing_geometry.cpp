#include "mainwindow/tabs/framing/framing_geometry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

// ---- The frame's band ----

QRectF FrameBandRect(const QRectF& o, const QRectF& n, bool moving, bool anchored) {
  if (moving) return n;
  // The band works in single precision; so does the fitting.
  const float ol = float(o.left()), ot = float(o.top()), orr = float(o.right()), ob = float(o.bottom());
  float nl = float(n.left()), nt = float(n.top()), nr = float(n.right()), nb = float(n.bottom());
  const float ow = orr - ol, oh = ob - ot;
  float w = std::max(nr - nl, 2.0f);
  float h = std::max(nb - nt, 2.0f);
  if (!(ow > 0) || !(oh > 0)) {
    // Nothing to keep the proportions of: the proposal, at least 2 by 2.
    return QRectF(QPointF(nl, nt), QPointF(nl + w, nt + h));
  }
  // The horizontal drag leads whenever the left or right edge moved.
  if (ol != nl || orr != nr)
    h = oh * w / ow;
  else
    w = ow * h / oh;
  if (anchored) {
    if (nl == ol)
      nr = nl + w;
    else
      nl = nr - w;
    if (nt == ot)
      nb = nt + h;
    else
      nt = nb - h;
    return QRectF(QPointF(nl, nt), QPointF(nr, nb));
  }
  // About the centre: each side moves by what was dragged.
  const float dw = w - ow, dh = h - oh;
  return QRectF(QPointF(ol - dw, ot - dh), QPointF(orr + dw, ob + dh));
}

void CropOfRect(const QRectF& r, QPoint& leftTop, QPoint& rightBottom) {
  leftTop = QPoint(Round(r.left()), Round(r.top()));
  rightBottom = QPoint(Round(r.right()), Round(r.bottom()));
}

QRectF RectOfCrop(const QPoint& leftTop, const QPoint& rightBottom) {
  return QRectF(QPointF(leftTop), QPointF(rightBottom));
}

QRectF DefaultFrameRect(int photoW, int photoH, int w, int h) {
  const double l = (photoW - w) / 2.0, t = (photoH - h) / 2.0;
  return QRectF(l, t, w, h);
}

// ---- The caption on the frame ----

namespace {

// Frame picture pixels per location unit; 0 when there is no such scale.
double PictureScale(const QRectF& frame, int framePictureWidth) {
  const double lw = frame.right() - frame.left();
  if (!(std::abs(lw) > 0) || framePictureWidth <= 0) return 0;
  const double k = framePictureWidth / lw;
  return std::isfinite(k) && k > 0 ? k : 0;
}

}  // namespace

QRectF CaptionRect(const QRectF& frame, int framePictureWidth, QSize caption, double tcx, double tcy) {
  const double k = PictureScale(frame, framePictureWidth);
  if (k <= 0 || caption.isEmpty()) return {};
  const double cx = frame.left() + (tcx + 1) * std::abs(frame.right() - frame.left()) / 2;
  const double cy = frame.top() + (tcy + 1) * std::abs(frame.top() - frame.bottom()) / 2;
  const double hw = caption.width() / k / 2, hh = caption.height() / k / 2;
  return QRectF(QPointF(cx - hw, cy - hh), QPointF(cx + hw, cy + hh));
}

bool CaptionCentreOfRect(const QRectF& frame, int framePictureWidth, QSize caption, const QRectF& placed, double& tcx,
                         double& tcy) {
  const double k = PictureScale(frame, framePictureWidth);
  const double lw = std::abs(frame.right() - frame.left()), lh = std::abs(frame.bottom() - frame.top());
  if (k <= 0 || !(lh > 0)) return false;
  tcx = (placed.left() - frame.left() + caption.width() / k / 2) * 2 / lw - 1;
  tcy = (placed.top() - frame.top() + caption.height() / k / 2) * 2 / lh - 1;
  return true;
}

int CaptionPreviewDpi(int framePictureWidth, double frameWidthMm, int quality) {
  if (framePictureWidth <= 0 || !(frameWidthMm > 0) || !std::isfinite(frameWidthMm)) return 0;
  return quality * Round(framePictureWidth / (frameWidthMm * 0.03937007874015748));
}

// ---- Scale ----

double FitScale(QSizeF viewport, QSizeF photo, QSizeF frame) {
  if (viewport.isEmpty() || photo.isEmpty() || frame.isEmpty()) return 0;
  const double s1 = std::min(viewport.width() / photo.width(), viewport.height() / photo.height());
  const double s2 = std::min(viewport.height() / frame.height(), viewport.width() / frame.width());
  return std::min(s1, s2);
}

double ZoomOutStep(double scale) { return scale <= 0.1 ? scale : scale / 1.25; }

double ZoomInStep(double scale) { return scale >= 6 ? scale : scale * 1.25; }

// ---- Shading ----

void ShadeOutsideFrame(QImage& buffer, const QRect& area, const QRectF& frame, const TBitmap32& mask) {
  const QRect a = area.intersected(buffer.rect());
  if (a.isEmpty() || buffer.depth() != 32) return;
  // The frame in whole pixels, rounded inwards.
  const QRectF f = frame.normalized();
  const int fl = int(std::ceil(f.left())), ft = int(std::ceil(f.top()));
  const int fr = int(std::floor(f.right())), fb = int(std::floor(f.bottom()));
  const int fw = fr - fl, fh = fb - ft;
  const int mw = mask.Width(), mh = mask.Height();
  // Mask pixels per frame pixel; 1 for a frame without width or height.
  const double kx = fw > 0 ? double(mw) / fw : 1.0;
  const double ky = fh > 0 ? double(mh) / fh : 1.0;
  auto scale = [](QRgb c, int w) {
    const int r = qRed(c) * w / 255, g = qGreen(c) * w / 255, b = qBlue(c) * w / 255;
    return qRgb(r, g, b);  // the screen stays opaque
  };
  for (int y = a.top(); y <= a.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    const bool rowInFrame = y >= ft && y < fb;
    const int row = rowInFrame ? Trunc((y - ft) * ky) : -1;
    const uint32_t* maskRow = row >= 0 && row < mh ? mask.ScanLine(row) : nullptr;
    for (int x = a.left(); x <= a.right(); ++x) {
      if (!rowInFrame || x < fl || x >= fr) {
        line[x] = scale(line[x], 80);
        continue;
      }
      if (!maskRow) continue;
      const int col = Trunc((x - fl) * kx);
      if (col < 0 || col >= mw) continue;
      const int m = maskRow[col] & 0xFF;
      const int w = (335 - m) * 255 / 335;
      if (w < 255) line[x] = scale(line[x], w);
    }
  }
}

// ---- Edits ----

TBoundedValue ParseBoundedValue(const QString& text, int limit) {
  TBoundedValue out;
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return out;
  out.valid = true;
  if (v < -limit) {
    out.value = -limit;
    out.clamped = true;
  } else if (v > limit) {
    out.value = limit;
    out.clamped = true;
  } else {
    out.value = int(v);
  }
  return out;
}

// ---- The frame colour dialog ----

QRect LetterboxRect(QSize box, QSize picture) {
  if (box.isEmpty() || picture.isEmpty()) return {};
  const double bw = box.width(), bh = box.height(), pw = picture.width(), ph = picture.height();
  if (bw / bh >= pw / ph) {
    const double w = bh * pw / ph;
    const int l = Round(bw - w) / 2, r = Round(w + bw) / 2;
    return QRect(QPoint(l, 0), QPoint(r - 1, box.height() - 1));
  }
  const double h = bw * ph / pw;
  const int t = Round(bh - h) / 2, b = Round(h + bh) / 2;
  return QRect(QPoint(0, t), QPoint(box.width() - 1, b - 1));
}
