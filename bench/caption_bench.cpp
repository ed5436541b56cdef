// Caption rendering as the page compositor and the print render do it: a
// two-line caption with shadow and glow, supersampled twice, at the screen
// work resolution (200 DPI) and at print resolution (300 DPI), straight and
// bent; plus the geometry helpers the editor calls on every mouse move.
#include <benchmark/benchmark.h>

#include <QPolygon>

#include "core/geometry/geometry.h"
#include "core/text/efont_text.h"

namespace {

TEFont CaptionStyle() {
  TEFont f;  // Arial 5 mm italic, as new projects start
  f.Shadow = true;
  f.ShadDist = 4;
  f.ShadBlur = true;
  f.ShadColor = 0x404040;
  f.Glow = true;
  f.GlowDist = 3;
  f.GlowColor = 0xFFFFFF;
  f.TextAlign = TTextAlign::taCenter;
  return f;
}

void BM_Caption(benchmark::State& state) {
  const double dpi = double(state.range(0));
  const double arc = state.range(1) / 100.0;
  const TEFont f = CaptionStyle();
  const QString text = QString::fromUtf8("Александрова Екатерина\r\nученица 11 \"Б\" класса\r\n");
  TBitmap32 dst;
  for (auto _ : state) {
    RenderEFontText(dst, text, f, arc, dpi, 2);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["width"] = dst.Width();
  state.counters["height"] = dst.Height();
}
BENCHMARK(BM_Caption)->Args({200, 0})->Args({300, 0})->Args({300, 30})->Unit(benchmark::kMillisecond);

void BM_EllipseToPolyline(benchmark::State& state) {
  TArrayOfFixedPoint pts;
  for (auto _ : state) {
    EllipseToPolyline({12.5f, 40.25f, 1812.5f, 2240.75f}, pts);
    benchmark::DoNotOptimize(pts.data());
  }
  state.counters["points"] = double(pts.size());
}
BENCHMARK(BM_EllipseToPolyline);

void BM_PtInPolygon(benchmark::State& state) {
  // An oval selection on a large photo, tested at every pixel of one row.
  TArrayOfFixedPoint oval;
  EllipseToPolyline({100, 100, 3900, 2900}, oval);
  QPolygon poly;
  for (const TFixedPoint& p : oval) poly << QPoint(p.X >> 16, p.Y >> 16);
  int inside = 0;
  for (auto _ : state)
    for (int x = 0; x < 4000; ++x) inside += PtInPolygon(QPoint(x, 1500), poly);
  benchmark::DoNotOptimize(inside);
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_PtInPolygon);

}  // namespace
