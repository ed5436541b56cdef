#pragma once
// The frames the page routines ask for (core/page/page_person.h), served from
// the main window's frame cache and catalogue: the layout canvas takes the
// cache's fifth-size copies, the print render and the layered export the
// whole frames. Every tab that draws the page uses this one adapter.

#include "core/page/page_person.h"

class TFrameCache;
class TFrameCatalogue;

class TCacheFrames : public IPageFrameSource {
 public:
  // Neither is owned; both must outlive the adapter. Without a catalogue no
  // frame has a face placement (a crop is then never refitted).
  TCacheFrames(TFrameCache& cache, const TFrameCatalogue* catalogue) : fCache(cache), fCatalogue(catalogue) {}

  // The cache's entry for the name (read on demand; a frame that cannot be
  // read gives the cache's fallback frame), whole or at a fifth of its size;
  // null when the cache has none. Valid until the cache is next asked.
  const TAlboFrame* GetFrame(const QString& name, TPageFrameSize size) override;
  // The face placement the catalogue keeps for the name (ignoring case);
  // false when the name is not catalogued.
  bool GetFacePlacement(const QString& name, TFacePlacement& placement) override;

 private:
  TFrameCache& fCache;
  const TFrameCatalogue* fCatalogue;
};
