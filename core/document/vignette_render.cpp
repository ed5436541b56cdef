// A person as the page shows it: the vignette (the cropped photo set into its
// frame and cut out by the frame's mask) and the caption.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/base/numeric.h"
#include "core/document/person.h"
#include "core/document/text_item.h"
#include "core/filters/filters.h"
#include "core/frames/frame_mask.h"
#include "core/pixel/resample.h"
#include "core/text/efont_text.h"

bool TalbPerson::MakeVingette(int dpi, const TBitmap32& frame, const TMask8& mask, bool useOther, double aWidth,
                              double aHeight, double aScale) {
  if (!MakeVingetteInto(ReadyBMP, dpi, frame, mask, useOther, aWidth, aHeight, aScale, FrameLeftTop,
                        FrameRightBottom))
    return false;
  Sized = true;
  return true;
}

bool TalbPerson::MakeVingetteInto(TBitmap32& dst, int dpi, const TBitmap32& frame, const TMask8& mask,
                                  bool useOther, double aWidth, double aHeight, double aScale, const QPoint& cropLT,
                                  const QPoint& cropRB) {
  // 1. The size in pixels, truncated.
  const double wMm = useOther ? aWidth * aScale : Width_mm();
  const double hMm = useOther ? aHeight * aScale : Height_mm();
  const int W = MmToPxTrunc(wMm, dpi), H = MmToPxTrunc(hMm, dpi);
  if (W <= 0 || H <= 0 || frame.Empty()) {
    // No size to draw at (frame size not set) or no frame picture.
    dst.Delete();
    return false;
  }
  if ((dst.Width() != W || dst.Height() != H) && !dst.SetSize(W, H)) return false;
  dst.Resampler = TResamplerKind::rkLinear;

  // 2. The crop rectangle must be set.
  const int64_t cl = cropLT.x(), ct = cropLT.y();
  const int64_t cr = cropRB.x(), cb = cropRB.y();
  if (!CropHasArea(cropLT, cropRB)) return false;

  // 3. The photo, decoded only as finely as the frame picture needs it.
  const double kx = double(frame.Width()) / double(cr - cl);
  const double ky = double(frame.Height()) / double(cb - ct);
  TBitmap32 photo;
  double sx = 1, sy = 1;
  bool decoded = false;
  try {
    // Only the crop is ever drawn: the rest of the photo need not be decoded.
    constexpr int64_t kFar = std::numeric_limits<int>::max() / 4;
    const QRect needed(QPoint(int(std::clamp<int64_t>(cl, 0, kFar - 1)), int(std::clamp<int64_t>(ct, 0, kFar - 1))),
                       QPoint(int(std::clamp<int64_t>(cr, 1, kFar) - 1), int(std::clamp<int64_t>(cb, 1, kFar) - 1)));
    decoded = GetBitmapAtLeast(photo, std::max(kx, ky), sx, sy, needed) && !photo.Empty();
  } catch (const std::exception&) {
    decoded = false;
  }
  if (!decoded) {
    dst.Clear(0xFFFFFFFF);
    return false;
  }

  // 4. The frame, colour-corrected unless it is the one-for-all frame.
  TBitmap32 f = frame;
  if (!useOther) ApplyRGBLUTs(&f, &f, RLut(), GLut(), BLut());
  f.DrawMode = TDrawMode::dmBlend;
  f.MasterAlpha = 255;

  // 5., 6. The crop stretched over a work picture of the frame's size. Where
  // the crop reaches past the photo the work picture stays transparent black
  // (a window dragged off the photo shows black), but not right at the
  // photo's edge: a work pixel within one pixel of the photo takes the photo's
  // edge, as if the photo went on there. A frame shrunk to the vignette's
  // size softens its window's edge over a pixel of its own, so the frame's
  // border lets through part of what lies a pixel past the window; a window
  // that ends at the photo's last column (the default crop puts it there)
  // then shows photo, not a line of photo blended with black.
  TBitmap32 v(frame.Width(), frame.Height());
  v.Resampler = TResamplerKind::rkLinear;
  const int64_t pw = BitmapWidth > 0 ? BitmapWidth : photo.Width();
  const int64_t ph = BitmapHeight > 0 ? BitmapHeight : photo.Height();
  // The crop in pixels of the decoded (possibly reduced) photo; one too large
  // for pixel coordinates shows the photo under a pixel and draws none.
  const int64_t sl = Round(double(cl) * sx), st = Round(double(ct) * sy);
  const int64_t sr = Round(double(cr) * sx), sb = Round(double(cb) * sy);
  constexpr int64_t kIntMax = std::numeric_limits<int>::max();
  if (sr > sl && sb > st && sr - sl <= kIntMax && sb - st <= kIntMax) {
    // The photo's edges in work pixels, and the work pixels drawn: those
    // whose centre lies less than a pixel outside them.
    const double pl = double(-cl) * kx, pt = double(-ct) * ky;
    const double pr = double(pw - cl) * kx, pb = double(ph - ct) * ky;
    const auto from = [](double edge, int size) {
      return int(std::clamp(std::floor(edge - 1.5) + 1, 0.0, double(size)));
    };
    const auto to = [](double edge, int size) { return int(std::clamp(std::ceil(edge + 0.5), 0.0, double(size))); };
    const int al = from(pl, v.Width()), at = from(pt, v.Height());
    const int ar = to(pr, v.Width()), ab = to(pb, v.Height());
    if (ar > al && ab > at) {
      photo.DrawMode = TDrawMode::dmOpaque;
      StretchDrawExtended(v, v.BoundsRect(), photo, QRect(int(sl), int(st), int(sr - sl), int(sb - st)),
                          QRect(al, at, ar - al, ab - at), TResamplerKind::rkLinear);
    }
  }

  // 7. The frame over it; the result is opaque...
  v.Draw(0, 0, f);
  v.SetAlpha(255);
  // 8. ...until the mask cuts its outline (a mask of another size cuts nothing).
  ApplyMaskToAlpha(v, mask, 0);

  // 9. Scaled, alpha included, onto the whole vignette.
  v.DrawMode = TDrawMode::dmOpaque;
  StretchDraw(dst, dst.BoundsRect(), v, v.BoundsRect(), TResamplerKind::rkLinear);
  return true;
}

void TalbPerson::MakeText(int dpi, bool useOther, const TEFont& aEFont, double aScale, int aTextAngle, int aTextArc,
                          int bestValue, TBitmap32* dst) {
  const int ss = bestValue == 0 ? 1 : bestValue;
  TBitmap32& out = dst ? *dst : TextBMP;

  TEFont font = useOther ? aEFont : EFont;
  font.Size = font.Size * (useOther ? aScale : Scale);
  const int angle = useOther ? aTextAngle : TextAngle;
  const int arc = useOther ? aTextArc : TextArc;
  const QString text = JoinCaptionLines(Scribe);

  out.Resampler = TResamplerKind::rkLinear;
  if (angle != 0) {
    TBitmap32 straight;
    straight.Resampler = TResamplerKind::rkLinear;
    RenderEFontText(straight, text, font, arc / 100.0, dpi, ss);
    straight.Resampler = TResamplerKind::rkLinear;
    if (straight.Empty()) {
      out.Delete();
    } else {
      RotateBitmap(straight, out, static_cast<float>(angle));
    }
  } else {
    // Straight captions always get double supersampling.
    RenderEFontText(out, text, font, arc / 100.0, dpi, 2);
  }
  out.Resampler = TResamplerKind::rkLinear;
  if (out.Width() == 0 || out.Height() == 0) out.SetSize(1, 1);
}
