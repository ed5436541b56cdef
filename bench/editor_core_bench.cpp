// The photo editor's headless work on a 12-megapixel photo (4000 x 3000): the
// paint mask a stroke builds from the selection, filling the selection, the
// magic wand over most of the picture, the automatic corrections and the
// correction preview of one screenful. Each has a peer measured in the same run:
// QPainter filling the same oval, a plain pass over every pixel, and the plain
// table pass of the filters.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bench/bench_peers.h"
#include "bench/bench_photos.h"
#include "core/filters/filters.h"
#include "editor/core/magic_wand.h"
#include "editor/core/selection.h"
#include "editor/core/tone_correct.h"
#include "editor/core/tone_tables.h"

namespace {

constexpr int kW = 4000, kH = 3000;

const TBitmap32& Photo() { return SmoothPhoto12MP(); }

// An oval selection over most of the photo with an oval hole cut out of it.
TSelection Selection() {
  TSelection s;
  s.UpdateSelectionShape(QPoint(200, 150), QPoint(3800, 2850), TSelKind::skOval);
  s.NewContour();
  s.UpdateSelectionShape(QPoint(1500, 1000), QPoint(2500, 2000), TSelKind::skOval);
  s.MergeSelection(TClipType::ctDifference);
  return s;
}

void BM_SelectionPaintMask(benchmark::State& state) {
  const TSelection s = Selection();
  for (auto _ : state) {
    auto m = MaskOutsideSelection(s, kW, kH);
    benchmark::DoNotOptimize(m->alpha.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_SelectionPaintMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: QPainter filling the same two ovals anti-aliased into an 8-bit image.
void BM_QPainterFillOvalPeer(benchmark::State& state) {
  QImage img(kW, kH, QImage::Format_Grayscale8);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addEllipse(QRectF(200, 150, 3600, 2700));
  path.addEllipse(QRectF(1500, 1000, 1000, 1000));
  for (auto _ : state) {
    img.fill(0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Qt::white);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_QPainterFillOvalPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillSelection(benchmark::State& state) {
  const TSelection s = Selection();
  TBitmap32 b = Photo();
  for (auto _ : state) benchmark::DoNotOptimize(FillSelection(b, s, 0xFFFFFFFFu));
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_FillSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagicWand(benchmark::State& state) {
  std::vector<uint8_t> marks;
  QRect found;
  for (auto _ : state) found = MagicWandFill(Photo(), Photo().BoundsRect(), QPoint(2000, 1500), 0.5f, marks);
  state.counters["width"] = found.width();
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond);

// Peer (a floor for the wand): the luminance test of every pixel once, in order.
void BM_LuminancePassPeer(benchmark::State& state) {
  const float seed = WandLuminance(Photo().Pixel(2000, 1500));
  for (auto _ : state) {
    int in = 0;
    for (int y = 0; y < kH; ++y) {
      const TColor32* row = Photo().ScanLine(y);
      for (int x = 0; x < kW; ++x) in += ColorInTolerance(row[x], 0.5f, seed);
    }
    benchmark::DoNotOptimize(in);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_LuminancePassPeer)->Unit(benchmark::kMillisecond);

void BM_AutoCorrection(benchmark::State& state) {
  const auto kind = TAutoCorrection(state.range(0));
  TBitmap32 b = Photo();
  for (auto _ : state) {
    state.PauseTiming();
    b = Photo();
    state.ResumeTiming();
    ApplyAutoCorrection(b, kind);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_AutoCorrection)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: one plain pass of three channel tables over the photo.
void BM_ApplyRGBLUTsPeer(benchmark::State& state) { RunRGBLUTsPass(state); }
BENCHMARK(BM_ApplyRGBLUTsPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of one 1400 x 900 screenful while a gauge is dragged.
void BM_CorrectionPreview(benchmark::State& state) {
  InitEditorToneTables();
  TEditorLUTs luts;
  BuildCorrectionLUTs({20, 30, int(state.range(0)), 0, 0, 0}, luts);
  TBitmap32 view;
  for (auto _ : state) PreviewCorrection(Photo(), QRect(1000, 1000, 1400, 900), luts, view);
  state.SetItemsProcessed(state.iterations() * 1400 * 900);
}
BENCHMARK(BM_CorrectionPreview)->Arg(0)->Arg(-40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
