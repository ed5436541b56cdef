// The user's work beside background work on the worker pool: a 64-piece call
// (about 5 ms of arithmetic a piece, like a drawing split over the cores)
// timed alone, then started while a 40-piece background call (about 40 ms a
// piece, like the person icons made after an open) keeps every thread busy,
// marked as background as the icon filler marks it, and the same call left
// unmarked, which is how every call ran before background calls existed. The
// counters give the three times side by side; x_* is each time / alone.
//
// The same call is also timed while the file browser's thumbnail loader makes
// the thumbnails of 40 twelve-megapixel photos on its own threads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "bench/bench_photos.h"
#include "core/base/parallel.h"
#include "core/image/browser_thumbnails.h"

namespace {

constexpr int kForegroundPieces = 64, kBackgroundPieces = 40;

// Arithmetic that the compiler cannot drop, `steps` rounds of it; returns
// early when `stop` is set (checked now and then).
double Work(int64_t steps, const std::atomic<bool>* stop = nullptr) {
  double x = 1.0;
  for (int64_t i = 0; i < steps; ++i) {
    x = std::sqrt(x * 1.000001 + 0.5);
    if (stop && (i & 0xFFFF) == 0 && stop->load(std::memory_order_relaxed)) break;
  }
  return x;
}

// Rounds of Work that take about `ms` on one core here.
int64_t StepsFor(double ms) {
  static const double perMs = [] {
    QElapsedTimer t;
    t.start();
    constexpr int64_t probe = 20'000'000;
    benchmark::DoNotOptimize(Work(probe));
    return probe / std::max(1e-3, t.nsecsElapsed() / 1e6);
  }();
  return int64_t(perMs * ms);
}

double ForegroundMs() {
  const int64_t steps = StepsFor(5);
  QElapsedTimer t;
  t.start();
  ParallelFor(kForegroundPieces, 1, [&](int, int) { benchmark::DoNotOptimize(Work(steps)); });
  return t.nsecsElapsed() / 1e6;
}

// The foreground call's time while a 40-piece call runs on another thread,
// once every thread has begun a piece of it.
double ForegroundBesideMs(bool markedBackground) {
  const int64_t steps = StepsFor(40);
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::thread other([&] {
    auto body = [&](int, int) {
      started.fetch_add(1);
      benchmark::DoNotOptimize(Work(steps, &stop));
    };
    if (markedBackground) {
      const TParallelBackgroundScope background;
      ParallelFor(kBackgroundPieces, 1, body);
    } else {
      ParallelFor(kBackgroundPieces, 1, body);
    }
  });
  while (started.load() < std::min(ParallelThreads(), kBackgroundPieces)) std::this_thread::yield();
  const double ms = ForegroundMs();
  stop.store(true);
  other.join();
  return ms;
}

void BM_ForegroundBesideBackground(benchmark::State& state) {
  double alone = 0, beside = 0, unmarked = 0;
  for (auto _ : state) {
    alone += ForegroundMs();
    beside += ForegroundBesideMs(true);
    unmarked += ForegroundBesideMs(false);
  }
  const double n = double(state.iterations());
  state.counters["threads"] = ParallelThreads();
  state.counters["ms_alone"] = alone / n;
  state.counters["ms_beside_background"] = beside / n;
  state.counters["ms_beside_unmarked"] = unmarked / n;
  state.counters["x_background"] = beside / std::max(1e-9, alone);
  state.counters["x_unmarked"] = unmarked / std::max(1e-9, alone);
}
BENCHMARK(BM_ForegroundBesideBackground)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// 40 copies of one photo, under names of their own.
struct TPhotoFolder {
  QTemporaryDir dir;
  QStringList files;
  TPhotoFolder() {
    const QByteArray bytes = PhotoLikeJpeg(3000, 4000, 1);
    for (int i = 0; i < kBackgroundPieces; ++i) {
      files << dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
      QFile f(files.back());
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
  }
};

void BM_ForegroundBesideThumbnails(benchmark::State& state) {
  static const TPhotoFolder folder;
  double alone = 0, beside = 0;
  int loaderThreads = 0;
  for (auto _ : state) {
    alone += ForegroundMs();
    TThumbnailLoader loader(96, 100);
    loader.OnReady = [](const QString&) {};
    for (const QString& f : folder.files) loader.Thumbnail(f);
    // Timed once the loader is well under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    beside += ForegroundMs();
    loader.Cancel();
    loaderThreads = std::clamp(ParallelThreads() / 2, 1, 4);
  }
  QCoreApplication::processEvents();
  const double n = double(state.iterations());
  state.counters["threads"] = ParallelThreads();
  state.counters["loader_threads"] = loaderThreads;
  state.counters["ms_alone"] = alone / n;
  state.counters["ms_beside_thumbnails"] = beside / n;
  state.counters["x_thumbnails"] = beside / std::max(1e-9, alone);
}
BENCHMARK(BM_ForegroundBesideThumbnails)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
