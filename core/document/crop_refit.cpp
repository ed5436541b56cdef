#include "core/document/crop_refit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/base/numeric.h"

namespace {

bool ValidPlacement(const TFacePlacement& p) {
  return std::isfinite(p.Scale) && p.Scale > 0 && std::isfinite(p.X) && std::isfinite(p.Y);
}

// Whether a crop of `aspect` is one of 4 : 5, which the project file keeps
// exactly only as 4k x 5k pixels.
bool FourByFive(double aspect) { return std::fabs(aspect * 5 - 4) < 1e-9; }

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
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

void FitCropProportion(QPoint& leftTop, QPoint& rightBottom) {
  const int64_t dx = std::abs(int64_t(rightBottom.x()) - leftTop.x());
  const int64_t dy = std::abs(int64_t(rightBottom.y()) - leftTop.y());
  if (dx * 5 == dy * 4) return;
  const int64_t c = (int64_t(leftTop.y()) + rightBottom.y()) / 2;
  const int64_t h = Round64(double(dx) / 0.8 / 2.0);
  leftTop.setY(ClampToInt32(c - h));
  rightBottom.setY(ClampToInt32(c + h));
}

bool FitCropForVignette(QPoint& leftTop, QPoint& rightBottom, double aspect) {
  if (!FourByFive(aspect)) return false;
  FitCropProportion(leftTop, rightBottom);
  return true;
}

bool RefitCrop(QPoint& leftTop, QPoint& rightBottom, const TFacePlacement& from, const TFacePlacement& to,
               double aspect) {
  if (!CropHasArea(leftTop, rightBottom)) return false;  // no crop yet
  if (!ValidPlacement(from) || !ValidPlacement(to)) return false;
  const double l = leftTop.x(), t = leftTop.y(), r = rightBottom.x(), b = rightBottom.y();
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double w = r - l, h = b - t;
  const double q = from.Scale / to.Scale;
  const double w2 = w * q, h2 = h * q;
  const double dx = to.X * w2 / 2 - from.X * w / 2;
  const double dy = to.Y * h2 / 2 - from.Y * h / 2;
  int nl, nt, nr, nb;
  if (!ToCoord(cx - w2 / 2 + dx, nl) || !ToCoord(cx + w2 / 2 + dx, nr) || !ToCoord(cy - h2 / 2 - dy, nt) ||
      !ToCoord(cy + h2 / 2 - dy, nb))
    return false;
  QPoint lt(nl, nt), rb(nr, nb);
  if (FourByFive(aspect)) {
    // Kept by the file only when a second fit leaves it: not so at the limits.
    FitCropProportion(lt, rb);
    QPoint again = lt, againRb = rb;
    FitCropProportion(again, againRb);
    if (again != lt || againRb != rb) return false;
  }
  leftTop = lt;
  rightBottom = rb;
  return true;
}

namespace {

bool ProperHead(const TFloatRect* h) {
  if (!h) return false;
  auto in = [](float v) { return std::isfinite(v) && v >= 0 && v <= 1; };
  return in(h->Left) && in(h->Top) && in(h->Right) && in(h->Bottom) && h->Right > h->Left && h->Bottom > h->Top;
}

// A head area in photo pixels.
struct THeadBox {
  double left, top, right, bottom;
};

// The head area in pixels of a pw x ph photo, its top taken back above the
// photo when the photo's top edge cuts it: the search clamps an area reaching
// past the edge, and a hand-set one stops there too, so such an area holds
// only what the photo shows of the head. Its width (measured from the eyes)
// still tells the whole head's height. An area cut at a side as well, or at
// the bottom, is taken as it is: nothing is left to measure it by.
THeadBox WholeHead(const TFloatRect& h, double pw, double ph) {
  THeadBox b{h.Left * pw, h.Top * ph, h.Right * pw, h.Bottom * ph};
  const bool cutTop = b.top < 1, cutLeft = b.left < 1, cutRight = b.right > pw - 1, cutBottom = b.bottom > ph - 1;
  if (cutTop && !cutLeft && !cutRight && !cutBottom)
    b.top = std::min(b.top, b.bottom - (b.right - b.left) * kHeadHeightPerWidth);
  return b;
}

}  // namespace

bool DefaultCrop(QSize photo, const TFloatRect* head, double aspect, const TFacePlacement& placement,
                 QPoint& leftTop, QPoint& rightBottom) {
  if (photo.width() <= 0 || photo.height() <= 0 || !std::isfinite(aspect) || !(aspect > 0)) return false;
  const double pw = photo.width(), ph = photo.height();
  // The largest crop of the aspect that the photo holds.
  const double fitW = std::min(pw, ph * aspect), fitH = std::min(ph, pw / aspect);
  double cx = pw / 2, cy = ph / 2, w = fitW, h = fitH;
  if (ProperHead(head)) {
    const TFacePlacement p = ValidPlacement(placement) ? placement : kNeutralFacePlacement;
    const THeadBox box = WholeHead(*head, pw, ph);
    const double hh = (box.bottom - box.top) / (kHeadShareOfCrop * p.Scale);
    const double hw = hh * aspect;
    // A head too small to frame leaves the whole photo.
    if (std::isfinite(hh) && std::isfinite(hw) && hh >= 1 && hw >= 1) {
      const double fx = (box.left + box.right) / 2, fy = (box.top + box.bottom) / 2;
      // Larger than the photo: shrunk about the head's centre, which keeps the
      // head where the frame wants it as far as the photo allows.
      const double s = std::min(1.0, std::min(fitW / hw, fitH / hh));
      w = hw * s;
      h = hh * s;
      cx = fx + p.X * w / 2;
      cy = fy - p.Y * h / 2;
    }
  }
  // Whole pixels, never more than the photo holds.
  int W = 0, H = 0;
  if (FourByFive(aspect)) {
    const int64_t k = std::min<int64_t>(Round64(h / 5), std::min(photo.width() / 4, photo.height() / 5));
    W = int(4 * k);
    H = int(5 * k);
  }
  if (W < 1 || H < 1) {
    W = std::clamp(Round(w), 1, photo.width());
    H = std::clamp(Round(h), 1, photo.height());
  }
  // Moved inside the photo.
  const int l = std::clamp(Round(cx - W / 2.0), 0, photo.width() - W);
  const int t = std::clamp(Round(cy - H / 2.0), 0, photo.height() - H);
  leftTop = QPoint(l, t);
  rightBottom = QPoint(l + W, t + H);
  return true;
}

double CropAspect(double widthMm, double heightMm, int frameW, int frameH) {
  if (std::isfinite(widthMm) && std::isfinite(heightMm) && widthMm > 0 && heightMm > 0) return widthMm / heightMm;
  if (frameW > 0 && frameH > 0) return double(frameW) / frameH;
  return 0;
}
