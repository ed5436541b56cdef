// Head-area search on a 12-megapixel portrait (the test portrait enlarged to
// 3000 x 4000, framed as a school photo), each figure beside the JPEG decode the
// import needs before it:
//   - the whole photo decoded, and the search on it (the filtered shrink of all
//     12 megapixels to the 170-pixel working copy included);
//   - the photo decoded at the scale HeadSearchJpegScale picks (1/8), and the
//     search on that;
//   - the working copy alone, and the search on a ready working copy (the face
//     layer's own share);
//   - eight photos searched one after another and across the cores;
//   - a 4000 x 3000 photo with the person standing back (the face 772 pixels
//     wide, where the 170-pixel working copy shows no face, so the search looks
//     again on the larger copy and looks for the eyes of the face found there
//     on the working copy) and the same photo with the face painted over
//     (no face: both looks run and find nothing), each as the import hands it
//     (shrunk to 800 pixels);
//   - 30 landscape photos of the person standing back whose faces the first
//     look finds at its limit, and 30 whose faces only the second look finds,
//     as the head search's test draws them, each searched as the import does
//     (per face);
//   - the face cascade alone on that photo's working copy and on the retry's
//     copy twice as large: what searching the larger copy from the start would
//     add to every photo.
// Times are wall-clock; the CPU column is the whole process's (OpenCV spreads
// one search over its own worker threads), so on a busy machine the two differ.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <array>
#include <vector>

#include "bench/bench_photos.h"
#include "core/base/parallel.h"
#include "core/document/photo_import.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "face/facelib.h"
#include "face/head_area.h"
#include "tests/face/portrait_data.h"

namespace {

constexpr int kWidth = 3000, kHeight = 4000;

// The test portrait as a 12-megapixel school photo.
const TBitmap32& Portrait12MP() {
  static const TBitmap32 photo = SchoolPortrait(0);
  return photo;
}

const QByteArray& PortraitJpeg() {
  static const QByteArray bytes = [] {
    QByteArray b;
    EncodeJPEGStream(Portrait12MP(), b, 90);
    return b;
  }();
  return bytes;
}

void StartFaceLayer(benchmark::State& state) {
  if (FSDK_Initialize("") != FSDKE_OK) state.SkipWithError("the face cascades are missing");
}

// Fails the run when the search finds nothing: timing a failure proves nothing.
void CheckFound(benchmark::State& state, const THeadSearch& found) {
  if (!found.found) state.SkipWithError("no head area found");
}

void BM_DecodeJpeg(benchmark::State& state) {
  const QByteArray& bytes = PortraitJpeg();
  TBitmap32 bitmap;
  for (auto _ : state) {
    DecodeJPEGScaled(bitmap, bytes, int(state.range(0)));
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.SetLabel(std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()));
}
// 0: the whole photo; 3: 1/8, the scale HeadSearchJpegScale picks for it.
BENCHMARK(BM_DecodeJpeg)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FindHeadArea(benchmark::State& state) {
  StartFaceLayer(state);
  TBitmap32 photo;
  DecodeJPEGScaled(photo, PortraitJpeg(), int(state.range(0)));
  THeadSearch found;
  for (auto _ : state) found = FindHeadArea(photo, true);
  CheckFound(state, found);
  state.SetLabel(std::to_string(photo.Width()) + " x " + std::to_string(photo.Height()));
}
BENCHMARK(BM_FindHeadArea)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Decode at the chosen scale and search: what one imported photo costs.
void BM_DecodeAndFindHeadArea(benchmark::State& state) {
  StartFaceLayer(state);
  const QByteArray& bytes = PortraitJpeg();
  const int scale = state.range(0) < 0 ? HeadSearchJpegScale(kWidth, kHeight) : int(state.range(0));
  TBitmap32 photo;
  THeadSearch found;
  for (auto _ : state) {
    DecodeJPEGScaled(photo, bytes, scale);
    found = FindHeadArea(photo, true);
  }
  CheckFound(state, found);
  state.SetLabel("scale index " + std::to_string(scale));
}
BENCHMARK(BM_DecodeAndFindHeadArea)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MakeHeadSearchCopy(benchmark::State& state) {
  const TBitmap32& photo = Portrait12MP();
  for (auto _ : state) {
    TBitmap32 copy = MakeHeadSearchCopy(photo);
    benchmark::DoNotOptimize(copy.Bits());
  }
}
BENCHMARK(BM_MakeHeadSearchCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FindHeadAreaOnWorkingCopy(benchmark::State& state) {
  StartFaceLayer(state);
  const TBitmap32 work = MakeHeadSearchCopy(Portrait12MP());
  THeadSearch found;
  for (auto _ : state) found = FindHeadArea(work, true);
  CheckFound(state, found);
}
BENCHMARK(BM_FindHeadAreaOnWorkingCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Eight photos (decoded at 1/8) searched one after another, then on all cores.
void BM_FindHeadAreaBatch(benchmark::State& state) {
  StartFaceLayer(state);
  TBitmap32 photo;
  DecodeJPEGScaled(photo, PortraitJpeg(), HeadSearchJpegScale(kWidth, kHeight));
  constexpr int kPhotos = 8;
  std::vector<THeadSearch> found(kPhotos);
  const bool parallel = state.range(0) != 0;
  for (auto _ : state) {
    if (parallel) {
      ParallelFor(kPhotos, 1, [&](int b, int e) {
        for (int i = b; i < e; ++i) found[i] = FindHeadArea(photo, true);
      });
    } else {
      for (int i = 0; i < kPhotos; ++i) found[i] = FindHeadArea(photo, true);
    }
  }
  for (const THeadSearch& f : found) CheckFound(state, f);
  state.SetLabel(parallel ? "across the cores" : "one after another");
}
BENCHMARK(BM_FindHeadAreaBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The test portrait's person on a 4000 x 3000 photo of grey noise, its face
// (as the cascade boxes it) 772 pixels wide, centred at 52 % of the width and
// 35 % of the height; with `faceShown` false the face is painted over in skin
// colour. Shrunk to the size the import searches.
TBitmap32 LandscapePerson(bool faceShown) {
  const QSize canvas(4000, 3000);
  const QPointF centre(0.52 * canvas.width(), 0.35 * canvas.height());
  QImage photo = albumora::test::PersonInPhoto(canvas, 772, centre, true);
  if (!faceShown) albumora::test::CoverFace(photo, 772, centre);
  const TBitmap32 full = TBitmap32::FromQImage(photo);
  const QSize reduced = ImportReducedSize(full.Width(), full.Height());
  return ResizeBitmap(full, reduced.width(), reduced.height(), TResamplerKind::rkLinear);
}

// 0: the person standing back; 1: the face painted over (nothing to find).
void BM_FindHeadAreaLandscape(benchmark::State& state) {
  StartFaceLayer(state);
  const bool faceShown = state.range(0) == 0;
  const TBitmap32 photo = LandscapePerson(faceShown);
  THeadSearch found;
  for (auto _ : state) found = FindHeadArea(photo, true);
  if (faceShown) CheckFound(state, found);
  if (!faceShown && found.found) state.SkipWithError("a head area was found where there is no face");
  state.SetLabel(std::string(faceShown ? "face 772 of 4000" : "no face") + ", " + std::to_string(photo.Width()) +
                 " x " + std::to_string(photo.Height()));
}
BENCHMARK(BM_FindHeadAreaLandscape)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Whether the working copy of `photo`, searched as the first look searches it
// (the face layer's defaults), shows a face.
bool WorkingCopyShowsAFace(const TBitmap32& photo) {
  HImage image = 0;
  if (FSDK_LoadImageFromHBitmap(&image, MakeHeadSearchCopy(photo)) != FSDKE_OK) return false;
  FSDK_SetFaceDetectionThreshold(1);
  FSDK_SetFaceDetectionParameters(false, false, kHeadSearchSide);
  FSDK_SetFaceDetectionMinFaceSize(0);
  FSDK_Features features;
  const bool shown = FSDK_DetectFacialFeatures(image, &features) == FSDKE_OK;
  FSDK_FreeImage(image);
  return shown;
}

// Landscape photos of 800 x 600 (as the import hands them) with the person
// standing back, the face 540 to 620 pixels wide on the 12-megapixel original
// (23 to 26 pixels on the working copy, at the first look's limit), at 24
// places each, as the head search's test draws them; index 0 holds the first
// 30 whose face the working copy shows, index 1 the first 30 whose face only
// the second look finds.
const std::vector<TBitmap32>& LimitFaces(int secondLook) {
  static const std::array<std::vector<TBitmap32>, 2> sets = [] {
    std::vector<TBitmap32> groups[2];
    const QSize canvas(800, 600);
    for (int r = 0; r < 5; ++r)
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
          const QPointF centre(canvas.width() * (0.38 + 0.047 * i), canvas.height() * (0.33 + 0.031 * j));
          const TBitmap32 photo = TBitmap32::FromQImage(
              albumora::test::PersonInPhoto(canvas, (540 + 20 * r) * 0.2, centre, r % 2 == 1));
          std::vector<TBitmap32>& group = groups[WorkingCopyShowsAFace(photo) ? 0 : 1];
          if (group.size() < 30) group.push_back(photo);
        }
    return std::array<std::vector<TBitmap32>, 2>{groups[0], groups[1]};
  }();
  return sets[secondLook];
}

// 0: the faces the first look finds; 1: those only the second look finds.
// The counter is the time per face.
void BM_FindHeadAreaAtTheFirstLooksLimit(benchmark::State& state) {
  StartFaceLayer(state);
  const int group = int(state.range(0));
  const std::vector<TBitmap32>& photos = LimitFaces(group);
  if (photos.empty()) {
    state.SkipWithError("no such photos");
    return;
  }
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (const TBitmap32& photo : photos) found += FindHeadArea(photo, true).found ? 1 : 0;
  }
  state.counters["per_face"] = benchmark::Counter(double(photos.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(group ? "second look" : "first look") + ", " + std::to_string(found) + " of " +
                 std::to_string(photos.size()) + " found");
}
BENCHMARK(BM_FindHeadAreaAtTheFirstLooksLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The argument is the copy's longer side: kHeadSearchSide, or kHeadRetrySide
// with the retry's smallest face (the cascade's 20 pixels of the working copy).
void BM_FaceCascadeOnCopy(benchmark::State& state) {
  StartFaceLayer(state);
  const int side = int(state.range(0));
  const TBitmap32 copy = MakeHeadSearchCopy(LandscapePerson(false), side);
  HImage image = 0;
  if (FSDK_LoadImageFromHBitmap(&image, copy) != FSDKE_OK) {
    state.SkipWithError("the copy was not loaded");
    return;
  }
  FSDK_SetFaceDetectionThreshold(1);
  FSDK_SetFaceDetectionParameters(false, false, side);
  FSDK_SetFaceDetectionMinFaceSize(20 * side / kHeadSearchSide);
  TFacePosition faces[4];
  int count = 0;
  for (auto _ : state) FSDK_DetectMultipleFaces(image, &count, faces, sizeof(faces));
  FSDK_FreeImage(image);
  state.SetLabel(std::to_string(copy.Width()) + " x " + std::to_string(copy.Height()));
}
BENCHMARK(BM_FaceCascadeOnCopy)->Arg(kHeadSearchSide)->Arg(kHeadRetrySide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
