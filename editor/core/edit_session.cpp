/*
 * Joins the edited picture, its undo history and the painting engine. Every path that changes the
 * picture refuses while a stroke is painting. Each path that does change it notifies through the
 * optional OnPictureChanged and OnHistoryChanged callbacks.
 */
#include "editor/core/edit_session.h"

TEditSession::TEditSession(TBitmap32& picture, const TBitmap32* source)
    : fPicture(picture), fSource(source), fEngine(*this) {}

bool TEditSession::RecordStep(const QString& caption, const QRect& rect, const TBitmap32& before,
                              QPoint beforeOrigin) {
  // The picture counts as edited even when the history does not keep the step; the return value
  // tells which.
  Edited = true;
  const bool kept = fHistory.Add(caption, rect, fPicture.BoundsRect(), before, beforeOrigin);
  if (OnHistoryChanged) OnHistoryChanged();
  return kept;
}

int TEditSession::MakeUndo(int steps) {
  if (steps <= 0 || fEngine.Painting()) return 0;
  QRect changed;
  // Undo goes back from the current step. For example, Current 5 with 2 steps undone joins the
  // rectangles of steps 5 and 4.
  const int first = fHistory.Current();
  const int done = fHistory.Undo(fPicture, steps);
  for (int i = 0; i < done; ++i) changed |= fHistory.StepRect(first - i);
  if (done) {
    Edited = true;
    if (OnPictureChanged) OnPictureChanged(changed);
    if (OnHistoryChanged) OnHistoryChanged();
  }
  return done;
}

int TEditSession::MakeRedo(int steps) {
  if (steps <= 0 || fEngine.Painting()) return 0;
  QRect changed;
  // Redo goes forward from the next step. For example, Current 5 with 2 steps redone joins steps 6
  // and 7.
  const int first = fHistory.Current() + 1;
  const int done = fHistory.Redo(fPicture, steps);
  for (int i = 0; i < done; ++i) changed |= fHistory.StepRect(first + i);
  if (done) {
    Edited = true;
    if (OnPictureChanged) OnPictureChanged(changed);
    if (OnHistoryChanged) OnHistoryChanged();
  }
  return done;
}

bool TEditSession::RestoreSource() {
  if (fEngine.Painting() || !fSource) return false;
  fPicture = *fSource;
  // The history is cleared because its steps no longer match the restored picture; Edited is left
  // as it was.
  fHistory.ClearHistory();
  if (OnPictureChanged) OnPictureChanged(fPicture.BoundsRect());
  if (OnHistoryChanged) OnHistoryChanged();
  return true;
}

TBitmap32 TEditSession::Result() const {
  TBitmap32 out = fPicture;
  // Only the copy is forced opaque; the picture being edited keeps its alpha.
  out.SetAlpha(255);
  return out;
}
