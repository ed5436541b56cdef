// The page compositor of the tab "Верстка" on the class page of
// bench/page_fixture.h (30 persons with 12-megapixel photos, A4), at the
// canvas resolution (200 DPI, the frame cache's fifth-size frames):
//
//   BM_LayoutFullRebuild    every layer of the canvas built anew, as after
//                           opening the project (args: all cores 1 or one
//                           core 0; photos decoded afresh 1 or kept 0);
//   BM_LayoutCaptionChange  one person's caption edited: only its caption is
//                           drawn and its layer turned and placed again (a
//                           pupil; the pupil in the one-for-all slot);
//   BM_LayoutCropChange     one person's crop changed: its vignette, caption
//                           and layer (the same two persons);
//   BM_LayoutMoveStep       the peer of the two above: one step of dragging a
//                           layer with the mouse, which draws nothing.
//
// The counter cpu_ms is the CPU time of all threads (the machine is shared:
// the wall time of the all-core runs says little, the work does).
#include <benchmark/benchmark.h>

#include <QWidget>

#include "bench/page_fixture.h"
#include "core/base/parallel.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout/page_compositor.h"
#include "mainwindow/tabs/layout_tab.h"

namespace {

using namespace pagebench;

class TBenchShell : public IMainShell {
 public:
  void RunCommand(const std::function<void()>& command) override { command(); }
  int RunModal(QDialog*) override { return 0; }
  void RefreshPrjInfo() override {}
  void ShowStatus(const QString&) override {}
  void DrawGauge(int) override {}
  int ActiveTab() const override { return tabLayout; }
  QWidget* Window() override { return &window; }
  QWidget window;
};

// The tab on its own, over the fixture's project, its page built once.
struct TLayoutBench {
  TBenchShell shell;
  TMainContext ctx{shell};
  TLayoutTab* tab = nullptr;

  TLayoutBench() {
    TPageFixture& f = Fixture();
    ctx.Catalogue.LoadShablons();
    tab = new TLayoutTab(ctx, &shell.window);
    shell.window.resize(1400, 900);
    tab->Page->setParent(&shell.window);
    tab->Page->resize(1400, 900);
    CurrentProject = f.project.get();
    CurrentProject->SetGlobalChanges();
    tab->MakeEditView(false, true);
  }
};

// Never destroyed: its widgets must not outlive the application object,
// which goes first at exit.
TLayoutBench& Bench() {
  static TLayoutBench* b = new TLayoutBench;
  return *b;
}

void BM_LayoutFullRebuild(benchmark::State& state) {
  TLayoutBench& b = Bench();
  TPageFixture& f = Fixture();
  const bool all = state.range(0) != 0;
  const bool cold = state.range(1) != 0;
  TCores cores(all);
  b.tab->Compositor->Parallel = all;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) f.ColdPhotos();
    CurrentProject->SetGlobalChanges();
    state.ResumeTiming();
    if (!b.tab->MakeEditView(false, true)) state.SkipWithError("a person could not be drawn");
  }
  b.tab->Compositor->Parallel = true;
  state.counters["layers"] = b.tab->Canvas->PageLayerCount();
  state.counters["threads"] = all ? ParallelThreads() : 1;
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayoutFullRebuild)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// One edit of person `index` queued, then the compositor, as the panels run it.
void EditOnePerson(benchmark::State& state, TChangeState kind) {
  TLayoutBench& b = Bench();
  TalbProject& p = *CurrentProject;
  const int index = static_cast<int>(state.range(0));
  TalbPerson& person = *p.FileList().GetPhFile(index);
  const QStringList caption = person.Scribe;
  const double cpu0 = ProcessCpuSeconds();
  int n = 0;
  for (auto _ : state) {
    if (kind == csSign) {
      person.Scribe = caption;
      person.Scribe.last() += (++n % 2) ? QStringLiteral(" ") : QString();
    } else {
      person.FrameLeftTop.rx() += (++n % 2) ? 4 : -4;
    }
    p.ChangesList().AddEvent(index, ggPhoto, kind);
    b.tab->MakeEditView(true, false);
  }
  person.Scribe = caption;
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000, benchmark::Counter::kAvgIterations);
}

void BM_LayoutCaptionChange(benchmark::State& state) { EditOnePerson(state, csSign); }
BENCHMARK(BM_LayoutCaptionChange)->Arg(kTeachers + 2)->Arg(kTeachers + 11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutCropChange(benchmark::State& state) { EditOnePerson(state, csAll); }
BENCHMARK(BM_LayoutCropChange)->Arg(kTeachers + 2)->Arg(kTeachers + 11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutMoveStep(benchmark::State& state) {
  TLayoutBench& b = Bench();
  TLayoutCanvas& canvas = *b.tab->Canvas;
  const int k = CurrentProject->FileListIndent() + kTeachers + 2;
  canvas.SetGraphSelection(canvas.PageLayer(k));
  canvas.BeginLayerDrag(QPoint(0, 0));
  int n = 0;
  for (auto _ : state) {
    ++n;
    canvas.DragLayer(QPoint(n % 7, n % 5), 1, Qt::NoModifier);
  }
  canvas.SetGraphSelection(nullptr);
}
BENCHMARK(BM_LayoutMoveStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
