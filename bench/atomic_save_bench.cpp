// Saving a small file (4 KB, a page's settings or a small picture) through the
// atomic file on the local disk of the temporary folder: a new file beside the
// overwrite of one that is there, its peer. Whether the missing name of a new
// file is really missing costs a local disk nothing, so the two take the same
// time but for the noise of the disk. Each iteration times 200 pairs, the
// two of a pair going first in turn; the counters are the medians of each and
// of the differences within a pair, in milliseconds.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/base/atomicfile.h"

namespace {

constexpr int kPairs = 200;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_SmallFileNewBesideOverwrite(benchmark::State& state) {
  QTemporaryDir dir;
  const QByteArray bytes(4096, 'p');
  const QString old = dir.filePath(QStringLiteral("settings.ini"));
  if (!SaveFileAtomic(old, bytes)) {
    state.SkipWithError("cannot write the file to overwrite");
    return;
  }
  std::vector<double> fresh, overwrite, difference;
  bool ok = true;
  const auto timed = [&ok](const QString& path, const QByteArray& data) {
    QElapsedTimer t;
    t.start();
    ok = SaveFileAtomic(path, data) && ok;
    return double(t.nsecsElapsed()) * 1e-6;
  };
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      const QString path = dir.filePath(QStringLiteral("page%1.ini").arg(i));
      double n, o;
      if (i % 2 == 0) {
        n = timed(path, bytes);
        o = timed(old, bytes);
      } else {
        o = timed(old, bytes);
        n = timed(path, bytes);
      }
      fresh.push_back(n);
      overwrite.push_back(o);
      difference.push_back(n - o);
      state.PauseTiming();
      QFile::remove(path);
      state.ResumeTiming();
    }
  }
  if (!ok) state.SkipWithError("a save failed");
  state.counters["new_ms"] = Median(fresh);
  state.counters["overwrite_ms"] = Median(overwrite);
  state.counters["new_minus_overwrite_ms"] = Median(difference);
}
BENCHMARK(BM_SmallFileNewBesideOverwrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
