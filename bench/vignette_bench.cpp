// One portrait rendered as the page shows it: a framed vignette and its
// caption, from a 12-megapixel photo (3000 x 4000) stored as JPEG of quality
// 100. At screen resolution the page uses the fifth-size copy of the frame, at
// print resolution the whole frame; the photo is decoded only as finely as the
// frame needs (an eighth of each side on screen, half for print). The full
// and the eighth decode are measured alongside for comparison, and the first
// vignette of a 6000 x 4000 camera portrait stored on its side beside the same
// portrait stored upright. A print vignette with its frame shrunk to its size,
// as the page draws it, is measured with a crop inside the photo and with one
// reaching past the photo's edge.
#include <benchmark/benchmark.h>

#include "bench/bench_photos.h"
#include "core/base/numeric.h"
#include "core/document/person.h"
#include "core/frames/frame_mask.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"

namespace {

const QByteArray& PhotoJpeg() {
  static const QByteArray jpeg = [] {
    QByteArray out;
    EncodeJPEGStream(SmoothPhoto(3000, 4000), out, 100);
    return out;
  }();
  return jpeg;
}

// parts: 1 the vignette, 2 the caption, 3 both. A cold run gives the person
// fresh photo bytes each time (the first render after opening a project); a
// warm one redraws with the reduced decode the person keeps (an edit).
void RunPortrait(benchmark::State& state, int parts, bool cold) {
  const int dpi = static_cast<int>(state.range(0));
  // The whole frame for print, its fifth-size copy on screen.
  const TAlboFrame frame = dpi >= 300 ? OrnamentFrame(1000, 1250) : OrnamentFrame(200, 250);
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
    if ((parts & 1) && !p.MakeVingette(dpi, frame.Frame, frame.MaskBMP, false, 0, 0, 0))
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

// A camera portrait of 6000 x 4000: stored on its side with the EXIF tag
// that turns it a quarter clockwise (what the import records as
// AngleOfSrcFile 1), or the same picture stored upright. The first vignette
// (fresh photo bytes each time) of the same crop, on screen (200 dpi) and for
// print (300 dpi); range(1) 1 is the photo on its side.
const QByteArray& CameraPortraitJpeg(bool onItsSide) {
  static const TBitmap32 side = SmoothPhoto(6000, 4000);
  static const QByteArray stored[2] = {[] {
                                         TBitmap32 upright = side;
                                         upright.Rotate90();
                                         QByteArray out;
                                         EncodeJPEGStream(upright, out, 100);
                                         return out;
                                       }(),
                                       [] {
                                         QByteArray out;
                                         EncodeJPEGStream(side, out, 100);
                                         return out;
                                       }()};
  return stored[onItsSide ? 1 : 0];
}

void BM_FirstVignetteOfA6000x4000Portrait(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const bool onItsSide = state.range(1) != 0;
  const TAlboFrame frame = dpi >= 300 ? OrnamentFrame(1000, 1250) : OrnamentFrame(200, 250);
  TalbPerson p(QStringLiteral("bench.alw"), 25.0, 31.25, QString());
  p.JPEGBuf = CameraPortraitJpeg(onItsSide);
  p.SetAngleOfSrcFile(onItsSide ? 1 : 0);
  // The crop in pixels of the portrait as it is shown (4000 x 6000).
  p.FrameLeftTop = QPoint(800, 1200);
  p.FrameRightBottom = QPoint(3200, 4200);
  for (auto _ : state) {
    state.PauseTiming();
    p.JPEGBuf.detach();  // the same photo in new bytes: no kept decode
    state.ResumeTiming();
    if (!p.MakeVingette(dpi, frame.Frame, frame.MaskBMP, false, 0, 0, 0)) state.SkipWithError("vignette failed");
    benchmark::DoNotOptimize(p.ReadyBMP.Bits());
  }
  state.SetLabel(onItsSide ? "on its side (EXIF turn)" : "upright");
}
BENCHMARK(BM_FirstVignetteOfA6000x4000Portrait)
    ->ArgNames({"dpi", "side"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The vignette as a print draws it, with the frame shrunk to its size, from
// the 12-megapixel photo: a crop inside the photo, and the same crop moved to
// reach 500 pixels past the photo's right edge (a head at the edge, framed by
// default). The photo's decode is kept, as when a page is drawn again.
void BM_PrintVignetteCropPastThePhoto(benchmark::State& state) {
  const bool past = state.range(0) != 0;
  TalbPerson p(QStringLiteral("bench.alw"), 25.0, 31.25, QString());
  const int w = MmToPxTrunc(25.0, 300), h = MmToPxTrunc(31.25, 300);
  const TAlboFrame whole = OrnamentFrame(1000, 1250);
  const TBitmap32 frame = ResizeBitmap(whole.Frame, w, h, TResamplerKind::rkLinear);
  TMask8 mask;
  mask.SetSize(w, h);
  p.JPEGBuf = PhotoJpeg();
  p.FrameLeftTop = past ? QPoint(1500, 700) : QPoint(500, 700);
  p.FrameRightBottom = past ? QPoint(3500, 3200) : QPoint(2500, 3200);
  for (auto _ : state) {
    if (!p.MakeVingette(300, frame, mask, false, 0, 0, 0)) state.SkipWithError("vignette failed");
    benchmark::DoNotOptimize(p.ReadyBMP.Bits());
  }
  state.SetLabel(past ? "crop past the photo's edge" : "crop inside the photo");
}
BENCHMARK(BM_PrintVignetteCropPastThePhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
