// Painting a 70-megapixel print page into a 1400 x 900 image view, as the
// print tab shows it, at a few scales: the view's whole repaint (ground,
// picture, an empty layer list) beside a plain QPainter::drawImage of the same
// visible part of the picture, bilinear when shrunk and unfiltered when
// magnified, into an image of the same size. The view filters shrunk pictures
// through its halved copies, which the plain draw does not; the first paint
// after a change, which builds those copies, is timed on its own, and so is a
// hand-scroll step (scroll, then repaint).
//
// Scale arguments are in thousandths; 0 stands for the fitting scale (0.132).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "core/base/parallel.h"
#include "widgets/image_view32.h"

namespace {

constexpr int kPageW = 10240, kPageH = 6840;  // 70.04 megapixels
constexpr int kViewW = 1400, kViewH = 900;

// Smooth colour with a fine texture, so filtering has work to do; opaque.
const TBitmap32& Page() {
  static const TBitmap32 page = [] {
    TBitmap32 b;
    b.SetSizeForOverwrite(kPageW, kPageH);
    ParallelFor(kPageH, 64, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        TColor32* row = b.ScanLine(y);
        for (int x = 0; x < kPageW; ++x) {
          const uint32_t n = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u);
          row[x] = Color32(uint8_t(x * 255 / kPageW), uint8_t(y * 255 / kPageH), uint8_t((n >> 13) & 0x3F) + 96);
        }
      }
    });
    return b;
  }();
  return page;
}

struct TViewFixture {
  TImgView32 view;
  explicit TViewFixture(int64_t milli) {
    view.ScrollBars = false;
    view.resize(kViewW, kViewH);
    view.Bitmap = Page();
    view.Changed();
    if (milli > 0) {
      view.SetScale(milli / 1000.0);
      view.ScrollToCenter(QPointF(kPageW / 2.0, kPageH / 2.0));
    }
  }
};

void SetLabel(benchmark::State& state, const TImgView32& view) {
  state.SetLabel("scale " + std::to_string(view.Scale()));
}

void BM_ViewRepaint(benchmark::State& state) {
  TViewFixture f(state.range(0));
  f.view.Render();  // the halved copies exist from the first paint on
  for (auto _ : state) benchmark::DoNotOptimize(f.view.Render().constBits());
  SetLabel(state, f.view);
}

// The same visible part with one plain drawImage call.
void BM_PlainDrawImage(benchmark::State& state) {
  TViewFixture f(state.range(0));
  const TViewMapping m = f.view.Mapping();
  const QRectF visible = m.ControlToBitmap(QRectF(0, 0, kViewW, kViewH)).intersected(QRectF(0, 0, kPageW, kPageH));
  const QRectF target = m.BitmapToControl(visible);
  const TBitmap32& page = Page();
  const QImage source(reinterpret_cast<const uchar*>(page.Bits()), kPageW, kPageH, qsizetype(kPageW) * 4,
                      QImage::Format_RGB32);
  QImage out(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&out);
    p.fillRect(out.rect(), Qt::gray);
    p.setRenderHint(QPainter::SmoothPixmapTransform, m.EffectiveScale() < 1);
    p.drawImage(target, source, visible);
    p.end();
    benchmark::DoNotOptimize(out.constBits());
  }
  SetLabel(state, f.view);
}

// A repaint right after the bitmap changed: the halved copies are made again.
void BM_ViewFirstRepaintAfterChange(benchmark::State& state) {
  TViewFixture f(state.range(0));
  for (auto _ : state) {
    f.view.Changed();
    benchmark::DoNotOptimize(f.view.Render().constBits());
  }
  SetLabel(state, f.view);
}

// One hand-scroll step: the picture moves by 37 pixels, the view repaints.
void BM_ViewScrollStep(benchmark::State& state) {
  TViewFixture f(state.range(0));
  f.view.Render();
  int dir = 1;
  for (auto _ : state) {
    f.view.Scroll(37 * dir, 23 * dir);
    dir = -dir;
    benchmark::DoNotOptimize(f.view.Render().constBits());
  }
  SetLabel(state, f.view);
}

}  // namespace

BENCHMARK(BM_ViewRepaint)->Arg(0)->Arg(350)->Arg(750)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDrawImage)->Arg(0)->Arg(350)->Arg(750)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewFirstRepaintAfterChange)->Arg(0)->Arg(350)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewScrollStep)->Arg(350)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
