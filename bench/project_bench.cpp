// Saving and opening a class project of 30 persons with 12-megapixel photos.
// Opening decodes each photo only as finely as its icons need; the full-size
// decode of one photo is measured beside it for comparison.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/bench_project.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"

namespace {

constexpr int kPersons = 30;
constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kDistinctPhotos = 4;

QByteArray PhotoLikeJpeg(int seed) { return ::PhotoLikeJpeg(kPhotoW, kPhotoH, seed); }

struct TFixture {
  QTemporaryDir dir;
  std::vector<QByteArray> photos;
  QString path;

  TFixture() {
    for (int i = 0; i < kDistinctPhotos; ++i) photos.push_back(PhotoLikeJpeg(i));
    path = dir.filePath(QStringLiteral("class.alw"));
    TalbProject p(path);
    for (int i = 0; i < kPersons; ++i) {
      TalbPerson& person = AddBenchPerson(p, photos[static_cast<size_t>(i % kDistinctPhotos)], i < 3 ? 0 : 1);
      person.SetHeadRect({0.35f, 0.2f, 0.65f, 0.6f});
      person.Scribe = QStringList{QStringLiteral("Ученик %1").arg(i)};
      person.FrameLeftTop = QPoint(1200, 300);
      person.FrameRightBottom = QPoint(2800, 2300);
      person.ReloadIcons();
    }
    p.PreView.SetSize(300, 212);
    p.PreView.Clear(Color32(240, 240, 240));
    p.Save();
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_SaveProject30x12MP(benchmark::State& state) {
  auto p = TalbProject::CreateFromFile(Fixture().path, nullptr);
  if (!p) {
    state.SkipWithError("cannot open the project");
    return;
  }
  const QString target = Fixture().dir.filePath(QStringLiteral("saved.alw"));
  for (auto _ : state) {
    if (!p->SaveAs(target)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * QFileInfo(target).size());
}
BENCHMARK(BM_SaveProject30x12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenProject30x12MP(benchmark::State& state) {
  const QString path = Fixture().path;
  for (auto _ : state) {
    auto p = TalbProject::CreateFromFile(path, nullptr);
    if (!p || p->FileList().Count() != kPersons) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(p.get());
  }
  state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_OpenProject30x12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: one photo decoded at full size. Opening the project costs
// far less than kPersons of these.
void BM_FullDecodeOnePhoto(benchmark::State& state) {
  const QByteArray& jpeg = Fixture().photos[0];
  for (auto _ : state) {
    TBitmap32 b;
    DecodeJPEGStream(b, jpeg);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_FullDecodeOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the icons of one person cost: the photo at an eighth of its size.
void BM_EighthDecodeOnePhoto(benchmark::State& state) {
  const QByteArray& jpeg = Fixture().photos[0];
  for (auto _ : state) {
    TBitmap32 b;
    DecodeJPEGStream(b, jpeg, kJPEGMaxScaleIndex);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_EighthDecodeOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
