/*
 * Pixel filters on TBitmap32: convolution, saturation scaling, histograms, level and three-point
 * lookup tables and their use, an HSV hue reading, dodge and burn tone tables, and rotation. Most
 * per-pixel loops go through ForEachRow, and the histogram goes through ParallelFor. In those
 * loops each row writes only its own pixels, so rows can run concurrently. Convolution reads from
 * a copy of the picture, so a row never sees its neighbours' new values. The histogram merges the
 * bands' counts under a mutex.
 */
#include "core/filters/filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "core/filters/colorspace.h"
#include "core/filters/rows.h"

// Value-initialized, so every entry starts at zero.
TToneTables DodgeTables{};
TToneTables BurnTables{};

namespace {

// Division by the divisor and clamping of every possible sum, looked up instead
// of divided per pixel and channel. Empty when the sums' range is too wide to
// tabulate; then each sum is divided.
class TSumToByte {
 public:
  // The table holds one byte for every sum from minSum to maxSum, but only while the span is under
  // 2^20 entries. An all-ones 3x3 kernel spans 0..2295, giving 2296 entries; with divisor 9, a sum
  // of 1000 maps to 111.
  TSumToByte(int minSum, int maxSum, int div) : fMin(minSum), fDiv(div) {
    if (int64_t(maxSum) - minSum < (1 << 20)) {
      fTable.resize(size_t(maxSum - minSum) + 1);
      for (int s = minSum; s <= maxSum; ++s) fTable[size_t(s - minSum)] = ClampByte(s / div);
    }
  }
  uint8_t operator()(int sum) const {
    // With a table present, a sum must lie within the constructor's range; Convolve derives that
    // range from the extreme possible sums.
    return fTable.empty() ? ClampByte(sum / fDiv) : fTable[size_t(sum - fMin)];
  }

 private:
  int fMin;
  int fDiv;
  std::vector<uint8_t> fTable;
};

template <int N>
void Convolve(const std::array<int, N * N>& kernel, uint16_t divisor, TBitmap32& bitmap) {
  // R is the kernel's radius; the outer R rows and columns on each side keep their pixels.
  constexpr int R = N / 2;
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w < N || h < N) return;  // no pixel has the whole kernel inside the picture
  int64_t lo = 0, hi = 0;
  // lo adds up the negative weights at full channel value and hi the positive ones. The sharpening
  // kernel of eight -1s around a 9 gives lo = -2040 and hi = 2295.
  for (int k : kernel) (k < 0 ? lo : hi) += int64_t(k) * 255;
  if (lo < INT32_MIN || hi > INT32_MAX) return;  // sums would overflow: no sensible kernel
  // A divisor of 0 is treated as 1.
  const TSumToByte toByte(int(lo), int(hi), divisor ? divisor : 1);
  // Rows are overwritten concurrently, so every sum reads the unchanged pixels from this copy.
  const std::vector<TColor32> src(bitmap.Bits(), bitmap.Bits() + static_cast<size_t>(w) * h);
  // Only the h - 2R inner rows are processed; adding R shifts the row index onto the picture.
  ForEachRow(h - 2 * R, w, [&](int row) {
    const int y = row + R;
    TColor32* out = bitmap.ScanLine(y);
    for (int x = R; x < w - R; ++x) {
      int sr = 0, sg = 0, sb = 0;
      const int* k = kernel.data();
      for (int j = -R; j <= R; ++j) {
        const TColor32* line = src.data() + static_cast<size_t>(y + j) * w + (x - R);
        for (int i = 0; i < N; ++i, ++k) {
          const TColor32 c = line[i];
          sr += int((c >> 16) & 0xFF) * *k;
          sg += int((c >> 8) & 0xFF) * *k;
          sb += int(c & 0xFF) * *k;
        }
      }
      out[x] = Color32(toByte(sr), toByte(sg), toByte(sb));
    }
  });
}

// Tone factor q: the damped strength is s / (64 q^4 + 1), cut toward zero.
int Damped(int s, double q) {
  // Strength is kept when q = 0. For q = 0.5 the divisor is 5, so 255 gives 51; for q = 1 it is
  // 65, so 255 gives 3.
  const double q2 = q * q;
  return Trunc(s / (64.0 * q2 * q2 + 1.0));
}

// Fills the four tables with `sign` +1 (dodge) or -1 (burn).
void MakeToneTables(int sign, TToneTable& all, TToneTable& shadows, TToneTable& midtones, TToneTable& highlights) {
  // Tables are indexed [value][strength]. Shadows weaken with distance from black, midtones with
  // distance from 0.5 and highlights with distance from white. A dodge of strength 100 on value
  // 255 adds only 1 in the shadows table.
  for (int v = 0; v < 256; ++v) {
    const double t = v / 255.0;
    for (int s = 0; s < 256; ++s) {
      all[v][s] = ClampByte(v + sign * s);
      shadows[v][s] = ClampByte(v + sign * Damped(s, t));
      midtones[v][s] = ClampByte(v + sign * Damped(s, t - 0.5));
      highlights[v][s] = ClampByte(v + sign * Damped(s, t - 1.0));
    }
  }
}

}  // namespace

void Convolve3x3(const std::array<int, 9>& kernel, uint16_t divisor, TBitmap32& bitmap) {
  Convolve<3>(kernel, divisor, bitmap);
}

void Convolve5x5(const std::array<int, 25>& kernel, uint16_t divisor, TBitmap32& bitmap) {
  Convolve<5>(kernel, divisor, bitmap);
}

void ScaleSaturation(TBitmap32& bitmap, double factor) {
  const int w = bitmap.Width();
  // Each pixel makes a single-precision HSL round trip, so a factor of 1 may still nudge colours.
  ForEachRow(bitmap.Height(), w, [&](int y) {
    TColor32* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      float h, s, l;
      RGBToHSLFloat(p[x], h, s, l);
      // A negative factor would push the saturation below zero, where the
      // conversion back wraps bytes; keep it within 0..1.
      s = static_cast<float>(ClampDouble(factor * s, 0.0, 1.0));
      p[x] = HSLFloatToRGB(h, s, l);
    }
  });
}

void CalcHistogram(const TBitmap32& bitmap, THistogram& hist, uint8_t channel) {
  // An empty picture leaves hist untouched; a channel above 3 leaves it all zeros.
  if (bitmap.Empty()) return;
  hist.fill(0);
  if (channel > 3) return;
  const int w = bitmap.Width();
  std::mutex merge;
  // Each band counts on its own; the sums do not depend on the order of merging.
  ParallelFor(bitmap.Height(), std::max(1, 65536 / w), [&](int begin, int end) {
    THistogram part{};
    for (int y = begin; y < end; ++y) {
      const TColor32* p = bitmap.ScanLine(y);
      switch (channel) {
        case 0:
          for (int x = 0; x < w; ++x)
            ++part[(int(RedOf(p[x])) * 61 + int(GreenOf(p[x])) * 174 + int(BlueOf(p[x])) * 21) >> 8];
          break;
        case 1: for (int x = 0; x < w; ++x) ++part[RedOf(p[x])]; break;
        case 2: for (int x = 0; x < w; ++x) ++part[GreenOf(p[x])]; break;
        default: for (int x = 0; x < w; ++x) ++part[BlueOf(p[x])]; break;
      }
    }
    const std::lock_guard<std::mutex> lock(merge);
    for (int i = 0; i < 256; ++i) hist[i] += part[i];
  });
}

void MakeLevelsLUT(int inLow, int inHigh, int outLow, int outHigh, TTWLUTArray& lut) {
  // An input range outside 0..255 yields the identity table.
  if (inHigh > 255 || inLow < 0) {
    lut = IdentityTable();
    return;
  }
  if (inHigh == inLow) {
    // An empty input range (a one-valued picture) has no slope: a hard step.
    for (int i = 0; i < 256; ++i) lut[i] = ClampByte(i <= inLow ? outLow : outHigh);
    return;
  }
  // Inputs 20..220 mapped onto 0..255 give k = 1.275. Input 100 maps to 102, and input 0 maps to
  // -25.5, which is clamped to 0.
  const double k = double(outHigh - outLow) / double(inHigh - inLow);
  for (int i = 255; i >= 0; --i) lut[i] = ClampByte(Round((i - inLow) * k + outLow));
}

void MakeThreePointLUT(uint8_t inLow, uint8_t inMid, uint8_t inHigh, uint8_t outLow, uint8_t outHigh,
                       TTWLUTArray& lut) {
  // lo..mid fills the lower half of the output range and mid..hi the upper half. With inputs 0,
  // 64, 255 and outputs 0..255, input 32 becomes 63.75, which rounds to 64.
  const int lo = inLow, mid = inMid, hi = inHigh, oLo = outLow, oHi = outHigh;
  for (int i = 0; i < 256; ++i) {
    int v;
    if (i <= lo)
      v = oLo;
    else if (i >= hi)
      v = oHi;
    else if (i <= mid)  // here mid > lo, so the divisor is not 0
      v = Round(double((i - lo) * (oHi - oLo)) / (mid - lo) / 2 + oLo);
    else  // here hi > i > mid
      v = Round(double((i - mid) * (oHi - oLo)) / (hi - mid) / 2 + (oLo + oHi) / 2.0);
    lut[i] = ClampByte(v);
  }
}

void ApplyLUTsHSL(TBitmap32& bitmap, const TTWLUTArray& rLut, const TTWLUTArray& gLut, const TTWLUTArray& bLut,
                  const TTWLUTArray& sLut) {
  const int w = bitmap.Width();
  ForEachRow(bitmap.Height(), w, [&](int y) {
    TColor32* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      TColor32 c = p[x];
      uint8_t h, s, l;
      RGBToHSLByte(c, h, s, l);
      // The byte round trip is lossy; a pixel whose saturation stays keeps its colour.
      if (sLut[s] != s) c = HSLByteToRGB(h, sLut[s], l);
      p[x] = Color32(rLut[RedOf(c)], gLut[GreenOf(c)], bLut[BlueOf(c)]);
    }
  });
}

void ApplyRGBLUTs(TBitmap32* dst, const TBitmap32* src, const TTWLUTArray& rLut, const TTWLUTArray& gLut,
                  const TTWLUTArray& bLut) {
  // A null bitmap throws. dst may be src, because each pixel is read before it is written.
  if (!src) throw std::invalid_argument("The source is nil");
  if (!dst) throw std::invalid_argument("Destination is nil");
  const int w = src->Width(), h = src->Height();
  // Only a different destination is resized, and a failed resize throws bad_alloc.
  if (dst != src && (dst->Width() != w || dst->Height() != h)) {
    if (!dst->SetSize(w, h)) throw std::bad_alloc();
  }
  ForEachRow(h, w, [&](int y) {
    const TColor32* s = src->ScanLine(y);
    TColor32* d = dst->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const TColor32 c = s[x];
      // The alpha byte is copied from the source unchanged.
      d[x] = (c & 0xFF000000u) | (TColor32(rLut[(c >> 16) & 0xFF]) << 16) | (TColor32(gLut[(c >> 8) & 0xFF]) << 8) |
             TColor32(bLut[c & 0xFF]);
    }
  });
}

// The hue is a fraction of the circle and s = d / mx. A grey passes -1 into the scaling, which
// becomes -60 + 360, so its h is 300/360.
void RGBToHSV(TColor32 color, double& h, double& s) {
  const double r = RedOf(color) / 255.0, g = GreenOf(color) / 255.0, b = BlueOf(color) / 255.0;
  const double mx = std::max(r, std::max(g, b));
  const double mn = std::min(r, std::min(g, b));
  const double d = mx - mn;
  const double sat = mx == 0.0 ? 0.0 : 255.0 * d / mx;
  double hue;
  if (sat == 0.0)
    hue = -1.0;
  else if (r == mx)
    hue = (g - b) / d;
  else if (g == mx)
    hue = (b - r) / d + 2.0;
  else
    hue = (r - g) / d + 4.0;
  hue *= 60.0;
  if (hue < 0.0) hue += 360.0;
  h = hue / 360.0;
  s = sat / 255.0;
}

void MakeDodgeTables(TToneTable& all, TToneTable& shadows, TToneTable& midtones, TToneTable& highlights) {
  // The sign +1 raises values and -1 lowers them; MakeBurnTables below passes -1.
  MakeToneTables(+1, all, shadows, midtones, highlights);
}

void MakeBurnTables(TToneTable& all, TToneTable& shadows, TToneTable& midtones, TToneTable& highlights) {
  MakeToneTables(-1, all, shadows, midtones, highlights);
}

namespace {
TColor32 SampleNearest(const TBitmap32& src, double sx, double sy) {
  // Coordinates round to the nearest pixel; any point outside the picture gives 0.
  const double fx = std::floor(sx + 0.5), fy = std::floor(sy + 0.5);
  if (fx < 0 || fy < 0 || fx >= src.Width() || fy >= src.Height()) return 0;
  return src.Pixel(int(fx), int(fy));
}

// Bilinear on premultiplied colour: pixels outside the picture are transparent
// and must not darken the edge.
TColor32 SampleLinear(const TBitmap32& src, double sx, double sy) {
  const double fx0 = std::floor(sx), fy0 = std::floor(sy);
  // A point up to one pixel outside still blends with the edge pixels. Colour is weighted by alpha
  // and divided by total alpha, so a transparent neighbour lowers only the alpha: halfway between
  // an opaque pixel and a transparent one keeps the colour at about half alpha.
  if (fx0 < -1 || fy0 < -1 || fx0 >= src.Width() || fy0 >= src.Height()) return 0;
  const int x0 = int(fx0), y0 = int(fy0);
  const double fx = sx - fx0, fy = sy - fy0;
  const double wts[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  double sa = 0, sr = 0, sg = 0, sb = 0;
  for (int k = 0; k < 4; ++k) {
    const TColor32 c = src.PixelS(x0 + (k & 1), y0 + (k >> 1));
    const double a = AlphaOf(c) * wts[k];
    sa += a;
    sr += RedOf(c) * a;
    sg += GreenOf(c) * a;
    sb += BlueOf(c) * a;
  }
  if (sa <= 1e-9) return 0;
  return Color32(ClampByte(Round(sr / sa)), ClampByte(Round(sg / sa)), ClampByte(Round(sb / sa)),
                 ClampByte(Round(sa)));
}
}  // namespace

void RotateBitmap(const TBitmap32& srcIn, TBitmap32& dst, float alpha) {
  TBitmap32 copy;
  const TBitmap32* src = &srcIn;
  // When rotating in place, sampling reads a copy, because dst is resized and overwritten.
  if (&srcIn == &dst) {
    copy = srcIn;
    src = &copy;
  }
  const int W = src->Width(), H = src->Height();
  if (W <= 0 || H <= 0) {
    dst.SetSize(0, 0);
    return;
  }
  const double a = double(alpha) * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // The bounding box of the turned picture spans its first and last pixel centres, hence W - 1 and
  // H - 1.
  const double nw = std::fabs(c) * (W - 1) + std::fabs(s) * (H - 1);
  const double nh = std::fabs(s) * (W - 1) + std::fabs(c) * (H - 1);
  if (!dst.SetSize(Round(nw), Round(nh))) return;  // over the pixel cap: dst stays empty
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
  // The source's own resampler chooses nearest or bilinear sampling.
  const bool nearest = src->Resampler == TResamplerKind::rkNearest;
  const int dw = dst.Width();
  ForEachRow(dst.Height(), dw, [&](int y) {
    TColor32* out = dst.ScanLine(y);
    const double py = y - nh / 2.0;
    for (int x = 0; x < dw; ++x) {
      // The inverse of the turn x' = c*x + s*y, y' = -s*x + c*y (y downwards).
      const double px = x - nw / 2.0;
      // Each destination pixel is mapped back to the source, measured from both pictures' centres,
      // so no destination pixel is skipped.
      const double sx = c * px - s * py + cx;
      const double sy = s * px + c * py + cy;
      out[x] = nearest ? SampleNearest(*src, sx, sy) : SampleLinear(*src, sx, sy);
    }
  });
}
