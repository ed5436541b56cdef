#pragma once
// Gaussian blur of all four channels, the softening of caption shadows and
// glows.
//
// The radius is the paint-program radius: the kernel falls to 1/255 of its
// peak at radius + 1 pixels, i.e. sigma = (radius + 1) / sqrt(2 ln 255)
// ~= 0.30 (radius + 1), and the taps reach ceil(radius + 1) pixels each side.
// Radius 1 is a light softening, 5 a clear shadow blur.
//
// Colour is blurred premultiplied by alpha, so transparent pixels (whatever
// their colour) do not darken or tint the edges of what is drawn; the result
// is straight alpha again. The picture's edge is extended, so a uniform
// picture stays uniform. Rows and columns are two separate passes, spread
// over the cores for large pictures; the result does not depend on the
// number of threads.

#include "core/base/bitmap32.h"

// Blurs `bmp` in place; radius <= 0 (or NaN) leaves it unchanged, radii above
// kMaxBlurRadius act as kMaxBlurRadius. Draw settings (mode, master alpha,
// resampler) are kept.
constexpr double kMaxBlurRadius = 250.0;
void gmGimpGaussianBlur(TBitmap32& bmp, double radius);

// The sigma (in pixels) that gmGimpGaussianBlur uses for a radius.
double GaussianBlurSigma(double radius);
