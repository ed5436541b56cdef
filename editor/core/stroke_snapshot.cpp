/*
 * Keeps the picture as it was at a stroke's start in one reusable buffer that is filled lazily in
 * 64-pixel blocks. Begin clears the per-block flags and reallocates the buffer only when the
 * picture's size changed. Save copies each block of a rectangle the first time it is asked for,
 * and Saved checks the flags. BlockRange clips a rectangle to the buffer and turns it into
 * inclusive block indices, which Save and Saved share. Free drops the buffer and the flags
 * together.
 */
#include "editor/core/stroke_snapshot.h"

#include <algorithm>
#include <cstring>
#include <new>

void TStrokeSnapshot::Begin(const TBitmap32& picture) {
  const int w = picture.Width(), h = picture.Height();
  if (fPixels.Width() != w || fPixels.Height() != h) {
    fPixels = TBitmap32();
    fSaved.clear();
    // The old buffer is released before the new one is allocated; an allocation failure throws
    // instead of leaving a buffer of the wrong size.
    if (!fPixels.SetSizeForOverwrite(w, h)) throw std::bad_alloc();
  }
  fColumns = (w + kBlock - 1) / kBlock;
  fRows = (h + kBlock - 1) / kBlock;
  // Every flag is cleared even when the buffer is kept, so its old pixels count as unsaved; a 130
  // x 70 picture gives 3 columns and 2 rows of blocks.
  fSaved.assign(size_t(fColumns) * size_t(fRows), 0);
}

QRect TStrokeSnapshot::BlockRange(const QRect& r) const {
  const QRect c = r.intersected(fPixels.BoundsRect());
  if (c.isEmpty()) return QRect();
  // The indices are inclusive: a rectangle ending at pixel 127 ends in block 1.
  return QRect(QPoint(c.left() / kBlock, c.top() / kBlock), QPoint(c.right() / kBlock, c.bottom() / kBlock));
}

void TStrokeSnapshot::Save(const TBitmap32& picture, const QRect& r) {
  // A picture of another size than the one given to Begin would not match the flag grid, so it is
  // ignored.
  if (picture.Width() != fPixels.Width() || picture.Height() != fPixels.Height()) return;
  const QRect blocks = BlockRange(r);
  if (blocks.isEmpty()) return;
  const int w = fPixels.Width(), h = fPixels.Height();
  for (int by = blocks.top(); by <= blocks.bottom(); ++by) {
    // Runs of unsaved blocks in this block row are copied row by row at once.
    int bx = blocks.left();
    while (bx <= blocks.right()) {
      if (fSaved[size_t(by) * size_t(fColumns) + size_t(bx)]) {
        ++bx;
        continue;
      }
      int end = bx;
      // The flags are set while the run grows; the run stops at the first block already saved or
      // at the end of the range.
      while (end <= blocks.right() && !fSaved[size_t(by) * size_t(fColumns) + size_t(end)]) {
        fSaved[size_t(by) * size_t(fColumns) + size_t(end)] = 1;
        ++end;
      }
      // The last block is clipped to the picture: with a width of 130, a run of blocks 1 and 2
      // (end 3) copies x 64..129.
      const int x0 = bx * kBlock, x1 = std::min(w, end * kBlock);
      const int y0 = by * kBlock, y1 = std::min(h, (by + 1) * kBlock);
      for (int y = y0; y < y1; ++y)
        std::memcpy(fPixels.ScanLine(y) + x0, picture.ScanLine(y) + x0, size_t(x1 - x0) * sizeof(TColor32));
      bx = end;
    }
  }
}

// A rectangle outside the picture gives an empty QRect() (bottom below top), so no loop runs and
// the result is true.
bool TStrokeSnapshot::Saved(const QRect& r) const {
  const QRect blocks = BlockRange(r);
  for (int by = blocks.top(); by <= blocks.bottom(); ++by)
    for (int bx = blocks.left(); bx <= blocks.right(); ++bx)
      if (!fSaved[size_t(by) * size_t(fColumns) + size_t(bx)]) return false;
  return true;
}

void TStrokeSnapshot::Free() {
  fPixels = TBitmap32();
  fSaved.clear();
  fColumns = fRows = 0;
}
