#include "core/page/page_render.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/base/parallel.h"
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

// Copies the rows of `src` into `dst` of the same size, on all cores.
void CopyPixels(const TBitmap32& src, TBitmap32& dst) {
  const int w = src.Width();
  ParallelFor(src.Height(), std::max(1, 65536 / std::max(1, w)), [&](int b, int e) {
    std::copy(src.ScanLine(b), src.ScanLine(b) + size_t(e - b) * size_t(w), dst.ScanLine(b));
  });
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

  // What an earlier page of the same settings left: the lower layers and the
  // persons that stand at their own place with their own look on this page
  // too (all but the slot and the place of the pupil put into it).
  TPageRenderCache* cache = options.Cache;
  if (cache) {
    TPageRenderCache::TKey key;
    key.W = W;
    key.H = H;
    key.Dpi = options.Dpi;
    key.Resampler = options.Resampler;
    key.CaptionQuality = options.CaptionQuality;
    key.Persons = P;
    key.FrameSize = options.FrameSize;
    if (!(cache->Key == key)) {
      cache->Key = key;
      cache->LowerMade = false;
      cache->Lower.Delete();
      cache->LowerFailures.clear();
      cache->Persons.assign(static_cast<size_t>(P), nullptr);
    }
  }
  const int slot = OneForAllSlot(project);
  auto ownLook = [&](int i) { return !slotPupil.Active() || (i != slot && i != options.SlotPupil); };

  // The lower layers go first, their pixel loops on every core that is free,
  // beside the persons, the largest first. Each finished picture goes onto
  // the page as soon as everything below it is there, and is freed then (a
  // kept one stays in the cache), so few finished persons wait in memory; the
  // order of drawing is always the layer order, so the page does not depend
  // on timing.
  std::vector<std::shared_ptr<const TPersonPicture>> pictures(static_cast<size_t>(P));
  std::vector<TPersonStatus> statuses(static_cast<size_t>(P), TPersonStatus::Ok);
  std::vector<QString> reasons(static_cast<size_t>(P));
  std::vector<char> ready(static_cast<size_t>(P), 0);
  std::vector<int> toDraw;
  for (const int i : LargestPersonsFirst(jobs)) {
    const size_t k = static_cast<size_t>(i);
    if (cache && ownLook(i) && cache->Persons[k]) {
      pictures[k] = cache->Persons[k];
      statuses[k] = pictures[k]->Status;
      reasons[k] = pictures[k]->Reason;
      ready[k] = 1;
    } else {
      toDraw.push_back(i);
    }
  }
  std::vector<TPageFailure> lower;

  std::mutex lock;
  bool lowerDone = false, drawing = false;
  int nextToDraw = 0;
  // Called once a task's picture is ready: whichever thread finds the next
  // picture in layer order ready draws it and any that follow, one thread at
  // a time.
  auto drawReady = [&](std::unique_lock<std::mutex>& lk) {
    if (drawing) return;
    drawing = true;
    try {
      while (lowerDone && nextToDraw < P && ready[static_cast<size_t>(nextToDraw)]) {
        std::shared_ptr<const TPersonPicture> pic = std::move(pictures[static_cast<size_t>(nextToDraw)]);
        lk.unlock();
        if (pic) DrawPageLayer(page, pic->Layer, kind);
        pic.reset();
        lk.lock();
        ++nextToDraw;
      }
    } catch (...) {
      if (!lk.owns_lock()) lk.lock();
      drawing = false;
      throw;
    }
    drawing = false;
  };
  RunSideBySide(
      static_cast<int>(toDraw.size()) + 1,
      [&](int task) {
        if (task == 0) {
          if (cache && cache->LowerMade) {
            CopyPixels(cache->Lower, page);
            lower = cache->LowerFailures;
          } else {
            DrawLowerLayers(project, page, options, kind, lower);
            if (cache) {
              cache->Lower.SetSizeForOverwrite(W, H);
              if (!cache->Lower.Empty()) {
                CopyPixels(page, cache->Lower);
                cache->LowerFailures = lower;
                cache->LowerMade = true;
              }
            }
          }
          std::unique_lock lk(lock);
          lowerDone = true;
          drawReady(lk);
        } else {
          const int i = toDraw[static_cast<size_t>(task - 1)];
          const size_t k = static_cast<size_t>(i);
          auto pic = std::make_shared<TPersonPicture>(RenderPerson(jobs[k], params));
          if (cache && ownLook(i)) cache->Persons[k] = pic;
          std::unique_lock lk(lock);
          statuses[k] = pic->Status;
          reasons[k] = pic->Reason;
          pictures[k] = std::move(pic);
          ready[k] = 1;
          drawReady(lk);
        }
      },
      options.Parallel, 1);
  failures.insert(failures.end(), lower.begin(), lower.end());

  const int firstPerson = project.FileListIndent();
  for (int i = 0; i < P; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (statuses[k] != TPersonStatus::Ok)
      failures.push_back({firstPerson + i, PersonFailureText(statuses[k], jobs[k].Caption, reasons[k])});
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
