#include "core/page/page_export.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_routines.h"
#include "core/psd/layered_temp.h"

namespace {

class TExport {
 public:
  TExport(TalbProject& project, IPageFrameSource& frames, const TLayeredExportOptions& options,
          std::vector<TPageFailure>& failures, const std::function<void(int, int)>& progress)
      : fProject(project), fFrames(frames), fOptions(options), fFailures(failures), fProgress(progress) {}

  bool Run(const QString& tempPath, TLayeredExportResult& result) {
    const TalbProject& p = fProject;
    fW = PageWidthPx(p, fOptions.Dpi);
    fH = PageHeightPx(p, fOptions.Dpi);
    fKind = ResamplerFromCode(fOptions.Resampler);
    const int G = p.GraphList().Count(), T = p.TextList().Count(), P = p.FileList().Count();
    fTotal = LayeredTempLayerCount(G, T, P, fOptions.SignAsLayer);
    result.Announced = fTotal;
    if (fW <= 0 || fH <= 0 || !BitmapSizeAllowed(fW, fH)) {
      fFailures.push_back({-1, MsgPageTooLarge.arg(fW).arg(fH)});
      return false;
    }
    if (!fWriter.Open(tempPath, fW, fH, fOptions.Dpi, fTotal)) return FileFailed(tempPath);
    if (!Background() || !Graphics() || !Texts() || !Persons()) return FileFailed(tempPath);
    result.Written = fWriter.LayersWritten();
    if (!fWriter.Finish()) return FileFailed(tempPath);
    return true;
  }

 private:
  bool FileFailed(const QString& path) {
    fWriter.Cancel();
    fFailures.push_back({-1, MsgLayerFileNotWritten.arg(path)});
    return false;
  }

  void Step(int layers) {
    fDone += layers;
    if (fProgress) fProgress(fDone, fTotal);
  }

  // The layer turned and placed as the print puts it on the page.
  bool Put(const TPageLayer& layer, const QString& name) {
    if (layer.Empty()) return true;  // nothing to show (a zero size): no record
    const TBitmap32 turned = TurnedLayer(layer);
    const QRectF at = layer.Location();
    return fWriter.WriteLayer(layer.Opacity, Round(at.left()), Round(at.top()), fOptions.LayersVisible, name, turned);
  }

  bool Background() {
    TBitmap32 page;
    if (!page.SetSizeForOverwrite(fW, fH)) throw std::bad_alloc();
    SetResampler(page, fOptions.Resampler);
    QString error;
    if (!DrawGround(fProject, page, fKind, &error))
      fFailures.push_back({-1, LayerFailureText(QStringLiteral("Фон"), error)});
    if (!fWriter.WriteLayer(255, 0, 0, true, BackgroundLayerName(), page)) return false;
    Step(1);
    return true;
  }

  bool Graphics() {
    for (int i = 0; i < fProject.GraphList().Count(); ++i) {
      const TalbImage& g = *fProject.GraphList().GetPhFile(i);
      const TPageLayer layer = MakeGraphLayer(g, fW, fH, fKind);
      if (!layer.Error.isEmpty()) fFailures.push_back({i, LayerFailureText(g.FileName, layer.Error)});
      if (!Put(layer, GraphicLayerName(g.Number))) return false;
      Step(1);
    }
    return true;
  }

  bool Texts() {
    const int G = fProject.GraphList().Count();
    for (int i = 0; i < fProject.TextList().Count(); ++i) {
      const TalbText& t = *fProject.TextList().GetPhText(i);
      const TPageLayer layer = MakeTextLayer(t, fOptions.Dpi, fW, fH, fOptions.EffectsOff);
      if (!layer.Error.isEmpty()) fFailures.push_back({G + i, LayerFailureText(t.Caption(), layer.Error)});
      if (!Put(layer, TextLayerName(t.Caption()))) return false;
      Step(1);
    }
    return true;
  }

  // The persons are drawn a few at a time on all cores and written in list
  // order, so no more than one batch of pictures is held at once.
  bool Persons() {
    const int P = fProject.FileList().Count();
    const int first = fProject.FileListIndent();
    const int perPerson = fOptions.SignAsLayer ? 2 : 1;
    TPageFrames frames(fFrames, TPageFrameSize::Print);
    std::vector<TPersonJob> jobs;
    jobs.reserve(static_cast<size_t>(P));
    for (int i = 0; i < P; ++i) jobs.push_back(PreparePerson(fProject, i, frames, fOptions.Dpi));
    TPersonParams params;
    params.Dpi = fOptions.Dpi;
    params.CaptionQuality = fOptions.CaptionQuality;
    params.NoTextEffects = fOptions.EffectsOff;
    params.PageW = fW;
    params.PageH = fH;
    params.Resampler = fKind;
    params.KeepParts = fOptions.SignAsLayer;

    const int batch = fOptions.Parallel ? std::max(1, ParallelThreads()) : 1;
    for (int from = 0; from < P; from += batch) {
      const int count = std::min(batch, P - from);
      std::vector<TPersonPicture> pictures(static_cast<size_t>(count));
      RunSideBySide(
          count,
          [&](int k) {
            pictures[static_cast<size_t>(k)] = RenderPerson(jobs[static_cast<size_t>(from + k)], params);
          },
          fOptions.Parallel);
      for (int k = 0; k < count; ++k) {
        TPersonPicture& pic = pictures[static_cast<size_t>(k)];
        const TPersonJob& job = jobs[static_cast<size_t>(from + k)];
        if (pic.Status != TPersonStatus::Ok)
          fFailures.push_back({first + from + k, PersonFailureText(pic.Status, job.Caption, pic.Reason)});
        else if (!PutPerson(pic, job.Caption))
          return false;
        pic = TPersonPicture();
        Step(perPerson);
      }
    }
    return true;
  }

  bool PutPerson(TPersonPicture& pic, const QString& caption) {
    if (!fOptions.SignAsLayer) return Put(pic.Layer, PersonLayerName(caption));
    // Two layers of the composed picture's size and place: the vignette, then
    // the caption above it.
    TPageLayer part = std::move(pic.Layer);
    part.Picture = ComposePersonParts(pic.Vignette, pic.Caption, pic.CaptionAt, TPersonParts::VignetteOnly);
    if (!Put(part, PersonLayerName(caption))) return false;
    part.Picture = ComposePersonParts(pic.Vignette, pic.Caption, pic.CaptionAt, TPersonParts::CaptionOnly);
    return Put(part, CaptionLayerName(caption));
  }

  TalbProject& fProject;
  IPageFrameSource& fFrames;
  const TLayeredExportOptions& fOptions;
  std::vector<TPageFailure>& fFailures;
  const std::function<void(int, int)>& fProgress;
  TLayeredTempWriter fWriter;
  TResamplerKind fKind = TResamplerKind::rkLinear;
  int fW = 0, fH = 0;
  int fTotal = 0;
  int fDone = 0;
};

}  // namespace

bool WriteLayeredExport(TalbProject& project, IPageFrameSource& frames, const TLayeredExportOptions& options,
                        const QString& tempPath, std::vector<TPageFailure>& failures, TLayeredExportResult* result,
                        const std::function<void(int, int)>& progress) {
  failures.clear();
  TLayeredExportResult local;
  TLayeredExportResult& out = result ? *result : local;
  out = TLayeredExportResult();
  TScopedChangeFlag changeFlag(project);
  // The writer drops an unfinished file when the export ends early.
  TExport run(project, frames, options, failures, progress);
  try {
    return run.Run(tempPath, out);
  } catch (const std::exception& e) {
    failures.push_back({-1, PageErrorText(e)});
  } catch (...) {
    failures.push_back({-1, QStringLiteral("Неизвестная ошибка.")});
  }
  out.Written = 0;
  return false;
}
