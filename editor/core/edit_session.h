#pragma once
// One editing session of the photo editor, without any window: the picture
// being edited, the picture the editor was opened with, the undo history, the
// stroke engine, the selection the painting tools honour, and whether the
// picture has changed since it was last saved or handed back.
//
// Every command that changes the picture records its step here: it takes a
// Snapshot() (or copies the rectangle it will change), applies its edit to
// Picture(), and calls RecordStep with the changed rectangle.

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "core/base/bitmap32.h"
#include "editor/core/dab_blend.h"
#include "editor/core/history.h"
#include "editor/core/stroke_engine.h"

class TEditSession {
 public:
  // `picture` is edited in place and must outlive the session (the editor's
  // canvas bitmap). `source` is the picture the editor was opened with (the
  // history brush paints it back, "undo all" restores it); it may be set later.
  explicit TEditSession(TBitmap32& picture, const TBitmap32* source = nullptr);
  TEditSession(const TEditSession&) = delete;
  TEditSession& operator=(const TEditSession&) = delete;

  TBitmap32& Picture() { return fPicture; }
  const TBitmap32& Picture() const { return fPicture; }
  const TBitmap32* Source() const { return fSource; }
  void SetSource(const TBitmap32* source) { fSource = source; }

  TStrokeEngine& Engine() { return fEngine; }
  TEditHistory& History() { return fHistory; }
  const TEditHistory& History() const { return fHistory; }

  // The picture changed since it was last saved or handed back.
  bool Edited = false;

  // The selection as a coverage mask of the picture's size; null for none.
  // The painting tools take it at each press, so a change during a stroke
  // applies from the next stroke on.
  void SetSelection(std::shared_ptr<const TSelectionCoverage> coverage) { fSelection = std::move(coverage); }
  std::shared_ptr<const TSelectionCoverage> Selection() const { return fSelection; }

  // ---- Recording ----
  // A copy of the whole picture, the "before" of a command about to change it.
  TBitmap32 Snapshot() const { return fPicture; }
  // Records the step of an edit already applied: `rect` (clipped to the
  // picture) changed, `before` holds its old pixels with its top-left pixel at
  // `beforeOrigin`. Sets Edited and tells the window. False when no step could
  // be kept (see TEditHistory::Add).
  bool RecordStep(const QString& caption, const QRect& rect, const TBitmap32& before,
                  QPoint beforeOrigin = QPoint(0, 0));

  // ---- Undo and redo (nothing while a stroke is being painted) ----
  // Return the number of steps done; each sets Edited.
  int MakeUndo(int steps);
  int MakeRedo(int steps);
  // Puts the source picture back and drops the history; Edited keeps its value.
  // False when there is no source, or while a stroke is being painted.
  bool RestoreSource();

  // ---- Result ----
  // A copy of the picture with every alpha 255: what the editor hands back
  // or saves.
  TBitmap32 Result() const;

  // Called after every change of the history (a step, undo, redo, undo all),
  // and with the picture area that changed.
  std::function<void()> OnHistoryChanged;
  std::function<void(const QRect&)> OnPictureChanged;

 private:
  TBitmap32& fPicture;
  const TBitmap32* fSource;
  TEditHistory fHistory;
  std::shared_ptr<const TSelectionCoverage> fSelection;
  TStrokeEngine fEngine;
};
