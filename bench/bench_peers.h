#pragma once
// Work that more than one benchmark measures as the peer of its own figures.

#include <benchmark/benchmark.h>

#include "bench/bench_photos.h"
#include "core/filters/filters.h"

// One plain pass of three channel tables (levels on red and green, a
// three-point curve on blue) over the 12-megapixel smooth photo: the floor
// under every per-pixel correction.
inline void RunRGBLUTsPass(benchmark::State& state) {
  TTWLUTArray r, g, bl;
  MakeLevelsLUT(10, 240, 0, 255, r);
  MakeLevelsLUT(0, 200, 0, 255, g);
  MakeThreePointLUT(0, 100, 255, 0, 255, bl);
  TBitmap32 dst;
  for (auto _ : state) ApplyRGBLUTs(&dst, &SmoothPhoto12MP(), r, g, bl);
  state.SetItemsProcessed(state.iterations() * int64_t(dst.Width()) * dst.Height());
}
