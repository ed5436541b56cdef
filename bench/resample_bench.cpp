// Speed of the drawing loops every render goes through: shrinking a 12-megapixel
// photo to a 2-megapixel vignette with each resampler, to an icon, turning a
// vignette by a few degrees, blurring a caption, filling glyph-like polygons.
//
// RESAMPLE_BENCH_SAVE=/path/photo.png writes the synthetic photo used here,
// so that other tools can be timed on the same picture.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/base/bitmap32.h"
#include "core/pixel/gaussian_blur.h"
#include "core/pixel/polygon.h"
#include "core/pixel/resample.h"
#include "core/pixel/transform.h"

namespace {

// Smooth shading, sharp edges and sensor-like noise, opaque.
TBitmap32 MakePhoto(int w, int h) {
  TBitmap32 b(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const double u = double(x) / w, v = double(y) / h;
      double r = 120 + 80 * std::sin(6 * u + 2 * v) + 30 * std::cos(40 * u * v);
      double g = 110 + 70 * std::cos(5 * v - 3 * u);
      double bl = 100 + 60 * std::sin(9 * (u - v));
      if ((x / 160 + y / 120) % 5 == 0) r = 240, g = 230, bl = 200;  // hard-edged patches
      const int n = int(s % 17) - 8;
      row[x] = Color32(uint8_t(std::clamp(int(r) + n, 0, 255)), uint8_t(std::clamp(int(g) + n, 0, 255)),
                       uint8_t(std::clamp(int(bl) + n, 0, 255)));
    }
  }
  return b;
}

const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 p = MakePhoto(4000, 3000);
    if (const QByteArray path = qgetenv("RESAMPLE_BENCH_SAVE"); !path.isEmpty()) p.ToQImage().save(QString::fromLocal8Bit(path));
    return p;
  }();
  return photo;
}

// Transparent canvas with opaque glyph-like blobs, as a caption before blurring.
TBitmap32 MakeCaption(int w, int h) {
  TBitmap32 b(w, h);
  b.Clear(0x00FFFFFFu);
  for (int i = 0; i < 40; ++i) b.FillRect(QRect(30 + i * 48, 100 + (i % 3) * 40, 30, 260), 0xFF202020u);
  return b;
}

void BM_ShrinkPhotoTo2MP(benchmark::State& state) {
  const TBitmap32& src = Photo();
  const auto kind = static_cast<TResamplerKind>(state.range(0));
  for (auto _ : state) {
    TBitmap32 out = ResizeBitmap(src, 1633, 1225, kind);  // 0.408 of 4000 x 3000
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetLabel(std::to_string(state.range(0)) + ": 0 nearest, 1 linear, 2 cubic, 3 Lanczos, 4 Gaussian");
}
BENCHMARK(BM_ShrinkPhotoTo2MP)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShrinkPhotoToIcon(benchmark::State& state) {
  const TBitmap32& src = Photo();
  for (auto _ : state) {
    TBitmap32 out = ResizeBitmap(src, 48, 36, TResamplerKind::rkLanczos);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_ShrinkPhotoToIcon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateVignette7Degrees(benchmark::State& state) {
  static const TBitmap32 vignette = ResizeBitmap(Photo(), 1633, 1225, TResamplerKind::rkLinear);
  const auto kind = static_cast<TResamplerKind>(state.range(0));
  for (auto _ : state) {
    TBitmap32 out = RotateBitmap(vignette, 7, kind);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_RotateVignette7Degrees)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurCaptionRadius5(benchmark::State& state) {
  const TBitmap32 caption = MakeCaption(2000, 500);
  for (auto _ : state) {
    TBitmap32 b = caption;
    gmGimpGaussianBlur(b, 5);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_BlurCaptionRadius5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillGlyphLikePolygons(benchmark::State& state) {
  // 60 wavy rings of 400 points each over a 2000 x 500 canvas.
  std::vector<std::vector<QPointF>> contours;
  for (int g = 0; g < 60; ++g) {
    const double cx = 20 + g * 33, cy = 250;
    for (double radius : {120.0, 60.0}) {
      std::vector<QPointF> c;
      for (int i = 0; i < 400; ++i) {
        const double a = 2 * std::numbers::pi * i / 400;
        const double r = radius * (1 + 0.2 * std::sin(7 * a));
        c.emplace_back(cx + 0.12 * r * std::cos(a), cy + r * std::sin(a));
      }
      contours.push_back(std::move(c));
    }
  }
  TBitmap32 canvas(2000, 500);
  for (auto _ : state) {
    canvas.Clear(0x00FFFFFFu);
    FillPolygonAA(canvas, contours, 0xFF000000u, TPolyFillMode::pfWinding);
    benchmark::DoNotOptimize(canvas.Bits());
  }
}
BENCHMARK(BM_FillGlyphLikePolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
