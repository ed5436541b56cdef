/*
 * Serves the page routines' frame source from the frame cache and catalogue. GetFrame has the
 * cache bring the name to the front and returns entry 0, either whole or at fifth size.
 * GetFacePlacement copies the catalogued scale and offsets.
 */
#include "mainwindow/page_frames.h"

#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"

const TAlboFrame* TCacheFrames::GetFrame(const QString& name, TPageFrameSize size) {
  // Passing -1 as defvalue makes an unreadable frame come back as null through the cache's bounds
  // check.
  const int i = fCache.GetFrameIndex(name, -1);
  return size == TPageFrameSize::Print ? fCache.UsingFrameArray(i) : fCache.UsingFrameScaled(i);
}

bool TCacheFrames::GetFacePlacement(const QString& name, TFacePlacement& placement) {
  if (!fCatalogue) return false;
  const int i = fCatalogue->FrameIndexOf(name);
  // Guards against an index that FrameIndexOf returns but FramePars does not hold.
  if (i < 0 || i >= static_cast<int>(fCatalogue->FramePars().size())) return false;
  const TFrPars& p = fCatalogue->FramePars()[static_cast<size_t>(i)];
  placement = TFacePlacement{p.Scale, p.X, p.Y};
  return true;
}
