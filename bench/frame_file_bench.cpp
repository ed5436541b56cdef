// Reading a frame file (1000 x 1250, the frame size of the print benchmarks)
// from disk, as the frame cache does for each frame a page uses, beside its
// floor: decoding the file's frame picture alone from memory, and the share
// the read spends finding where the photo shows through (the frame's window).
// And reading the file's head (name, caption place and the two previews), as
// the catalogue does for every frame it lists, beside decoding the two
// previews alone.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/bench_photos.h"
#include "core/frames/albo_frame.h"
#include "core/frames/frame_window.h"
#include "core/frames/frame_writer.h"
#include "core/image/png_codec.h"

namespace {

struct TFrameBench {
  QTemporaryDir dir;
  QString path;
  QByteArray framePng, previewPng, maskPreviewPng;
  TAlboFrame frame;

  TFrameBench() {
    TAlboFrame& f = frame;
    f = OrnamentFrame(1000, 1250);
    f.Name = QStringLiteral("Орнамент");
    f.Info = QStringList{QStringLiteral("Рамка для проверки скорости")};
    f.TextRect = {150, 1050, 850, 1200};
    f.FaceScale = 0.5;
    f.Icon.SetSize(40, 50);
    f.Icon.Clear(Color32(150, 120, 60));
    path = dir.filePath(QStringLiteral("ornament.alf"));
    WriteFrameFile(path, f);
    EncodePNGStream(f.Frame, framePng);
    TBitmap32 preview, maskPreview;
    MakeFramePreviews(f, preview, maskPreview);
    EncodePNGStream(preview, previewPng);
    EncodePNGStream(maskPreview, maskPreviewPng);
  }
};

TFrameBench& Bench() {
  static TFrameBench b;
  return b;
}

void BM_ReadFrameFile(benchmark::State& state) {
  const QString& path = Bench().path;
  for (auto _ : state) {
    TAlboFrame f;
    if (!f.ReadFromFile(path)) state.SkipWithError("frame read failed");
    benchmark::DoNotOptimize(f.Frame.Bits());
  }
}
BENCHMARK(BM_ReadFrameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFramePictureFloor(benchmark::State& state) {
  const QByteArray& png = Bench().framePng;
  for (auto _ : state) {
    TBitmap32 b;
    DecodePNGStream(b, png);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_DecodeFramePictureFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindFrameWindow(benchmark::State& state) {
  const TAlboFrame& f = Bench().frame;
  for (auto _ : state) benchmark::DoNotOptimize(FrameWindow(f.Frame, f.MaskBMP));
}
BENCHMARK(BM_FindFrameWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFrameHead(benchmark::State& state) {
  const QString& path = Bench().path;
  for (auto _ : state) {
    TAlboFrame f;
    TBitmap32 preview, maskPreview;
    double scale = 0, x = 0, y = 0;
    if (!f.ReadIconFromFile(path, preview, maskPreview, scale, x, y)) state.SkipWithError("head read failed");
    benchmark::DoNotOptimize(preview.Bits());
  }
}
BENCHMARK(BM_ReadFrameHead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DecodePreviewsFloor(benchmark::State& state) {
  const TFrameBench& b = Bench();
  for (auto _ : state) {
    TBitmap32 preview, maskPreview;
    DecodePNGStream(preview, b.previewPng);
    DecodePNGStream(maskPreview, b.maskPreviewPng);
    benchmark::DoNotOptimize(preview.Bits());
  }
}
BENCHMARK(BM_DecodePreviewsFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
