#pragma once
// Row loops of the filters: bands of rows handed out to the cores as they
// come free, once a picture is large enough for the split to pay off (about
// 64 K pixels per band at least).

#include <algorithm>

#include "core/base/parallel.h"

template <typename RowFn>
void ForEachRow(int height, int width, RowFn row) {
  const int minRows = width > 0 ? std::max(1, 65536 / width) : 1;
  ParallelFor(height, minRows, [&](int b, int e) {
    for (int y = b; y < e; ++y) row(y);
  });
}
