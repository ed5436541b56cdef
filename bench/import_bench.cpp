// Photo import: 30 portraits of 12 megapixels (3000 x 4000) added to a project
// as the project tab adds them (read on all cores: full decode, the stored JPEG
// of quality 100, the reduced copy, the head search and the icons; then each
// photo joins the project in list order), beside its floor measured in the same
// iteration: the same 30 files read and decoded at full size by libjpeg-turbo
// alone, on the same cores. The counter x_peer is import time / peer time.
//
// Two kinds of files: "camera" files (4:2:0 at quality 92, as cameras write
// them) and "stored" files (4:4:4 at quality 100, as this program writes
// photos). BM_ImportSteps shows where the time of one photo goes (the shrink
// to the reduced copy may use several cores, as it does during an import).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "bench/bench_libjpeg.h"
#include "bench/bench_photos.h"
#include "core/base/parallel.h"
#include "core/document/icons.h"
#include "core/document/photo_import.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "face/facelib.h"
#include "face/head_area.h"

namespace {

constexpr int kPhotos = 30;

// A camera's JPEG: 4:2:0 at quality 92.
QByteArray CameraJpeg(const TBitmap32& bmp) {
  QByteArray out;
  LibjpegEncode(bmp, 92, false, &out);
  return out;
}

enum TKind { kCamera = 0, kStored = 1 };

// The 30 files of a kind, written once into a temporary folder.
const QStringList& Files(int kind) {
  static QTemporaryDir dir;
  static QStringList lists[2];
  QStringList& files = lists[kind];
  if (!files.isEmpty()) return files;
  std::vector<QByteArray> bytes(kPhotos);
  ParallelFor(kPhotos, 1, [&](int b, int e) {
    for (int i = b; i < e; ++i) {
      const TBitmap32 photo = SchoolPortrait((i * 7) % 30 - 15);
      if (kind == kCamera)
        bytes[size_t(i)] = CameraJpeg(photo);
      else
        EncodeJPEGStream(photo, bytes[size_t(i)], 100);
    }
  });
  for (int i = 0; i < kPhotos; ++i) {
    const QString name = dir.path() + QStringLiteral("/%1-%2.jpg").arg(kind == kCamera ? "camera" : "stored").arg(i);
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes[size_t(i)]);
    files << name;
  }
  return files;
}

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The peer: each file read and decoded at full size by libjpeg-turbo into BGRA
// rows of a new buffer, the files spread over the cores.
void DecodeWithLibjpeg(const QStringList& files) {
  ParallelFor(int(files.size()), 1, [&](int b, int e) {
    for (int i = b; i < e; ++i) {
      const QByteArray bytes = ReadAll(files[i]);
      std::vector<uint8_t, TNoInitAllocator<uint8_t>> out;
      LibjpegDecode(bytes, 1, out);
      benchmark::DoNotOptimize(out.data());
    }
  });
}

bool StartFaceLayer(benchmark::State& state) {
  if (FSDK_Initialize("") == FSDKE_OK) return true;
  state.SkipWithError("the face cascades are missing");
  return false;
}

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) * 1e-9; }

void BM_ImportPortraits(benchmark::State& state) {
  const int kind = int(state.range(0));
  const QStringList& files = Files(kind);
  if (!StartFaceLayer(state)) return;
  QTemporaryDir projects;
  double importTime = 0, peerTime = 0;
  int heads = 0, persons = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    DecodeWithLibjpeg(files);
    peerTime += Seconds(t);

    TalbProject project(projects.path() + "/class.alw");
    t.restart();
    {
      TPhotoImportQueue queue(files, FindHeadForImport);
      for (int i = 0; i < queue.Count(); ++i) {
        const TImportedPhoto photo = queue.Take(i);
        if (AddImportedPhoto(project, photo, i < 3 ? 0 : 1) < 0) state.SkipWithError("a photo was not added");
      }
    }
    const double s = Seconds(t);
    importTime += s;
    state.SetIterationTime(s);
    persons = project.FileList().Count();
    heads = 0;
    for (int i = 0; i < persons; ++i) heads += project.FileList().Get(i)->HeadDefined() ? 1 : 0;
  }
  if (heads != kPhotos) state.SkipWithError("not every head was found");
  const double n = double(state.iterations());
  state.counters["peer_ms"] = peerTime / n * 1000;
  state.counters["x_peer"] = importTime / peerTime;
  state.counters["threads"] = ParallelThreads();
  state.SetLabel(std::string(kind == kCamera ? "camera files" : "stored files") + ", " + std::to_string(persons) +
                 " persons, " + std::to_string(heads) + " heads");
}
BENCHMARK(BM_ImportPortraits)
    ->Arg(kCamera)
    ->Arg(kStored)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The peer of one import: the shell's way to re-store a photo, a decoding
// process piped into an encoding one at quality 100 without chroma
// subsampling.
bool DjpegIntoCjpeg(const QString& file, const QString& out) {
  QProcess djpeg, cjpeg;
  djpeg.setStandardOutputProcess(&cjpeg);
  cjpeg.start(QStringLiteral("/usr/bin/cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"),
                                                 QStringLiteral("-sample"), QStringLiteral("1x1"),
                                                 QStringLiteral("-outfile"), out});
  djpeg.start(QStringLiteral("/usr/bin/djpeg"), {file});
  const bool ok = djpeg.waitForFinished(-1) && cjpeg.waitForFinished(-1);
  return ok && djpeg.exitCode() == 0 && cjpeg.exitCode() == 0;
}

// One 12-megapixel portrait as the project tab imports it (full decode, the
// stored JPEG, the reduced copy, the head search, the icons) beside the
// djpeg | cjpeg pipeline on the same file in the same iteration. x_peer is
// import time / peer time.
void BM_ImportOnePortrait(benchmark::State& state) {
  const int kind = int(state.range(0));
  const QString file = Files(kind).front();
  if (!StartFaceLayer(state)) return;
  QTemporaryDir out;
  const QString peerOut = out.filePath(QStringLiteral("peer.jpg"));
  double importTime = 0, peerTime = 0;
  bool found = true;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!DjpegIntoCjpeg(file, peerOut)) {
      state.SkipWithError("djpeg | cjpeg failed (are libjpeg-turbo-progs installed?)");
      break;
    }
    peerTime += Seconds(t);
    t.restart();
    const TImportedPhoto photo = ReadPhotoForImport(file, FindHeadForImport);
    const double s = Seconds(t);
    if (!photo.Ok()) state.SkipWithError("the photo was not read");
    found = found && photo.Head.found;
    importTime += s;
    state.SetIterationTime(s);
  }
  if (!found) state.SkipWithError("the head was not found");
  state.counters["peer_ms"] = peerTime / double(state.iterations()) * 1000;
  state.counters["x_peer"] = importTime / peerTime;
  state.SetLabel(kind == kCamera ? "camera file" : "stored file");
}
BENCHMARK(BM_ImportOnePortrait)->Arg(kCamera)->Arg(kStored)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// One photo on one core, step by step (milliseconds per step as counters).
void BM_ImportSteps(benchmark::State& state) {
  const int kind = int(state.range(0));
  const QString file = Files(kind).front();
  if (!StartFaceLayer(state)) return;
  double read = 0, full = 0, encode = 0, reduced = 0, search = 0, icons = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const QByteArray bytes = ReadAll(file);
    read += Seconds(t);
    t.restart();
    TBitmap32 photo;
    DecodeJPEGScaled(photo, bytes, 0);
    full += Seconds(t);
    t.restart();
    QByteArray jpeg;
    EncodeJPEGStream(photo, jpeg, 100);
    encode += Seconds(t);
    t.restart();
    const QSize size = ImportReducedSize(photo.Width(), photo.Height());
    const TBitmap32 small = ResizeBitmap(photo, size.width(), size.height(), TResamplerKind::rkLinear);
    reduced += Seconds(t);
    t.restart();
    const THeadFinding head = FindHeadForImport(small);
    search += Seconds(t);
    t.restart();
    TBitmap32 a, b;
    MakeRoundIcon(small, a, IconSmallSize, head.rect);
    MakeRoundIcon(small, b, IconLargeSize, head.rect);
    icons += Seconds(t);
  }
  const double ms = 1000.0 / double(state.iterations());
  state.counters["read_ms"] = read * ms;
  state.counters["decode_ms"] = full * ms;
  state.counters["encode100_ms"] = encode * ms;
  state.counters["reduced_ms"] = reduced * ms;
  state.counters["search_ms"] = search * ms;
  state.counters["icons_ms"] = icons * ms;
  state.SetLabel(kind == kCamera ? "camera file" : "stored file");
}
BENCHMARK(BM_ImportSteps)->Arg(kCamera)->Arg(kStored)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
