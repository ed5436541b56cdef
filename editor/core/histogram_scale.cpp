/*
 * Computes the histogram window's scaling and colours. HistogramPeakScale zeroes every dominant
 * 9-level run in a copy and scales to the tallest bar left. HistogramBarHeight turns a count into
 * pixels by either scale.
 */
#include "editor/core/histogram_scale.h"

#include <algorithm>

#include "core/base/numeric.h"

double HistogramPeakScale(const THistogram& hist) {
  int64_t total = 0;
  for (int c : hist) total += c;
  if (total == 0) return 1;
  THistogram rest = hist;
  // j stops at 247 so that the last run, levels 247..255, ends at the top level. Runs overlap and
  // are always tested against the untouched histogram, so one peak may be zeroed by several runs.
  for (int j = 0; j <= 247; ++j) {
    int64_t window = 0;
    for (int k = j; k < j + 9; ++k) window += hist[k];
    if (double(window) >= 0.3 * double(total)) std::fill(rest.begin() + j, rest.begin() + j + 9, 0);
  }
  const int tallest = *std::max_element(rest.begin(), rest.end());
  return 1.2 * std::max(tallest, 1);
}

int HistogramBarHeight(int count, int maxCount, double peakScale, bool cutPeaks, int bottom) {
  if (maxCount <= 0 || count <= 0) return 0;
  if (!cutPeaks) return Trunc(double(count) / maxCount * bottom);
  // A count above peakScale would overshoot the drawing, so it is limited to `bottom`.
  return std::min(bottom, Trunc(double(count) / peakScale * bottom));
}

TColor32 HistogramChannelColour(int channel) {
  switch (channel) {
    case 1: return Color32(226, 45, 17);
    case 2: return Color32(24, 255, 19);
    case 3: return Color32(33, 37, 246);
    default: return Color32(0, 0, 0);
  }
}
