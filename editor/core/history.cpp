/*
 * Keeps the undo steps of TEditHistory in a vector, with fCurrent marking the last applied step
 * and fBytes tracking the pixel memory. Add trims the redo tail, the slot limit and the budget
 * before it copies the new step. Undo and Redo walk fCurrent and swap each step's pixels with the
 * picture's.
 */
#include "editor/core/history.h"

#include <algorithm>
#include <new>

bool TEditHistory::Add(const QString& caption, const QRect& rect, const QRect& pictureBounds, const TBitmap32& before,
                       QPoint beforeOrigin) {
  const QRect r = rect.intersected(pictureBounds);
  if (r.isEmpty()) return false;
  const QRect inBefore = r.translated(-beforeOrigin);
  // Nothing is recorded and the history is left as it was when `before` does not cover the whole
  // clipped rectangle.
  if (!before.BoundsRect().contains(inBefore)) return false;

  // A new step discards every undone step first, then frees a slot if all 21 are in use.
  DropRedoTail();
  if (Count() == kSlots) DropOldest();

  TStep step;
  step.name = caption;
  step.rect = r;
  const int64_t need = int64_t(r.width()) * r.height() * 4;
  if (need > fBudget) {
    ClearHistory();
    return false;
  }
  while (fBytes + need > fBudget && Count() > 0) DropOldest();
  try {
    step.pixels = before.Copy(inBefore);
  } catch (const std::bad_alloc&) {
    ClearHistory();
    return false;
  }
  // A copy of any other size could not be swapped back pixel for pixel, so the history is dropped
  // instead.
  if (step.pixels.Width() != r.width() || step.pixels.Height() != r.height()) {
    ClearHistory();
    return false;
  }
  fBytes += need;
  fSteps.push_back(std::move(step));
  fCurrent = Count() - 1;
  return true;
}

void TEditHistory::Swap(TBitmap32& picture, TStep& step) {
  const QRect r = step.rect.intersected(picture.BoundsRect());
  if (r != step.rect) return;  // not the picture the step was recorded on
  for (int y = 0; y < r.height(); ++y) {
    TColor32* p = picture.ScanLine(r.top() + y) + r.left();
    // Exchanging rather than copying is what lets one buffer serve both undo and redo.
    std::swap_ranges(p, p + r.width(), step.pixels.ScanLine(y));
  }
}

int TEditHistory::Undo(TBitmap32& picture, int steps) {
  int done = 0;
  while (done < steps && fCurrent >= 0) {
    Swap(picture, fSteps[size_t(fCurrent)]);
    --fCurrent;
    ++done;
  }
  return done;
}

int TEditHistory::Redo(TBitmap32& picture, int steps) {
  int done = 0;
  while (done < steps && fCurrent + 1 < Count()) {
    ++fCurrent;
    Swap(picture, fSteps[size_t(fCurrent)]);
    ++done;
  }
  return done;
}

void TEditHistory::ClearHistory() {
  fSteps.clear();
  fCurrent = -1;
  fBytes = 0;
}

QStringList TEditHistory::Lines() const {
  QStringList out{kHistoryOpenLine};
  for (const TStep& s : fSteps) out << s.name;
  return out;
}

void TEditHistory::DropOldest() {
  if (fSteps.empty()) return;
  fBytes -= StepBytes(fSteps.front());
  fSteps.erase(fSteps.begin());
  // Erasing the front shifts every index down by one, so fCurrent follows, though never below -1.
  fCurrent = std::max(-1, fCurrent - 1);
}

void TEditHistory::DropRedoTail() {
  // Steps after fCurrent are the undone ones; they are removed from the back.
  while (Count() > fCurrent + 1) {
    fBytes -= StepBytes(fSteps.back());
    fSteps.pop_back();
  }
}
