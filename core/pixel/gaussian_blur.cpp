#include "core/pixel/gaussian_blur.h"

#include <cmath>

#include "core/pixel/separable.h"

using namespace pixel_detail;

double GaussianBlurSigma(double radius) { return (radius + 1.0) / std::sqrt(2.0 * std::log(255.0)); }

void gmGimpGaussianBlur(TBitmap32& bmp, double radius) {
  if (!(radius > 0) || bmp.Empty()) return;
  // Radii beyond the picture's size add nothing but time, and the weight
  // tables grow with the radius: captions never need more than kMaxBlurRadius.
  radius = std::min({radius, double(std::max(bmp.Width(), bmp.Height())) + 1.0, kMaxBlurRadius});
  const double sigma = GaussianBlurSigma(radius);
  const int reach = static_cast<int>(std::ceil(radius + 1.0));
  const int w = bmp.Width(), h = bmp.Height();
  const TAxisWeights xw = BuildGaussianWeights(w, sigma, reach);
  const TAxisWeights yw = BuildGaussianWeights(h, sigma, reach);
  const bool premul = !UniformAlpha(bmp, bmp.BoundsRect());
  TBitmap32 out(w, h);
  SeparableFilter(bmp, xw, yw, premul, [&](int y, const v4f* row) { ResolveRow(row, w, premul, out.ScanLine(y)); });
  out.DrawMode = bmp.DrawMode;
  out.MasterAlpha = bmp.MasterAlpha;
  out.Resampler = bmp.Resampler;
  bmp = std::move(out);
}
