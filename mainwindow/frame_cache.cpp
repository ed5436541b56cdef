/*
 * Keeps a most-recently-used deque of whole frames that are read on demand, each paired with a
 * fifth-size copy made by MakeFifthSizeCopy. GetFrameIndex is the only way an entry enters or
 * moves. It either promotes a hit or reads a new frame through TryRead with two fallbacks, so on
 * success the frame sits at index 0. Callers then fetch it with UsingFrameArray or
 * UsingFrameScaled. Forget and Clear only drop entries, and any pointer handed out stays valid
 * only until its entry is dropped.
 */
#include "mainwindow/frame_cache.h"

#include <exception>

#include "core/frames/frame_draw.h"
#include "core/frames/frame_mask.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"

std::unique_ptr<TAlboFrame> MakeFifthSizeCopy(TAlboFrame& frame) {
  if (frame.Frame.Width() <= 0) return nullptr;
  auto s = std::make_unique<TAlboFrame>();
  s->Assign(frame);
  // Integer division cuts toward zero, as the caption rectangle always has.
  s->TextRect.Left = frame.TextRect.Left / 5;
  s->TextRect.Right = frame.TextRect.Right / 5;
  s->TextRect.Top = frame.TextRect.Top / 5;
  s->TextRect.Bottom = frame.TextRect.Bottom / 5;

  frame.Frame.Resampler = TResamplerKind::rkLinear;
  // Each side is divided by 5 with truncation, so a 1003 x 752 picture gives 200 x 150.
  s->Frame.SetSize(frame.Frame.Width() / 5, frame.Frame.Height() / 5);
  // A side under 5 pixels divides to 0, leaving an empty picture that is not drawn.
  if (!s->Frame.Empty())
    StretchDrawAs(s->Frame, s->Frame.BoundsRect(), frame.Frame, TResamplerKind::rkLinear, TDrawMode::dmOpaque);

  TBitmap32 grey;
  MaskToBitmap(frame.MaskBMP, grey);
  grey.Resampler = TResamplerKind::rkLinear;
  TBitmap32 smallGrey(frame.MaskBMP.Width() / 5, frame.MaskBMP.Height() / 5);
  if (!smallGrey.Empty() && !grey.Empty())
    StretchDrawAs(smallGrey, smallGrey.BoundsRect(), grey, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  // The mask is sized from the stretched grey bitmap, so it ends up empty as well when the source
  // mask is smaller than 5 pixels.
  s->MaskBMP.SetSize(smallGrey.Width(), smallGrey.Height());
  BitmapToMask(smallGrey, s->MaskBMP);
  return s;
}

TAlboFrame* TFrameCache::UsingFrameArray(int i) const {
  // An index from a failed GetFrameIndex (-1 or any out-of-range defvalue) gives null here.
  return i >= 0 && i < Count() ? fEntries[static_cast<size_t>(i)].whole.get() : nullptr;
}

TAlboFrame* TFrameCache::UsingFrameScaled(int i) const {
  return i >= 0 && i < Count() ? fEntries[static_cast<size_t>(i)].scaled.get() : nullptr;
}

bool TFrameCache::TryRead(TAlboFrame& frame, const QString& name) const {
  const QString path = AdditionFilePath(name);
  // An empty path makes the read fail without touching `frame`.
  if (path.isEmpty()) return false;
  try {
    return frame.ReadFromFile(path);
  } catch (const std::exception&) {
    return false;  // a picture too large for memory counts as unreadable
  }
}

int TFrameCache::GetFrameIndex(const QString& frameName, int defvalue) {
  if (frameName.isEmpty()) return -1;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    // The comparison is case-sensitive, unlike the one in Forget.
    if (fEntries[i].whole->FileName == frameName) {
      if (i > 0) {
        // Moving the hit to the front keeps the deque in most-recently-used order, so the caller
        // finds it at index 0.
        TEntry e = std::move(fEntries[i]);
        fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(i));
        fEntries.push_front(std::move(e));
      }
      return 0;
    }
  }

  auto frame = std::make_unique<TAlboFrame>();
  bool ok = TryRead(*frame, frameName);
  if (!ok) ok = TryRead(*frame, DefaultFrameFile);
  if (!ok && fCatalogue && fCatalogue->FrameCount() > 0) ok = TryRead(*frame, fCatalogue->AllFrames().first());
  // The frame that could not be read is discarded, and the cache stays as it was.
  if (!ok) return defvalue;

  TEntry e;
  try {
    // The scaled copy is built before anything enters the deque, so a throw leaves the cache
    // untouched.
    e.scaled = MakeFifthSizeCopy(*frame);
  } catch (const std::exception&) {
    return defvalue;  // nothing was changed yet
  }
  e.whole = std::move(frame);
  // With MaxCachedFrames at 5, a sixth entry pushes the oldest one off the back.
  fEntries.push_front(std::move(e));
  while (Count() > MaxCachedFrames) fEntries.pop_back();
  return 0;
}

void TFrameCache::Forget(const QString& fileName) {
  for (auto it = fEntries.begin(); it != fEntries.end();) {
    // The comparison ignores case, so a frame first asked for as "A.png" is dropped by
    // Forget("a.png").
    if (it->whole->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
      it = fEntries.erase(it);
    else
      ++it;
  }
}
