// The photo editor's brushes on a 12-megapixel portrait (4000 x 3000): one dab
// of a 300-pixel brush of each tool, one click of the fill (with and without
// its soft edge), one liquify move step, a copy of the whole picture, and a
// whole stroke across the picture. Peers measured in the same run: blending a
// ready 300 x 300 tile (the floor every dab pays) and copying the 300 x 300
// square out of the picture. At the end, single blur and sharpen dabs and
// single presses on the noisy school portrait, each the median and the worst
// of 100, beside the general filters on the same square, the tile blend and a
// whole-picture copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "bench/bench_photos.h"
#include "core/base/numeric.h"
#include "core/filters/filters.h"
#include "editor/core/dab_kernels.h"
#include "editor/core/edit_session.h"
#include "editor/core/fill.h"
#include "editor/core/liquify.h"
#include "editor/core/tools.h"

namespace {

constexpr int kBrush = 300;

const TBitmap32& Photo() { return SmoothPhoto12MP(); }

void BM_Dab(benchmark::State& state) {
  const auto kind = TDabKind(state.range(0));
  TBitmap32 pic = Photo();
  const TBitmap32& snap = Photo();
  TBrushWeight w;
  const TWeightScale scale = (kind == TDabKind::Dodge || kind == TDabKind::Burn || kind == TDabKind::HistoryBrush)
                                 ? TWeightScale::Tone
                                 : (kind == TDabKind::Desaturate || kind == TDabKind::Saturate) ? TWeightScale::Sponge
                                                                                                : TWeightScale::Brush;
  w.Build(kBrush, 50, 50, scale);
  const TBitmap32 tile = BuildPaintTile(kBrush, 50, 50, 0xFF336699u);
  TDabInputs in;
  in.brushWeight = &w;
  in.snapshot = &snap;
  in.source = &snap;
  in.paintTile = &tile;
  in.stampDelta = QPoint(-400, -100);
  EnsureBrushToneTables();
  int i = 0;
  for (auto _ : state) {
    // Walk along the picture so the caches see fresh pixels, as a stroke does.
    ApplyDab(pic, in, kind, QPoint(600 + (i * 50) % 2800, 1500));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kBrush * kBrush);
}
BENCHMARK(BM_Dab)
    ->ArgName("kind")
    ->DenseRange(int(TDabKind::Blur), int(TDabKind::CloneStamp))
    ->Unit(benchmark::kMillisecond);

// The fill's "dab" is its click: the area around the clicked point within the gauge's
// middle tolerance found and painted over.
void BM_FillClick(benchmark::State& state) {
  TBitmap32 pic = Photo();
  TFillParams params;
  params.seed = QPoint(2000, 1500);
  params.tolerance = FillTolerance(50);
  params.color = 0xFF336699u;
  params.antiAlias = state.range(0) != 0;
  QRect filled;
  for (auto _ : state) {
    state.PauseTiming();
    pic = Photo();
    state.ResumeTiming();
    filled = FloodFillAt(pic, params);
  }
  state.counters["filled_MP"] = filled.width() * double(filled.height()) / 1e6;
}
BENCHMARK(BM_FillClick)->ArgName("soft")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peer: blending a finished tile is the part every dab shares.
void BM_PeerBlendTile(benchmark::State& state) {
  TBitmap32 pic = Photo();
  const TBitmap32 tile = BuildPaintTile(kBrush, 50, 50, 0xFF336699u);
  int i = 0;
  for (auto _ : state) {
    BlendTile(pic, tile, QPoint(450 + (i * 50) % 2800, 1350), nullptr);
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kBrush * kBrush);
}
BENCHMARK(BM_PeerBlendTile)->Unit(benchmark::kMillisecond);

// Peer: copying the dab's square out of the picture.
void BM_PeerCopySquare(benchmark::State& state) {
  const TBitmap32& pic = Photo();
  int i = 0;
  for (auto _ : state) {
    TBitmap32 t = pic.Copy(QRect(450 + (i * 50) % 2800, 1350, kBrush, kBrush));
    benchmark::DoNotOptimize(t.Bits());
    ++i;
  }
}
BENCHMARK(BM_PeerCopySquare)->Unit(benchmark::kMillisecond);

void BM_LiquifyMoveStep(benchmark::State& state) {
  TBitmap32 pic = Photo();
  const TBitmap32& snap = Photo();
  TLiquify lq;
  lq.PrepareLiquify(pic.Width(), pic.Height(), kBrush, 50);
  QPoint prev(600, 1500);
  int i = 0;
  for (auto _ : state) {
    const QPoint p(600 + (i * 7) % 2800, 1500 + (i % 5));
    lq.Dab(pic, snap, prev, p, nullptr);
    prev = p;
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kBrush * kBrush);
}
BENCHMARK(BM_LiquifyMoveStep)->Unit(benchmark::kMillisecond);

// A copy of the whole picture: what a press cost when it took the stroke's
// before state that way (a press now keeps it block by block, see
// BM_PressLatency).
void BM_StrokeSnapshot(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap32 copy = Photo();
    benchmark::DoNotOptimize(copy.Bits());
  }
}
BENCHMARK(BM_StrokeSnapshot)->Unit(benchmark::kMillisecond);

// A whole stroke across the picture through the engine: press, mouse moves of
// 8 pixels (a fast drag), release with its history step.
void BM_StrokeAcross(benchmark::State& state) {
  TBitmap32 pic = Photo();
  TEditSession session(pic, &Photo());
  session.Engine().Tool = int(state.range(0));
  session.Engine().Brush.size = kBrush;
  int moves = 0;
  for (auto _ : state) {
    uint32_t now = 0;
    session.Engine().Press(QPoint(200, 1500), 0, now);
    for (int x = 208; x < 3800; x += 8, ++moves) session.Engine().Move(QPoint(x, 1500), 0, true, now += 8);
    session.Engine().Release(QPoint(3800, 1500), true, now);
  }
  state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrokeAcross)->ArgName("tool")->Arg(tlBlur)->Arg(tlDodge)->Arg(tlLiquify)->Unit(benchmark::kMillisecond);

// ---- Latency of single dabs and presses: the median and the worst of 100 ----
// Each dab or press is timed on its own, as the user feels it; the figures
// are counters (median_ms, worst_ms) of one run of 100; worst_at is the
// worst one's place in the run (a first dab that pays for set-up shows as 0,
// a busy machine's preemption anywhere).

constexpr int kLatencyRuns = 100;

// The noisy school portrait (3000 x 4000, 12 MP) a real stroke works on.
const TBitmap32& NoisyPortrait() {
  static const TBitmap32 photo = SchoolPortrait(0);
  return photo;
}

template <typename Op>
void ReportLatency(benchmark::State& state, Op op) {
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < kLatencyRuns; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      op(i);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  state.counters["worst_at"] = double(std::max_element(ms.begin(), ms.end()) - ms.begin());
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  state.counters["worst_ms"] = ms.back();
}

// Where dab i lands: along a row of the face, as a stroke goes.
QPoint LatencyPoint(int i) { return QPoint(400 + (i * 23) % 2200, 1200 + (i % 7) * 40); }

// A blur (0) or sharpen (1) dab of the 300-pixel brush.
void BM_FilterDabLatency(benchmark::State& state) {
  const TDabKind kind = state.range(0) == 0 ? TDabKind::Blur : TDabKind::Sharpen;
  TBitmap32 pic = NoisyPortrait();
  TBrushWeight w;
  w.Build(kBrush, 50, 50, TWeightScale::Brush);
  TDabInputs in;
  in.brushWeight = &w;
  ReportLatency(state, [&](int i) { ApplyDab(pic, in, kind, LatencyPoint(i)); });
}
BENCHMARK(BM_FilterDabLatency)->ArgName("sharpen")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peer: the general filter alone on the same dab's square with its border
// (the 25-tap mean or the 3 x 3 sharpen, on all cores), no fetch, no blend.
void BM_PeerConvolveDabSquare(benchmark::State& state) {
  const bool blur = state.range(0) == 0;
  const int border = blur ? 2 : 1;
  std::array<int, 25> mean;
  mean.fill(3);
  ReportLatency(state, [&](int i) {
    TBitmap32 tile = NoisyPortrait().Copy(
        QRect(LatencyPoint(i) - QPoint(kBrush / 2 + border, kBrush / 2 + border), QSize(kBrush + 2 * border, kBrush + 2 * border)));
    if (blur)
      Convolve5x5(mean, 75, tile);
    else
      Convolve3x3({0, -1, 0, -1, 10, -1, 0, -1, 0}, 6, tile);
    benchmark::DoNotOptimize(tile.Bits());
  });
}
BENCHMARK(BM_PeerConvolveDabSquare)->ArgName("sharpen")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peer: blending a ready 300 x 300 tile, the floor under every dab.
void BM_PeerBlendTileLatency(benchmark::State& state) {
  TBitmap32 pic = NoisyPortrait();
  const TBitmap32 tile = BuildPaintTile(kBrush, 50, 50, 0xFF336699u);
  ReportLatency(state, [&](int i) { BlendTile(pic, tile, LatencyPoint(i) - QPoint(kBrush / 2, kBrush / 2), nullptr); });
}
BENCHMARK(BM_PeerBlendTileLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// The press of a blur stroke through the engine (the brush profile, the
// before picture, the first dab); each press is released untimed, with its
// history step.
void BM_PressLatency(benchmark::State& state) {
  TBitmap32 pic = NoisyPortrait();
  TEditSession session(pic, &NoisyPortrait());
  TStrokeEngine& engine = session.Engine();
  engine.Tool = tlBlur;
  engine.Brush.size = kBrush;
  uint32_t now = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kLatencyRuns; ++i) {
      const QPoint p = LatencyPoint(i);
      const auto t0 = std::chrono::steady_clock::now();
      engine.Press(p, 0, now += 10);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      engine.Release(p, true, now += 10);
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  state.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_PressLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peer: a fresh copy of the whole 12-MP picture, what a press cost when it
// took its before picture that way.
void BM_PeerWholePictureCopy(benchmark::State& state) {
  ReportLatency(state, [&](int) {
    TBitmap32 copy = NoisyPortrait();
    benchmark::DoNotOptimize(copy.Bits());
  });
}
BENCHMARK(BM_PeerWholePictureCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
