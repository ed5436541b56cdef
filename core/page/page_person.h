#pragma once
// A person as the page shows it: the vignette (the cropped photo set into its
// frame), the caption, the two composed into one picture, turned and placed.
// The one-for-all slot (the pupil whose index is O2A_Index) is drawn with the
// slot's own frame, size, angle, opacity and caption settings.
//
// Drawing a person has two halves. PreparePerson runs on the calling thread:
// it reads what the person looks like and asks the caller for the frame.
// RenderPerson then draws from what was prepared and touches nothing shared,
// so distinct persons can be drawn side by side on all cores (RenderPersons).
// Neither changes the project (only a person's kept photo decode).

#include <QPoint>
#include <QPointF>
#include <QString>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"
#include "core/document/crop_refit.h"
#include "core/document/person.h"
#include "core/frames/frame_mask.h"
#include "core/frames/frame_window.h"
#include "core/page/page_routines.h"

class TalbProject;
class TAlboFrame;

// The frames the page asks for: whole for print, the screen copy (a fifth of
// the frame's size) for the layout canvas.
enum class TPageFrameSize { Screen, Print };

// What the page needs of the program's frames; the main window answers from
// its catalogue and frame cache.
class IPageFrameSource {
 public:
  virtual ~IPageFrameSource() = default;
  // The frame of a bare file name at the size asked for, or null when none
  // can be had. The frame need stay valid only until the next call.
  virtual const TAlboFrame* GetFrame(const QString& name, TPageFrameSize size) = 0;
  // The face placement of a catalogued frame; false when the name is not in
  // the catalogue (a crop is then not refitted to or from it).
  virtual bool GetFacePlacement(const QString& name, TFacePlacement& placement) = 0;
};

// A frame's picture and mask as the page draws them, and the whole frame's
// window (a shrunk copy keeps it, so that every size frames alike).
struct TPageFrame {
  TBitmap32 Picture;
  TMask8 Mask;
  TFrameWindow Window;
};

// The frames one render uses, each asked of the source once and kept (as a
// copy) for the render's length, so that any number of persons can draw with
// them at once whatever the source keeps. GUI thread only.
class TPageFrames {
 public:
  TPageFrames(IPageFrameSource& source, TPageFrameSize size) : fSource(source), fSize(size) {}
  TPageFrameSize Size() const { return fSize; }
  // Null when the source has no frame of that name or its frame has no
  // picture (such a frame counts as none). Errors of the source pass.
  std::shared_ptr<const TPageFrame> Frame(const QString& name);
  // The frame shrunk (linear, mask included) to w x h when it is larger than
  // that both ways, else as it is: a vignette smaller than its frame is then
  // made at its own size, decoding no more of the photo than it shows. Each
  // size is made once.
  std::shared_ptr<const TPageFrame> FrameAtSize(const QString& name, int w, int h);
  // Makes the shrunk frames of these (name, w, h) that FrameAtSize would
  // make, side by side on all cores (the whole frames are asked for on this
  // thread). A frame that cannot be had or shrunk is left for FrameAtSize.
  void MakeSizes(const std::vector<std::tuple<QString, int, int>>& sizes);
  bool FacePlacement(const QString& name, TFacePlacement& placement) {
    return !name.isEmpty() && fSource.GetFacePlacement(name, placement);
  }

 private:
  IPageFrameSource& fSource;
  TPageFrameSize fSize;
  std::map<QString, std::shared_ptr<const TPageFrame>> fFrames;
  std::map<std::tuple<QString, int, int>, std::shared_ptr<const TPageFrame>> fSized;
};

// The person index of the one-for-all slot: O2A_Index when it names a pupil
// of the person list, otherwise -1 (no slot; every person is drawn with its
// own settings).
int OneForAllSlot(const TalbProject& project);

// Puts a pupil into the one-for-all slot for the lifetime of the object (the
// print of a page for each pupil): the pupil and the person in the slot
// change places in the person list, and the two places keep their own
// position, angle, opacity, size factor and caption style, so the pupil's
// photo, crop, frame and caption lines take the slot's settings. Nothing is
// queued and the change flag is not touched. The destructor swaps back, also
// when an error ends the scope. Nothing happens (Active() false) without a
// slot, for an index that is not a pupil, or for the pupil already there.
class TScopedSlotPupil {
 public:
  TScopedSlotPupil(TalbProject& project, int pupilIndex);
  ~TScopedSlotPupil();
  TScopedSlotPupil(const TScopedSlotPupil&) = delete;
  TScopedSlotPupil& operator=(const TScopedSlotPupil&) = delete;
  bool Active() const { return fSlot >= 0; }

 private:
  TalbProject& fProject;
  int fPupil = -1;
  int fSlot = -1;
};

// How one person is drawn: its own settings, or the slot's.
struct TPersonLook {
  bool Slot = false;
  QString FrameName;
  // The vignette is WidthMm x HeightMm times SizeScale: the slot's frame size
  // times its scale (UseOther, the frame then keeps its colours), or the
  // person's own size (which includes its Scale) times 1.
  bool UseOther = false;
  double WidthMm = 0, HeightMm = 0, SizeScale = 1;
  // The caption.
  TEFont Font;
  double FontScale = 1;
  int TextAngle = 0;
  int TextArc = 0;
  double TextCentreX = 0, TextCentreY = 0;
  // The layer: centre in normalised page coordinates (a person never placed
  // at the page centre), angle and opacity.
  double X = 0, Y = 0;
  int Angle = 0;
  uint8_t Opacity = 255;
};
TPersonLook PersonLook(const TalbProject& project, int index);

enum class TPersonStatus {
  Ok,
  NoFrame,  // no frame could be had for the person
  NoSize,   // the vignette could not be made (the frame size is not set)
  Failed,   // anything else (memory, a broken photo); Reason says what
};

// Everything RenderPerson needs, gathered by PreparePerson.
struct TPersonJob {
  int Index = -1;
  TalbPerson* Person = nullptr;
  TPersonLook Look;
  std::shared_ptr<const TPageFrame> Frame;
  // The crop to draw: the person's own, refitted for the slot's frame when
  // the person is in the slot; for a person without a crop (none, or one
  // without area) the default crop of the frame drawn, its placement and its
  // window (PersonDefaultCrop).
  // The stored crop is not changed.
  QPoint CropLT, CropRB;
  QString Caption;  // the person's Caption(), for messages
  TPersonStatus Status = TPersonStatus::Ok;
  QString Reason;
};
// Prepares person `index` with the frames of `frames`. Never throws: a frame
// that cannot be had gives NoFrame, an error of the source Failed. With a
// `dpi` the frame comes at the vignette's size at that resolution when it is
// larger (TPageFrames::FrameAtSize).
TPersonJob PreparePerson(const TalbProject& project, int index, TPageFrames& frames, int dpi = 0);
// PreparePerson for every person of the project, in list order.
std::vector<TPersonJob> PreparePersons(const TalbProject& project, TPageFrames& frames, int dpi = 0);

// How persons are drawn: the resolution, the supersampling of turned
// captions (2 on the canvas, 3 for print), captions without shadow and glow,
// the page size, the resampler given to the composed picture and whether the
// vignette and caption are kept beside it (the canvas stores them).
struct TPersonParams {
  int Dpi = 300;
  int CaptionQuality = 3;
  bool NoTextEffects = false;
  int PageW = 0, PageH = 0;
  TResamplerKind Resampler = TResamplerKind::rkLinear;
  bool KeepParts = false;
};

struct TPersonPicture {
  TPersonStatus Status = TPersonStatus::Ok;
  QString Reason;
  TBitmap32 Vignette;  // kept with KeepParts
  TBitmap32 Caption;   // kept with KeepParts; empty for a person without caption lines
  QPoint CaptionAt;    // the caption's top-left in vignette pixels
  // The composed picture, placed and turned as the person's layer: empty (at
  // the person's place) when the person could not be drawn.
  TPageLayer Layer;
};

// The person's caption in its look's style (the slot's or its own) at `dpi`
// into dst: what a caption edit redraws. No caption lines give an empty
// picture (the person has no caption). Errors pass.
void MakePersonCaption(TalbPerson& person, const TPersonLook& look, int dpi, int captionQuality, bool noTextEffects,
                       TBitmap32& dst);

// Draws one prepared person. Never throws. Safe to call for distinct persons
// on several threads at once.
TPersonPicture RenderPerson(const TPersonJob& job, const TPersonParams& params);

// Draws the prepared persons, on all cores when `parallel` (the largest
// first, each on one core), and returns their pictures in the order of
// `jobs`: the result does not depend on the number of threads.
std::vector<TPersonPicture> RenderPersons(const std::vector<TPersonJob>& jobs, const TPersonParams& params,
                                          bool parallel);

// The order in which to draw the persons side by side: the largest first, so
// that no core is left with the big one-for-all slot at the end.
std::vector<int> LargestPersonsFirst(const std::vector<TPersonJob>& jobs);

// The vignette and caption composed into one picture: the caption centred on
// (textCentreX, textCentreY) of the vignette (normalised, y down), the
// picture grown where the caption sticks out, transparent white where
// neither reaches. No caption (an empty picture) gives the vignette alone.
// `captionAt` receives the caption's top-left in vignette pixels.
TBitmap32 ComposePersonPicture(const TBitmap32& vignette, const TBitmap32& caption, double textCentreX,
                               double textCentreY, QPoint* captionAt = nullptr);

// Where the caption's top-left lies in vignette pixels when it is centred on
// (textCentreX, textCentreY) of the vignette ((0, 0) without a caption).
QPoint PersonCaptionAt(const TBitmap32& vignette, const TBitmap32& caption, double textCentreX, double textCentreY);

// The canvas of the composed picture (the union of vignette and caption, the
// caption at `captionAt`) with the parts asked for drawn on it: both (the
// composed picture), or one alone at its place, the other left transparent,
// as the layered export keeps a caption on a layer of its own above its
// vignette, both layers of one size and place.
enum class TPersonParts { Both, VignetteOnly, CaptionOnly };
TBitmap32 ComposePersonParts(const TBitmap32& vignette, const TBitmap32& caption, QPoint captionAt,
                             TPersonParts parts);

// The layer of a person whose picture is already composed (the canvas keeps
// it in ReadyWithText): a copy placed, turned and made transparent as the
// person's look says.
TPageLayer PersonLayerOf(const TalbProject& project, int index, const TBitmap32& picture, int pageW, int pageH);

// The reason given for a photo that cannot be decoded.
inline const QString MsgPhotoUnreadable = QStringLiteral("Фотография не читается.");
// The reason given for a photo whose file is gone (%1: the file).
inline const QString MsgPhotoFileMissing = QStringLiteral("Файл фотографии \"%1\" не найден.");

// The message for a person that could not be drawn, as the program shows it
// (empty for Ok).
QString PersonFailureText(TPersonStatus status, const QString& caption, const QString& reason);
