/*
 * Builds the per-axis weight tables that the resampling and blur passes read. For each output
 * pixel, the kernel is sampled over that pixel's footprint. TWeightCollector then folds any
 * out-of-range taps onto the edge pixels, normalises the weights and trims zero ends. Pack stores
 * every output in flat arrays with one common stride. KernelValue and KernelSupport give each
 * kernel's shape; the three Build functions differ only in which taps and values they feed to the
 * collector.
 */
#include "core/pixel/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace pixel_detail {

namespace {

// Normalised sinc, sin(pi x) / (pi x), with the removable point x = 0 given its limit 1.
double Sinc(double x) {
  if (x == 0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Collects the raw kernel values of one output, folds the taps outside the
// clip range onto the edge pixels, trims zero ends and normalises.
class TWeightCollector {
 public:
  TWeightCollector(int clipLo, int clipHi) : fLo(clipLo), fHi(clipHi) {}

  // Each output must call Begin before its Add calls, because the collected values are cleared
  // here and the first tap index is replaced.
  void Begin(int firstTap) {
    fFirst = firstTap;
    fVals.clear();
  }
  void Add(double v) { fVals.push_back(v); }

  // Folds and normalises; returns the first source index and fills `out`.
  int Finish(std::vector<double>& out) const {
    // Each tap k lands on clamp(fFirst + k), so taps past an edge add to the edge pixel. With clip
    // [0, 10), fFirst -2 and five values, the taps map to 0, 0, 0, 1, 2, and out has three
    // entries.
    const int lo = std::clamp(fFirst, fLo, fHi - 1);
    const int last = fFirst + static_cast<int>(fVals.size()) - 1;
    const int hi = std::clamp(last, fLo, fHi - 1);
    out.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    // The sum includes the folded taps, so after dividing, the weights still total 1.
    double sum = 0;
    for (size_t k = 0; k < fVals.size(); ++k) {
      const int j = std::clamp(fFirst + static_cast<int>(k), fLo, fHi - 1);
      out[static_cast<size_t>(j - lo)] += fVals[k];
      sum += fVals[k];
    }
    int s = lo;
    if (std::fabs(sum) < 1e-12) {
      // A degenerate footprint (cannot happen with these kernels): take the
      // nearest pixel.
      out.assign(1, 1.0);
      // The midpoint of the footprint, held within the clip range, is used as the single tap.
      return std::clamp((fFirst + last) / 2, fLo, fHi - 1);
    }
    for (double& v : out) v /= sum;
    // Trim taps that carry nothing.
    size_t b = 0, e = out.size();
    while (e - b > 1 && out[b] == 0.0) ++b;
    while (e - b > 1 && out[e - 1] == 0.0) --e;
    // At least one tap is always kept, and s moves past the trimmed leading taps so that the start
    // index still matches the first weight.
    if (b > 0 || e < out.size()) {
      out = std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(b), out.begin() + static_cast<std::ptrdiff_t>(e));
      s += static_cast<int>(b);
    }
    return s;
  }

 private:
  int fLo, fHi;
  int fFirst = 0;
  std::vector<double> fVals;
};

TAxisWeights Pack(const std::vector<int>& starts, const std::vector<std::vector<double>>& weights) {
  TAxisWeights a;
  a.count = static_cast<int>(starts.size());
  a.stride = 1;
  // Rows shorter than the stride stay zero-padded. srcHi is exclusive, taken as the largest start
  // + taps.
  for (const auto& w : weights) a.stride = std::max<int>(a.stride, static_cast<int>(w.size()));
  a.start = starts;
  a.taps.resize(starts.size());
  a.w.assign(starts.size() * static_cast<size_t>(a.stride), 0.0f);
  a.srcLo = a.count ? starts[0] : 0;
  a.srcHi = a.srcLo;
  for (size_t i = 0; i < starts.size(); ++i) {
    a.taps[i] = static_cast<int>(weights[i].size());
    for (size_t k = 0; k < weights[i].size(); ++k) a.w[i * a.stride + k] = static_cast<float>(weights[i][k]);
    a.srcLo = std::min(a.srcLo, starts[i]);
    a.srcHi = std::max(a.srcHi, starts[i] + a.taps[i]);
  }
  a.w4.resize(a.w.size() * 4);
  for (size_t i = 0; i < a.w.size(); ++i) std::fill_n(a.w4.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, a.w[i]);
  return a;
}

}  // namespace

double KernelSupport(TResamplerKind kind) {
  switch (kind) {
    case TResamplerKind::rkNearest: return 0.5;
    case TResamplerKind::rkLinear: return 1.0;
    case TResamplerKind::rkCubic: return 2.0;
    case TResamplerKind::rkLanczos: return 3.0;
    case TResamplerKind::rkGaussian: return 2.0;
  }
  return 1.0;
}

double KernelValue(TResamplerKind kind, double x) {
  x = std::fabs(x);
  switch (kind) {
    // A distance of exactly 0.5 gives 0.5, so a point midway between two pixels weights each of
    // them equally.
    case TResamplerKind::rkNearest: return x < 0.5 ? 1.0 : (x == 0.5 ? 0.5 : 0.0);
    case TResamplerKind::rkLinear: return x < 1.0 ? 1.0 - x : 0.0;
    case TResamplerKind::rkCubic:
      // This kernel is 1 at 0 and 0 at 1 and 2 (at 1: 1.5 - 2.5 + 1 = 0), so at 1:1 scale it
      // passes pixel values through unchanged.
      if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
      if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
      return 0.0;
    case TResamplerKind::rkLanczos: return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    case TResamplerKind::rkGaussian: return x < 2.0 ? std::exp(-2.0 * x * x) : 0.0;
  }
  return 0.0;
}

TAxisWeights BuildResampleWeights(TResamplerKind kind, int dstLen, int first, int count, int srcStart, int srcLen,
                                  int clipLo, int clipHi) {
  // Shrinking 100 pixels to 50 gives scale 2 and f 2, so a linear kernel reaches 2. Output 0 then
  // sits at t = srcStart + 0.5 and reads taps srcStart - 1 .. srcStart + 2 with weights 0.25,
  // 0.75, 0.75, 0.25 before normalising.
  const double scale = static_cast<double>(srcLen) / dstLen;
  const double f = std::max(1.0, scale);  // stretch the kernel when shrinking
  const double reach = KernelSupport(kind) * f;
  TWeightCollector col(clipLo, clipHi);
  std::vector<int> starts(static_cast<size_t>(std::max(0, count)));
  std::vector<std::vector<double>> weights(starts.size());
  for (int n = 0; n < count; ++n) {
    const int i = first + n;
    // Centre of output pixel i in source pixel-centre coordinates.
    const double t = srcStart + (i + 0.5) * scale - 0.5;
    const int j0 = static_cast<int>(std::ceil(t - reach));
    const int j1 = static_cast<int>(std::floor(t + reach));
    col.Begin(j0);
    for (int j = j0; j <= j1; ++j) col.Add(KernelValue(kind, (j - t) / f));
    starts[static_cast<size_t>(n)] = col.Finish(weights[static_cast<size_t>(n)]);
  }
  return Pack(starts, weights);
}

TAxisWeights BuildCopyWeights(int first, int count, int srcStart, int clipLo, int clipHi) {
  std::vector<int> starts(static_cast<size_t>(std::max(0, count)));
  for (int n = 0; n < count; ++n)
    starts[static_cast<size_t>(n)] = static_cast<int>(std::clamp<int64_t>(int64_t(srcStart) + first + n, clipLo, clipHi - 1));
  return Pack(starts, std::vector<std::vector<double>>(starts.size(), std::vector<double>{1.0}));
}

TAxisWeights BuildGaussianWeights(int len, double sigma, int reach) {
  std::vector<double> kernel(static_cast<size_t>(reach) + 1);
  // The kernel is symmetric, so only one side is stored and it is indexed by |k|. The clip range
  // [0, len) extends the line's edge pixels.
  for (int k = 0; k <= reach; ++k) kernel[static_cast<size_t>(k)] = std::exp(-0.5 * k * k / (sigma * sigma));
  TWeightCollector col(0, len);
  std::vector<int> starts(static_cast<size_t>(std::max(0, len)));
  std::vector<std::vector<double>> weights(starts.size());
  for (int i = 0; i < len; ++i) {
    col.Begin(i - reach);
    for (int k = -reach; k <= reach; ++k) col.Add(kernel[static_cast<size_t>(std::abs(k))]);
    starts[static_cast<size_t>(i)] = col.Finish(weights[static_cast<size_t>(i)]);
  }
  return Pack(starts, weights);
}

}  // namespace pixel_detail
