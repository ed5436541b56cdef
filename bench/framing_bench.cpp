// The framing tab on a 12-megapixel portrait (3000 x 4000, JPEG of quality
// 100) in an 800 x 700 view, with a 1000 x 1250 frame shown at one fifth:
//
// - selecting a person: the photo decoded as finely as the view's scale needs
//   beside the caption preview (on two cores), the frame layer's picture and
//   the first paint of the view with the shading; beside it the same with the
//   whole photo decoded, and the screen vignette of the page (the render the
//   tab's crop feeds);
// - a drag step of the band: one repaint of the view with the frame moved;
//   beside it the repaint without the shading;
// - a caption change: the caption preview at the tab's fine quality and at the
//   quick quality of a slider drag; beside it the page's caption at 200 DPI.
#include <benchmark/benchmark.h>

#include "bench/bench_photos.h"
#include "core/document/person.h"
#include "core/frames/albo_frame.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/tabs/framing/framing_geometry.h"
#include "mainwindow/tabs/framing/framing_scene.h"
#include "widgets/image_view32.h"

namespace {

const QByteArray& Photo() {
  static const QByteArray jpeg = PhotoLikeJpeg(3000, 4000, 1);
  return jpeg;
}

// A 1000 x 1250 frame: an ornament band around an oval window, its mask
// cutting the corners; and its copy at one fifth, as the frame cache makes it.
struct TBenchFrames {
  TAlboFrame whole;
  std::unique_ptr<TAlboFrame> small;
};
const TBenchFrames& Frames() {
  static const TBenchFrames frames = [] {
    TBenchFrames f;
    f.whole = OrnamentFrame(1000, 1250);
    f.small = MakeFifthSizeCopy(f.whole);
    return f;
  }();
  return frames;
}

TalbPerson& Person() {
  static TalbPerson p(QStringLiteral("bench.alw"), 25.0, 31.25, QString());
  static bool ready = false;
  if (!ready) {
    p.JPEGBuf = Photo();
    p.FrameLeftTop = QPoint(700, 900);
    p.FrameRightBottom = QPoint(2300, 2900);
    p.Scribe << QStringLiteral("Иванова Мария") << QStringLiteral("11 «Б»");
    p.EFont.Glow = true;
    p.EFont.GlowDist = 3;
    p.TextArc = 30;
    ready = true;
  }
  return p;
}

constexpr int kViewW = 800, kViewH = 700;

// The view as the tab builds it for the person: photo, frame layer with the
// shading, caption layer. `minScale` 0 decodes as finely as the scale needs.
struct TFramingScene {
  TImgView32 view;
  TBitmapLayer* frame = nullptr;
  TBitmapLayer* caption = nullptr;
  TBitmap32 mask;
  TFramingPhoto photo;
  double photoScale = 0;

  explicit TFramingScene(bool shading = true) {
    view.ScrollBars = false;
    view.resize(kViewW, kViewH);
    frame = view.AddLayer();
    caption = view.AddLayer();
    if (shading)
      frame->OnPaint = [this](TPaintContext& ctx) {
        ShadeOutsideFrame(ctx.Buffer, CoveredPixels(ctx.Map.PictureRect()).intersected(ctx.Exposed),
                          frame->ControlRect(ctx.Map), mask);
      };
  }

  // Selecting the person: what tv3_FilesClick does with its pictures.
  void Load(TalbPerson& p, bool wholePhoto) {
    QSize full;
    FramingPhotoSize(p, full);
    const QRectF crop = RectOfCrop(p.FrameLeftTop, p.FrameRightBottom);
    photoScale = FitScale(QSizeF(kViewW, kViewH), QSizeF(full), crop.size()) / 1.25;
    BuildFrameLayerPicture(*Frames().small, p, frame->Bitmap, mask);
    TFramingLoad made;
    LoadPhotoAndCaption(p, wholePhoto ? 1.0 : photoScale, true, true, frame->Bitmap.Width(), p.Width_mm(), 3, made);
    photo = std::move(made.Photo);
    view.Bitmap = std::move(photo.Bitmap);
    caption->Bitmap = std::move(made.Caption);
    frame->Location = QRectF(QPointF(crop.left() * photo.Kx, crop.top() * photo.Ky),
                             QPointF(crop.right() * photo.Kx, crop.bottom() * photo.Ky));
    caption->Location = CaptionRect(frame->Location, frame->Bitmap.Width(),
                                    QSize(caption->Bitmap.Width(), caption->Bitmap.Height()), 0, 0.8);
    view.Changed();
    view.SetScale(photoScale / photo.Kx);
  }
};

void RunSelect(benchmark::State& state, bool wholePhoto) {
  TalbPerson& p = Person();
  for (auto _ : state) {
    state.PauseTiming();
    p.JPEGBuf.detach();  // a person not shown before: nothing decoded yet
    auto scene = std::make_unique<TFramingScene>();
    state.ResumeTiming();
    scene->Load(p, wholePhoto);
    benchmark::DoNotOptimize(scene->view.Render().constBits());
    state.PauseTiming();
    state.counters["decoded_px"] = double(scene->view.Bitmap.Width()) * scene->view.Bitmap.Height();
    scene.reset();
    state.ResumeTiming();
  }
}

void BM_SelectPerson(benchmark::State& state) { RunSelect(state, false); }
void BM_SelectPersonWholePhoto(benchmark::State& state) { RunSelect(state, true); }
BENCHMARK(BM_SelectPerson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectPersonWholePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page's screen vignette of the same person from the fifth-size frame.
void BM_ScreenVignette(benchmark::State& state) {
  TalbPerson& p = Person();
  const TAlboFrame& small = *Frames().small;
  for (auto _ : state) {
    state.PauseTiming();
    p.JPEGBuf.detach();
    state.ResumeTiming();
    p.MakeVingette(200, small.Frame, small.MaskBMP, false, 0, 0, 0);
    benchmark::DoNotOptimize(p.ReadyBMP.Bits());
  }
}
BENCHMARK(BM_ScreenVignette)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of a band drag: the frame one pixel further and the view painted.
void RunDragStep(benchmark::State& state, bool shading) {
  TFramingScene scene(shading);
  scene.Load(Person(), false);
  scene.view.Render();
  double dx = 1;
  for (auto _ : state) {
    const QRectF o = scene.frame->Location;
    scene.frame->Location = FrameBandRect(o, o.translated(dx, 0), true, false);
    scene.caption->Location = scene.caption->Location.translated(dx, 0);
    dx = -dx;
    benchmark::DoNotOptimize(scene.view.Render().constBits());
  }
}
void BM_BandDragStep(benchmark::State& state) { RunDragStep(state, true); }
void BM_BandDragStepWithoutShading(benchmark::State& state) { RunDragStep(state, false); }
BENCHMARK(BM_BandDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandDragStepWithoutShading)->Unit(benchmark::kMillisecond);

// A caption change: the preview at quality 3 (the tab) and 1 (a slider
// drag), and the caption of the page at 200 DPI.
void BM_CaptionPreview(benchmark::State& state) {
  TalbPerson& p = Person();
  const int width = Frames().small->Frame.Width();
  TBitmap32 out;
  for (auto _ : state) {
    RenderCaptionPreview(p, width, p.Width_mm(), int(state.range(0)), out);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.counters["width"] = out.Width();
}
BENCHMARK(BM_CaptionPreview)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PageCaption(benchmark::State& state) {
  TalbPerson& p = Person();
  for (auto _ : state) {
    p.MakeText(200, false, p.EFont, 1, 0, 0, 2, nullptr);
    benchmark::DoNotOptimize(p.TextBMP.Bits());
  }
  state.counters["width"] = p.TextBMP.Width();
}
BENCHMARK(BM_PageCaption)->Unit(benchmark::kMillisecond);

}  // namespace
