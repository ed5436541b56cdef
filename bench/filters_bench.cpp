// The per-pixel corrections on a 12-megapixel photo (4000 x 3000). The test
// picture varies smoothly with a little grain, as photos do; a per-pixel hash
// would only measure branch misprediction.
#include <benchmark/benchmark.h>

#include "core/filters/filters.h"
#include "core/filters/twlut.h"

namespace {

const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 b(4000, 3000);
    for (int y = 0; y < b.Height(); ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x)
        row[x] = Color32(uint8_t(x / 16 + y / 40 + ((x * 7 + y * 3) & 3)), uint8_t(y / 12 + ((x * 5) & 3)),
                         uint8_t((x + y) / 28 + (y & 1)), 255);
    }
    return b;
  }();
  return photo;
}

void BM_TWLUTBitmap(benchmark::State& state) {
  TTWLUT lut(3);
  lut.LevelsLUT(-1, 0, 128, 255, 0, 191);
  TBitmap32 b = Photo();
  for (auto _ : state) lut.LUT(&b);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_ApplyRGBLUTs(benchmark::State& state) {
  TTWLUTArray r, g, bl;
  MakeLevelsLUT(10, 240, 0, 255, r);
  MakeLevelsLUT(0, 200, 0, 255, g);
  MakeThreePointLUT(0, 100, 255, 0, 255, bl);
  TBitmap32 dst;
  for (auto _ : state) ApplyRGBLUTs(&dst, &Photo(), r, g, bl);
  state.SetItemsProcessed(state.iterations() * int64_t(dst.Width()) * dst.Height());
}

void BM_ApplyLUTsHSL(benchmark::State& state) {
  TTWLUTArray s;
  for (int i = 0; i < 256; ++i) s[i] = ClampByte(i * 5 / 4);
  TBitmap32 b = Photo();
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
  for (auto _ : state) Convolve3x3({-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8, b);
  state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

void BM_Blur5x5(benchmark::State& state) {
  std::array<int, 25> k;
  k.fill(3);
  TBitmap32 b = Photo();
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
  state.SetItemsProcessed(state.iterations() * int64_t(dst.Width()) * dst.Height());
}

}  // namespace

BENCHMARK(BM_TWLUTBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyRGBLUTs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyLUTsHSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleSaturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
