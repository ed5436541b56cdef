// Thumbnails of the file browser: one 12-megapixel camera photo (3000 x 4000,
// no EXIF thumbnail) made into a 96-pixel thumbnail from its file, beside its
// floor measured in the same run: libjpeg-turbo alone decoding the same bytes
// at 1/8. A full-size decode by libjpeg-turbo is shown as well, for what a
// browser that shrank whole photos would pay. The counter x_peer is thumbnail
// time / floor time.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "bench/bench_libjpeg.h"
#include "bench/bench_photos.h"
#include "core/image/browser_thumbnails.h"

namespace {

struct TPhotoFile {
  QTemporaryDir dir;
  QString path;
  QByteArray bytes;
  TPhotoFile() {
    bytes = PhotoLikeJpeg(3000, 4000, 1);
    path = dir.filePath(QStringLiteral("photo.jpg"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
};

const TPhotoFile& Photo() {
  static const TPhotoFile photo;
  return photo;
}

void BM_BrowserThumbnail(benchmark::State& state) {
  const TPhotoFile& photo = Photo();
  std::vector<unsigned char> buffer;
  double ours = 0, floor = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const TBitmap32 thumb = MakeBrowserThumbnail(photo.path, 96);
    benchmark::DoNotOptimize(thumb.Width());
    ours += t.nsecsElapsed();
    t.restart();
    LibjpegDecode(photo.bytes, 8, buffer);
    benchmark::DoNotOptimize(buffer.data());
    floor += t.nsecsElapsed();
  }
  state.counters["ms_thumbnail"] = ours / 1e6 / state.iterations();
  state.counters["ms_peer_1_8"] = floor / 1e6 / state.iterations();
  state.counters["x_peer"] = floor > 0 ? ours / floor : 0;
}
BENCHMARK(BM_BrowserThumbnail)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FullDecodeForComparison(benchmark::State& state) {
  const TPhotoFile& photo = Photo();
  std::vector<unsigned char> buffer;
  for (auto _ : state) {
    LibjpegDecode(photo.bytes, 1, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_FullDecodeForComparison)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
