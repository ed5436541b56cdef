// The per-pixel corrections on a 12-megapixel photo (4000 x 3000) that varies
// smoothly with a little grain, as photos do.
#include <benchmark/benchmark.h>

#include "bench/bench_peers.h"
#include "bench/bench_photos.h"
#include "core/filters/filters.h"
#include "core/filters/twlut.h"

namespace {

// Returns the shared smooth 12-megapixel photo; the benchmarks that change pixels take their own
// copy b, and their timed loops apply the filter to that copy again and again without restoring
// it.
const TBitmap32& Photo() { return SmoothPhoto12MP(); }

void BM_TWLUTBitmap(benchmark::State& state) {
  TTWLUT lut(3);
  lut.LevelsLUT(-1, 0, 128, 255, 0, 191);
  TBitmap32 b = Photo();
  for (auto _ : state) lut.LUT(&b);
  // Items are pixels: 4000 x 3000 gives 12,000,000 per iteration, so the reported rate is pixels
  // per second.
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_ApplyRGBLUTs(benchmark::State& state) { RunRGBLUTsPass(state); }

void BM_ApplyLUTsHSL(benchmark::State& state) {
  TTWLUTArray s;
  // Integer scaling by five quarters: 100 becomes 125, and from 205 upward i * 5 / 4 is 256 or
  // more before ClampByte.
  for (int i = 0; i < 256; ++i) s[i] = ClampByte(i * 5 / 4);
  TBitmap32 b = Photo();
  // Of the four tables, only s is not an identity table.
  for (auto _ : state) ApplyLUTsHSL(b, IdentityTable(), IdentityTable(), IdentityTable(), s);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_ScaleSaturation(benchmark::State& state) {
  TBitmap32 b = Photo();
  for (auto _ : state) ScaleSaturation(b, 1.4);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_Sharpen3x3(benchmark::State& state) {
  TBitmap32 b = Photo();
  // The nine weights sum to 8 (16 minus eight ones), the same as the second argument.
  for (auto _ : state) Convolve3x3({-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8, b);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_Blur5x5(benchmark::State& state) {
  std::array<int, 25> k;
  k.fill(3);
  TBitmap32 b = Photo();
  // Twenty-five weights of 3 sum to 75, again matching the second argument.
  for (auto _ : state) Convolve5x5(k, 75, b);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_Histogram(benchmark::State& state) {
  THistogram h;
  for (auto _ : state) {
    CalcHistogram(Photo(), h, 0);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Photo().Width()) * Photo().Height());
}

void BM_RotateBitmap(benchmark::State& state) {
  TBitmap32 src = Photo();
  src.Resampler = TResamplerKind::rkLinear;
  TBitmap32 dst;
  for (auto _ : state) RotateBitmap(src, dst, 17.0f);
  // Counted over dst as RotateBitmap sized it, not over the 4000 x 3000 source.
  state.SetItemsProcessed(state.iterations() * int64_t(dst.Width()) * dst.Height());
}

}  // namespace

// UseRealTime reports wall-clock time per iteration, shown in milliseconds.
BENCHMARK(BM_TWLUTBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyRGBLUTs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyLUTsHSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleSaturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
