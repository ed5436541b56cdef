#pragma once
// The frame cache: the last few whole frames used, most recently used first,
// each with a copy at one fifth of its size that the screen views draw (the
// framing view and the layout canvas), while the print render and the layered
// export use the whole frame. Whole frames are large; the catalogue holds only
// their icons and previews, and this cache reads them on demand.

#include <QString>
#include <deque>
#include <memory>

#include "core/frames/albo_frame.h"

class TFrameCatalogue;

// A copy of `frame` at one fifth of its size: every field copied (Assign),
// then TextRect divided by 5 with truncation, the picture and the mask each
// stretched to (width div 5) x (height div 5) with the linear resampler. The
// frame's picture keeps the linear resampler afterwards. Null when the frame
// has no picture.
std::unique_ptr<TAlboFrame> MakeFifthSizeCopy(TAlboFrame& frame);

class TFrameCache {
 public:
  static constexpr int MaxCachedFrames = 5;

  // `catalogue` (not owned, may be null) gives the last fallback frame.
  explicit TFrameCache(const TFrameCatalogue* catalogue = nullptr) : fCatalogue(catalogue) {}
  void SetCatalogue(const TFrameCatalogue* catalogue) { fCatalogue = catalogue; }

  // Makes the named frame (a bare file name) the first entry and returns 0.
  // A cached frame whose FileName equals the name exactly (case-sensitive) is
  // moved to the front without reading anything. Otherwise the frame is read
  // whole from AdditionFilePath(name); when that fails, DefaultFrameFile; then
  // the first catalogue frame. The frame read enters under its own file name,
  // with its fifth-size copy, and the least recently used entry beyond
  // MaxCachedFrames is dropped. An empty name gives -1; when no frame can be
  // read the result is `defvalue` and the cache is unchanged.
  int GetFrameIndex(const QString& frameName, int defvalue);

  int Count() const { return static_cast<int>(fEntries.size()); }
  // Entry i's whole frame (UsingFrameArray) and its fifth-size copy
  // (UsingFrameScaled, null when the frame has no picture). Null for an index
  // outside 0..Count()-1. Valid until the entry is dropped.
  TAlboFrame* UsingFrameArray(int i) const;
  TAlboFrame* UsingFrameScaled(int i) const;

  // Drops every entry whose frame came from a file of this bare name
  // (ignoring case): after the file was replaced on disk they are stale.
  void Forget(const QString& fileName);
  void Clear() { fEntries.clear(); }

 private:
  struct TEntry {
    std::unique_ptr<TAlboFrame> whole;
    std::unique_ptr<TAlboFrame> scaled;
  };
  bool TryRead(TAlboFrame& frame, const QString& name) const;

  const TFrameCatalogue* fCatalogue;
  std::deque<TEntry> fEntries;
};
