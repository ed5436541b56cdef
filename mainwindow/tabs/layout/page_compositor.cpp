/*
 * Brings the layout canvas and its layer list in line with the project's queue of change events.
 * MakeEditView either rebuilds everything (NeedRedraw() == 0 queues a csNew event for every item)
 * or works through the pending events. It first renders the slow work side by side in
 * DrawAtLength, then applies the events in passes: background, graphics, texts, and last persons.
 * Canvas page layers hold graphics first, then texts, then persons; the list panel has an extra
 * background entry at row 0, so row k + 1 mirrors page layer k. fPrj, fW, fH and the prepared
 * pictures are set per call and then read by the per-event methods, and failures are gathered in
 * fFailures and shown once at the end.
 */
#include "mainwindow/tabs/layout/page_compositor.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <exception>
#include <optional>

#include "core/base/numeric.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_render.h"
#include "core/page/page_routines.h"
#include "core/settings/appconsts.h"
#include "mainwindow/duration_status.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layer_props_panel.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout_tab.h"

namespace {

// The place of a picture of `size` turned by `angle` about `centre`, without
// the picture.
QRectF PlaceOf(QPointF centre, QSizeF size, int angle) {
  // Builds a throwaway layer only to call Location(), so a moved item's turned place is worked out
  // by the same code as a full layer's place while the bitmap already on the canvas is kept.
  TPageLayer l;
  l.Centre = centre;
  l.Size = size;
  l.Angle = angle;
  return l.Location();
}

// Shows a page layer's picture on a canvas layer: the turned picture at its
// place, blended with its opacity, displayed with the canvas's resampler.
void ShowOn(TBitmapLayer& target, const TPageLayer& layer) {
  // Takes the picture already turned by its angle, and blends it with the layer's opacity as its
  // MasterAlpha. The location is taken from the same layer, so the place and the picture agree.
  target.Bitmap = TurnedLayer(layer);
  target.Bitmap.DrawMode = TDrawMode::dmBlend;
  target.Bitmap.MasterAlpha = layer.Opacity;
  SetResampler(target.Bitmap, resamplerEditor);
  target.Scaled = true;
  target.Location = layer.Location();
  target.Changed();
}

// A layer whose picture could not be made keeps its place, empty.
void ShowEmpty(TBitmapLayer& target, QPointF centre) {
  // Removes the bitmap but keeps a zero-size rectangle at the centre, so the layer still has a
  // place for later moves and for selection.
  target.Bitmap.Delete();
  target.Location = QRectF(centre, QSizeF(0, 0));
  target.Changed();
}

}  // namespace

TPageCompositor::TPageCompositor(TMainContext& ctx, TLayoutTab& tab) : fCtx(ctx), fTab(tab) {}

QString TPageCompositor::GraphEntryText(int index, const QString& fileName) {
  // Builds the list entry from the zero-based graphic index. For example, index 2 with the file
  // "a.png" gives "Img2 a.png".
  return QStringLiteral("Img") + QString::number(index) + QStringLiteral(" ") + fileName;
}

void TPageCompositor::Progress(int index, int count) {
  // Moves the gauge only during a non-silent full repaint; the check count > 0 avoids a division
  // by zero. For example, index 5 of 20 gives Trunc(25.0) = 25 percent.
  if (fFullRepaint && !fSilent && count > 0) fCtx.Shell.DrawGauge(Trunc(double(index) / count * 100));
}

TBitmapLayer* TPageCompositor::LayerFor(int k, bool isNew) {
  // A new item inserts a canvas layer at k, which shifts the later layers up; an existing item is
  // only looked up, and that lookup can come back null, which callers check.
  TLayoutCanvas& canvas = *fTab.Canvas;
  return isNew ? canvas.InsertPageLayer(k) : canvas.PageLayer(k);
}

void TPageCompositor::FollowSelection(int k) {
  TLayoutCanvas& canvas = *fTab.Canvas;
  // Acts only when k is the selected layer. Clearing the selection and setting the same layer
  // again makes the canvas redo its selection handling for the layer's changed picture or place.
  if (canvas.SelectedIndex() != k || k < 0) return;
  TBitmapLayer* layer = canvas.GraphSelection();
  canvas.SetGraphSelection(nullptr);
  canvas.SetGraphSelection(layer);
}

bool TPageCompositor::MakeEditView(bool fullRepaint, bool silentMode) {
  TalbProject* prj = CurrentProject;
  if (!prj) return false;
  // Once the view has been built, a negative NeedRedraw skips the call and returns false; before
  // the first build (EditViewReady false) the call always runs.
  if (prj->NeedRedraw() < 0 && fCtx.EditViewReady) return false;
  fPrj = prj;
  fFullRepaint = fullRepaint;
  fSilent = silentMode;
  // Clears the per-call state; the error list and the one-time background flag must not carry over
  // from an earlier call.
  fFailures.clear();
  fGroundDrawn = false;
  TLayoutCanvas& canvas = *fTab.Canvas;
  TLayerListPanel& list = *fTab.Layers;
  TChangeEventsList& queue = prj->ChangesList();
  const int G = prj->GraphList().Count(), T = prj->TextList().Count(), P = prj->FileList().Count();

  // The page's size before this call: a page that changes its size (another
  // paper or orientation) is fitted again while the user has not zoomed.
  const QSize sizeBefore(canvas.ivCanvas->Bitmap.Width(), canvas.ivCanvas->Bitmap.Height());
  // A full rebuild also deletes the page bitmap, so the size check below resizes it and queues
  // csAll for the background. sizeBefore was captured before this step, so the check for a resized
  // page still sees the old size.
  if (prj->NeedRedraw() == 0) {
    // A full rebuild: every item is new.
    queue.Clear();
    queue.AddEvent(0, ggGround, csNew);
    for (int i = 0; i < G; ++i) queue.AddEvent(i, ggGraph, csNew);
    for (int i = 0; i < T; ++i) queue.AddEvent(i, ggText, csNew);
    for (int i = 0; i < P; ++i) queue.AddEvent(i, ggPhoto, csNew);
    list.ClearEntries();
    canvas.ivCanvas->Bitmap.Delete();
    canvas.ClearLayers();
  }

  bool result = true;
  QElapsedTimer timer;
  timer.start();
  // The selected row is remembered only when not silent (-1 otherwise), so it can be restored
  // after entries are rebuilt.
  const int noted = silentMode ? -1 : list.lb5Files->currentRow();
  // The busy cursor lives until the function returns, and only during full repaints.
  std::optional<TBusyCursor> busy;
  if (fullRepaint) {
    busy.emplace();
    fCtx.Shell.DrawGauge(0);
    if (!silentMode) {
      // repaint() paints at once, so the panels and the gauge at 0 show before the long work
      // blocks the thread.
      fTab.pnl4_Left->repaint();
      fTab.Page->repaint();
      list.lb5Files->repaint();
    }
  }

  fW = PageWidthPx(*prj, prj->DPI());
  fH = PageHeightPx(*prj, prj->DPI());
  TBitmap32& page = canvas.ivCanvas->Bitmap;
  if (page.Width() != fW || page.Height() != fH) {
    // If the page cannot be sized, bad_alloc leaves MakeEditView with the queue partly updated.
    if (!page.SetSize(fW, fH)) throw std::bad_alloc();
    // A page of another size needs its background drawn again.
    queue.AddEvent(0, ggGround, csAll);
  }
  // The background entry at row 0 comes first, which keeps graphic i at row i + 1 and text i at
  // row G + i + 1.
  if (list.Count() == 0) list.InsertEntry(0, QStringLiteral("Фон"));

  // What takes long is drawn first, side by side on all cores: the background
  // when it is queued, and every person that needs a full rendering (all of
  // them after an exchange). The passes then only put the pictures in place.
  bool exchange = false, groundQueued = false;
  std::vector<int> graphics, texts;
  // Only items the project still holds are collected. A duplicate event adds its item twice; the
  // item is then rendered twice and one result is kept.
  for (int i = 0; i < queue.Count(); ++i) {
    const TChangeEvent* ev = queue.GetEvent(i);
    if (ev->Group == ggPhoto && ev->State == csExchange) exchange = true;
    if (ev->Group == ggGround) groundQueued = true;
    // Graphics drawn anew, texts rendered anew (a turned text keeps its picture).
    if (ev->Group == ggGraph && ev->State <= csNew && prj->GraphList().Valid(ev->Item)) graphics.push_back(ev->Item);
    if (ev->Group == ggText && ev->State >= csSign && ev->State <= csNew && prj->TextList().Valid(ev->Item))
      texts.push_back(ev->Item);
  }
  std::vector<int> full;
  if (exchange) {
    for (int i = 0; i < P; ++i) full.push_back(i);
  } else {
    for (int i = 0; i < queue.Count(); ++i) {
      const TChangeEvent* ev = queue.GetEvent(i);
      const TalbPerson* p = ev->Group == ggPhoto ? prj->FileList().GetPhFile(ev->Item) : nullptr;
      if (p && (ev->State == csNew || ev->State == csAll || (ev->State == csSign && p->ReadyBMP.Empty())))
        full.push_back(ev->Item);
    }
  }
  // Persons placed nowhere yet go to the page centre (their stored place too).
  for (int i : full) {
    TalbPerson* p = prj->FileList().GetPhFile(i);
    if (IsUnplaced(p->X, p->Y)) p->X = p->Y = 0;
  }
  // Besides the person pictures, this call fills fGraphPictures and fTextsMade, which the graphic
  // and text passes below read.
  std::map<int, TPersonPicture> rendered = DrawAtLength(full, groundQueued, graphics, texts);

  // Background, graphics and texts: each pass in queue order.
  const TGraphGroup groups[] = {ggGround, ggGraph, ggText};
  // Each pass scans the whole queue and leaves photo events for the person stage. The gauge uses
  // the event's queue position, so it climbs again in every pass.
  for (TGraphGroup group : groups) {
    for (int i = 0; i < queue.Count(); ++i) {
      TChangeEvent* ev = queue.GetEvent(i);
      if (ev->Processed || ev->Group != group) continue;
      if (group == ggGround)
        MakeEditView_DrawGround();
      else if (group == ggGraph)
        MakeEditView_DrawGraphLayer(*ev);
      else
        MakeEditView_DrawTextLayer(*ev);
      ev->Processed = true;
      Progress(i, queue.Count());
    }
    queue.ProcessedClear();
  }

  // Persons.
  const int first = G + T;
  if (exchange) {
    // Every person is drawn again: the person layers (exactly those) and
    // their entries go, the selection first.
    canvas.SetGraphSelection(nullptr);
    // Layers are deleted from the top down, so the indices below stay valid. The list then keeps
    // first + 1 entries (background, graphics and texts), and every person is re-added as csNew in
    // order.
    for (int k = canvas.PageLayerCount() - 1; k >= first; --k) canvas.DeletePageLayer(k);
    while (list.Count() > first + 1) list.RemoveEntry(list.Count() - 1);
    for (int i = 0; i < P; ++i) {
      TChangeEvent e(i, ggPhoto, csNew);
      // The call comes before `&& result`, so every person is drawn even after a failure, and any
      // failure makes the whole result false.
      result = MakeEditView_DrawPhotoLayer(e, rendered) && result;
      if (fullRepaint && !silentMode) fCtx.Shell.DrawGauge(Trunc(double(i) / P * 100));
    }
    list.lb5Files->viewport()->update();
    // All of the other photo events are dropped, since every person was just drawn anew.
    queue.Clear();
  } else {
    for (int i = 0; i < queue.Count(); ++i) {
      TChangeEvent* ev = queue.GetEvent(i);
      if (ev->Processed || ev->Group != ggPhoto) continue;
      result = MakeEditView_DrawPhotoLayer(*ev, rendered) && result;
      ev->Processed = true;
      Progress(i, queue.Count());
    }
    queue.ProcessedClear();
  }

  // There is a resize only when a page existed before. The first build instead fits the page
  // through !EditViewReady, and later builds fit it only while the canvas reports a fit pending.
  const bool resized = !sizeBefore.isEmpty() && sizeBefore != QSize(page.Width(), page.Height());
  if (!page.Empty() && (!fCtx.EditViewReady || (resized && canvas.FitPending()))) canvas.FitScale();
  canvas.ivCanvas->Changed();

  if (!silentMode) {
    if (fullRepaint) {
      fCtx.Shell.DrawGauge(0);
      fCtx.Shell.ShowStatus(DurationStatus(timer.elapsed()));
      // Returns to the remembered row if it still exists; otherwise the background entry is
      // chosen.
      if (noted >= 0 && list.Count() > noted) list.SelectEntry(noted);
      if (list.lb5Files->currentRow() < 0 && list.Count() > 0) list.SelectEntry(0);
      canvas.UpdateRulers(0);
    }
    const int s = list.lb5Files->currentRow();
    // Row 0 (background) leaves nothing selected, and row s > 0 selects page layer s - 1; the
    // bound s <= PageLayerCount() keeps s - 1 in range.
    if (canvas.PageLayerCount() > 0 && s >= 0 && s <= canvas.PageLayerCount()) {
      canvas.SetGraphSelection(nullptr);
      if (s > 0) canvas.SetGraphSelection(canvas.PageLayer(s - 1));
    }
    // The fields show the chosen layer's place as drawn now.
    fTab.Props->UpdateAnchorPanel();
    if (!fFailures.isEmpty())
      Ui().MessageBox(FailureTexts(fFailures), MsgError, mbOK, TMsgIcon::Error, mbOK);
  }
  // The view is marked ready even in silent mode, so a later call with NeedRedraw() < 0 returns
  // early.
  fCtx.EditViewReady = true;
  return result;
}

// ---- Background ----

void TPageCompositor::PaintGround() {
  // May run inside a parallel task or in the background pass. If DrawGround fails without a
  // message, a single space marks the failure, and trimming later turns it into an empty text.
  // fGroundDrawn is set even after a failure, so it is not retried within the call.
  fGroundError.clear();
  if (!::DrawGround(*fPrj, fTab.Canvas->ivCanvas->Bitmap, ResamplerFromCode(resamplerEditor), &fGroundError) &&
      fGroundError.isEmpty())
    fGroundError = QStringLiteral(" ");
  fGroundDrawn = true;
}

void TPageCompositor::MakeEditView_DrawGround() {
  TBitmap32& page = fTab.Canvas->ivCanvas->Bitmap;
  // Several background events draw it once.
  if (!fGroundDrawn) PaintGround();
  // The error is reported once and then cleared, so further background events in the same call do
  // not repeat it.
  if (!fGroundError.isEmpty()) {
    fFailures << QStringLiteral("Слой \"Фон\" не подготовлен! ") + fGroundError.trimmed() + QStringLiteral("\r");
    fGroundError.clear();
  }
  SetResampler(page, resamplerEditor);
  page.DrawMode = TDrawMode::dmBlend;
  fTab.Canvas->ivCanvas->Changed();
}

// ---- Graphics ----

void TPageCompositor::MakeEditView_DrawGraphLayer(TChangeEvent& ev) {
  // Every state from csMove to csNew re-shows the whole picture, and uses the prepared picture
  // when there is one. Otherwise MakeGraphLayer runs here, with the same linear resampler as the
  // parallel task. A picture with an error is still shown.
  TLayoutCanvas& canvas = *fTab.Canvas;
  TLayerListPanel& list = *fTab.Layers;
  const int G = fPrj->GraphList().Count();
  const int i = ev.Item;
  const TalbImage* g = fPrj->GraphList().GetPhFile(i);
  switch (ev.State) {
    case csMove:
    case csRotate:
    case csSign:
    case csAll:
    case csNew: {
      if (!g) break;
      const bool isNew = ev.State == csNew;
      TBitmapLayer* layer = LayerFor(i, isNew);
      if (isNew) list.InsertEntry(i + 1, GraphEntryText(i, g->FileName));
      if (!layer) break;
      const auto drawn = fGraphPictures.find(i);
      const TPageLayer picture =
          drawn != fGraphPictures.end() ? drawn->second : MakeGraphLayer(*g, fW, fH, TResamplerKind::rkLinear);
      if (!picture.Error.isEmpty())
        fFailures << QStringLiteral("Слой \"") + g->FileName + QStringLiteral("\" не подготовлен! ") + picture.Error +
                         QStringLiteral("\r");
      ShowOn(*layer, picture);
      FollowSelection(i);
      break;
    }
    case csDelete:
      // Delete and exchange check their indices themselves, since the layer or the list may
      // already be shorter than the event assumes.
      if (i >= 0 && i < canvas.PageLayerCount()) canvas.DeletePageLayer(i);
      if (i >= 0 && i + 1 < list.Count()) list.RemoveEntry(i + 1);
      break;
    case csExchange: {
      const int t = ev.Tag;
      if (i >= 0 && t >= 0 && i < G && t < G) {
        canvas.SwapPageLayers(i, t);
        list.SwapEntries(i + 1, t + 1);
      }
      break;
    }
    default:
      break;
  }
  ev.Processed = true;
}

// ---- Texts ----

void TPageCompositor::MakeEditView_DrawTextLayer(TChangeEvent& ev) {
  // Text i is page layer k = G + i and list row k + 1. csMove only places the kept ReadyBMP again;
  // csRotate skips MakeBMP and turns the kept bitmap; the other states use the parallel result
  // when fTextsMade has the item, and otherwise call MakeBMP here.
  TLayoutCanvas& canvas = *fTab.Canvas;
  TLayerListPanel& list = *fTab.Layers;
  const int G = fPrj->GraphList().Count(), T = fPrj->TextList().Count();
  const int i = ev.Item;
  const int k = G + i;
  TalbText* t = fPrj->TextList().GetPhText(i);
  switch (ev.State) {
    case csMove: {
      TBitmapLayer* layer = canvas.PageLayer(k);
      if (!layer || !t) break;
      layer->SetLocation(PlaceOf(PageCentrePx(t->X, t->Y, fW, fH), QSizeF(t->ReadyBMP.Width(), t->ReadyBMP.Height()),
                                 t->Angle()));
      FollowSelection(k);
      break;
    }
    case csRotate:
    case csSign:
    case csAll:
    case csNew: {
      if (!t) break;
      const bool isNew = ev.State == csNew;
      QString error;
      if (ev.State != csRotate) {
        const auto made = fTextsMade.find(i);
        if (made != fTextsMade.end()) {
          error = made->second;
        } else {
          try {
            t->MakeBMP(fPrj->DPI());
          } catch (const std::exception& e) {
            error = PageErrorText(e);
          }
        }
      }
      TBitmapLayer* layer = LayerFor(k, isNew);
      if (isNew) list.InsertEntry(k + 1, t->Caption());
      if (!layer) break;
      const TPageLayer picture = TextLayerOf(*t, t->ReadyBMP, fW, fH);
      if (error.isEmpty()) error = picture.Error;
      if (!error.isEmpty()) {
        fFailures << QStringLiteral("Слой \"") + t->Caption() + QStringLiteral("\" не подготовлен! ") + error +
                         QStringLiteral("\r");
        // A failed text stays in the list but shows empty at its centre, so the rows and layers
        // keep their order.
        ShowEmpty(*layer, picture.Centre);
      } else {
        ShowOn(*layer, picture);
      }
      FollowSelection(k);
      break;
    }
    case csDelete:
      if (k < canvas.PageLayerCount()) canvas.DeletePageLayer(k);
      if (k + 1 < list.Count()) list.RemoveEntry(k + 1);
      break;
    case csExchange: {
      const int other = ev.Tag;
      // k < G + T amounts to i < T, and G + other < G + T to other < T.
      if (i >= 0 && other >= 0 && k < G + T && G + other < G + T) {
        canvas.SwapPageLayers(k, G + other);
        list.SwapEntries(k + 1, G + other + 1);
      }
      break;
    }
    default:
      break;
  }
  ev.Processed = true;
}

// ---- Persons ----

std::map<int, TPersonPicture> TPageCompositor::DrawAtLength(const std::vector<int>& indices, bool withGround,
                                                            const std::vector<int>& graphics,
                                                            const std::vector<int>& texts) {
  std::map<int, TPersonPicture> out;
  // Both maps are cleared on each call, including the single-person call from
  // MakeEditView_DrawPhotoLayer. That call comes only after the graphic and text passes have read
  // the maps.
  fGraphPictures.clear();
  fTextsMade.clear();
  // The frames are asked for on this thread.
  TCacheFrames source(fCtx.FrameCache, &fCtx.Catalogue);
  TPageFrames frames(source, TPageFrameSize::Screen);
  std::vector<TPersonJob> jobs;
  jobs.reserve(indices.size());
  // Each PreparePerson call runs one after another here, before any task starts.
  for (int i : indices) jobs.push_back(PreparePerson(*fPrj, i, frames, fPrj->DPI()));
  TPersonParams params;
  params.Dpi = fPrj->DPI();
  params.CaptionQuality = 2;
  params.PageW = fW;
  params.PageH = fH;
  params.Resampler = TResamplerKind::rkLinear;
  params.KeepParts = true;

  // Tasks: the background (one long task: its photo is decoded on one core),
  // each graphic, each text, then the persons, the largest first. Each task
  // writes only its own item and its own result; results are kept by index,
  // so they do not depend on timing.
  std::vector<TPersonPicture> pictures(jobs.size());
  std::vector<TPageLayer> graphPictures(graphics.size());
  std::vector<QString> textErrors(texts.size());
  // A person task's number goes through `order`, while its result is stored at the job's own index
  // j, which matches indices[j] below.
  const std::vector<int> order = LargestPersonsFirst(jobs);
  const int groundTasks = withGround ? 1 : 0;
  const int G = static_cast<int>(graphics.size()), T = static_cast<int>(texts.size());
  // Tasks are numbered in one sequence. For example, with a background, G = 2, T = 1 and 3
  // persons: task 0 is the background, 1–2 the graphics, 3 the text, and 4–6 the persons, largest
  // first.
  RunSideBySide(
      groundTasks + G + T + static_cast<int>(jobs.size()),
      [&](int task) {
        if (task < groundTasks) {
          PaintGround();
          return;
        }
        task -= groundTasks;
        if (task < G) {
          // No null check is needed here, since the graphic indices come from events already
          // checked with Valid.
          const TalbImage& g = *fPrj->GraphList().GetPhFile(graphics[size_t(task)]);
          graphPictures[size_t(task)] = MakeGraphLayer(g, fW, fH, TResamplerKind::rkLinear);
          return;
        }
        task -= G;
        if (task < T) {
          try {
            fPrj->TextList().GetPhText(texts[size_t(task)])->MakeBMP(fPrj->DPI());
          } catch (const std::exception& e) {
            textErrors[size_t(task)] = PageErrorText(e);
          }
          return;
        }
        task -= T;
        const size_t j = static_cast<size_t>(order[static_cast<size_t>(task)]);
        pictures[j] = RenderPerson(jobs[j], params);
      },
      Parallel, groundTasks);
  // Results move into maps keyed by item index; with duplicate indices the later one wins.
  for (size_t j = 0; j < graphics.size(); ++j) fGraphPictures[graphics[j]] = std::move(graphPictures[j]);
  for (size_t j = 0; j < texts.size(); ++j) fTextsMade[texts[j]] = textErrors[j];
  for (size_t j = 0; j < indices.size(); ++j) out[indices[j]] = std::move(pictures[j]);
  return out;
}

// Stores the vignette, the caption and the composed picture in the person even when no canvas
// layer exists. A missing frame returns false but adds no message.
bool TPageCompositor::ApplyPersonPicture(int i, TPersonPicture& picture, bool isNew) {
  TalbPerson* p = fPrj->FileList().GetPhFile(i);
  const int q = fPrj->FileListIndent() + i;
  TBitmapLayer* layer = LayerFor(q, isNew);
  if (isNew) fTab.Layers->InsertEntry(q + 1, p->Caption());
  const bool ok = picture.Status == TPersonStatus::Ok;
  // A missing frame shows no message: the cache has none to give at all.
  if (!ok && picture.Status != TPersonStatus::NoFrame)
    fFailures << PersonFailureText(picture.Status, p->Caption(), picture.Reason);
  p->ReadyBMP = picture.Vignette;
  p->TextBMP = picture.Caption;
  p->ReadyWithText = picture.Layer.Picture;
  if (!layer) return false;
  if (picture.Layer.Empty())
    ShowEmpty(*layer, picture.Layer.Centre);
  else
    ShowOn(*layer, picture.Layer);
  FollowSelection(q);
  return ok;
}

// Person i is page layer q = FileListIndent() + i. Delete is handled before the null check of the
// person. fullPicture reuses the picture from `rendered`, or renders this person alone now and
// stores it there.
bool TPageCompositor::MakeEditView_DrawPhotoLayer(TChangeEvent& ev, std::map<int, TPersonPicture>& rendered) {
  TLayoutCanvas& canvas = *fTab.Canvas;
  TLayerListPanel& list = *fTab.Layers;
  const int i = ev.Item;
  const int q = fPrj->FileListIndent() + i;
  TalbPerson* p = fPrj->FileList().GetPhFile(i);
  bool result = true;
  ev.Processed = true;
  if (ev.State == csDelete) {
    if (q < canvas.PageLayerCount()) canvas.DeletePageLayer(q);
    if (q + 1 < list.Count()) list.RemoveEntry(q + 1);
    return true;
  }
  if (!p) return true;
  if (IsUnplaced(p->X, p->Y)) p->X = p->Y = 0;
  auto fullPicture = [&]() -> TPersonPicture {
    auto it = rendered.find(i);
    if (it == rendered.end()) it = rendered.emplace(i, DrawAtLength({i}, false, {}, {})[i]).first;
    return it->second;
  };
  switch (ev.State) {
    case csMove: {
      TBitmapLayer* layer = canvas.PageLayer(q);
      if (!layer) break;
      // The picture stays; its place follows the person's centre.
      const TPersonLook look = PersonLook(*fPrj, i);
      // Only the place changes: the kept ReadyWithText size and the person's current look give the
      // turned rectangle.
      layer->SetLocation(PlaceOf(PageCentrePx(look.X, look.Y, fW, fH),
                                 QSizeF(p->ReadyWithText.Width(), p->ReadyWithText.Height()), look.Angle));
      FollowSelection(q);
      break;
    }
    case csRotate:
    case csSign: {
      // Without a vignette, a caption change cannot reuse anything, so the person is rendered in
      // full.
      if (ev.State == csSign && p->ReadyBMP.Empty()) {
        TPersonPicture picture = fullPicture();
        result = ApplyPersonPicture(i, picture, false);
        list.SetEntryText(q + 1, p->Caption());
        break;
      }
      TBitmapLayer* layer = canvas.PageLayer(q);
      try {
        if (ev.State == csSign) {
          // Only the caption is drawn again; the vignette is the one kept.
          const TPersonLook look = PersonLook(*fPrj, i);
          MakePersonCaption(*p, look, fPrj->DPI(), 2, false, p->TextBMP);
          TBitmap32 c = ComposePersonPicture(p->ReadyBMP, p->TextBMP, look.TextCentreX, look.TextCentreY);
          c.Resampler = TResamplerKind::rkLinear;
          p->ReadyWithText = std::move(c);
          list.SetEntryText(q + 1, p->Caption());
        }
        // A missing layer leaves the switch here and skips FollowSelection; the caption bitmaps
        // have already been updated.
        if (!layer) break;
        const TPageLayer picture = PersonLayerOf(*fPrj, i, p->ReadyWithText, fW, fH);
        if (picture.Empty())
          ShowEmpty(*layer, picture.Centre);
        else
          ShowOn(*layer, picture);
      } catch (const std::exception& e) {
        fFailures << PersonFailureText(TPersonStatus::Failed, p->Caption(), PageErrorText(e));
        // After an exception the layer empties at its current centre, so the person keeps its
        // place on the canvas.
        if (layer) ShowEmpty(*layer, layer->Location.center());
        result = false;
      }
      FollowSelection(q);
      break;
    }
    case csAll:
    case csNew: {
      TPersonPicture picture = fullPicture();
      result = ApplyPersonPicture(i, picture, ev.State == csNew);
      break;
    }
    default:
      break;
  }
  return result;
}
