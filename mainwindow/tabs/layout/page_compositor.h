#pragma once
// The page compositor: brings the layout canvas up to date with the project.
// It is the only consumer of the project's change queue: each call works
// through the queued events in four passes (background, graphics, texts,
// persons) and updates only the layers that changed; a global change empties
// the queue and rebuilds everything. The layer list is kept in step: entry 0
// is "Фон", entry k + 1 stands for canvas layer k, which shows project layer k
// (graphics, texts, then persons), always, whatever could be drawn.
//
// The drawing itself is the core's page routines (core/page), the same the
// print render and the layered export use; persons that need a full
// rendering in one call are drawn on all cores and put on the canvas in
// queue order.

#include <QString>
#include <QStringList>
#include <map>

#include "core/document/change_events.h"
#include "core/page/page_person.h"

struct TMainContext;
class TLayoutTab;
class TalbProject;
class TBitmapLayer;

class TPageCompositor {
 public:
  TPageCompositor(TMainContext& ctx, TLayoutTab& tab);

  // fullRepaint: hourglass, gauge, the time taken in the status bar and the
  // list's selection restored; silentMode: no message, gauge, status or
  // selection handling (the page is only flattened for the project preview).
  // False when no project is open or nothing needed doing, or when a person
  // could not be drawn.
  bool MakeEditView(bool fullRepaint, bool silentMode);

  // Persons that need a full rendering are drawn on all cores (false: one
  // after another on the calling thread; the pictures are the same).
  bool Parallel = true;

  // The names the list gives a graphic layer: "Img" + index + " " + file.
  static QString GraphEntryText(int index, const QString& fileName);

 private:
  // The background into the canvas bitmap (may run beside the persons).
  void PaintGround();
  // The background pass: the page painted once per call, then shown.
  void MakeEditView_DrawGround();
  void MakeEditView_DrawGraphLayer(TChangeEvent& ev);
  void MakeEditView_DrawTextLayer(TChangeEvent& ev);
  // A person from its queued event; `rendered` holds the pictures drawn
  // beforehand for full renderings.
  bool MakeEditView_DrawPhotoLayer(TChangeEvent& ev, std::map<int, TPersonPicture>& rendered);
  // Draws the persons of `indices` (full renderings), the pictures of the
  // graphics and texts listed and, `withGround`, the background, side by
  // side on all cores. The passes then take the pictures from here.
  std::map<int, TPersonPicture> DrawAtLength(const std::vector<int>& indices, bool withGround,
                                             const std::vector<int>& graphics, const std::vector<int>& texts);
  // Keeps person i's picture and shows it on canvas layer q (made at q when
  // `isNew`). False when it could not be drawn.
  bool ApplyPersonPicture(int i, TPersonPicture& picture, bool isNew);
  // The layer of project layer k, or a new one there when `isNew`; null when
  // the canvas has no such layer.
  TBitmapLayer* LayerFor(int k, bool isNew);
  // Re-selects layer k when it is the selection, so the selection follows it.
  void FollowSelection(int k);
  void Progress(int index, int count);

  TMainContext& fCtx;
  TLayoutTab& fTab;
  TalbProject* fPrj = nullptr;
  int fW = 0, fH = 0;
  bool fFullRepaint = false;
  bool fSilent = false;
  QStringList fFailures;  // shown once at the end of a call
  bool fGroundDrawn = false;
  std::map<int, TPageLayer> fGraphPictures;  // by graphic index
  std::map<int, QString> fTextsMade;         // texts rendered, with their errors
  QString fGroundError;
};
