// One portrait rendered as the page shows it: a framed vignette and its
// caption, from a 12-megapixel photo (3000 x 4000) stored as JPEG of quality
// 100. At screen resolution the page uses the fifth-size copy of the frame, at
// print resolution the whole frame; the photo is decoded only as finely as the
// frame needs (an eighth of each side on screen, half for print). The full
// and the eighth decode are measured alongside for comparison.
#include <benchmark/benchmark.h>

#include "core/document/person.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"

namespace {

const QByteArray& PhotoJpeg() {
  static const QByteArray jpeg = [] {
    TBitmap32 b(3000, 4000);
    for (int y = 0; y < b.Height(); ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x)
        row[x] = Color32(uint8_t(x / 12 + y / 40 + ((x * 7 + y * 3) & 3)), uint8_t(y / 16 + ((x * 5) & 3)),
                         uint8_t((x + y) / 28 + (y & 1)), 255);
    }
    QByteArray out;
    EncodeJPEGStream(b, out, 100);
    return out;
  }();
  return jpeg;
}

// A frame of w x h pixels: an opaque ornament band around a clear oval-ish
// window, the mask cutting rounded corners.
struct TBenchFrame {
  TBitmap32 picture;
  TMask8 mask;
};
TBenchFrame MakeFrame(int w, int h) {
  TBenchFrame f;
  f.picture.SetSize(w, h);
  f.mask.SetSize(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w * 0.42), dy = (y - cy) / (h * 0.42);
      const bool window = dx * dx + dy * dy < 1.0;
      f.picture.SetPixel(x, y, window ? 0 : Color32(uint8_t(150 + x % 50), 120, uint8_t(60 + y % 40)));
      const bool corner = (x < w / 10 || x >= w - w / 10) && (y < h / 10 || y >= h - h / 10);
      f.mask.SetValue(x, y, corner ? 255 : 0);
    }
  return f;
}

// parts: 1 the vignette, 2 the caption, 3 both. A cold run gives the person
// fresh photo bytes each time (the first render after opening a project); a
// warm one redraws with the reduced decode the person keeps (an edit).
void RunPortrait(benchmark::State& state, int parts, bool cold) {
  const int dpi = static_cast<int>(state.range(0));
  // The whole frame for print, its fifth-size copy on screen.
  const TBenchFrame frame = dpi >= 300 ? MakeFrame(1000, 1250) : MakeFrame(200, 250);
  TalbPerson p(QStringLiteral("bench.alw"), 25.0, 31.25, QString());
  p.JPEGBuf = PhotoJpeg();
  p.FrameLeftTop = QPoint(500, 700);
  p.FrameRightBottom = QPoint(2500, 3200);
  p.Scribe << QStringLiteral("Иванова Мария") << QStringLiteral("11 «Б»");
  p.EFont.Shadow = true;
  p.EFont.ShadDist = 3;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      p.JPEGBuf.detach();  // the same photo in new bytes
      state.ResumeTiming();
    }
    if ((parts & 1) && !p.MakeVingette(dpi, frame.picture, frame.mask, false, 0, 0, 0))
      state.SkipWithError("vignette failed");
    if (parts & 2) p.MakeText(dpi, false, DefaultEFont, 1, 0, 0, 2, nullptr);
    benchmark::DoNotOptimize(p.ReadyBMP.Bits());
    benchmark::DoNotOptimize(p.TextBMP.Bits());
  }
  state.counters["vignette_px"] = double(p.ReadyBMP.Width()) * p.ReadyBMP.Height();
}

void BM_VignetteWithCaption(benchmark::State& state) { RunPortrait(state, 3, true); }
void BM_VignetteWithCaptionRedraw(benchmark::State& state) { RunPortrait(state, 3, false); }
void BM_CaptionOnly(benchmark::State& state) { RunPortrait(state, 2, false); }
BENCHMARK(BM_VignetteWithCaption)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VignetteWithCaptionRedraw)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptionOnly)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoFullDecode(benchmark::State& state) {
  TalbPerson p(QString{});
  p.JPEGBuf = PhotoJpeg();
  TBitmap32 photo;
  for (auto _ : state) {
    p.GetBitmap(photo);
    benchmark::DoNotOptimize(photo.Bits());
  }
}
BENCHMARK(BM_PhotoFullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the screen vignette decodes: an eighth of each side.
void BM_PhotoEighthDecode(benchmark::State& state) {
  TalbPerson p(QString{});
  p.JPEGBuf = PhotoJpeg();
  TBitmap32 photo;
  double sx = 1, sy = 1;
  for (auto _ : state) {
    state.PauseTiming();
    p.JPEGBuf.detach();  // no kept decode
    state.ResumeTiming();
    p.GetBitmapAtLeast(photo, 0.1, sx, sy);
    benchmark::DoNotOptimize(photo.Bits());
  }
  state.counters["decoded_px"] = double(photo.Width()) * photo.Height();
}
BENCHMARK(BM_PhotoEighthDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
