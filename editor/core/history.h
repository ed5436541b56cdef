#pragma once
// The editor's undo history: the last 21 edits of the picture, each kept as
// the rectangle of pixels it changed. A step keeps only one copy of its
// pixels: the state the picture does not show. While the step is applied the
// slot holds the pixels as they were before it; undoing swaps them with the
// picture's, so the slot then holds the pixels as they were after it, and
// redoing swaps them back. Steps are undone and redone strictly in order, so
// the picture always shows the other state of the rectangle when it is swapped.
//
// Memory is bounded by a budget (512 MB unless set otherwise): when a new step
// would exceed it, the oldest steps are dropped first. A step that alone
// exceeds the budget cannot be kept; then the whole history is dropped, since
// the older steps could no longer be undone over the new edit consistently.

#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

// The first line of the history window, the picture as it was opened.
inline const QString kHistoryOpenLine = QStringLiteral("Открытие файла");

class TEditHistory {
 public:
  static constexpr int kSlots = 21;
  static constexpr int64_t kDefaultBudget = int64_t(512) * 1024 * 1024;

  void SetBudget(int64_t bytes) { fBudget = bytes > 0 ? bytes : kDefaultBudget; }
  int64_t Budget() const { return fBudget; }

  // Records one step whose edit has already been applied to the picture.
  // `rect` is the changed area in picture pixels; it is clipped to the picture
  // (`pictureBounds`), and an empty one records nothing. `before` holds the
  // pixels as they were before the edit, its top-left pixel lying at
  // `beforeOrigin` in the picture (a whole-picture snapshot has origin (0, 0)).
  // Records nothing and returns false when the rectangle is empty or not
  // covered by `before`; when memory does not allow the step, the history
  // is cleared and false returned.
  bool Add(const QString& caption, const QRect& rect, const QRect& pictureBounds, const TBitmap32& before,
           QPoint beforeOrigin = QPoint(0, 0));

  // Undo or redo up to `steps` steps on `picture` (which must be the picture
  // the steps were recorded on). Return the number of steps done.
  int Undo(TBitmap32& picture, int steps);
  int Redo(TBitmap32& picture, int steps);
  // Frees every step.
  void ClearHistory();

  bool CanUndo() const { return fCurrent >= 0; }
  bool CanRedo() const { return fCurrent + 1 < Count(); }
  // The slot of the last applied step, -1 when none is applied.
  int Current() const { return fCurrent; }
  // Used slots (applied steps and the redo tail).
  int Count() const { return int(fSteps.size()); }
  QString Name(int slot) const { return slot >= 0 && slot < Count() ? fSteps[size_t(slot)].name : QString(); }
  QRect StepRect(int slot) const { return slot >= 0 && slot < Count() ? fSteps[size_t(slot)].rect : QRect(); }
  // "Открытие файла" followed by the step names; line Current() + 1 is the
  // picture as it is now.
  QStringList Lines() const;
  // Bytes held by the steps' pixels.
  int64_t Bytes() const { return fBytes; }

 private:
  struct TStep {
    QString name;
    QRect rect;
    TBitmap32 pixels;
  };
  static int64_t StepBytes(const TStep& s) { return int64_t(s.pixels.Width()) * s.pixels.Height() * 4; }
  void DropOldest();
  void DropRedoTail();
  static void Swap(TBitmap32& picture, TStep& step);

  std::vector<TStep> fSteps;
  int fCurrent = -1;
  int64_t fBytes = 0;
  int64_t fBudget = kDefaultBudget;
};
