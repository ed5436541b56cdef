#include "core/page/page_render.h"

#include <exception>
#include <new>

#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_routines.h"

namespace {

// Puts the project's change flag back when the render ends.
class TScopedChangeFlag {
 public:
  explicit TScopedChangeFlag(TalbProject& project) : fProject(project), fOld(project.Changed()) {}
  ~TScopedChangeFlag() { fProject.SetChanged(fOld); }
  TScopedChangeFlag(const TScopedChangeFlag&) = delete;
  TScopedChangeFlag& operator=(const TScopedChangeFlag&) = delete;

 private:
  TalbProject& fProject;
  bool fOld;
};

QString LayerFailureText(const QString& name, const QString& reason) {
  return QStringLiteral("Слой \"") + name + QStringLiteral("\" не подготовлен! ") + reason;
}

bool RenderPage(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options,
                TBitmap32& result, std::vector<TPageFailure>& failures) {
  TScopedChangeFlag changeFlag(project);
  TScopedSlotPupil slotPupil(project, options.SlotPupil);

  const int W = PageWidthPx(project, options.Dpi), H = PageHeightPx(project, options.Dpi);
  TBitmap32 page;
  if (W <= 0 || H <= 0 || !page.SetSizeForOverwrite(W, H)) {
    failures.push_back({-1, MsgPageTooLarge.arg(W).arg(H)});
    return false;
  }
  const TResamplerKind kind = ResamplerFromCode(options.Resampler);
  SetResampler(page, options.Resampler);

  // The background.
  QString error;
  if (!DrawGround(project, page, kind, &error))
    failures.push_back({-1, LayerFailureText(QStringLiteral("Фон"), error)});

  // Graphics and texts, one at a time: each picture is freed once drawn.
  const int G = project.GraphList().Count();
  for (int i = 0; i < G; ++i) {
    const TalbImage& g = *project.GraphList().GetPhFile(i);
    const TPageLayer layer = MakeGraphLayer(g, W, H, kind);
    if (!layer.Error.isEmpty()) failures.push_back({i, LayerFailureText(g.FileName, layer.Error)});
    DrawPageLayer(page, layer, kind);
  }
  const int T = project.TextList().Count();
  for (int i = 0; i < T; ++i) {
    const TalbText& t = *project.TextList().GetPhText(i);
    const TPageLayer layer = MakeTextLayer(t, options.Dpi, W, H);
    if (!layer.Error.isEmpty()) failures.push_back({G + i, LayerFailureText(t.Caption(), layer.Error)});
    DrawPageLayer(page, layer, kind);
  }

  // Persons: frames asked for on this thread, pictures drawn on all cores,
  // then put on the page in layer order.
  const int P = project.FileList().Count();
  TPageFrames pageFrames(frames, options.FrameSize);
  std::vector<TPersonJob> jobs;
  jobs.reserve(static_cast<size_t>(P));
  for (int i = 0; i < P; ++i) jobs.push_back(PreparePerson(project, i, pageFrames));
  TPersonParams params;
  params.Dpi = options.Dpi;
  params.CaptionQuality = options.CaptionQuality;
  params.PageW = W;
  params.PageH = H;
  params.Resampler = kind;
  std::vector<TPersonPicture> pictures = RenderPersons(jobs, params, options.Parallel);
  for (int i = 0; i < P; ++i) {
    TPersonPicture& pic = pictures[static_cast<size_t>(i)];
    if (pic.Status != TPersonStatus::Ok)
      failures.push_back(
          {G + T + i, PersonFailureText(pic.Status, jobs[static_cast<size_t>(i)].Caption, pic.Reason)});
    DrawPageLayer(page, pic.Layer, kind);
    pic.Layer.Picture.Delete();
  }
  result = std::move(page);
  return true;
}

}  // namespace

QString PageFailuresText(const std::vector<TPageFailure>& failures) {
  QString text;
  for (const TPageFailure& f : failures) {
    if (!text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n')) text += u'\r';
    text += f.Text;
  }
  return text;
}

bool MakeResultBitmap(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options,
                      TBitmap32& result, std::vector<TPageFailure>& failures) {
  failures.clear();
  result.Delete();
  try {
    return RenderPage(project, frames, options, result, failures);
  } catch (const std::exception& e) {
    // The steps report their own failures; what reaches here is the render's
    // own bookkeeping running out of memory. The guards have put the project
    // back.
    result.Delete();
    failures.push_back({-1, PageErrorText(e)});
    return false;
  }
}
