#include "core/document/crop_refit.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/base/numeric.h"

namespace {

bool ValidPlacement(const TFacePlacement& p) {
  return std::isfinite(p.Scale) && p.Scale > 0 && std::isfinite(p.X) && std::isfinite(p.Y);
}

// The value rounded half to even, when it is a pixel coordinate.
bool ToCoord(double v, int& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max())) return false;
  out = Round(r);
  return true;
}

}  // namespace

bool RefitCrop(QPoint& leftTop, QPoint& rightBottom, const TFacePlacement& from, const TFacePlacement& to) {
  if (leftTop.isNull() && rightBottom.isNull()) return false;  // no crop yet
  if (!ValidPlacement(from) || !ValidPlacement(to)) return false;
  const double l = leftTop.x(), t = leftTop.y(), r = rightBottom.x(), b = rightBottom.y();
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double w = std::fabs(l - r), h = std::fabs(t - b);
  const double q = from.Scale / to.Scale;
  const double w2 = w * q, h2 = h * q;
  const double dx = to.X * w2 / 2 - from.X * w / 2;
  const double dy = to.Y * h2 / 2 - from.Y * h / 2;
  int nl, nt, nr, nb;
  if (!ToCoord(cx - w2 / 2 + dx, nl) || !ToCoord(cx + w2 / 2 + dx, nr) || !ToCoord(cy - h2 / 2 - dy, nt) ||
      !ToCoord(cy + h2 / 2 - dy, nb))
    return false;
  leftTop = QPoint(nl, nt);
  rightBottom = QPoint(nr, nb);
  return true;
}

namespace {

bool ProperHead(const TFloatRect* h) {
  if (!h) return false;
  auto in = [](float v) { return std::isfinite(v) && v >= 0 && v <= 1; };
  return in(h->Left) && in(h->Top) && in(h->Right) && in(h->Bottom) && h->Right > h->Left && h->Bottom > h->Top;
}

}  // namespace

bool DefaultCrop(QSize photo, const TFloatRect* head, double aspect, const TFacePlacement& placement,
                 QPoint& leftTop, QPoint& rightBottom) {
  if (photo.width() <= 0 || photo.height() <= 0 || !std::isfinite(aspect) || !(aspect > 0)) return false;
  const double pw = photo.width(), ph = photo.height();
  double cx = pw / 2, cy = ph / 2, w = 0, h = 0;
  if (ProperHead(head)) {
    const TFacePlacement p = ValidPlacement(placement) ? placement : kNeutralFacePlacement;
    h = double(head->Bottom - head->Top) * ph / (kHeadShareOfCrop * p.Scale);
    w = h * aspect;
    const double fx = double(head->Left + head->Right) / 2 * pw;
    const double fy = double(head->Top + head->Bottom) / 2 * ph;
    cx = fx + p.X * w / 2;
    cy = fy - p.Y * h / 2;
  }
  if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h)) {
    // No head to go by (or one too small to frame): the whole photo, as far
    // as the aspect lets it.
    cx = pw / 2;
    cy = ph / 2;
    if (pw / ph > aspect) {
      h = ph;
      w = ph * aspect;
    } else {
      w = pw;
      h = pw / aspect;
    }
  }
  int l, t, r, b;
  if (!ToCoord(cx - w / 2, l) || !ToCoord(cx + w / 2, r) || !ToCoord(cy - h / 2, t) || !ToCoord(cy + h / 2, b))
    return false;
  if (r <= l || b <= t) return false;
  leftTop = QPoint(l, t);
  rightBottom = QPoint(r, b);
  return true;
}

double CropAspect(double widthMm, double heightMm, int frameW, int frameH) {
  if (std::isfinite(widthMm) && std::isfinite(heightMm) && widthMm > 0 && heightMm > 0) return widthMm / heightMm;
  if (frameW > 0 && frameH > 0) return double(frameW) / frameH;
  return 0;
}
