#include "core/page/page_render.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>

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

// The background (its picture decoded by DecodePageGround, freed here),
// graphics and texts, in that order, onto the page; each picture is freed once
// drawn.
void DrawLowerLayers(const TalbProject& project, TBitmap32& page, TBitmap32& ground, bool groundDecoded,
                     const QString& groundError, const TPageRenderOptions& options, TResamplerKind kind,
                     std::vector<TPageFailure>& failures) {
  const int W = page.Width(), H = page.Height();
  DrawDecodedGround(project, page, ground, groundDecoded, kind);
  ground.Delete();
  if (!groundDecoded) failures.push_back({-1, LayerFailureText(QStringLiteral("Фон"), groundError)});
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

TPersonParams PersonParamsFor(const TPageRenderOptions& options, int W, int H) {
  TPersonParams params;
  params.Dpi = options.Dpi;
  params.CaptionQuality = options.CaptionQuality;
  params.PageW = W;
  params.PageH = H;
  params.Resampler = ResamplerFromCode(options.Resampler);
  return params;
}

// Starts the cache afresh when the page's settings differ from those it was
// made with; the frames come from it either way.
TPageFrames& UseCache(TPageRenderCache& cache, const TalbProject& project, IPageFrameSource& frames,
                      const TPageRenderOptions& options, int W, int H) {
  TPageRenderCache::TKey key;
  key.W = W;
  key.H = H;
  key.Dpi = options.Dpi;
  key.Resampler = options.Resampler;
  key.CaptionQuality = options.CaptionQuality;
  key.Persons = project.FileList().Count();
  key.FrameSize = options.FrameSize;
  key.Source = &frames;
  if (!(cache.Key == key) || !cache.Frames) {
    cache.Key = key;
    cache.LowerMade = false;
    cache.Lower.Delete();
    cache.LowerFailures.clear();
    cache.Persons.assign(static_cast<size_t>(key.Persons), nullptr);
    cache.Ahead.clear();
    cache.Frames = std::make_unique<TPageFrames>(frames, options.FrameSize);
  }
  return *cache.Frames;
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

  // What an earlier page of the same settings left: the frames, the lower
  // layers and the persons that stand at their own place with their own look
  // on this page too (all but the slot and the place of the pupil put into
  // it), and those two when they were drawn ahead for this pupil.
  TPageRenderCache* cache = options.Cache;
  std::optional<TPageFrames> ownFrames;
  TPageFrames* pageFrames = nullptr;
  if (cache) {
    pageFrames = &UseCache(*cache, project, frames, options, W, H);
  } else {
    ownFrames.emplace(frames, options.FrameSize);
    pageFrames = &*ownFrames;
  }
  const int slot = OneForAllSlot(project);
  auto ownLook = [&](int i) { return !slotPupil.Active() || (i != slot && i != options.SlotPupil); };
  TPageRenderCache::TAhead ahead;
  if (cache && slotPupil.Active()) {
    const auto it = cache->Ahead.find(options.SlotPupil);
    if (it != cache->Ahead.end()) {
      ahead = std::move(it->second);
      cache->Ahead.erase(it);
    }
  }

  // The frames are asked for on this thread.
  const int P = project.FileList().Count();
  const std::vector<TPersonJob> jobs = PreparePersons(project, *pageFrames, options.Dpi);
  const TPersonParams params = PersonParamsFor(options, W, H);

  // The persons are drawn side by side, each on one core, the largest first,
  // beside the decode of the background's picture; the lower layers come
  // last, their pixel loops split over every core that has no person left to
  // draw, so that they fill the cores the last round of persons leaves free
  // instead of holding one core from the start. Each finished picture goes
  // onto the page as soon as everything below it is there, and is freed then
  // (a kept one stays in the cache); the order of drawing is always the layer
  // order, so the page does not depend on timing.
  std::vector<std::shared_ptr<const TPersonPicture>> pictures(static_cast<size_t>(P));
  std::vector<TPersonStatus> statuses(static_cast<size_t>(P), TPersonStatus::Ok);
  std::vector<QString> reasons(static_cast<size_t>(P));
  std::vector<char> ready(static_cast<size_t>(P), 0);
  std::vector<int> toDraw;
  for (const int i : LargestPersonsFirst(jobs)) {
    const size_t k = static_cast<size_t>(i);
    std::shared_ptr<const TPersonPicture> kept;
    if (cache) kept = ownLook(i) ? cache->Persons[k] : i == slot ? ahead.Slot : ahead.Own;
    if (kept) {
      pictures[k] = std::move(kept);
      statuses[k] = pictures[k]->Status;
      reasons[k] = pictures[k]->Reason;
      ready[k] = 1;
    } else {
      toDraw.push_back(i);
    }
  }
  std::vector<TPageFailure> lower;

  // The lower layers wait for the background's decode, which is handed out
  // first and so always under way by then.
  const bool lowerKept = cache && cache->LowerMade;
  TBitmap32 ground;
  QString groundError;
  bool groundDecoded = false, groundDone = lowerKept;
  std::condition_variable groundReady;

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
  const int groundTask = lowerKept ? -1 : 0;
  const int firstPersonTask = groundTask + 1;
  const int lowerTask = firstPersonTask + static_cast<int>(toDraw.size());
  RunSideBySide(
      lowerTask + 1,
      [&](int task) {
        if (task == groundTask) {
          struct TDone {
            std::mutex& lock;
            bool& done;
            std::condition_variable& ready;
            ~TDone() {
              {
                const std::lock_guard lk(lock);
                done = true;
              }
              ready.notify_all();
            }
          } done{lock, groundDone, groundReady};
          groundDecoded = DecodePageGround(project, W, H, ground, &groundError);
        } else if (task == lowerTask) {
          if (lowerKept) {
            CopyPixels(cache->Lower, page);
            lower = cache->LowerFailures;
          } else {
            {
              std::unique_lock lk(lock);
              groundReady.wait(lk, [&] { return groundDone; });
            }
            DrawLowerLayers(project, page, ground, groundDecoded, groundError, options, kind, lower);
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
          const int i = toDraw[static_cast<size_t>(task - firstPersonTask)];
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
      options.Parallel, [lowerTask](int task) { return task == lowerTask; });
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

void DrawSlotPagesAhead(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options,
                        const std::vector<int>& pupils) {
  TPageRenderCache* cache = options.Cache;
  const int slot = OneForAllSlot(project);
  const int W = PageWidthPx(project, options.Dpi), H = PageHeightPx(project, options.Dpi);
  if (!cache || slot < 0 || W <= 0 || H <= 0) return;
  try {
    TScopedChangeFlag changeFlag(project);
    TPageFrames& pageFrames = UseCache(*cache, project, frames, options, W, H);
    // Prepared one pupil at a time with that pupil in the slot; the jobs keep
    // what they need once the pupil is back at its place.
    std::vector<int> order;
    std::vector<TPersonJob> slotJobs, ownJobs;
    for (const int pupil : pupils) {
      if (cache->Ahead.count(pupil) || std::find(order.begin(), order.end(), pupil) != order.end()) continue;
      const TScopedSlotPupil slotPupil(project, pupil);
      if (!slotPupil.Active()) continue;
      order.push_back(pupil);
      slotJobs.push_back(PreparePerson(project, slot, pageFrames, options.Dpi));
      ownJobs.push_back(PreparePerson(project, pupil, pageFrames, options.Dpi));
    }
    const TPersonParams params = PersonParamsFor(options, W, H);
    const size_t n = order.size();
    std::vector<TPageRenderCache::TAhead> made(n);
    // Every slot picture is another pupil's, one per core. The own places
    // all show the pupil the slot has, whose photo decode is kept in that one
    // person: they are drawn one after another by one task.
    RunSideBySide(
        static_cast<int>(n) + 1,
        [&](int task) {
          if (task == 0) {
            for (size_t i = 0; i < n; ++i)
              made[i].Own = std::make_shared<TPersonPicture>(RenderPerson(ownJobs[i], params));
          } else {
            const size_t i = static_cast<size_t>(task - 1);
            made[i].Slot = std::make_shared<TPersonPicture>(RenderPerson(slotJobs[i], params));
          }
        },
        options.Parallel);
    for (size_t i = 0; i < n; ++i) cache->Ahead[order[i]] = std::move(made[i]);
  } catch (const std::exception&) {
    // Nothing drawn ahead: the pages draw these persons themselves.
    cache->Ahead.clear();
  }
}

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

void PutReasonFirst(std::vector<TPageFailure>& failures) {
  if (failures.size() > 1) std::rotate(failures.begin(), failures.end() - 1, failures.end());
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
    if (RenderPage(project, frames, options, result, failures)) return true;
  } catch (const std::exception& e) {
    // The steps report their own failures; what reaches here is the render's
    // own bookkeeping running out of memory. The guards have put the project
    // back.
    result.Delete();
    failures.push_back({-1, PageErrorText(e)});
  }
  PutReasonFirst(failures);
  return false;
}
