// The photo editor's brushes on a 12-megapixel portrait (4000 x 3000): one dab
// of a 300-pixel brush of each tool, one click of the fill (with and without
// its soft edge), one liquify move step, the snapshot a
// stroke takes at its press, and a whole stroke across the picture. Peers
// measured in the same run: blending a ready 300 x 300 tile (the floor every
// dab pays) and copying the 300 x 300 square out of the picture.
#include <benchmark/benchmark.h>

#include "bench/bench_photos.h"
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
  TBrushWeights w;
  const TWeightScale scale = (kind == TDabKind::Dodge || kind == TDabKind::Burn || kind == TDabKind::HistoryBrush)
                                 ? TWeightScale::Tone
                                 : (kind == TDabKind::Desaturate || kind == TDabKind::Saturate) ? TWeightScale::Sponge
                                                                                                : TWeightScale::Brush;
  w.Build(kBrush, 50, 50, scale);
  const TBitmap32 tile = BuildPaintTile(kBrush, 50, 50, 0xFF336699u);
  TDabInputs in;
  in.weights = &w;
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
  lq.Prepare(pic.Width(), pic.Height(), kBrush, 50);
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

// The press: a copy of the whole picture (the stroke's before state).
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

}  // namespace
