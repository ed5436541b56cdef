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
