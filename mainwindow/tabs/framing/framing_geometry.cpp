/*
 * Holds the pure arithmetic behind the framing view. It covers resizing the frame's band in
 * proportion, mapping a caption centre to and from its place on the frame, the caption preview's
 * resolution, the fitting scale and zoom steps, two buffer passes that darken or blacken pixels by
 * the frame's mask, bounded integer edits, and the colour dialog's letterbox. Both shading passes
 * share TFrameMaskMap, which rounds the frame to whole buffer pixels and maps each of them to a
 * mask pixel. No state is kept between calls.
 */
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
  // Sizes under 2 are raised to 2 before the proportions are applied.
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
  // An edge that did not move is kept, and the opposite one is recomputed from it. Example: o =
  // (0,0,100,50) with the right edge dragged to 120 gives w 120 and h = 50·120/100 = 60. Left and
  // top are unchanged, so the result is (0,0,120,60).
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
  // Same example without the anchor: dw is 20 and dh is 10, so the result is (-20,-10,120,60).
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
  // Example: a frame 200 units wide with a 1000-pixel picture gives 5 pixels per unit. A zero
  // width, a non-positive picture width or a non-finite ratio each give 0, which the callers treat
  // as no scale.
  const double lw = frame.right() - frame.left();
  if (!(std::abs(lw) > 0) || framePictureWidth <= 0) return 0;
  const double k = framePictureWidth / lw;
  return std::isfinite(k) && k > 0 ? k : 0;
}

}  // namespace

QRectF CaptionRect(const QRectF& frame, int framePictureWidth, QSize caption, double tcx, double tcy) {
  const double k = PictureScale(frame, framePictureWidth);
  if (k <= 0 || caption.isEmpty()) return {};
  // A tcx of -1 is the frame's left edge, 0 its middle and 1 its right edge. Example: a frame from
  // 100 that is 200 wide, with tcx 0, gives cx 200. A 100-pixel caption at k 5 has a half-width of
  // 10, so it spans 190..210.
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
  // Inverts CaptionRect: the placed left edge plus half the caption's width gives the centre,
  // rescaled to -1..1. For the caption placed at 190 above, (190-100+10)·2/200-1 = 0. A positive k
  // already ensures that lw is not zero.
  tcx = (placed.left() - frame.left() + caption.width() / k / 2) * 2 / lw - 1;
  tcy = (placed.top() - frame.top() + caption.height() / k / 2) * 2 / lh - 1;
  return true;
}

int CaptionPreviewDpi(int framePictureWidth, double frameWidthMm, int quality) {
  if (framePictureWidth <= 0 || !(frameWidthMm > 0) || !std::isfinite(frameWidthMm)) return 0;
  // 0.03937… is inches per millimetre, so the division gives picture pixels per inch. Example:
  // 1000 pixels over 200 mm gives 127 per inch, and quality 2 gives 254.
  return quality * Round(framePictureWidth / (frameWidthMm * 0.03937007874015748));
}

// ---- Scale ----

double FitScale(QSizeF viewport, QSizeF photo, QSizeF frame) {
  if (viewport.isEmpty() || photo.isEmpty() || frame.isEmpty()) return 0;
  // Example: a viewport of 800×600 and a photo of 4000×3000 give s1 0.2. A frame of 400×600 gives
  // s2 1. The result is 0.2, so the photo limits the scale.
  const double s1 = std::min(viewport.width() / photo.width(), viewport.height() / photo.height());
  const double s2 = std::min(viewport.height() / frame.height(), viewport.width() / frame.width());
  return std::min(s1, s2);
}

// The bound is checked before the step, so one step can pass it: 0.11 zooms out to 0.088, and
// after that zooming out stops.
double ZoomOutStep(double scale) { return scale <= 0.1 ? scale : scale / 1.25; }

double ZoomInStep(double scale) { return scale >= 6 ? scale : scale * 1.25; }

// ---- Shading ----

namespace {

// The frame's place in whole buffer pixels, rounded inwards, and the mask
// value under each of them.
class TFrameMaskMap {
 public:
  TFrameMaskMap(const QRectF& frame, const TBitmap32& mask) : fMask(mask) {
    const QRectF f = frame.normalized();
    // The frame is rounded inwards: one from 10.4 to 50.6 covers columns 11 up to but not
    // including 50, since right and bottom are exclusive in the tests below.
    fLeft = int(std::ceil(f.left()));
    fTop = int(std::ceil(f.top()));
    fRight = int(std::floor(f.right()));
    fBottom = int(std::floor(f.bottom()));
    const int fw = fRight - fLeft, fh = fBottom - fTop;
    // Mask pixels per frame pixel; 1 for a frame without width or height.
    fKx = fw > 0 ? double(mask.Width()) / fw : 1.0;
    // Example: a mask 200 wide over 40 frame columns gives fKx 5, so column fLeft+3 reads mask
    // column 15.
    fKy = fh > 0 ? double(mask.Height()) / fh : 1.0;
  }

  bool RowInFrame(int y) const { return y >= fTop && y < fBottom; }
  bool InFrame(int x) const { return x >= fLeft && x < fRight; }
  int Left() const { return fLeft; }
  int Right() const { return fRight; }
  // The mask row under buffer row y of the frame; null when there is none.
  const uint32_t* MaskRow(int y) const {
    const int row = Trunc((y - fTop) * fKy);
    return row >= 0 && row < fMask.Height() ? fMask.ScanLine(row) : nullptr;
  }
  // The mask value under buffer column x of the frame in `maskRow`; -1 when
  // there is none.
  int Value(const uint32_t* maskRow, int x) const {
    if (!maskRow) return -1;
    const int col = Trunc((x - fLeft) * fKx);
    // Only the low byte is read, which is the blue channel of the grey mask.
    return col >= 0 && col < fMask.Width() ? int(maskRow[col] & 0xFF) : -1;
  }

 private:
  // The mask is held by reference, so the map must not outlive the caller's mask; the shading
  // calls keep it local.
  const TBitmap32& fMask;
  int fLeft, fTop, fRight, fBottom;
  double fKx, fKy;
};

// The colour's channels times w / 255; the screen stays opaque.
QRgb Weighted(QRgb c, int w) { return qRgb(qRed(c) * w / 255, qGreen(c) * w / 255, qBlue(c) * w / 255); }

}  // namespace

void ShadeOutsideFrame(QImage& buffer, const QRect& area, const QRectF& frame, const TBitmap32& mask) {
  const QRect a = area.intersected(buffer.rect());
  // The depth check guards the cast of each scanline to 32-bit QRgb.
  if (a.isEmpty() || buffer.depth() != 32) return;
  const TFrameMaskMap map(frame, mask);
  for (int y = a.top(); y <= a.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    const bool rowInFrame = map.RowInFrame(y);
    const uint32_t* maskRow = rowInFrame ? map.MaskRow(y) : nullptr;
    for (int x = a.left(); x <= a.right(); ++x) {
      if (!rowInFrame || !map.InFrame(x)) {
        // Outside the frame a channel of 200 becomes 200·80/255 = 62.
        line[x] = Weighted(line[x], 80);
        continue;
      }
      const int m = map.Value(maskRow, x);
      // A frame pixel with no mask value under it (no mask rows, or past the mask's edge) is left
      // as it is.
      if (m < 0) continue;
      // Example: m 255 gives 80·255/335 = 60, while m 0 gives 255 and is skipped.
      const int w = (335 - m) * 255 / 335;
      if (w < 255) line[x] = Weighted(line[x], w);
    }
  }
}

void BlackenPastPhoto(QImage& buffer, const QRect& area, const QRectF& frame, const QRect& photo,
                      const TBitmap32& mask) {
  const QRect a = area.intersected(buffer.rect());
  if (a.isEmpty() || buffer.depth() != 32) return;
  const TFrameMaskMap map(frame, mask);
  // Only frame columns are visited; both right bounds are exclusive, hence a.right()+1.
  const int left = std::max(a.left(), map.Left()), right = std::min(a.right() + 1, map.Right());
  for (int y = a.top(); y <= a.bottom(); ++y) {
    if (!map.RowInFrame(y)) continue;
    auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    const bool rowOnPhoto = y >= photo.top() && y <= photo.bottom();
    // With an empty mask no row is read, so Value gives -1, m becomes 0 and the pixel turns fully
    // black.
    const uint32_t* maskRow = mask.Empty() ? nullptr : map.MaskRow(y);
    for (int x = left; x < right; ++x) {
      // The photo's bounds are inclusive; pixels the photo covers keep what is drawn there.
      if (rowOnPhoto && x >= photo.left() && x <= photo.right()) continue;
      // Black of opacity 255 - m leaves m / 255 of what lies under it.
      const int m = std::max(map.Value(maskRow, x), 0);
      line[x] = Weighted(line[x], m);
    }
  }
}

// ---- Edits ----

TBoundedValue ParseBoundedValue(const QString& text, int limit) {
  TBoundedValue out;
  bool ok = false;
  // The text is parsed as 64-bit, so values beyond the int range still clamp; surrounding spaces
  // are allowed.
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return out;
  out.valid = true;
  // Example: "200" with limit 180 gives value 180 with clamped true, while "-50" passes unchanged.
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
  // When the box is wider in proportion than the picture, the picture fills the full height and
  // its width is centred; otherwise it fills the full width and its height is centred.
  if (bw / bh >= pw / ph) {
    const double w = bh * pw / ph;
    const int l = Round(bw - w) / 2, r = Round(w + bw) / 2;
    return QRect(QPoint(l, 0), QPoint(r - 1, box.height() - 1));
  }
  const double h = bw * ph / pw;
  // Example: a 305×402 box with a square picture gives h 305, then t = 97/2 = 48 and b = 707/2 =
  // 353 in integer division. The picture covers rows 48..352 across the full width.
  const int t = Round(bh - h) / 2, b = Round(h + bh) / 2;
  return QRect(QPoint(0, t), QPoint(box.width() - 1, b - 1));
}
