// Opening the class project (30 persons, 12-megapixel photos) through the
// main window, as the user does, until the window is painted with the
// project's trees: the icons follow in the background. Beside it, measured in
// the same rounds, the floor of an open (the file read whole and every photo
// decoded at an eighth of its size, as its icons need, on every core).
//
// Counters: floor_ms and x_floor (painted window over the floor); icons_ms,
// the time from the start of the open until the last icon is shown; read_ms,
// the project read alone with its icons made while reading (no window);
// peak_x_file and rss_x_file, the memory the open added (its peak until the
// icons were all shown, and what stays) over the file's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>

#include "bench/bench_project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/person_trees.h"

namespace {

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) * 1e-9; }

// The window over the shipped frames and templates and private user and
// project folders, and the project file.
struct TWindowBench {
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<TFormMain> form;

  TWindowBench() {
    qputenv("ALBUMORA_COMMON_DIR", ALBUMORA_BUILD_DATA_DIR);
    for (const char* var : {"ALBUMORA_USER_DIR", "ALBUMORA_PROJECTS_DIR"})
      qputenv(var, dir.filePath(QString::fromLatin1(var)).toUtf8());
    InitAppConsts();
    path = dir.filePath(QStringLiteral("class.alw"));
    WriteClassProject(path);
    TFormMainOptions options;
    options.InstallUiServices = false;
    options.InitFaceLibrary = false;
    form = std::make_unique<TFormMain>(options);
    form->resize(1400, 900);
    form->show();
    QCoreApplication::processEvents();
  }
};

// Never destroyed: its widgets must not outlive the application object,
// which goes first at exit.
TWindowBench& Bench() {
  static TWindowBench* b = new TWindowBench;
  return *b;
}

void BM_OpenToPaintedWindow30x12MP(benchmark::State& state) {
  TWindowBench& b = Bench();
  TFormMain& f = *b.form;
  const double fileBytes = double(QFileInfo(b.path).size());
  double openTime = 0, floorTime = 0, iconsTime = 0, readTime = 0, peak = 0, resident = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    OpenFloor(b.path, kClassPersons);
    floorTime += Seconds(t);

    ResetPeakMemory();
    const int64_t before = StatusBytes("VmRSS:");
    t.restart();
    f.OpenProject(b.path);
    const QPixmap painted = f.grab();  // every widget of the window painted
    const double s = Seconds(t);
    benchmark::DoNotOptimize(painted.cacheKey());
    if (!CurrentProject || CurrentProject->FileList().Count() != kClassPersons) state.SkipWithError("open failed");
    while (f.Trees().IconsFilling()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    iconsTime += Seconds(t);
    peak = std::max(peak, double(StatusBytes("VmHWM:") - before));
    resident = std::max(resident, double(StatusBytes("VmRSS:") - before));
    openTime += s;
    state.SetIterationTime(s);
    f.Action2->trigger();

    t.restart();
    auto read = TalbProject::CreateFromFile(b.path, nullptr);
    readTime += Seconds(t);
    if (!read) state.SkipWithError("read failed");
  }
  const double n = double(state.iterations());
  state.counters["floor_ms"] = floorTime / n * 1000;
  state.counters["x_floor"] = openTime / floorTime;
  state.counters["icons_ms"] = iconsTime / n * 1000;
  state.counters["read_ms"] = readTime / n * 1000;
  state.counters["peak_x_file"] = peak / fileBytes;
  state.counters["rss_x_file"] = resident / fileBytes;
  state.SetLabel("floor: read whole + 1/8 decodes on all cores");
}
BENCHMARK(BM_OpenToPaintedWindow30x12MP)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
