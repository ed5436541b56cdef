// A brush stroke on the editor's canvas as the user sees it: a 12-megapixel
// portrait (4000 x 3000) in a 1400 x 900 canvas, fitted (0.29) and at 100 %;
// each step is one mouse move that lays a dab of a 300-pixel brush and the
// repaint of the part of the view the dab changed. Peer in the same run: the
// same repaint without the dab. Also the brush outline following the mouse at
// 1600 % with a 600-pixel brush (a circle 9600 pixels across, of which the
// view shows a part) beside a repaint of the whole view.
#include <benchmark/benchmark.h>

#include "bench/bench_photos.h"
#include "editor/core/edit_session.h"
#include "editor/core/tools.h"
#include "editor/editor_canvas.h"

namespace {

constexpr int kViewW = 1400, kViewH = 900;

const TBitmap32& Photo() { return SmoothPhoto12MP(); }

struct TCanvasFixture {
  TEditorCanvas canvas;
  TEditSession session{canvas.Picture(), &Photo()};
  explicit TCanvasFixture(int64_t milli) {
    canvas.resize(kViewW, kViewH);
    canvas.Picture() = Photo();
    canvas.Changed();
    canvas.SetViewScale(milli > 0 ? milli / 1000.0 : std::min(double(kViewW) / 4000, double(kViewH) / 3000));
    canvas.ScrollToCenter(QPointF(2000, 1500));
    canvas.Render();
    session.Engine().Tool = tlEraser;
    session.Engine().Brush.size = 300;
  }
  // The control area showing picture rectangle r.
  QRect Area(const QRect& r) const { return canvas.BitmapToControl(QRectF(r)).toAlignedRect(); }
};

void BM_CanvasStrokeStep(benchmark::State& state) {
  TCanvasFixture f(state.range(0));
  TStrokeEngine& e = f.session.Engine();
  uint32_t now = 0;
  int x = 1700;
  e.Press(QPoint(x, 1500), 0, now);
  e.TakeDirtyRect();
  for (auto _ : state) {
    x = x >= 2300 ? 1700 : x + 50;
    e.Move(QPoint(x, 1500), 0, true, now += 16);
    const QRect r = e.TakeDirtyRect();
    f.canvas.Changed(r);
    benchmark::DoNotOptimize(f.canvas.Render(f.Area(r)).constBits());
  }
  state.SetLabel("scale " + std::to_string(f.canvas.ViewScale()));
}

void BM_CanvasRepaintOfADabArea(benchmark::State& state) {
  TCanvasFixture f(state.range(0));
  int x = 1700;
  for (auto _ : state) {
    x = x >= 2300 ? 1700 : x + 50;
    const QRect r(x - 150, 1350, 300, 300);
    f.canvas.Changed(r);
    benchmark::DoNotOptimize(f.canvas.Render(f.Area(r)).constBits());
  }
  state.SetLabel("scale " + std::to_string(f.canvas.ViewScale()));
}

void BM_OutlineFollowsTheMouse(benchmark::State& state) {
  TCanvasFixture f(16000);
  f.canvas.SetOutline(600, true);
  int dx = 0;
  for (auto _ : state) {
    dx = (dx + 7) % 200;
    const QRectF before = f.canvas.OutlineRect();
    f.canvas.MoveOutline(QPointF(kViewW / 2.0 + dx, kViewH / 2.0));
    const QRect area = (before | f.canvas.OutlineRect()).toAlignedRect().intersected(QRect(0, 0, kViewW, kViewH));
    benchmark::DoNotOptimize(f.canvas.Render(area).constBits());
  }
}

void BM_WholeViewRepaint(benchmark::State& state) {
  TCanvasFixture f(16000);
  for (auto _ : state) benchmark::DoNotOptimize(f.canvas.Render().constBits());
}

}  // namespace

BENCHMARK(BM_CanvasStrokeStep)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasRepaintOfADabArea)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutlineFollowsTheMouse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeViewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
