/*
 * Writes a page's layer file. TExport::Run sizes the page at the export DPI and opens a
 * TLayeredTempWriter with the announced layer count. It draws the background and encodes it on a
 * separate thread, while graphic, text and person layers are drawn and encoded on the calling
 * thread and queued in fReady. Flush always writes the background before the queue, so records
 * come out bottom to top. Persons are rendered in batches of ParallelThreads() pictures (one when
 * not parallel) and flushed after each batch. WriteLayeredExport runs one TExport and turns write
 * failures and exceptions into entries of `failures`.
 */
#include "core/page/page_export.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <new>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_routines.h"
#include "core/psd/layered_temp.h"

namespace {

// The layer file could not be written on the way.
struct TWriteFailed {};

// One record ready to be written: its picture already encoded.
struct TEncodedLayer {
  // Opacity is passed on as it stands. Left and Top are the layer's page position, rounded to
  // whole pixels.
  int Opacity = 255, Left = 0, Top = 0;
  QString Name;
  QByteArray Picture;  // empty: nothing to show, no record
};

// Holds one export's state. It refers to the caller's project, frames, options, failure list and
// progress callback, so it must not outlive them.
class TExport {
 public:
  TExport(TalbProject& project, IPageFrameSource& frames, const TLayeredExportOptions& options,
          std::vector<TPageFailure>& failures, const std::function<void(int, int)>& progress)
      : fProject(project), fFrames(frames), fOptions(options), fFailures(failures), fProgress(progress) {}

  // An error may end the export while the background is being encoded; its
  // thread is waited for before anything it uses goes.
  ~TExport() {
    // The encoding task reads the page bitmap it shares and returns into fGround. Without this
    // wait, an exception thrown mid-export could destroy the writer and the options while that
    // thread still runs.
    if (fGround.valid()) fGround.wait();
  }

  bool Run(const QString& tempPath, TLayeredExportResult& result) {
    const TalbProject& p = fProject;
    fW = PageWidthPx(p, fOptions.Dpi);
    fH = PageHeightPx(p, fOptions.Dpi);
    fKind = ResamplerFromCode(fOptions.Resampler);
    const int G = p.GraphList().Count(), T = p.TextList().Count(), P = p.FileList().Count();
    fTotal = LayeredTempLayerCount(G, T, P, fOptions.SignAsLayer);
    // Announced is set before the size check, so a caller sees the count even when the page is
    // refused.
    result.Announced = fTotal;
    // A page refused here never opened the writer, so there is no file to drop and FileFailed is
    // not called.
    if (fW <= 0 || fH <= 0 || !BitmapSizeAllowed(fW, fH)) {
      fFailures.push_back({-1, MsgPageTooLarge.arg(fW).arg(fH)});
      return false;
    }
    if (!fWriter.Open(tempPath, fW, fH, fOptions.Dpi, fTotal)) return FileFailed(tempPath);
    Background();
    GraphicsAndTexts();
    Persons();
    // Flush(true) blocks on the background. When no person batch has flushed yet, this is the
    // first time anything reaches the file.
    if (!Flush(true)) return FileFailed(tempPath);
    result.Written = fWriter.LayersWritten();
    if (!fWriter.Finish()) return FileFailed(tempPath);
    return true;
  }

  // Drops the file and says it could not be written.
  bool FileFailed(const QString& path) {
    // The system reason is taken before Cancel drops the file, and it is appended after a line
    // break to the message naming the path.
    const QString reason = fWriter.SystemReason();
    fWriter.Cancel();
    QString text = MsgLayerFileNotWritten.arg(path);
    if (!reason.isEmpty()) text += u'\r' + reason;
    fFailures.push_back({-1, text});
    return false;
  }

 private:
  void Step(int layers) {
    fDone += layers;
    // fDone counts every layer handled, written or left out, so it ends at fTotal when nothing has
    // failed.
    if (fProgress) fProgress(fDone, fTotal);
  }

  // The layer turned and placed as the print puts it on the page, encoded.
  TEncodedLayer Encode(const TPageLayer& layer, const QString& name) const {
    TEncodedLayer out;
    out.Opacity = layer.Opacity;
    out.Name = name;
    if (layer.Empty()) return out;  // nothing to show (a zero size): no record
    const TBitmap32 turned = TurnedLayer(layer);
    const QRectF at = layer.Location();
    out.Left = Round(at.left());
    out.Top = Round(at.top());
    out.Picture = TLayeredTempWriter::EncodePicture(turned);
    return out;
  }

  // Writes what is ready, in page order: nothing goes before the background,
  // which is encoded beside the other layers; `all` waits for it.
  bool Flush(bool all) {
    if (fGround.valid()) {
      // A zero-length wait only polls. While the background is still encoding, the queue is kept,
      // because nothing may be written before it.
      if (!all && fGround.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
      // Calling get() empties fGround, so the background record is written exactly once. It is
      // always visible, fully opaque and placed at the page origin.
      if (!fWriter.WriteEncodedLayer(255, 0, 0, true, BackgroundLayerName(), fGround.get())) return false;
    }
    for (const TEncodedLayer& l : fReady)
      if (!fWriter.WriteEncodedLayer(l.Opacity, l.Left, l.Top, fOptions.LayersVisible, l.Name, l.Picture))
        return false;
    fReady.clear();
    return true;
  }

  void Background() {
    auto page = std::make_shared<TBitmap32>();
    // A failed allocation ends the export through std::bad_alloc, which WriteLayeredExport catches
    // as a std::exception.
    if (!page->SetSizeForOverwrite(fW, fH)) throw std::bad_alloc();
    SetResampler(*page, fOptions.Resampler);
    QString error;
    // If drawing fails, the failure is listed, but the page is still encoded and written as the
    // background.
    if (!DrawGround(fProject, *page, fKind, &error))
      fFailures.push_back({-1, LayerFailureText(QStringLiteral("Фон"), error)});
    // The lambda holds the shared_ptr, so the bitmap stays alive until encoding ends, whatever
    // happens to this frame.
    fGround = std::async(std::launch::async, [page] { return TLayeredTempWriter::EncodePicture(*page); });
    Step(1);
  }

  void GraphicsAndTexts() {
    const int G = fProject.GraphList().Count();
    for (int i = 0; i < G; ++i) {
      const TalbImage& g = *fProject.GraphList().GetPhFile(i);
      const TPageLayer layer = MakeGraphLayer(g, fW, fH, fKind);
      // Failure indexes follow layer order: graphic i is i, text i is G+i, and person k of a batch
      // is first+from+k.
      if (!layer.Error.isEmpty()) fFailures.push_back({i, LayerFailureText(g.FileName, layer.Error)});
      // The layer is queued even when it has an error, since Encode returns a record with an empty
      // picture for an empty layer.
      fReady.push_back(Encode(layer, GraphicLayerName(g.Number)));
      Step(1);
    }
    for (int i = 0; i < fProject.TextList().Count(); ++i) {
      const TalbText& t = *fProject.TextList().GetPhText(i);
      const TPageLayer layer = MakeTextLayer(t, fOptions.Dpi, fW, fH, fOptions.EffectsOff);
      if (!layer.Error.isEmpty()) fFailures.push_back({G + i, LayerFailureText(t.Caption(), layer.Error)});
      fReady.push_back(Encode(layer, TextLayerName(t.Caption())));
      Step(1);
    }
  }

  // The persons are drawn and encoded a few at a time on all cores and
  // written in list order, so no more than one batch of pictures is held.
  void Persons() {
    const int P = fProject.FileList().Count();
    const int first = fProject.FileListIndent();
    const int perPerson = fOptions.SignAsLayer ? 2 : 1;
    TPageFrames frames(fFrames, TPageFrameSize::Print);
    const std::vector<TPersonJob> jobs = PreparePersons(fProject, frames, fOptions.Dpi);
    TPersonParams params;
    params.Dpi = fOptions.Dpi;
    params.CaptionQuality = fOptions.CaptionQuality;
    params.NoTextEffects = fOptions.EffectsOff;
    params.PageW = fW;
    params.PageH = fH;
    params.Resampler = fKind;
    params.KeepParts = fOptions.SignAsLayer;

    struct TDone {
      TPersonStatus Status = TPersonStatus::Ok;
      QString Reason;
      std::vector<TEncodedLayer> Layers;
    };
    // A batch holds at least one person, so the loop always advances even when ParallelThreads()
    // returns 0.
    const int batch = fOptions.Parallel ? std::max(1, ParallelThreads()) : 1;
    for (int from = 0; from < P; from += batch) {
      const int count = std::min(batch, P - from);
      std::vector<TDone> done(static_cast<size_t>(count));
      // Each call writes only its own slot done[k], so the calls share no written state. Failures
      // and queue entries are merged afterwards on this thread.
      RunSideBySide(
          count,
          [&](int k) {
            const TPersonJob& job = jobs[static_cast<size_t>(from + k)];
            TPersonPicture pic = RenderPerson(job, params);
            TDone& d = done[static_cast<size_t>(k)];
            d.Status = pic.Status;
            d.Reason = pic.Reason;
            if (pic.Status == TPersonStatus::Ok) d.Layers = EncodePerson(pic, job.Caption);
          },
          fOptions.Parallel);
      for (int k = 0; k < count; ++k) {
        TDone& d = done[static_cast<size_t>(k)];
        if (d.Status != TPersonStatus::Ok)
          fFailures.push_back(
              {first + from + k, PersonFailureText(d.Status, jobs[static_cast<size_t>(from + k)].Caption, d.Reason)});
        for (TEncodedLayer& l : d.Layers) fReady.push_back(std::move(l));
        // Progress advances by every layer the person would have had, even when the person failed,
        // so the count still matches the announced total.
        Step(perPerson);
      }
      // Persons returns nothing, so a write failure leaves through TWriteFailed.
      // WriteLayeredExport catches it and drops the file.
      if (!Flush(false)) throw TWriteFailed();
    }
  }

  std::vector<TEncodedLayer> EncodePerson(TPersonPicture& pic, const QString& caption) const {
    std::vector<TEncodedLayer> out;
    if (!fOptions.SignAsLayer) {
      out.push_back(Encode(pic.Layer, PersonLayerName(caption)));
      return out;
    }
    // Two layers of the composed picture's size and place: the vignette, then
    // the caption above it.
    TPageLayer part = std::move(pic.Layer);
    part.Picture = ComposePersonParts(pic.Vignette, pic.Caption, pic.CaptionAt, TPersonParts::VignetteOnly);
    out.push_back(Encode(part, PersonLayerName(caption)));
    part.Picture = ComposePersonParts(pic.Vignette, pic.Caption, pic.CaptionAt, TPersonParts::CaptionOnly);
    out.push_back(Encode(part, CaptionLayerName(caption)));
    return out;
  }

  TalbProject& fProject;
  IPageFrameSource& fFrames;
  const TLayeredExportOptions& fOptions;
  std::vector<TPageFailure>& fFailures;
  const std::function<void(int, int)>& fProgress;
  TLayeredTempWriter fWriter;
  // Valid from Background until Flush takes its result. The destructor waits on it while it is
  // still valid.
  std::future<QByteArray> fGround;
  // Encoded layers waiting for the background. They are cleared only once they have all been
  // written.
  std::vector<TEncodedLayer> fReady;
  TResamplerKind fKind = TResamplerKind::rkLinear;
  int fW = 0, fH = 0;
  int fTotal = 0;
  int fDone = 0;
};

}  // namespace

// Clears `failures` and resets the result before running. When no result is passed, a local one
// takes the counts and is discarded.
bool WriteLayeredExport(TalbProject& project, IPageFrameSource& frames, const TLayeredExportOptions& options,
                        const QString& tempPath, std::vector<TPageFailure>& failures, TLayeredExportResult* result,
                        const std::function<void(int, int)>& progress) {
  failures.clear();
  TLayeredExportResult local;
  TLayeredExportResult& out = result ? *result : local;
  out = TLayeredExportResult();
  // Restores the project's change flag on every way out of this function, the exception paths
  // included.
  TScopedChangeFlag changeFlag(project);
  // The writer drops an unfinished file when the export ends early.
  TExport run(project, frames, options, failures, progress);
  try {
    if (run.Run(tempPath, out)) return true;
  } catch (const TWriteFailed&) {
    // Write failures raised during persons are handled here, because FileFailed needs the writer
    // owned by run.
    run.FileFailed(tempPath);
    out.Written = 0;
  } catch (const std::exception& e) {
    failures.push_back({-1, PageErrorText(e)});
    out.Written = 0;
  } catch (...) {
    failures.push_back({-1, QStringLiteral("Неизвестная ошибка.")});
    out.Written = 0;
  }
  // Reached on every failure, whether Run returned false or an exception was caught.
  PutReasonFirst(failures);
  return false;
}
