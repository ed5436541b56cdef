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
  if (FitCropForVignette(lt, rb, aspect)) {
    // Kept by the file only when a second fit leaves it: not so at the limits.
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

bool ProperWindow(const TFrameWindow& w) {
  auto in = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; };
  return in(w.Left) && in(w.Top) && in(w.Right) && in(w.Bottom) && w.Right > w.Left && w.Bottom > w.Top;
}

// The whole pixels of a crop `length` pixels across (or down) that its window
// from `from` to `to` (fractions of the crop) touches: offsets first..last-1
// from the crop's edge. Taken outwards, so that the window stays inside the
// photo to the pixel wherever the vignette puts the photo's edge.
struct TSpan {
  int64_t first, last;
};
TSpan WindowSpan(double from, double to, int64_t length) {
  return {int64_t(std::floor(from * double(length))), int64_t(std::ceil(to * double(length)))};
}

// The longest crop made: its coordinates, reaching past the photo by at most
// its length on either side, stay well within the range of pixel coordinates.
constexpr int64_t kLongestCrop = int64_t(1) << 28;

// The largest k for which a crop k x `unit` pixels long keeps its window
// (from..to) within `room` pixels; 0 when not even one unit does.
int64_t MostUnits(double from, double to, int64_t unit, int64_t room) {
  int64_t k = int64_t(std::min(std::floor(double(room) / ((to - from) * double(unit))), double(kLongestCrop / unit)));
  while (k > 0) {
    const TSpan s = WindowSpan(from, to, k * unit);
    if (s.last - s.first <= room) break;
    --k;
  }
  return k;
}

}  // namespace

bool DefaultCrop(QSize photo, const TFloatRect* head, double aspect, const TFacePlacement& placement,
                 const TFrameWindow& window, QPoint& leftTop, QPoint& rightBottom) {
  if (photo.width() <= 0 || photo.height() <= 0 || !std::isfinite(aspect) || !(aspect > 0)) return false;
  const double pw = photo.width(), ph = photo.height();
  // Without a head: the largest crop of the aspect that the photo holds.
  double cx = pw / 2, cy = ph / 2, w = std::min(pw, ph * aspect), h = std::min(ph, pw / aspect);
  // The part of the crop that must lie inside the photo: all of it, unless a
  // head is framed, when only what shows through the frame's window must.
  TFrameWindow keep = kWholeFrameWindow;
  if (ProperHead(head)) {
    const TFacePlacement p = ValidPlacement(placement) ? placement : kNeutralFacePlacement;
    const TFrameWindow win = ProperWindow(window) ? window : kWholeFrameWindow;
    const THeadBox box = WholeHead(*head, pw, ph);
    const double hh = (box.bottom - box.top) / (kHeadShareOfCrop * p.Scale);
    const double hw = hh * aspect;
    // A head too small to frame leaves the whole photo.
    if (std::isfinite(hh) && std::isfinite(hw) && hh >= 1 && hw >= 1) {
      const double fx = (box.left + box.right) / 2, fy = (box.top + box.bottom) / 2;
      // A window larger than the photo: the crop is shrunk about the head's
      // centre, which keeps the head where the frame wants it as far as the
      // photo allows.
      const double s =
          std::min(1.0, std::min(pw / (hw * (win.Right - win.Left)), ph / (hh * (win.Bottom - win.Top))));
      w = hw * s;
      h = hh * s;
      cx = fx + p.X * w / 2;
      cy = fy - p.Y * h / 2;
      keep = win;
    }
  }
  // Whole pixels, never more than the photo can show through the window.
  const int64_t pwi = photo.width(), phi = photo.height();
  int64_t W = 0, H = 0;
  if (FourByFive(aspect)) {
    const int64_t most = std::min(MostUnits(keep.Left, keep.Right, 4, pwi), MostUnits(keep.Top, keep.Bottom, 5, phi));
    if (most >= 1) {
      const int64_t k = std::clamp<int64_t>(Round64(h / 5), 1, most);
      W = 4 * k;
      H = 5 * k;
    }
  }
  if (W < 1 || H < 1) {
    W = std::clamp<int64_t>(Round64(w), 1, MostUnits(keep.Left, keep.Right, 1, pwi));
    H = std::clamp<int64_t>(Round64(h), 1, MostUnits(keep.Top, keep.Bottom, 1, phi));
  }
  // Moved so that the window lies inside the photo.
  const TSpan sx = WindowSpan(keep.Left, keep.Right, W), sy = WindowSpan(keep.Top, keep.Bottom, H);
  const int64_t l = std::clamp<int64_t>(Round64(cx - double(W) / 2), -sx.first, pwi - sx.last);
  const int64_t t = std::clamp<int64_t>(Round64(cy - double(H) / 2), -sy.first, phi - sy.last);
  leftTop = QPoint(int(l), int(t));
  rightBottom = QPoint(int(l + W), int(t + H));
  return true;
}

double CropAspect(double widthMm, double heightMm, int frameW, int frameH) {
  if (std::isfinite(widthMm) && std::isfinite(heightMm) && widthMm > 0 && heightMm > 0) return widthMm / heightMm;
  if (frameW > 0 && frameH > 0) return double(frameW) / frameH;
  return 0;
}
