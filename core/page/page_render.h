#pragma once
// The whole page flattened into one picture at any resolution: the print
// image, a page of the per-pupil series, the project preview. The background,
// then the graphic layers, the text layers and the persons, bottom to top, as
// the layout canvas stacks them, with whole frames for print.
//
// The render changes nothing in the project: it draws at its own resolution
// (the project's DPI is not touched), never stores a picture in an item, and
// what it changes for its own length (a pupil put into the one-for-all slot,
// the change flag) is put back by scope guards, also when it fails or runs
// out of memory. Persons are drawn on all cores and put on the page in layer
// order, so the picture does not depend on the number of threads.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/page/page_person.h"

class TalbProject;

// Puts the project's change flag back when a render or an export ends, also
// when an error ends it.
class TScopedChangeFlag {
 public:
  explicit TScopedChangeFlag(TalbProject& project);
  ~TScopedChangeFlag();
  TScopedChangeFlag(const TScopedChangeFlag&) = delete;
  TScopedChangeFlag& operator=(const TScopedChangeFlag&) = delete;

 private:
  TalbProject& fProject;
  bool fOld;
};

// A layer that could not be drawn: its index in the project's layer space
// (graphics, texts, then persons; -1 the background) and the message.
struct TPageFailure {
  int Layer = -1;
  QString Text;
};

class TPageRenderCache;

struct TPageRenderOptions {
  int Dpi = 300;
  // Whole frames for print, the screen copies for a quick page.
  TPageFrameSize FrameSize = TPageFrameSize::Print;
  // The resampler code (settings resamplerPrint) every picture is drawn with.
  int Resampler = 1;
  // Supersampling of turned captions (3 for print).
  int CaptionQuality = 3;
  // A pupil (person index) put into the one-for-all slot for this render;
  // -1, the pupil already there, or an index that is not a pupil: none.
  int SlotPupil = -1;
  // Persons on all cores (false: everything on the calling thread's share).
  bool Parallel = true;
  // Pictures kept from one render to the next of the same unchanged project
  // at the same settings (the pages of a series): null, everything drawn.
  TPageRenderCache* Cache = nullptr;
};

// What the pages of a series share: the background, graphics and texts drawn
// once, and every person's picture at its own place with its own look. A
// page with a pupil in the one-for-all slot draws again only the slot and
// the pupil's own place. Valid only while the project and the frames stay as
// they were; the render fills and reads it (one render at a time), and starts
// it afresh when the page's settings differ from those it was made with.
struct TPageRenderCache {
  struct TKey {
    int W = 0, H = 0, Dpi = 0, Resampler = -1, CaptionQuality = 0, Persons = -1;
    TPageFrameSize FrameSize = TPageFrameSize::Print;
    const IPageFrameSource* Source = nullptr;
    bool operator==(const TKey&) const = default;
  } Key;
  std::unique_ptr<TPageFrames> Frames;  // the frames, shrunk once for every page
  bool LowerMade = false;
  TBitmap32 Lower;
  std::vector<TPageFailure> LowerFailures;
  std::vector<std::shared_ptr<const TPersonPicture>> Persons;  // by person index; null: not drawn yet
  // The two pictures a page with a pupil in the slot draws anew, drawn ahead
  // (DrawSlotPagesAhead) by that pupil's index; the page takes them out.
  struct TAhead {
    std::shared_ptr<const TPersonPicture> Slot, Own;
  };
  std::map<int, TAhead> Ahead;
};

// Renders the page of `project` into `result` (PageWidthPx x PageHeightPx at
// options.Dpi, with the resampler of the options). Every layer that could not
// be drawn is left out and listed in `failures`, in layer order, for the
// caller to show once. False, with `result` empty and the reason first in
// `failures`, only when the page itself cannot be made (a size that is not
// positive or too large for memory).
bool MakeResultBitmap(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options,
                      TBitmap32& result, std::vector<TPageFailure>& failures);

// For a series of pages, each with one of `pupils` in the one-for-all slot:
// draws the two pictures each such page draws anew (the slot and the pupil's
// own place) side by side on all cores, ahead of those pages, into
// options.Cache, from which the page of each pupil takes them. Pupils that put
// nothing into the slot, or whose pictures are there already, are left out.
// Changes nothing in the project (the pupils are put into the slot only to be
// prepared); on an error nothing is kept and the pages draw those persons
// themselves. Nothing without options.Cache.
void DrawSlotPagesAhead(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options,
                        const std::vector<int>& pupils);

// The message for a background, graphic or text layer that could not be made.
QString LayerFailureText(const QString& name, const QString& reason);

// Moves the last failure, the reason a page or file was not made, in front
// of the layers left out before it: a message cut after its first lines
// (FailureTexts) still says why nothing was made.
void PutReasonFirst(std::vector<TPageFailure>& failures);

// The failures of one render as one message, one a line (empty without).
QString PageFailuresText(const std::vector<TPageFailure>& failures);
// The same for failure texts already made: each on a line of its own, and
// after the first kMaxFailuresShown a last line "…" (a message box for every
// person of a class would not fit the screen).
QString FailureTexts(const QStringList& texts);
inline constexpr int kMaxFailuresShown = 10;

// The message for a page too large to be made at its resolution.
inline const QString MsgPageTooLarge =
    QStringLiteral("Изображение страницы %1 x %2 точек слишком велико. Уменьшите разрешение.");
