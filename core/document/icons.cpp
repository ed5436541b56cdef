/*
 * Builds the list icons from bitmaps: a round head icon draws a grown square around the head
 * scaled over the icon, then takes the alpha of a shared feathered disc; a fit icon letterboxes
 * the whole picture. The disc masks are built once on first use.
 */
#include "core/document/icons.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/base/numeric.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"

namespace {

// Opaque light grey for icon parts outside the picture; the fit background has alpha 0, so it is
// fully transparent.
constexpr TColor32 kOutsideGrey = 0xFFBFBFBF;
constexpr TColor32 kFitBackground = 0x00C0C0C0;

TBitmap32 MakeRoundMask(int size) {
  TBitmap32 big(255, 255);
  big.Clear(0xFFFFFFFF);
  BuildRoundMask(big);
  TBitmap32 mask = ResizeBitmap(big, size, size, TResamplerKind::rkLinear);
  mask.DrawMode = TDrawMode::dmOpaque;
  return mask;
}

// Draws the part `srcRect` of src (which may reach outside it) scaled over the
// whole of dst, in blend mode, leaving src's own draw mode as it was.
void DrawBlended(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect) {
  // The source's draw mode is changed for the stretch and put back on both the normal and the
  // throwing path.
  TBitmap32& s = const_cast<TBitmap32&>(src);
  const TDrawMode old = s.DrawMode;
  s.DrawMode = TDrawMode::dmBlend;
  try {
    StretchDraw(dst, dstRect, src, srcRect, TResamplerKind::rkLinear);
  } catch (...) {
    s.DrawMode = old;
    throw;
  }
  s.DrawMode = old;
}

}  // namespace

const TBitmap32& RoundMaskSmall() {
  static const TBitmap32 mask = MakeRoundMask(IconSmallSize);
  return mask;
}

const TBitmap32& RoundMaskLarge() {
  static const TBitmap32 mask = MakeRoundMask(IconLargeSize);
  return mask;
}

void BuildRoundMask(TBitmap32& mask) {
  // With side 255, c is 127: a pixel 125.5 from the centre gets k = 1 and alpha 28, one 127 or
  // more away gets k <= 0 and becomes transparent.
  const int c = mask.Width() / 2;
  for (int y = 0; y < mask.Height(); ++y) {
    TColor32* row = mask.ScanLine(y);
    for (int x = 0; x < mask.Width(); ++x) {
      const float dx = static_cast<float>(x - c), dy = static_cast<float>(y - c);
      const float d = std::sqrt(dx * dx + dy * dy);
      const int k = Trunc(static_cast<float>(c) - d);
      if (k <= 0) {
        row[x] = 0x00FFFFFF;
      } else {
        const int a = std::min(Trunc(std::min(k * k, 9) / 9.0 * 255.0), 255);
        row[x] = (row[x] & 0x00FFFFFF) | (TColor32(a) << 24);
      }
    }
  }
}

void ApplyRoundMask(TBitmap32& icon) {
  if (icon.Empty()) return;
  const TBitmap32* m = nullptr;
  TBitmap32 scaled;
  if (RoundMaskSmall().Width() == icon.Width()) {
    m = &RoundMaskSmall();
  } else if (RoundMaskLarge().Width() == icon.Width()) {
    m = &RoundMaskLarge();
  } else {
    scaled = ResizeBitmap(RoundMaskLarge(), icon.Width(), icon.Height(), TResamplerKind::rkLinear);
    m = &scaled;
  }
  // The bounds are cut to both sizes, since a standard mask is chosen by width alone.
  const int w = std::min(icon.Width(), m->Width()), h = std::min(icon.Height(), m->Height());
  for (int y = 0; y < h; ++y) {
    TColor32* row = icon.ScanLine(y);
    const TColor32* mr = m->ScanLine(y);
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFF) | (mr[x] & 0xFF000000);
  }
}

void MakeRoundIcon(const TBitmap32& src, TBitmap32& dst, int n, const TFloatRect& head) {
  if (!dst.SetSize(n, n) || n <= 0) return;
  const int W = src.Width(), H = src.Height();

  int left = 0, top = 0, right = W, bottom = H;
  // All four values -1 mean no head area: the whole picture is used.
  if (!(head.Left == -1 && head.Top == -1 && head.Right == -1 && head.Bottom == -1)) {
    left = Round(double(W) * head.Left);
    top = Round(double(H) * head.Top);
    right = Round(double(W) * head.Right);
    bottom = Round(double(H) * head.Bottom);
  }
  // Square about its middle.
  const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  int64_t l = left, t = top, r = right, b = bottom;
  if (w > h) {
    t = t - (w - h) / 2;
    b = t + w;
  } else {
    l = l - (h - w) / 2;
    r = l + h;
  }
  // A third more on every side.
  const int64_t gw = (r - l) / 3, gh = (b - t) / 3;
  l -= gw;
  r += gw;
  t -= gh;
  b += gh;
  // Shrunk evenly so it fits the picture on its tightest side.
  const int64_t m = std::min({l, t, int64_t(W) - r, int64_t(H) - b});
  if (m < 0) {
    l -= m;
    t -= m;
    r += m;
    b += m;
  }

  try {
    dst.Clear(kOutsideGrey);
    if (r > l && b > t && !src.Empty()) {
      const QRect srcRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
      DrawBlended(dst, dst.BoundsRect(), src, srcRect);
    }
    ApplyRoundMask(dst);
  } catch (const std::exception&) {
    // The icon keeps what was drawn so far.
  }
  dst.DrawMode = TDrawMode::dmBlend;
}

void MakeFitIcon(const TBitmap32& src, TBitmap32& dst, int w, int h) {
  if (!dst.SetSize(w, h)) return;
  dst.Clear(kFitBackground);
  dst.DrawMode = TDrawMode::dmBlend;
  if (src.Empty() || w <= 0 || h <= 0) return;
  QRect target;
  if (src.Width() > src.Height()) {
    const int hh = Round(double(h) * src.Height() / src.Width());
    // For a 32 x 32 icon of a 200 x 100 picture, hh is 16 and the picture fills rows 8 to 23.
    target = QRect(QPoint(0, (h - hh) / 2), QPoint(w - 1, (h + hh) / 2 - 1));
  } else {
    const int ww = Round(double(w) * src.Width() / src.Height());
    target = QRect(QPoint((w - ww) / 2, 0), QPoint((w + ww) / 2 - 1, h - 1));
  }
  DrawBlended(dst, target, src, src.BoundsRect());
}
