// Layered export speed on an A4 page at 300 dpi (2480 x 3508) with 35 layers: a
// page-sized opaque background and 34 vignettes with transparent corners, every
// other one translucent, photo-like (packing saves about a quarter). The
// PSD writer (both storage kinds) stands beside the floor: the same pixels (every
// layer and one page for the merged picture) written raw to one file the same
// atomic way. The converter's whole run (layer file in, PSD out) stands beside
// decoding the layer file's PNG pictures alone, one after another on one core
// (the converter decodes them on all cores).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/frames/frame_stream.h"
#include "core/psd/layered_temp.h"
#include "core/psd/psd_convert.h"
#include "core/psd/psd_writer.h"

namespace {

constexpr int kPageW = 2480, kPageH = 3508, kDpi = 300;
constexpr int kVignetteW = 400, kVignetteH = 520;

struct TBenchLayer {
  int left, top, opacity;
  TBitmap32 pixels;
};

TBitmap32 PhotoLike(int w, int h, uint32_t seed, bool oval) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 29) - 4;
      const double fx = double(x) / w, fy = double(y) / h;
      auto c = [&](double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255)); };
      uint8_t alpha = 255;
      if (oval) {
        const double d = std::hypot((fx - 0.5) * 2, (fy - 0.5) * 2);
        alpha = d >= 1.0 ? 0 : d > 0.95 ? static_cast<uint8_t>((1.0 - d) / 0.05 * 255) : 255;
      }
      row[x] = Color32(c(60 + 150 * fx), c(80 + 120 * fy), c(170 - 90 * fx * fy), alpha);
    }
  }
  return b;
}

const std::vector<TBenchLayer>& Layers() {
  static const std::vector<TBenchLayer> layers = [] {
    std::vector<TBenchLayer> v;
    v.push_back({0, 0, 255, PhotoLike(kPageW, kPageH, 1, false)});  // the background is always opaque
    for (int i = 0; i < 34; ++i)  // 6 columns, partly overlapping rows; every other one translucent
      v.push_back({60 + (i % 6) * 395, 80 + (i / 6) * 560, i % 2 ? 200 : 255,
                   PhotoLike(kVignetteW, kVignetteH, 100 + i, true)});
    return v;
  }();
  return layers;
}

int64_t PixelBytes() {
  int64_t n = int64_t(kPageW) * kPageH * 4;  // the merged picture
  for (const auto& l : Layers()) n += int64_t(l.pixels.Width()) * l.pixels.Height() * 4;
  return n;
}

void BM_PsdWrite(benchmark::State& state) {
  const auto compression = state.range(0) ? TPsdCompression::PackBits : TPsdCompression::Raw;
  const auto& layers = Layers();
  QTemporaryDir dir;
  const QString file = dir.filePath("page.psd");
  for (auto _ : state) {
    TPsdWriter w(kPageW, kPageH, kDpi, compression);
    for (size_t i = 0; i < layers.size(); ++i)
      w.AddLayer(QStringLiteral("Layer %1").arg(i), layers[i].left, layers[i].top, layers[i].opacity, true,
                 layers[i].pixels);
    if (!w.Save(file)) state.SkipWithError("PSD write failed");
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes());
  state.counters["file_MB"] = double(QFile(file).size()) / 1e6;
}
BENCHMARK(BM_PsdWrite)->ArgName("packbits")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFloor(benchmark::State& state) {
  const auto& layers = Layers();
  const TBitmap32 page(kPageW, kPageH);
  QTemporaryDir dir;
  const QString file = dir.filePath("page.raw");
  for (auto _ : state) {
    QSaveFile f(file);
    bool ok = f.open(QIODevice::WriteOnly);
    for (const auto& l : layers)
      ok = ok && f.write(reinterpret_cast<const char*>(l.pixels.Bits()), int64_t(l.pixels.Width()) * l.pixels.Height() * 4) > 0;
    ok = ok && f.write(reinterpret_cast<const char*>(page.Bits()), int64_t(kPageW) * kPageH * 4) > 0;
    if (!ok || !f.commit()) state.SkipWithError("raw write failed");
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes());
  state.counters["file_MB"] = double(QFile(file).size()) / 1e6;
}
BENCHMARK(BM_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer file of the page, written once.
const QString& LayerFile() {
  static QTemporaryDir dir;
  static const QString file = [] {
    const QString path = dir.filePath(kLayeredTempFileName);
    TLayeredTempWriter w;
    w.Open(path, kPageW, kPageH, kDpi, int(Layers().size()));
    for (size_t i = 0; i < Layers().size(); ++i)
      w.WriteLayer(Layers()[i].opacity, Layers()[i].left, Layers()[i].top, true, QStringLiteral("Layer %1").arg(i),
                   Layers()[i].pixels);
    w.Finish();
    return path;
  }();
  return file;
}

void BM_ConvertLayerFile(benchmark::State& state) {
  const QString in = LayerFile();
  QTemporaryDir dir;
  const QString out = dir.filePath("page.psd");
  for (auto _ : state) {
    QString message;
    if (ConvertLayeredTempToPsd(in, out, message) != TPsdConvertStatus::Ok) state.SkipWithError("conversion failed");
  }
  state.counters["layer_file_MB"] = double(QFile(in).size()) / 1e6;
}
BENCHMARK(BM_ConvertLayerFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeLayerPictures(benchmark::State& state) {
  QFile f(LayerFile());
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  for (auto _ : state) {
    TLayeredTempReader reader(bytes.constData(), bytes.size());
    TLayeredTempHeader header;
    reader.ReadHeader(header);
    TLayeredTempLayer layer;
    while (reader.ReadLayer(layer) == TLayeredTempReader::TStep::Layer) benchmark::DoNotOptimize(layer.Pixels.Bits());
  }
}
BENCHMARK(BM_DecodeLayerPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
