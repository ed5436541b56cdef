#include "core/pixel/transform.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "core/base/numeric.h"
#include "core/pixel/separable.h"

using namespace pixel_detail;

namespace {

enum class TWrite { kCopy, kBlend, kSet };

constexpr double kMaxWidening = 32.0;

// cos and sin of whole quarter turns are exact.
void CosSin(double angleDeg, double& c, double& s) {
  double a = std::fmod(angleDeg, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0) c = 1, s = 0;
  else if (a == 90) c = 0, s = 1;
  else if (a == 180) c = -1, s = 0;
  else if (a == 270) c = 0, s = -1;
  else {
    const double r = a * std::numbers::pi / 180.0;
    c = std::cos(r);
    s = std::sin(r);
  }
}

// floor() for coordinates already limited to the picture's neighbourhood
// (std::floor is a library call on baseline x86-64).
inline int FastFloor(double v) {
  if (!(v > -1e9 && v < 1e9)) return v < 0 ? -1000000000 : 1000000000;
  const int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}

// Kernel values tabulated finely enough that weights are exact to about 1e-3
// of a tap (evaluating sin or exp per tap would dominate the time), and, for
// unshrunk sampling, whole normalised weight sets for 256 sub-pixel phases.
class TKernelTable {
 public:
  static constexpr int kRes = 1024;
  static constexpr int kPhases = 256;

  explicit TKernelTable(TResamplerKind kind) : fSupport(KernelSupport(kind)) {
    const int n = static_cast<int>(fSupport * kRes) + 2;
    fValues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) fValues[static_cast<size_t>(i)] = static_cast<float>(KernelValue(kind, double(i) / kRes));
    fHalf = static_cast<int>(std::ceil(fSupport));
    fTaps = 2 * fHalf;
    fPhase.resize(static_cast<size_t>(kPhases) * fTaps);
    for (int q = 0; q < kPhases; ++q) {
      // Taps at base - half + 1 .. base + half for a point at base + q / kPhases.
      double sum = 0;
      std::vector<double> w(static_cast<size_t>(fTaps));
      for (int k = 0; k < fTaps; ++k) sum += w[static_cast<size_t>(k)] = KernelValue(kind, (k - fHalf + 1) - double(q) / kPhases);
      for (int k = 0; k < fTaps; ++k) fPhase[static_cast<size_t>(q) * fTaps + k] = static_cast<float>(w[static_cast<size_t>(k)] / sum);
    }
  }
  double Support() const { return fSupport; }
  int Half() const { return fHalf; }
  int Taps() const { return fTaps; }
  float operator()(double x) const {
    const double a = std::fabs(x) * kRes + 0.5;
    const size_t i = static_cast<size_t>(a);
    return i < fValues.size() ? fValues[i] : 0.0f;
  }
  // The normalised weights for a point at `pos` (pixel-centre coordinates);
  // `first` receives the first tap's index.
  const float* Weights(double pos, int& first) const {
    int base = FastFloor(pos);
    int q = static_cast<int>((pos - base) * kPhases + 0.5);
    if (q == kPhases) {
      q = 0;
      ++base;
    }
    first = base - fHalf + 1;
    return fPhase.data() + static_cast<size_t>(q) * fTaps;
  }

 private:
  double fSupport;
  int fHalf = 1, fTaps = 2;
  std::vector<float> fValues;
  std::vector<float> fPhase;
};

inline void Put(TColor32& d, TColor32 s, TWrite mode, uint8_t ma) {
  if (mode != TWrite::kBlend) {
    d = s;
    return;
  }
  const uint32_t a = s >> 24;
  if (a == 0) return;
  if (a == 255 && ma == 255) d = s;
  else d = BlendPixel(s, d, ma);
}

// Samples a stretch of one destination row: pixel x has its centre at source
// point (u0 + x du, v0 + x dv). Rows are independent, so any split of the rows
// over threads gives the same pixels.
class TRowSampler {
 public:
  TRowSampler(const TBitmap32& src, TResamplerKind kind, TWrite mode, uint8_t masterAlpha, double f,
              const TKernelTable& table)
      : fSrc(src), fW(src.Width()), fH(src.Height()), fKind(kind), fMode(mode), fMa(masterAlpha), fF(f),
        fTable(table) {
    const int taps = 2 * static_cast<int>(std::ceil(table.Support() * f)) + 3;
    fWx.resize(static_cast<size_t>(taps));
    fWy.resize(static_cast<size_t>(taps));
  }

  // Prepares the filtered paths for destination pixels whose footprints lie in
  // the source rectangle [bx0, bx1) x [by0, by1) (inside the picture):
  // converting it once costs far less than converting every tap.
  void LoadArea(int bx0, int by0, int bx1, int by1) {
    fBx0 = bx0;
    fBy0 = by0;
    fBw = bx1 - bx0;
    fTile.resize(static_cast<size_t>(fBw) * (by1 - by0));
    for (int y = by0; y < by1; ++y)
      ConvertRow(fSrc.ScanLine(y) + bx0, fBw, true, fTile.data() + static_cast<size_t>(y - by0) * fBw);
    fBuf = fTile.data();
  }

  void Row(TColor32* d, int xa, int xb, double u0, double du, double v0, double dv) {
    if (fKind == TResamplerKind::rkNearest) {
      for (int x = xa; x < xb; ++x) {
        const int iu = FastFloor(u0 + x * du), iv = FastFloor(v0 + x * dv);
        if (iu < 0 || iv < 0 || iu >= fW || iv >= fH) continue;
        Put(d[x], fSrc.Pixel(iu, iv), fMode, fMa);
      }
    } else if (fKind == TResamplerKind::rkLinear && fF == 1.0) {
      for (int x = xa; x < xb; ++x) Bilinear(d[x], u0 + x * du, v0 + x * dv);
    } else {
      for (int x = xa; x < xb; ++x) Kernel(d[x], u0 + x * du, v0 + x * dv);
    }
  }

 private:
  bool Skip(double u, double v) const { return fMode == TWrite::kCopy && (u < 0 || v < 0 || u >= fW || v >= fH); }

  void Emit(TColor32& d, v4f acc) const {
    const TColor32 s = Resolve(acc, true);
    if (fMode == TWrite::kSet && s == 0) return;
    Put(d, s, fMode, fMa);
  }

  void Bilinear(TColor32& d, double u, double v) const {
    if (Skip(u, v)) return;
    const double uc = u - 0.5, vc = v - 0.5;  // pixel-centre coordinates
    const int x0 = FastFloor(uc), y0 = FastFloor(vc);
    if (x0 < -1 || y0 < -1 || x0 >= fW || y0 >= fH) return;
    const float ax = static_cast<float>(uc - x0), ay = static_cast<float>(vc - y0);
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < fW && y0 + 1 < fH) {
      const v4f* r0 = fBuf + static_cast<ptrdiff_t>(y0 - fBy0) * fBw + (x0 - fBx0);
      const v4f* r1 = r0 + fBw;
      const v4f top = r0[0] * (1.0f - ax) + r0[1] * ax;
      const v4f bottom = r1[0] * (1.0f - ax) + r1[1] * ax;
      Emit(d, top * (1.0f - ay) + bottom * ay);
      return;
    }
    // At the picture's edge: outside taps are transparent (blend) or the
    // edge pixel (copy).
    const bool copy = fMode == TWrite::kCopy;
    const float wx[2] = {1.0f - ax, ax}, wy[2] = {1.0f - ay, ay};
    v4f acc = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
      int y = y0 + j;
      if (y < 0 || y >= fH) {
        if (!copy) continue;
        y = std::clamp(y, 0, fH - 1);
      }
      v4f racc = {0, 0, 0, 0};
      for (int i = 0; i < 2; ++i) {
        int x = x0 + i;
        if (x < 0 || x >= fW) {
          if (!copy) continue;
          x = std::clamp(x, 0, fW - 1);
        }
        racc += fBuf[static_cast<ptrdiff_t>(y - fBy0) * fBw + (x - fBx0)] * wx[i];
      }
      acc += racc * wy[j];
    }
    Emit(d, acc);
  }

  void Kernel(TColor32& d, double u, double v) {
    if (Skip(u, v)) return;
    const double uc = u - 0.5, vc = v - 0.5;
    int i0, j0, nx, ny;
    const float* wx;
    const float* wy;
    float norm = 1.0f;
    if (fF == 1.0) {
      wx = fTable.Weights(uc, i0);
      wy = fTable.Weights(vc, j0);
      nx = ny = fTable.Taps();
    } else {
      const double reach = fTable.Support() * fF, inv = 1.0 / fF;
      i0 = FastFloor(uc - reach) + 1;
      j0 = FastFloor(vc - reach) + 1;
      nx = std::min(FastFloor(uc + reach) - i0 + 1, static_cast<int>(fWx.size()));
      ny = std::min(FastFloor(vc + reach) - j0 + 1, static_cast<int>(fWy.size()));
      double sx = 0, sy = 0;
      for (int i = 0; i < nx; ++i) sx += fWx[static_cast<size_t>(i)] = fTable((i0 + i - uc) * inv);
      for (int j = 0; j < ny; ++j) sy += fWy[static_cast<size_t>(j)] = fTable((j0 + j - vc) * inv);
      if (std::fabs(sx) < 1e-9 || std::fabs(sy) < 1e-9) return;
      norm = static_cast<float>(1.0 / (sx * sy));
      wx = fWx.data();
      wy = fWy.data();
    }
    if (i0 + nx <= 0 || j0 + ny <= 0 || i0 >= fW || j0 >= fH) return;
    const bool copy = fMode == TWrite::kCopy;
    const bool inside = i0 >= 0 && i0 + nx <= fW;
    const int ia = std::max(0, -i0), ib = std::min(nx, fW - i0);
    v4f acc = {0, 0, 0, 0};
    for (int j = 0; j < ny; ++j) {
      int y = j0 + j;
      if (y < 0 || y >= fH) {
        if (!copy) continue;
        y = std::clamp(y, 0, fH - 1);
      }
      const v4f* row = fBuf + static_cast<ptrdiff_t>(y - fBy0) * fBw - fBx0 + i0;
      v4f racc = {0, 0, 0, 0};
      if (inside) {
        for (int i = 0; i < nx; ++i) racc += row[i] * wx[i];
      } else if (!copy) {
        for (int i = ia; i < ib; ++i) racc += row[i] * wx[i];
      } else {
        for (int i = 0; i < nx; ++i) racc += row[std::clamp(i0 + i, 0, fW - 1) - i0] * wx[i];
      }
      acc += racc * wy[j];
    }
    Emit(d, acc * norm);
  }

  const TBitmap32& fSrc;
  int fW, fH;
  TResamplerKind fKind;
  TWrite fMode;
  uint8_t fMa;
  double fF;
  const TKernelTable& fTable;
  std::vector<float> fWx, fWy;
  // Premultiplied copy of the source area a tile of the destination reads.
  std::vector<v4f> fTile;
  const v4f* fBuf = nullptr;
  int fBx0 = 0, fBy0 = 0, fBw = 0;
};

void TransformImpl(TBitmap32& dst, const TBitmap32& src, const QTransform& srcToDst, TResamplerKind kind,
                   TWrite mode, uint8_t masterAlpha) {
  if (dst.Empty() || src.Empty() || !srcToDst.isAffine()) return;
  if (mode == TWrite::kBlend && masterAlpha == 0) return;
  bool ok = false;
  const QTransform inv = srcToDst.inverted(&ok);
  if (!ok) return;
  const double m11 = inv.m11(), m12 = inv.m12(), m21 = inv.m21(), m22 = inv.m22(), tx = inv.dx(), ty = inv.dy();
  if (!std::isfinite(m11 + m12 + m21 + m22 + tx + ty)) return;
  const int w = src.Width(), h = src.Height();
  // Kernel widening when the transformation shrinks; rounding noise of a pure
  // turn must not count as shrinking. Very strong shrinks are capped: resize
  // first for those.
  double f = std::sqrt(std::fabs(m11 * m22 - m12 * m21));
  f = f < 1.0 + 1e-9 ? 1.0 : std::min(f, kMaxWidening);
  const TKernelTable table(kind == TResamplerKind::rkNearest ? TResamplerKind::rkLinear : kind);
  // Destination area: the mapped picture grown by the kernel's reach.
  const double reach = kind == TResamplerKind::rkNearest ? 0.0 : table.Support() * f;
  const double fwd = std::max(std::fabs(srcToDst.m11()) + std::fabs(srcToDst.m21()),
                              std::fabs(srcToDst.m12()) + std::fabs(srcToDst.m22()));
  const double pad = reach * fwd + 1;
  const QRectF area = srcToDst.mapRect(QRectF(0, 0, w, h)).adjusted(-pad, -pad, pad, pad);
  const QRectF clipped = area.intersected(QRectF(dst.BoundsRect()));
  if (clipped.isEmpty()) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(clipped.left())));
  const int x1 = std::min(dst.Width(), static_cast<int>(std::ceil(clipped.right())));
  const int y0 = std::max(0, static_cast<int>(std::floor(clipped.top())));
  const int y1 = std::min(dst.Height(), static_cast<int>(std::ceil(clipped.bottom())));
  if (x0 >= x1 || y0 >= y1) return;

  // Along a row the source point moves linearly; only the stretch of the row
  // whose footprint can reach the picture is sampled.
  const double lo = -reach - 1, hiU = w + reach + 1, hiV = h + reach + 1;
  auto rowSpan = [&](double cy, int& a, int& b) {
    double s = x0, e = x1;  // x + 0.5 in [s + 0.5, e - 0.5]
    auto limit = [&](double base, double slope, double lo_, double hi_) {
      // lo_ <= base + slope * (x + 0.5) <= hi_
      if (slope == 0) {
        if (base < lo_ || base > hi_) e = s - 1;
        return;
      }
      double p = (lo_ - base) / slope - 0.5, q = (hi_ - base) / slope - 0.5;
      if (p > q) std::swap(p, q);
      s = std::max(s, std::floor(p));
      e = std::min(e, std::ceil(q) + 1);
    };
    limit(m21 * cy + tx, m11, lo, hiU);
    limit(m22 * cy + ty, m12, lo, hiV);
    a = static_cast<int>(std::max<double>(x0, s));
    b = static_cast<int>(std::min<double>(x1, e));
  };

  const int width = x1 - x0;
  // Source point of pixel x in row y: (u0(y) + x m11, v0(y) + x m12).
  auto rowOrigin = [&](int y, double& u0, double& v0) {
    const double cy = y + 0.5;
    u0 = m11 * 0.5 + m21 * cy + tx;
    v0 = m12 * 0.5 + m22 * cy + ty;
  };
  if (kind == TResamplerKind::rkNearest) {
    RunRows(y1 - y0, std::max(1, 16384 / width), [&](int b, int e) {
      TRowSampler sampler(src, kind, mode, masterAlpha, f, table);
      for (int r = b; r < e; ++r) {
        const int y = y0 + r;
        int xa = 0, xb = 0;
        rowSpan(y + 0.5, xa, xb);
        if (xa >= xb) continue;
        double u0, v0;
        rowOrigin(y, u0, v0);
        sampler.Row(dst.ScanLine(y), xa, xb, u0, m11, v0, m12);
      }
    });
    return;
  }
  // Filters go tile by tile: each tile's source area is converted to
  // premultiplied floats once instead of at every tap.
  constexpr int kTile = 64;
  const int bands = (y1 - y0 + kTile - 1) / kTile;
  RunRows(bands, std::max(1, 16 * kTile / width), [&](int b, int e) {
    TRowSampler sampler(src, kind, mode, masterAlpha, f, table);
    std::vector<int> spanA(kTile), spanB(kTile);
    for (int band = b; band < e; ++band) {
      const int ty0 = y0 + band * kTile, ty1 = std::min(y1, ty0 + kTile);
      for (int y = ty0; y < ty1; ++y) rowSpan(y + 0.5, spanA[static_cast<size_t>(y - ty0)], spanB[static_cast<size_t>(y - ty0)]);
      for (int tx0 = x0; tx0 < x1; tx0 += kTile) {
        const int tx1 = std::min(x1, tx0 + kTile);
        // The source area under the tile, grown by the kernel's reach.
        double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
        for (int corner = 0; corner < 4; ++corner) {
          const double px = (corner & 1) ? tx1 : tx0, py = (corner & 2) ? ty1 : ty0;
          const double u = m11 * px + m21 * py + tx, v = m12 * px + m22 * py + ty;
          umin = std::min(umin, u);
          umax = std::max(umax, u);
          vmin = std::min(vmin, v);
          vmax = std::max(vmax, v);
        }
        const double margin = reach + 2;
        const int bx0 = static_cast<int>(std::clamp(std::floor(umin - margin), 0.0, double(w)));
        const int bx1 = static_cast<int>(std::clamp(std::ceil(umax + margin), 0.0, double(w)));
        const int by0 = static_cast<int>(std::clamp(std::floor(vmin - margin), 0.0, double(h)));
        const int by1 = static_cast<int>(std::clamp(std::ceil(vmax + margin), 0.0, double(h)));
        if (bx0 >= bx1 || by0 >= by1) continue;
        bool any = false;
        for (int y = ty0; y < ty1 && !any; ++y)
          any = std::max(tx0, spanA[static_cast<size_t>(y - ty0)]) < std::min(tx1, spanB[static_cast<size_t>(y - ty0)]);
        if (!any) continue;
        sampler.LoadArea(bx0, by0, bx1, by1);
        for (int y = ty0; y < ty1; ++y) {
          const int xa = std::max(tx0, spanA[static_cast<size_t>(y - ty0)]);
          const int xb = std::min(tx1, spanB[static_cast<size_t>(y - ty0)]);
          if (xa >= xb) continue;
          double u0, v0;
          rowOrigin(y, u0, v0);
          sampler.Row(dst.ScanLine(y), xa, xb, u0, m11, v0, m12);
        }
      }
    }
  });
}

}  // namespace

TRotation RotationFor(const QSize& srcSize, double angleDeg) {
  double c, s;
  CosSin(angleDeg, c, s);
  const double W = srcSize.width(), H = srcSize.height();
  const int dw = Round(std::fabs(c) * W + std::fabs(s) * H), dh = Round(std::fabs(s) * W + std::fabs(c) * H);
  TRotation r;
  r.size = QSize(dw, dh);
  // Counter-clockwise on the page (y down): x' = c x + s y, y' = -s x + c y,
  // about the centres.
  r.srcToDst = QTransform(c, -s, s, c, dw / 2.0 - (c * W / 2 + s * H / 2), dh / 2.0 - (-s * W / 2 + c * H / 2));
  return r;
}

QRectF RotatedBounds(const QPointF& centre, const QSizeF& size, double angleDeg) {
  double c, s;
  CosSin(angleDeg, c, s);
  const double hw = (std::fabs(c) * size.width() + std::fabs(s) * size.height()) / 2;
  const double hh = (std::fabs(s) * size.width() + std::fabs(c) * size.height()) / 2;
  return QRectF(centre.x() - hw, centre.y() - hh, 2 * hw, 2 * hh);
}

TBitmap32 RotateBitmap(const TBitmap32& src, int angleDeg, TResamplerKind kind) {
  const int a = ((angleDeg % 360) + 360) % 360;
  TBitmap32 out;
  if (a % 90 == 0 || src.Empty()) {
    out = src;
    if (a == 90) out.Rotate270();  // counter-clockwise
    else if (a == 180) out.Rotate180();
    else if (a == 270) out.Rotate90();
    return out;
  }
  const TRotation rot = RotationFor(src.BoundsRect().size(), a);
  if (!out.SetSize(rot.size.width(), rot.size.height())) return out;
  TransformImpl(out, src, rot.srcToDst, kind, TWrite::kSet, 255);
  out.DrawMode = src.DrawMode;
  out.MasterAlpha = src.MasterAlpha;
  out.Resampler = src.Resampler;
  return out;
}

void DrawTransformed(TBitmap32& dst, const TBitmap32& src, const QTransform& srcToDst, TResamplerKind kind) {
  const TWrite mode = src.DrawMode == TDrawMode::dmBlend ? TWrite::kBlend : TWrite::kCopy;
  if (&dst == &src) {
    const TBitmap32 copy = src;
    TransformImpl(dst, copy, srcToDst, kind, mode, src.MasterAlpha);
    return;
  }
  TransformImpl(dst, src, srcToDst, kind, mode, src.MasterAlpha);
}

// ---- Quarter turns of photos ----

void TurnQuarters(TBitmap32& bitmap, int quarterTurns) {
  switch (quarterTurns & 3) {
    case 1:
      bitmap.Rotate90();
      break;
    case 2:
      bitmap.Rotate180();
      break;
    case 3:
      bitmap.Rotate270();
      break;
    default:
      break;
  }
}

QRect TurnedRect(const QRect& r, int quarterTurns, int width, int height) {
  switch (quarterTurns & 3) {
    case 1:
      return QRect(height - (r.y() + r.height()), r.x(), r.height(), r.width());
    case 2:
      return QRect(width - (r.x() + r.width()), height - (r.y() + r.height()), r.width(), r.height());
    case 3:
      return QRect(r.y(), width - (r.x() + r.width()), r.height(), r.width());
    default:
      return r;
  }
}

TBitmap32 TurnedPart(const TBitmap32& src, const QRect& part, int quarterTurns, int width, int height) {
  const int turns = quarterTurns & 3;
  const QRect held = part & QRect(0, 0, std::min(width, src.Width()), std::min(height, src.Height()));
  const int outW = (turns & 1) ? height : width;
  const QRect t = TurnedRect(held, turns, width, height);
  TBitmap32 out;
  const int outH = t.y() + t.height();
  if (!out.SetSizeForOverwrite(outW, outH)) throw std::bad_alloc();
  // Each pixel is written once: zero around the part, the part below.
  for (int y = 0; y < outH; ++y) {
    TColor32* row = out.ScanLine(y);
    if (y < t.y()) {
      std::fill(row, row + outW, TColor32(0));
    } else {
      std::fill(row, row + t.x(), TColor32(0));
      std::fill(row + t.x() + t.width(), row + outW, TColor32(0));
    }
  }
  // Source (x, y) goes to out.Bits()[origin + x * dx + y * dy].
  const int64_t w = width, h = height, ow = outW;
  int64_t origin = 0, dx = 1, dy = ow;
  switch (turns) {
    case 1:  // to (h - 1 - y, x)
      origin = h - 1, dx = ow, dy = -1;
      break;
    case 2:  // to (w - 1 - x, h - 1 - y)
      origin = (h - 1) * ow + w - 1, dx = -1, dy = -ow;
      break;
    case 3:  // to (y, w - 1 - x)
      origin = (w - 1) * ow, dx = -ow, dy = 1;
      break;
    default:
      break;
  }
  // In tiles, so that the rows written across stay in the cache.
  constexpr int kTile = 64;
  TColor32* bits = out.Bits();
  const int right = held.x() + held.width(), bottom = held.y() + held.height();
  for (int y0 = held.y(); y0 < bottom; y0 += kTile)
    for (int x0 = held.x(); x0 < right; x0 += kTile) {
      const int y1 = std::min(y0 + kTile, bottom), x1 = std::min(x0 + kTile, right);
      for (int y = y0; y < y1; ++y) {
        const TColor32* row = src.ScanLine(y);
        TColor32* to = bits + (origin + x0 * dx + y * dy);
        for (int x = x0; x < x1; ++x, to += dx) *to = row[x];
      }
    }
  return out;
}
