// JPEG speed on a 12-megapixel photo-like picture: our decoder at full and quarter
// scale and our encoder at quality 100, each next to libjpeg-turbo called directly
// with the same settings into a plain buffer, so the cost of our glue (bitmap
// allocation, error handling, colour handling) shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_libjpeg.h"
#include "core/image/jpeg_codec.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth gradients, two soft discs and sensor-like noise: compresses like a photo.
const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 b(kWidth, kHeight);
    uint32_t s = 12345;
    for (int y = 0; y < kHeight; ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        s = s * 1664525u + 1013904223u;
        const int noise = static_cast<int>(s >> 28) - 8;
        const double fx = double(x) / kWidth, fy = double(y) / kHeight;
        const double d1 = std::hypot(fx - 0.4, fy - 0.45), d2 = std::hypot(fx - 0.75, fy - 0.3);
        const double face = d1 < 0.25 ? (0.25 - d1) * 400 : 0, lamp = d2 < 0.1 ? (0.1 - d2) * 900 : 0;
        auto c = [&](double v) {
          const int i = static_cast<int>(v) + noise;
          return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
        };
        row[x] = Color32(c(50 + 120 * fx + face * 0.8 + lamp), c(70 + 90 * fy + face * 0.5 + lamp),
                         c(160 - 100 * fx * fy + face * 0.3 + lamp * 0.5));
      }
    }
    return b;
  }();
  return photo;
}

const QByteArray& PhotoJpeg() {
  static const QByteArray bytes = [] {
    QByteArray b;
    EncodeJPEGStream(Photo(), b, 90);
    return b;
  }();
  return bytes;
}

void BM_Decode(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TBitmap32 b;
    DecodeJPEGScaled(b, bytes, scale);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("ours, scale 1/" + std::to_string(1 << scale));
}

void BM_DecodeLibjpegDirect(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    LibjpegDecode(bytes, 1 << scale, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("libjpeg direct, scale 1/" + std::to_string(1 << scale));
}

// The same into a new buffer each time (left uninitialised), as a program that
// keeps every decoded picture must allocate one.
void BM_DecodeLibjpegDirectFreshBuffer(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<uint8_t, TNoInitAllocator<uint8_t>> out;
    LibjpegDecode(bytes, 1 << scale, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("libjpeg direct, new buffer, scale 1/" + std::to_string(1 << scale));
}

void BM_Encode100(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  QByteArray out;
  for (auto _ : state) {
    EncodeJPEGStream(photo, out, 100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetLabel("ours, quality 100");
}

void BM_Encode100LibjpegDirect(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  size_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(size = LibjpegEncode(photo, 100, true));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["bytes"] = static_cast<double>(size);
  state.SetLabel("libjpeg direct, quality 100");
}

BENCHMARK(BM_Decode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibjpegDirect)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibjpegDirectFreshBuffer)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode100LibjpegDirect)->Unit(benchmark::kMillisecond);

}  // namespace
