#include "core/page/page_render.h"

#include <exception>
#include <new>

#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_routines.h"

TScopedChangeFlag::TScopedChangeFlag(TalbProject& project) : fProject(project), fOld(project.Changed()) {}
TScopedChangeFlag::~TScopedChangeFlag() { fProject.SetChanged(fOld); }

QString LayerFailureText(const QString& name, const QString& reason) {
  return QStringLiteral("Слой \"") + name + QStringLiteral("\" не подготовлен! ") + reason;
}

namespace {

// The background, graphics and texts, in that order, onto the page; each
// picture is freed once drawn.
void DrawLowerLayers(const TalbProject& project, TBitmap32& page, const TPageRenderOptions& options,
                     TResamplerKind kind, std::vector<TPageFailure>& failures) {
  const int W = page.Width(), H = page.Height();
  QString error;
  if (!DrawGround(project, page, kind, &error))
    failures.push_back({-1, LayerFailureText(QStringLiteral("Фон"), error)});
  const int G = project.GraphList().Count();
  for (int i = 0; i < G; ++i) {
    const TalbImage& g = *project.GraphList().GetPhFile(i);
    const TPageLayer layer = MakeGraphLayer(g, W, H, kind);
    if (!layer.Error.isEmpty()) failures.push_back({i, LayerFailureText(g.FileName, layer.Error)});
    DrawPageLayer(page, layer, kind);
  }
  for (int i = 0; i < project.TextList().Count(); ++i) {
    const TalbText& t = *project.TextList().GetPhText(i);
    const TPageLayer layer = MakeTextLayer(t, options.Dpi, W, H);
    if (!layer.Error.isEmpty()) failures.push_back({G + i, LayerFailureText(t.Caption(), layer.Error)});
    DrawPageLayer(page, layer, kind);
  }
}

bool RenderPage(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options, TBitmap32& result,
                std::vector<TPageFailure>& failures) {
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

  // The frames are asked for on this thread.
  const int P = project.FileList().Count();
  TPageFrames pageFrames(frames, options.FrameSize);
  const std::vector<TPersonJob> jobs = PreparePersons(project, pageFrames, options.Dpi);
  TPersonParams params;
  params.Dpi = options.Dpi;
  params.CaptionQuality = options.CaptionQuality;
  params.PageW = W;
  params.PageH = H;
  params.Resampler = kind;

  // The lower layers (one long task: the background photo is decoded on one
  // core) go first, beside the persons, the largest first; then the persons
  // are put on the page in layer order.
  std::vector<TPersonPicture> pictures(static_cast<size_t>(P));
  std::vector<TPageFailure> lower;
  const std::vector<int> order = LargestPersonsFirst(jobs);
  RunSideBySide(
      P + 1,
      [&](int task) {
        if (task == 0) {
          DrawLowerLayers(project, page, options, kind, lower);
        } else {
          const size_t i = static_cast<size_t>(order[static_cast<size_t>(task - 1)]);
          pictures[i] = RenderPerson(jobs[i], params);
        }
      },
      options.Parallel);
  failures.insert(failures.end(), lower.begin(), lower.end());

  const int firstPerson = project.FileListIndent();
  for (int i = 0; i < P; ++i) {
    TPersonPicture& pic = pictures[static_cast<size_t>(i)];
    if (pic.Status != TPersonStatus::Ok)
      failures.push_back(
          {firstPerson + i, PersonFailureText(pic.Status, jobs[static_cast<size_t>(i)].Caption, pic.Reason)});
    DrawPageLayer(page, pic.Layer, kind);
    pic.Layer.Picture.Delete();
  }
  result = std::move(page);
  return true;
}

}  // namespace

QString FailureTexts(const QStringList& texts) {
  QString text;
  int shown = 0;
  for (const QString& t : texts) {
    if (t.isEmpty()) continue;
    if (!text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n')) text += u'\r';
    if (shown == kMaxFailuresShown) {
      text += QStringLiteral("…");
      break;
    }
    text += t;
    ++shown;
  }
  return text;
}

QString PageFailuresText(const std::vector<TPageFailure>& failures) {
  QStringList texts;
  for (const TPageFailure& f : failures) texts << f.Text;
  return FailureTexts(texts);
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
