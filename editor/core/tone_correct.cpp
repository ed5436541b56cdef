/*
 * Turns the dialogs' levels into four lookup tables, caches them by level, and runs them over a
 * preview area or over the whole picture. It also builds automatic tables from histograms. On the
 * dialog path, BuildCorrectionLUTs chains the brightness, contrast and gamma tables, and Recalc
 * skips the build when the levels are unchanged. PreviewCorrection maps a clipped area through
 * PreviewPixelCombine, while ApplyCorrection hands the tables to ApplyLUTsHSL. On the automatic
 * path, each histogram gives black and white points or colour points, and those become a levels
 * table or a three-point table for each channel.
 */
#include "editor/core/tone_correct.h"

#include <algorithm>

#include "core/filters/colorspace.h"
#include "core/filters/rows.h"
#include "editor/core/tone_tables.h"

TEditorLUTs::TEditorLUTs() { SetIdentity(); }

void TEditorLUTs::SetIdentity() { R = G = B = S = IdentityTable(); }

void BuildCorrectionLUTs(const TCorrectionLevels& l, TEditorLUTs& luts) {
  const uint8_t* bright = BrightnessLUT(l.Bright);
  const uint8_t* contrast = ContrastLUT(l.Contrast);
  const uint8_t* gamma = GammaLUT(kCorrectionGammaLevel);
  for (int i = 0; i < 256; ++i) {
    // Brightness comes first, then contrast, then gamma: with Bright 10, input 100 enters the
    // contrast table as 110.
    const int base = gamma[contrast[bright[i]]];
    luts.R[i] = ClampByte(base + l.R);
    luts.G[i] = ClampByte(base + l.G);
    luts.B[i] = ClampByte(base + l.B);
    // The shift does not depend on i: Saturation -50 gives Trunc(-63.5) = -63, and +50 gives
    // Trunc(127.5) = 127.
    const int shift = l.Saturation < 0 ? Trunc(l.Saturation / 100.0 * 127) : Trunc(l.Saturation / 100.0 * 255);
    luts.S[i] = ClampByte(i + shift);
  }
}

bool TCorrectionTables::Recalc(const TCorrectionLevels& levels) {
  // Equal levels return false and keep the tables; fLastGamma is written only when the tables are
  // rebuilt.
  if (levels == fLast) return false;
  fLast = levels;
  fLastGamma = kCorrectionGammaLevel;
  BuildCorrectionLUTs(levels, fLUTs);
  return true;
}

TColor32 PreviewPixelCombine(TColor32 c, const TEditorLUTs& luts) {
  uint8_t h, s, l;
  RGBToHSLByte(c, h, s, l);
  // The HSL round trip happens only when S moves the saturation byte, so the other pixels keep
  // their exact RGB. The converted colour takes the original alpha.
  if (luts.S[s] != s) c = (HSLByteToRGB(h, luts.S[s], l) & 0x00FFFFFFu) | (c & 0xFF000000u);
  return (c & 0xFF000000u) | (TColor32(luts.R[RedOf(c)]) << 16) | (TColor32(luts.G[GreenOf(c)]) << 8) |
         TColor32(luts.B[BlueOf(c)]);
}

void PreviewCorrection(const TBitmap32& src, const QRect& area, const TEditorLUTs& luts, TBitmap32& dst) {
  const QRect r = area.intersected(src.BoundsRect());
  // dst is resized to the clipped area first; an area outside src leaves it empty and returns.
  if (!dst.SetSizeForOverwrite(r.width(), r.height()) || r.isEmpty()) return;
  ForEachRow(r.height(), r.width(), [&](int y) {
    const TColor32* s = src.ScanLine(r.top() + y) + r.left();
    TColor32* d = dst.ScanLine(y);
    for (int x = 0; x < r.width(); ++x) d[x] = PreviewPixelCombine(s[x], luts);
  });
}

void ApplyCorrection(TBitmap32& picture, const TEditorLUTs& luts) {
  ApplyLUTsHSL(picture, luts.R, luts.G, luts.B, luts.S);
}

namespace {

int64_t Total(const THistogram& h) {
  int64_t n = 0;
  for (int v : h) n += v;
  return n;
}

}  // namespace

TLevelPoints AutoLevelPoints(const THistogram& h) {
  TLevelPoints p;
  const double n = double(Total(h));
  auto enough = [&](int first) {
    // The window is bins first..first+3; the loops keep first at or below 252, so it never runs
    // past bin 255.
    const double sum = double(h[first]) + h[first + 1] + h[first + 2] + h[first + 3];
    // 0.4 % of 10000 pixels is 40. An empty histogram is never enough, so it gives Black 251 and
    // White 255.
    return n > 0 && !(sum / n * 100 < 0.4);
  };
  p.Black = 251;
  for (int b = 0; b <= 251; ++b)
    if (enough(b)) {
      p.Black = b;
      break;
    }
  p.White = p.Black + 4;
  // The search stops before the window reaches Black, so White is at least Black + 4.
  for (int w = 255; w - 3 > p.Black; --w)
    if (enough(w - 3)) {
      p.White = w;
      break;
    }
  return p;
}

TColourPoints AutoColourPoints(const THistogram& h) {
  TColourPoints p;
  const int64_t n = Total(h);
  const double limit = 0.002 * double(n);
  int64_t sum = 0;
  p.Low = 253;
  for (int l = 0; l <= 253; ++l) {
    sum += h[l];
    // This means sum >= limit: with 10000 pixels (limit 20), Low is the first value at which the
    // running count reaches 20.
    if (!(limit > double(sum))) {
      p.Low = l;
      break;
    }
  }
  p.High = p.Low + 2;
  sum = 0;
  // Counts from 255 down and stops above Low + 1, so High is at least Low + 2.
  for (int hi = 255; hi > p.Low + 1; --hi) {
    sum += h[hi];
    if (!(limit > double(sum))) {
      p.High = hi;
      break;
    }
  }
  const int64_t half = n / 2;
  sum = 0;
  p.Median = 255;
  for (int m = 0; m < 256; ++m) {
    sum += h[m];
    // The first value at which the running count reaches half the pixels; an empty histogram has
    // half 0, so Median is 0.
    if (sum >= half) {
      p.Median = m;
      break;
    }
  }
  return p;
}

bool AutoCorrectionLUTs(const TBitmap32& picture, TAutoCorrection kind, TTWLUTArray& r, TTWLUTArray& g,
                        TTWLUTArray& b) {
  if (picture.Empty()) return false;
  THistogram hist{};
  if (kind == TAutoCorrection::acContrast) {
    // Channel selector 0, and the one table is copied into g and b.
    CalcHistogram(picture, hist, 0);
    const TLevelPoints p = AutoLevelPoints(hist);
    MakeLevelsLUT(p.Black, p.White, 0, 255, r);
    g = b = r;
    return true;
  }
  TTWLUTArray* tables[3] = {&r, &g, &b};
  for (int ch = 0; ch < 3; ++ch) {
    // Selectors 1, 2 and 3 fill the red, green and blue tables in that order.
    CalcHistogram(picture, hist, uint8_t(ch + 1));
    TTWLUTArray& t = *tables[ch];
    const TLevelPoints levels = AutoLevelPoints(hist);
    if (kind == TAutoCorrection::acLevels) {
      MakeLevelsLUT(levels.Black, levels.White, 0, 255, t);
      continue;
    }
    const TColourPoints c = AutoColourPoints(hist);
    // Low 10, Median 10, High 200 is not strictly ordered, so that channel falls back to its
    // levels table.
    if (c.Low < c.Median && c.Median < c.High)
      MakeThreePointLUT(uint8_t(c.Low), uint8_t(c.Median), uint8_t(c.High), 0, 255, t);
    else
      MakeLevelsLUT(levels.Black, levels.White, 0, 255, t);
  }
  return true;
}

bool ApplyAutoCorrection(TBitmap32& picture, TAutoCorrection kind) {
  TTWLUTArray r, g, b;
  if (!AutoCorrectionLUTs(picture, kind, r, g, b)) return false;
  // The saturation table is the identity, so only the channel tables change the pixels.
  ApplyLUTsHSL(picture, r, g, b, IdentityTable());
  return true;
}

void SharpenPicture(TBitmap32& picture) {
  // The weights sum to 8 (16 - 8) and are divided by 8, so flat areas keep their value.
  Convolve3x3({-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8, picture);
}
