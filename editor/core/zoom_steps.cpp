/*
 * Holds the zoom factors in one fixed 17-entry table; the index lookups check the range, and
 * ZoomIndexForScale searches the table from the largest factor down.
 */
#include "editor/core/zoom_steps.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<double, kZoomSteps> kFactors = {0.05, 0.1, 0.15, 0.2, 0.25, 0.33, 0.5, 0.63, 0.75,
                                                     1.0,  1.5, 2.0,  2.5, 3.0,  4.0,  8.0, 16.0};
}

float ZoomFactor(int index) {
  if (index < 0 || index >= kZoomSteps) return 1.0f;
  return float(kFactors[size_t(index)]);
}

QString ZoomCaption(int index) {
  if (index < 0 || index >= kZoomSteps) return QString();
  // Rounds half up: 0.33 gives "33%" and 0.63 gives "63%".
  return QString::number(int(kFactors[size_t(index)] * 100.0 + 0.5)) + QLatin1Char('%');
}

double FitScale(QSize view, QSize picture) {
  if (picture.width() <= 0 || picture.height() <= 0 || view.width() <= 0 || view.height() <= 0) return 1.0;
  return std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
}

int ZoomIndexForScale(double scale) {
  for (int i = kZoomSteps - 1; i > 0; --i)
    if (scale >= kFactors[size_t(i)]) return i;
  return 0;
}
