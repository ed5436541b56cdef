// The whole album page of a class of 30: 4 teachers and 26 pupils with
// 12-megapixel photos (3000 x 4000, JPEG quality 100), one pupil in a large
// one-for-all frame, two-line captions with shadow and glow, two graphic
// layers (one turned), two text layers and a stretched background photo.
//
//   BM_PrintPageA4_300        the first print, A4 at 300 DPI with whole frames,
//                             every photo decoded afresh; all cores (arg 1)
//                             beside one core (arg 0);
//   BM_PrintPageA4_300_Again  the next pages of a series (reduced photo
//                             decodes kept by the persons);
//   BM_PrintBackground, BM_PrintGraphicsAndTexts, BM_PrintPersons
//                             the parts of that render;
//   BM_DecodePhotos           the 30 photos decoded alone at the scale a
//                             render needs (args: cores, 1 / scale): the floor
//                             under a render that decodes them afresh;
//   BM_CanvasPage             the page at the canvas resolution (200 DPI, the
//                             frame cache's fifth-size frames) after opening
//                             the project; BM_CanvasPageAgain a later full
//                             rebuild; BM_CanvasPersons only the persons;
//   BM_OnePersonRedraw        one person drawn again after an edit, turned
//                             and ready as a canvas layer (a pupil, the slot);
//   BM_PrintPageA3_600        A3 at 600 DPI with its peak memory beside the
//                             size of one page buffer;
//   BM_PrintVsDecodeFloor     in the same iterations, the 30 photos decoded
//                             at the render's scale on all cores (the floor),
//                             the first print with every photo decoded afresh
//                             and the print again with the decodes kept:
//                             ratio = first print / floor (cpu_ratio the
//                             same in CPU time of all threads);
//   BM_SeriesPageVsWarmPrint  in the same run, a page of the per-pupil series
//                             (written while the next renders) beside the
//                             print again with the decodes kept: ratio =
//                             series page / warm print;
//   BM_PupilSeriesA4_300      the page for each pupil written as JPEG, per
//                             page, beside BM_EncodePageA4_300 (one file);
//   BM_LayeredExportA4_300    the layer file of the layered export, and
//   BM_LayeredExportA3_600    at A3 600 DPI with its peak memory.
//
// The counter cpu_ms is the CPU time of all threads: on a machine shared with
// other work, the wall time of the all-core runs says little, the work does.
// The page and its frames: bench/page_fixture.h.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>

#include "bench/page_fixture.h"
#include "core/base/parallel.h"
#include "core/image/image_file.h"
#include "core/page/page_export.h"
#include "core/page/page_items.h"
#include "core/page/page_render.h"
#include "core/page/page_series.h"
#include "core/psd/layered_temp.h"

namespace {

using namespace pagebench;

void RenderPage(benchmark::State& state, int dpi, TPageFrameSize size, int resampler, int quality, bool cold) {
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  TCores cores(all);
  TPageRenderOptions options;
  options.Dpi = dpi;
  options.FrameSize = size;
  options.Resampler = resampler;
  options.CaptionQuality = quality;
  options.Parallel = all;
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      f.ColdPhotos();
      state.ResumeTiming();
    }
    if (!MakeResultBitmap(*f.project, f.frames, options, page, failures) || !failures.empty())
      state.SkipWithError(PageFailuresText(failures).toStdString().c_str());
    benchmark::DoNotOptimize(page.Bits());
  }
  state.counters["page_px"] = double(page.Width()) * page.Height();
  state.counters["threads"] = all ? ParallelThreads() : 1;
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}

// The first print after opening or editing: every photo decoded afresh.
void BM_PrintPageA4_300(benchmark::State& state) {
  RenderPage(state, 300, TPageFrameSize::Print, resamplerPrint, 3, true);
}
BENCHMARK(BM_PrintPageA4_300)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The pages after the first of a series for each pupil: the photos' reduced
// decodes (a quarter of each side for these frames) are kept by the persons.
void BM_PrintPageA4_300_Again(benchmark::State& state) {
  RenderPage(state, 300, TPageFrameSize::Print, resamplerPrint, 3, false);
}
BENCHMARK(BM_PrintPageA4_300_Again)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The parts of that render on one core: the background, the graphics and
// texts, the 30 person pictures (on all cores beside one).
void BM_PrintBackground(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TCores cores(false);
  TBitmap32 page(PageWidthPx(*f.project, 300), PageHeightPx(*f.project, 300));
  for (auto _ : state) DrawGround(*f.project, page, TResamplerKind::rkLinear);
}
BENCHMARK(BM_PrintBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintGraphicsAndTexts(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TalbProject& p = *f.project;
  TCores cores(false);
  const int W = PageWidthPx(p, 300), H = PageHeightPx(p, 300);
  TBitmap32 page(W, H);
  for (auto _ : state) {
    for (int i = 0; i < p.GraphList().Count(); ++i)
      DrawPageLayer(page, MakeGraphLayer(*p.GraphList().GetPhFile(i), W, H, TResamplerKind::rkLinear),
                    TResamplerKind::rkLinear);
    for (int i = 0; i < p.TextList().Count(); ++i)
      DrawPageLayer(page, MakeTextLayer(*p.TextList().GetPhText(i), 300, W, H), TResamplerKind::rkLinear);
  }
}
BENCHMARK(BM_PrintGraphicsAndTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintPersons(benchmark::State& state) {
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  TCores cores(all);
  TalbProject& p = *f.project;
  TPersonParams params;
  params.Dpi = 300;
  params.PageW = PageWidthPx(p, 300);
  params.PageH = PageHeightPx(p, 300);
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    f.ColdPhotos();
    state.ResumeTiming();
    TPageFrames frames(f.frames, TPageFrameSize::Print);
    const std::vector<TPersonJob> jobs = PreparePersons(p, frames, 300);
    const std::vector<TPersonPicture> pictures = RenderPersons(jobs, params, all);
    benchmark::DoNotOptimize(pictures.data());
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PrintPersons)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePhotos(benchmark::State& state) {
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  TCores cores(all);
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    f.ColdPhotos();
    state.ResumeTiming();
    // The vignette (295 pixels wide at 300 DPI) over a 2000-pixel crop: a
    // quarter of each side, the scale the print render decodes at (arg 4);
    // half (arg 2) for comparison; an eighth (arg 8) is what the canvas
    // decodes for its fifth-size frames.
    ParallelFor(kPersons, all ? 1 : kPersons, [&](int b, int e) {
      for (int i = b; i < e; ++i) {
        TBitmap32 photo;
        double sx = 1, sy = 1;
        f.project->FileList().GetPhFile(i)->GetBitmapAtLeast(photo, 1.0 / double(state.range(1)), sx, sy);
        benchmark::DoNotOptimize(photo.Bits());
      }
    });
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodePhotos)
    ->Args({1, 4})
    ->Args({0, 4})
    ->Args({0, 2})
    ->Args({1, 8})
    ->Args({0, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The 30 photos decoded at a quarter of each side on all cores: the floor
// under a print that decodes them afresh.
void DecodeFloor(TPageFixture& f) {
  ParallelFor(kPersons, 1, [&](int b, int e) {
    for (int i = b; i < e; ++i) {
      TBitmap32 photo;
      double sx = 1, sy = 1;
      f.project->FileList().GetPhFile(i)->GetBitmapAtLeast(photo, 0.25, sx, sy);
      benchmark::DoNotOptimize(photo.Bits());
    }
  });
}

// The wall time of `work`; its CPU time (all threads) is added to `cpu`.
double Seconds(const std::function<void()>& work, double* cpu = nullptr) {
  const double c0 = ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  work();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (cpu) *cpu += ProcessCpuSeconds() - c0;
  return wall;
}

void BM_PrintVsDecodeFloor(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TPageRenderOptions options;
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  double floor = 0, cold = 0, warm = 0, floorCpu = 0, coldCpu = 0, warmCpu = 0;
  for (auto _ : state) {
    f.ColdPhotos();
    floor += Seconds([&] { DecodeFloor(f); }, &floorCpu);
    f.ColdPhotos();
    page.Delete();
    cold += Seconds([&] {
      if (!MakeResultBitmap(*f.project, f.frames, options, page, failures) || !failures.empty())
        state.SkipWithError(PageFailuresText(failures).toStdString().c_str());
    }, &coldCpu);
    page.Delete();
    warm += Seconds([&] { MakeResultBitmap(*f.project, f.frames, options, page, failures); }, &warmCpu);
  }
  const double n = double(state.iterations());
  state.counters["floor_ms"] = floor / n * 1000;
  state.counters["print_ms"] = cold / n * 1000;
  state.counters["warm_ms"] = warm / n * 1000;
  state.counters["ratio"] = cold / floor;
  // The same in CPU time of all threads: what the work costs whatever else
  // the machine runs meanwhile.
  state.counters["floor_cpu_ms"] = floorCpu / n * 1000;
  state.counters["print_cpu_ms"] = coldCpu / n * 1000;
  state.counters["warm_cpu_ms"] = warmCpu / n * 1000;
  state.counters["cpu_ratio"] = coldCpu / floorCpu;
}
BENCHMARK(BM_PrintVsDecodeFloor)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeriesPageVsWarmPrint(benchmark::State& state) {
  TPageFixture& f = Fixture();
  QTemporaryDir dir;
  TSeriesOptions series;
  series.Render.Dpi = 300;
  series.Folder = dir.path();
  series.Prefix = QStringLiteral("Страница");
  const int pages = int(SeriesPupils(*f.project).size());
  TPageRenderOptions options;
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  MakeResultBitmap(*f.project, f.frames, options, page, failures);  // the decodes kept
  double warm = 0, perPage = 0;
  for (auto _ : state) {
    page.Delete();
    warm += Seconds([&] { MakeResultBitmap(*f.project, f.frames, options, page, failures); });
    page.Delete();
    perPage += Seconds([&] {
      TSeriesResult result;
      QStringList seriesFailures;
      if (!MakePupilSeries(*f.project, f.frames, series, result, seriesFailures))
        state.SkipWithError(seriesFailures.join(u'\n').toStdString().c_str());
    }) / pages;
  }
  const double n = double(state.iterations());
  state.counters["warm_ms"] = warm / n * 1000;
  state.counters["page_ms"] = perPage / n * 1000;
  state.counters["ratio"] = perPage / warm;
}
BENCHMARK(BM_SeriesPageVsWarmPrint)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CanvasPage(benchmark::State& state) {
  RenderPage(state, dpiScreen, TPageFrameSize::Screen, resamplerEditor, 2, true);
}
BENCHMARK(BM_CanvasPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A full rebuild later on (a changed resolution or layout): the persons keep
// their reduced photo decodes (an eighth of each side).
void BM_CanvasPageAgain(benchmark::State& state) {
  RenderPage(state, dpiScreen, TPageFrameSize::Screen, resamplerEditor, 2, false);
}
BENCHMARK(BM_CanvasPageAgain)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The persons as the canvas draws them: at the screen resolution, captions
// at the canvas's quality, the parts kept for later redraws.
TPersonParams CanvasPersonParams(const TalbProject& p) {
  TPersonParams params;
  params.Dpi = dpiScreen;
  params.CaptionQuality = 2;
  params.PageW = PageWidthPx(p, dpiScreen);
  params.PageH = PageHeightPx(p, dpiScreen);
  params.KeepParts = true;
  return params;
}

void BM_CanvasPersons(benchmark::State& state) {
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  TCores cores(all);
  TalbProject& p = *f.project;
  const TPersonParams params = CanvasPersonParams(p);
  for (auto _ : state) {
    state.PauseTiming();
    f.ColdPhotos();
    state.ResumeTiming();
    TPageFrames frames(f.frames, TPageFrameSize::Screen);
    const std::vector<TPersonJob> jobs = PreparePersons(p, frames, dpiScreen);
    const std::vector<TPersonPicture> pictures = RenderPersons(jobs, params, all);
    benchmark::DoNotOptimize(pictures.data());
  }
}
BENCHMARK(BM_CanvasPersons)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OnePersonRedraw(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TalbProject& p = *f.project;
  const int index = static_cast<int>(state.range(0));
  const TPersonParams params = CanvasPersonParams(p);
  for (auto _ : state) {
    TPageFrames frames(f.frames, TPageFrameSize::Screen);
    const TPersonPicture pic = RenderPerson(PreparePerson(p, index, frames, dpiScreen), params);
    const TBitmap32 layer = TurnedLayer(pic.Layer);
    benchmark::DoNotOptimize(layer.Bits());
  }
}
// A pupil, and the pupil in the one-for-all slot.
BENCHMARK(BM_OnePersonRedraw)->Arg(kTeachers + 2)->Arg(kTeachers + 11)->Unit(benchmark::kMillisecond)->UseRealTime();

// A memory figure of the process status ("VmHWM:", "VmRSS:") in bytes; -1
// when it cannot be read.
int64_t StatusBytes(const QByteArray& key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}
// The peak resident memory of the process since the last reset, and the
// resident memory now.
int64_t PeakRss() { return StatusBytes("VmHWM:"); }
int64_t CurrentRss() { return StatusBytes("VmRSS:"); }
void ResetPeakRss() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_PrintPageA3_600(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TalbProject& p = *f.project;
  p.SetPaperSize(297, 420);
  TPageRenderOptions options;
  options.Dpi = 600;
  std::vector<TPageFailure> failures;
  double peak = 0, base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TBitmap32 page;
    base = double(CurrentRss());
    ResetPeakRss();
    state.ResumeTiming();
    if (!MakeResultBitmap(p, f.frames, options, page, failures) || !failures.empty())
      state.SkipWithError(PageFailuresText(failures).toStdString().c_str());
    benchmark::DoNotOptimize(page.Bits());
    state.PauseTiming();
    peak = std::max(peak, double(PeakRss()) - base);
    page.Delete();
    state.ResumeTiming();
  }
  p.SetPaperSize(210, 297);
  const double pageBytes = double(PageSidePx(297, 600)) * PageSidePx(420, 600) * 4;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["page_MB"] = pageBytes / 1e6;
  state.counters["peak_pages"] = peak / pageBytes;
}
BENCHMARK(BM_PrintPageA3_600)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page for each of the 26 pupils, written as JPEG (quality 100): each page
// written while the next one renders (arg 1) beside one after another (arg
// 0). page_s is the time per page; its peers are BM_PrintPageA4_300_Again
// (the render alone) and BM_EncodePageA4_300 (the file alone).
void BM_PupilSeriesA4_300(benchmark::State& state) {
  TPageFixture& f = Fixture();
  QTemporaryDir dir;
  TSeriesOptions options;
  options.Render.Dpi = 300;
  options.Folder = dir.path();
  options.Prefix = QStringLiteral("Страница");
  options.Overlap = state.range(0) != 0;
  const int pages = int(SeriesPupils(*f.project).size());
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    TSeriesResult result;
    QStringList failures;
    if (!MakePupilSeries(*f.project, f.frames, options, result, failures))
      state.SkipWithError(failures.join(u'\n').toStdString().c_str());
  }
  state.counters["pages"] = pages;
  state.counters["page_s"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PupilSeriesA4_300)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One print page written as the series writes it: the floor under a page of
// the series besides its render.
void BM_EncodePageA4_300(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TPageRenderOptions options;
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  MakeResultBitmap(*f.project, f.frames, options, page, failures);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("page.jpg"));
  for (auto _ : state) {
    QString error;
    if (!WriteImageFile(file, page, 300, &error)) state.SkipWithError(error.toStdString().c_str());
  }
  state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_EncodePageA4_300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layered export of the class page at 300 DPI (35 layers, captions on
// layers of their own: 65), every picture written as PNG into the layer
// file; beside it the print render of the same page (BM_PrintPageA4_300).
// peak_pages: the memory it took at most, in page buffers.
void BM_LayeredExportA4_300(benchmark::State& state) {
  TPageFixture& f = Fixture();
  QTemporaryDir dir;
  const QString temp = dir.filePath(kLayeredTempFileName);
  TLayeredExportOptions options;
  options.SignAsLayer = state.range(0) != 0;
  std::vector<TPageFailure> failures;
  TLayeredExportResult result;
  double peak = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    const double base = double(CurrentRss());
    ResetPeakRss();
    state.ResumeTiming();
    if (!WriteLayeredExport(*f.project, f.frames, options, temp, failures, &result) || !failures.empty())
      state.SkipWithError(PageFailuresText(failures).toStdString().c_str());
    state.PauseTiming();
    peak = std::max(peak, double(PeakRss()) - base);
    state.ResumeTiming();
  }
  const double pageBytes = double(PageWidthPx(*f.project, 300)) * PageHeightPx(*f.project, 300) * 4;
  state.counters["layers"] = result.Written;
  state.counters["file_MB"] = double(QFileInfo(temp).size()) / 1e6;
  state.counters["peak_pages"] = peak / pageBytes;
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayeredExportA4_300)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same export of A3 at 600 DPI: its peak memory in page buffers.
void BM_LayeredExportA3_600(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TalbProject& p = *f.project;
  p.SetPaperSize(297, 420);
  QTemporaryDir dir;
  const QString temp = dir.filePath(kLayeredTempFileName);
  TLayeredExportOptions options;
  options.Dpi = 600;
  std::vector<TPageFailure> failures;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double base = double(CurrentRss());
    ResetPeakRss();
    state.ResumeTiming();
    if (!WriteLayeredExport(p, f.frames, options, temp, failures) || !failures.empty())
      state.SkipWithError(PageFailuresText(failures).toStdString().c_str());
    state.PauseTiming();
    peak = std::max(peak, double(PeakRss()) - base);
    state.ResumeTiming();
  }
  p.SetPaperSize(210, 297);
  const double pageBytes = double(PageSidePx(297, 600)) * PageSidePx(420, 600) * 4;
  state.counters["file_MB"] = double(QFileInfo(temp).size()) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_pages"] = peak / pageBytes;
}
BENCHMARK(BM_LayeredExportA3_600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
