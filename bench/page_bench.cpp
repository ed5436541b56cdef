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
//                             size of one page buffer.
//
// The counter cpu_ms is the CPU time of all threads: on a machine shared with
// other work, the wall time of the all-core runs says little, the work does.
// Frames come from frame files through the program's frame cache and
// catalogue (TCacheFrames), as the main window serves them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <memory>

#include "bench/bench_photos.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/frames/frame_writer.h"
#include "core/page/page_items.h"
#include "core/page/page_render.h"
#include "core/pixel/pixel_parallel.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/page_frames.h"

namespace {

constexpr int kTeachers = 4;
constexpr int kPersons = 30;

// A 1000 x 1250 frame: an ornament band around an oval window, the mask
// cutting rounded corners.
TAlboFrame BenchFrame(TColor32 colour, double faceScale, double faceShiftY) {
  const int w = 1000, h = 1250;
  TAlboFrame f;
  f.Name = QStringLiteral("bench");
  f.Frame.SetSize(w, h);
  f.MaskBMP.SetSize(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w * 0.42), dy = (y - cy) / (h * 0.42);
      const bool window = dx * dx + dy * dy < 1.0;
      f.Frame.SetPixel(x, y, window ? 0 : (colour & 0x00FFFFFF) | (TColor32(200 + (x + y) % 56) << 24));
      const double ex = std::max(0.0, std::abs(x - cx) - w * 0.4), ey = std::max(0.0, std::abs(y - cy) - h * 0.42);
      f.MaskBMP.SetValue(x, y, ex * ex + ey * ey > 2500 ? 255 : 0);
    }
  f.TextRect = {150, 1050, 850, 1200};
  f.FaceScale = faceScale;
  f.FaceShiftY = faceShiftY;
  return f;
}

struct TPageFixture {
  QTemporaryDir dir;
  std::unique_ptr<TalbProject> project;
  TFrameCatalogue catalogue;
  TFrameCache cache{&catalogue};
  TCacheFrames frames{cache, &catalogue};

  TPageFixture() {
    CommonAppDir = dir.filePath(QStringLiteral("common")) + "/";
    UserAppDir = dir.filePath(QStringLiteral("user")) + "/";
    QDir().mkpath(CommonAppDir + AdditionsFolderName);
    QDir().mkpath(UserAppDir + AdditionsFolderName);
    const QString additions = CommonAppDir + AdditionsFolderName;
    WriteFrameFile(additions + "teacher.alf", BenchFrame(Color32(212, 175, 55), 0.5, 0));
    WriteFrameFile(additions + "pupil.alf", BenchFrame(Color32(180, 180, 200), 0.5, 0));
    WriteFrameFile(additions + "all.alf", BenchFrame(Color32(120, 30, 40), 0.4, -0.05));
    catalogue.LoadShablons();
    DefaultFrameFile = QStringLiteral("pupil.alf");

    project = std::make_unique<TalbProject>(dir.filePath(QStringLiteral("class.alw")));
    TalbProject& p = *project;
    p.SetPaperSize(210, 297);
    p.SetDefFileFrame_O2A(QStringLiteral("all.alf"));
    p.SetFrameSize_O2A(60, 75);

    // Four photos, each person's own copy of the bytes (as read from a file).
    QByteArray photos[4];
    for (int i = 0; i < 4; ++i) photos[i] = PhotoLikeJpeg(3000, 4000, i);
    TEFont font = DefaultEFont;
    font.Size = 3.5;
    font.Shadow = true;
    font.ShadDist = 3;
    font.ShadBlur = true;
    font.Glow = true;
    font.GlowDist = 3;
    for (int i = 0; i < kPersons; ++i) {
      auto person = std::make_unique<TalbPerson>(p.FileName(), 25.0, 31.25, p.FileList().Root());
      person->JPEGBuf = QByteArray(photos[i % 4].constData(), photos[i % 4].size());
      person->FileName = QStringLiteral("%1.jpg").arg(i, 8, 10, QLatin1Char('0'));
      person->Number = i;
      person->SetLevel(i < kTeachers ? 0 : 1);
      person->FrameLeftTop = QPoint(500, 700);
      person->FrameRightBottom = QPoint(2500, 3200);
      person->SetFileFrame(i < kTeachers ? QStringLiteral("teacher.alf") : QStringLiteral("pupil.alf"), 0, 0.8);
      person->Scribe = QStringList{QStringLiteral("Иванова Мария"), QStringLiteral("Сергеевна %1").arg(i)};
      person->EFont = font;
      person->X = -0.8 + 0.4 * (i % 5);
      person->Y = 0.8 - 0.32 * (i / 5);
      p.FileList().Add(std::move(person));
    }
    p.O2A_Index = kTeachers + 11;
    p.O2A_EFont = font;
    p.O2A_EFont.Size = 6;
    p.O2A_Angle = 8;
    p.O2A_Transparent = 255;

    // Two graphics (one turned), two texts (one turned, with glow).
    for (int k = 0; k < 2; ++k) {
      auto g = std::make_unique<TalbImage>();
      TBitmap32 picture;
      DecodeJPEGStream(picture, PhotoLikeJpeg(k == 0 ? 2000 : 800, k == 0 ? 1500 : 800, 5 + k));
      g->OrigBMP = std::move(picture);
      g->FileName = QStringLiteral("graphic%1.jpg").arg(k);
      g->SetSize(k == 0 ? 0.8 : 0.3, k == 0 ? 0.4 : 0.2);
      g->X = k == 0 ? 0.1 : -0.6;
      g->Y = k == 0 ? -0.5 : 0.9;
      g->SetAngle(k == 0 ? 15 : 0);
      g->Transparent = 220;
      p.GraphList().Add(std::move(g));
    }
    TEFont title = font;
    title.Size = 9;
    p.TextList().AddText(QStringList{QStringLiteral("Выпуск 2024")}, title, p.DPI());
    p.TextList().AddText(QStringList{QStringLiteral("Школа № 12"), QStringLiteral("11 «Б» класс")}, font, p.DPI());
    p.TextList().GetPhText(0)->X = 0;
    p.TextList().GetPhText(0)->Y = 0.93;
    p.TextList().GetPhText(1)->X = 0.7;
    p.TextList().GetPhText(1)->Y = -0.9;
    p.TextList().GetPhText(1)->SetAngle(-12);

    TBitmap32 ground;
    DecodeJPEGStream(ground, PhotoLikeJpeg(3000, 4000, 9));
    p.SetGround(ground, 0);
    p.GroundDrawStyle = 2;
    p.SetChanged(false);
  }

  // Fresh photo bytes for every person: no reduced decode kept, as after
  // opening the project.
  void ColdPhotos() {
    for (int i = 0; i < kPersons; ++i) project->FileList().GetPhFile(i)->JPEGBuf.detach();
  }
};

TPageFixture& Fixture() {
  static TPageFixture f;
  return f;
}

// CPU time of the whole process (every thread), in seconds: the work done,
// whatever other programs take of the machine meanwhile.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Arg 1: all cores; 0: one core (persons one after another, every pixel
// loop on the calling thread).
class TCores {
 public:
  explicit TCores(bool all) : fOld(PixelWorkSplit()) {
    if (!all) SetPixelWorkSplit(1);
  }
  ~TCores() { SetPixelWorkSplit(fOld); }

 private:
  int fOld;
};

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
    std::vector<TPersonJob> jobs;
    for (int i = 0; i < kPersons; ++i) jobs.push_back(PreparePerson(p, i, frames, 300));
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

void BM_CanvasPersons(benchmark::State& state) {
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  TCores cores(all);
  TalbProject& p = *f.project;
  TPersonParams params;
  params.Dpi = dpiScreen;
  params.CaptionQuality = 2;
  params.PageW = PageWidthPx(p, dpiScreen);
  params.PageH = PageHeightPx(p, dpiScreen);
  params.KeepParts = true;
  for (auto _ : state) {
    state.PauseTiming();
    f.ColdPhotos();
    state.ResumeTiming();
    TPageFrames frames(f.frames, TPageFrameSize::Screen);
    std::vector<TPersonJob> jobs;
    for (int i = 0; i < kPersons; ++i) jobs.push_back(PreparePerson(p, i, frames, dpiScreen));
    const std::vector<TPersonPicture> pictures = RenderPersons(jobs, params, all);
    benchmark::DoNotOptimize(pictures.data());
  }
}
BENCHMARK(BM_CanvasPersons)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OnePersonRedraw(benchmark::State& state) {
  TPageFixture& f = Fixture();
  TalbProject& p = *f.project;
  const int index = static_cast<int>(state.range(0));
  TPersonParams params;
  params.Dpi = dpiScreen;
  params.CaptionQuality = 2;
  params.PageW = PageWidthPx(p, dpiScreen);
  params.PageH = PageHeightPx(p, dpiScreen);
  params.KeepParts = true;
  for (auto _ : state) {
    TPageFrames frames(f.frames, TPageFrameSize::Screen);
    const TPersonPicture pic = RenderPerson(PreparePerson(p, index, frames, dpiScreen), params);
    const TBitmap32 layer = TurnedLayer(pic.Layer);
    benchmark::DoNotOptimize(layer.Bits());
  }
}
// A pupil, and the pupil in the one-for-all slot.
BENCHMARK(BM_OnePersonRedraw)->Arg(kTeachers + 2)->Arg(kTeachers + 11)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak resident memory of the process since the last reset, in bytes.
int64_t PeakRss() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}
int64_t CurrentRss() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}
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

}  // namespace
