#pragma once
// The picture as it was when a stroke began, kept in one buffer that lives
// from stroke to stroke. A press does not copy the whole picture: the buffer
// is filled block by block, each block copied from the picture just before
// the stroke first changes (or reads) it. Blocks the stroke never touched are
// not copied and hold whatever an earlier stroke left there.
//
// The rule that keeps it right: Save(r) before anything in r changes. Pixels
// of a saved block are the block as it was at Begin(); a block saved later
// than that is still the same, because nothing changed it before it was saved.

#include <QRect>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

class TStrokeSnapshot {
 public:
  // Starts a stroke over `picture`: no block saved yet. The buffer is kept
  // when it has the picture's size and allocated (not filled) otherwise.
  // Throws std::bad_alloc when there is no room for it.
  void Begin(const TBitmap32& picture);
  // Copies the blocks of `r` (clipped to the picture) not yet saved.
  void Save(const TBitmap32& picture, const QRect& r);
  void SaveAll(const TBitmap32& picture) { Save(picture, picture.BoundsRect()); }
  // True when every block of `r` (clipped to the picture) is saved.
  bool Saved(const QRect& r) const;

  // The buffer: the picture's size; only saved blocks are meaningful.
  const TBitmap32& Pixels() const { return fPixels; }
  // Frees the buffer.
  void Free();

  static constexpr int kBlock = 64;

 private:
  QRect BlockRange(const QRect& r) const;  // block columns and rows of r

  TBitmap32 fPixels;
  std::vector<uint8_t> fSaved;  // one flag per block, row by row
  int fColumns = 0, fRows = 0;
};
