#pragma once
// Filter kernels of the resamplers and the per-axis weight tables built from
// them. Internal to the drawing code of this folder.
//
// Kernels, as functions of the distance in source pixels at 1:1 scale:
//   nearest   box of width 1 (only used by the affine sampler; stretching with
//             nearest picks pixels directly)
//   linear    tent, support 1
//   cubic     Catmull-Rom (Keys, a = -0.5), support 2: interpolating and sharp
//   Lanczos   3 lobes, sinc(x) sinc(x/3), support 3
//   Gaussian  exp(-2 x^2) (sigma 0.5), cut at 2: smooth, not interpolating
// When a picture is shrunk by a factor f the kernel is stretched by f, so that
// every source pixel contributes and fine detail is averaged, not aliased.

#include <vector>

#include "core/base/bitmap32.h"

namespace pixel_detail {

double KernelSupport(TResamplerKind kind);
double KernelValue(TResamplerKind kind, double x);

// Weights of one axis: output i reads taps[i] source pixels starting at
// start[i], with weights w[i * stride ...]. Source indices never leave
// [srcLo, srcHi): taps that would fall outside are folded onto the edge pixel
// (the edge is extended). Weights are normalised to a sum of 1.
struct TAxisWeights {
  int count = 0;   // outputs
  int stride = 1;  // weights stored per output (the largest tap count)
  std::vector<int> start;
  std::vector<int> taps;
  std::vector<float> w;
  std::vector<float> w4;  // each weight four times (one per channel), for the row pass
  int srcLo = 0, srcHi = 0;  // the source range read by all outputs together
};

// Weights for outputs i = first .. first + count - 1 of a mapping that spreads
// source range [srcStart, srcStart + srcLen) over dstLen outputs; sampling
// stays within [clipLo, clipHi).
TAxisWeights BuildResampleWeights(TResamplerKind kind, int dstLen, int first, int count, int srcStart, int srcLen,
                                  int clipLo, int clipHi);

// Unit weights: output i reads source pixel srcStart + first + i alone (an
// axis whose size does not change is copied, not filtered), held within
// [clipLo, clipHi).
TAxisWeights BuildCopyWeights(int first, int count, int srcStart, int clipLo, int clipHi);

// Weights of a Gaussian blur of a line of `len` pixels, sigma in pixels, taps
// reaching `reach` pixels each side.
TAxisWeights BuildGaussianWeights(int len, double sigma, int reach);

}  // namespace pixel_detail
