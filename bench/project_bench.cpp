// Saving and opening a class project of 30 persons with 12-megapixel photos.
// Opening decodes each photo only as finely as its icons need; the full-size
// decode of one photo is measured beside it for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/bench_project.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"

namespace {

constexpr int kPersons = kClassPersons;

struct TFixture {
  QTemporaryDir dir;
  std::vector<QByteArray> photos;
  QString path;

  TFixture() {
    path = dir.filePath(QStringLiteral("class.alw"));
    photos = WriteClassProject(path);
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) * 1e-9; }

// The peer of a save: dd copying the same bytes into a new file and syncing
// it to the disk, as the save does.
bool DdWithFsync(const QString& from, const QString& to) {
  QProcess dd;
  dd.start(QStringLiteral("/usr/bin/dd"), {QStringLiteral("if=") + from, QStringLiteral("of=") + to,
                                           QStringLiteral("bs=4M"), QStringLiteral("conv=fsync"),
                                           QStringLiteral("status=none")});
  return dd.waitForFinished(-1) && dd.exitStatus() == QProcess::NormalExit && dd.exitCode() == 0;
}

void BM_SaveProject30x12MP(benchmark::State& state) {
  auto p = TalbProject::CreateFromFile(Fixture().path, nullptr);
  if (!p) {
    state.SkipWithError("cannot open the project");
    return;
  }
  const QString target = Fixture().dir.filePath(QStringLiteral("saved.alw"));
  const QString copy = Fixture().dir.filePath(QStringLiteral("dd-copy.alw"));
  double saveTime = 0, peerTime = 0;
  // Right after the other one wrote its 200-odd megabytes, a writer pays for
  // the kernel's work on them (several times its own time on this kind of
  // machine). So each is timed after a sync and one untimed round of both,
  // and the two take turns at going first.
  if (!DdWithFsync(Fixture().path, copy) || !p->SaveAs(target)) state.SkipWithError("warm-up failed");
  bool peerFirst = true;
  for (auto _ : state) {
    auto peer = [&] {
      sync();
      QElapsedTimer t;
      t.start();
      if (!DdWithFsync(Fixture().path, copy)) state.SkipWithError("dd failed");
      peerTime += Seconds(t);
    };
    if (peerFirst) peer();
    sync();
    QElapsedTimer t;
    t.start();
    if (!p->SaveAs(target)) state.SkipWithError("save failed");
    const double s = Seconds(t);
    saveTime += s;
    state.SetIterationTime(s);
    if (!peerFirst) peer();
    peerFirst = !peerFirst;
  }
  state.counters["peer_ms"] = peerTime / double(state.iterations()) * 1000;
  state.counters["x_peer"] = saveTime / peerTime;
  state.SetLabel("peer: dd conv=fsync of the same bytes");
  state.SetBytesProcessed(state.iterations() * QFileInfo(target).size());
}
BENCHMARK(BM_SaveProject30x12MP)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenProject30x12MP(benchmark::State& state) {
  const QString path = Fixture().path;
  const double fileBytes = double(QFileInfo(path).size());
  double openTime = 0, floorTime = 0, peak = 0, resident = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    OpenFloor(path, kPersons);
    floorTime += Seconds(t);
    ResetPeakMemory();
    const int64_t before = StatusBytes("VmRSS:");
    t.restart();
    auto p = TalbProject::CreateFromFile(path, nullptr);
    const double s = Seconds(t);
    if (!p || p->FileList().Count() != kPersons) state.SkipWithError("open failed");
    peak = std::max(peak, double(StatusBytes("VmHWM:") - before));
    resident = std::max(resident, double(StatusBytes("VmRSS:") - before));
    openTime += s;
    state.SetIterationTime(s);
  }
  state.counters["floor_ms"] = floorTime / double(state.iterations()) * 1000;
  state.counters["x_floor"] = openTime / floorTime;
  state.counters["peak_x_file"] = peak / fileBytes;
  state.counters["rss_x_file"] = resident / fileBytes;
  state.SetLabel("floor: read whole + 1/8 decodes on all cores");
  state.SetBytesProcessed(state.iterations() * int64_t(fileBytes));
}
BENCHMARK(BM_OpenProject30x12MP)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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
