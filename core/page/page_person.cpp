/*
 * Prepares and renders person pictures for a page; each picture is a framed photo vignette plus
 * its caption. TPageFrames caches frames by name, and shrunk copies by name and pixel size;
 * MakeSizes builds those copies ahead in parallel tasks. PreparePersons collects each person's
 * look, frame and crop into a TPersonJob on the calling thread. RenderPersons then turns the jobs
 * into TPersonPicture results side by side, largest first, kept in job order. TScopedSlotPupil
 * puts one level-1 person into the project's shared slot for its lifetime and swaps it back when
 * destroyed.
 */
#include "core/page/page_person.h"

#include <algorithm>
#include <exception>
#include <new>
#include <numeric>
#include <utility>

#include "core/base/numeric.h"
#include "core/document/default_crop.h"
#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/frames/frame_draw.h"
#include "core/page/page_items.h"
#include "core/pixel/resample.h"

namespace {

// The two persons change places in the list; each place keeps its own
// position, angle, opacity, size factor and caption style. Done twice, it
// restores everything.
void SwapPlaces(TalbPersonList& list, int a, int b) noexcept {
  // Exchange moves the person objects; the swaps that follow move the place-bound fields back, so
  // each index keeps its own place data.
  list.Exchange(a, b);
  TalbPerson* pa = list.GetPhFile(a);
  TalbPerson* pb = list.GetPhFile(b);
  std::swap(pa->X, pb->X);
  std::swap(pa->Y, pb->Y);
  // Angle is read and set only through its accessors, so it is swapped by hand through a
  // temporary.
  const int32_t angle = pa->Angle();
  pa->SetAngle(pb->Angle());
  pb->SetAngle(angle);
  std::swap(pa->Transparent, pb->Transparent);
  std::swap(pa->Scale, pb->Scale);
  std::swap(pa->EFont, pb->EFont);
}

// A rough measure of a person's work, to start the largest first.
double PersonCost(const TPersonJob& job) {
  const TPersonLook& l = job.Look;
  // Example: a 30x40 mm frame at scale 1.5 costs 45 * 60 = 2700; without UseOther the scale counts
  // as 1.
  const double s = l.UseOther ? l.SizeScale : 1.0;
  return l.WidthMm * s * l.HeightMm * s;
}

}  // namespace

std::shared_ptr<const TPageFrame> TPageFrames::Frame(const QString& name) {
  // Names are cached together with null results, so a frame that is missing is looked up only
  // once.
  const auto it = fFrames.find(name);
  if (it != fFrames.end()) return it->second;
  std::shared_ptr<const TPageFrame> copy;
  // An empty name never reaches the source and caches a null frame.
  if (!name.isEmpty()) {
    const TAlboFrame* f = fSource.GetFrame(name, fSize);
    if (f && !f->Frame.Empty()) {
      auto c = std::make_shared<TPageFrame>();
      c->Picture = f->Frame;
      c->Mask = f->MaskBMP;
      c->Window = f->Window;
      copy = std::move(c);
    }
  }
  // A lookup that throws caches nothing, so the next call tries again.
  fFrames.emplace(name, copy);
  return copy;
}

namespace {

// A frame shrinks only when it is larger than the size both ways.
bool ShrinksTo(const TPageFrame& whole, int w, int h) {
  // Both sides must be smaller. A frame that is equal or smaller on either side is used whole.
  return w > 0 && h > 0 && w < whole.Picture.Width() && h < whole.Picture.Height();
}

// The two halves of a shrunk frame, which can be made side by side.
void ShrinkPicture(const TPageFrame& whole, int w, int h, TPageFrame& sized) {
  sized.Picture = ResizeBitmap(whole.Picture, w, h, TResamplerKind::rkLinear);
  // An empty resize result is reported as lack of memory.
  if (sized.Picture.Empty()) throw std::bad_alloc();
}

void ShrinkMask(const TPageFrame& whole, int w, int h, TPageFrame& sized) {
  // A mask of another size than the picture cuts nothing: it is shrunk alike.
  if (whole.Mask.Width() == whole.Picture.Width() && whole.Mask.Height() == whole.Picture.Height()) {
    TBitmap32 grey;
    // The mask is turned into grey pixels to be resampled, then back into a mask. A failure of
    // SetSize or BitmapToMask is reported as lack of memory.
    MaskToBitmap(whole.Mask, grey);
    const TBitmap32 small = ResizeBitmap(grey, w, h, TResamplerKind::rkLinear);
    if (!sized.Mask.SetSize(w, h) || !BitmapToMask(small, sized.Mask)) throw std::bad_alloc();
  }
}

std::shared_ptr<const TPageFrame> ShrunkFrame(const TPageFrame& whole, int w, int h) {
  auto sized = std::make_shared<TPageFrame>();
  ShrinkPicture(whole, w, h, *sized);
  ShrinkMask(whole, w, h, *sized);
  // The window is taken over as it is, without scaling.
  sized->Window = whole.Window;
  return sized;
}

}  // namespace

std::shared_ptr<const TPageFrame> TPageFrames::FrameAtSize(const QString& name, int w, int h) {
  std::shared_ptr<const TPageFrame> whole = Frame(name);
  // With no frame, or no shrinking needed, the whole frame is returned and nothing is cached by
  // size.
  if (!whole || !ShrinksTo(*whole, w, h)) return whole;
  const auto key = std::make_tuple(name, w, h);
  const auto it = fSized.find(key);
  if (it != fSized.end()) return it->second;
  // If ShrunkFrame throws, nothing is cached, so a later call makes the attempt again.
  auto sized = ShrunkFrame(*whole, w, h);
  fSized.emplace(key, sized);
  return sized;
}

void TPageFrames::MakeSizes(const std::vector<std::tuple<QString, int, int>>& sizes) {
  // Only a head start: what cannot be made here FrameAtSize makes or reports.
  try {
    // `keys` holds each wanted size once, with the whole frame at the same position in `wholes`.
    std::vector<std::tuple<QString, int, int>> keys;
    std::vector<std::shared_ptr<const TPageFrame>> wholes;
    for (const auto& key : sizes) {
      // Sizes already cached or already queued are skipped.
      if (fSized.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      std::shared_ptr<const TPageFrame> whole;
      try {
        whole = Frame(std::get<0>(key));
      } catch (const std::exception&) {
        continue;  // the person asking for it reports the error
      }
      if (!whole || !ShrinksTo(*whole, std::get<1>(key), std::get<2>(key))) continue;
      keys.push_back(key);
      wholes.push_back(std::move(whole));
    }
    // The picture and the mask of each frame, every one a task of its own.
    std::vector<std::shared_ptr<TPageFrame>> made(keys.size());
    for (size_t i = 0; i < made.size(); ++i) {
      made[i] = std::make_shared<TPageFrame>();
      made[i]->Window = wholes[i]->Window;
    }
    // Bytes rather than vector<bool>, so tasks on different threads never write into the same
    // packed word.
    std::vector<char> failed(2 * keys.size(), 0);
    const int tasks = 2 * static_cast<int>(keys.size());
    RunSideBySide(
        tasks,
        [&](int k) {
          // Task k works on frame k / 2: even k shrinks the picture, odd k the mask. For example,
          // k = 5 is the mask of frame 2.
          const size_t i = static_cast<size_t>(k / 2);
          const int w = std::get<1>(keys[i]), h = std::get<2>(keys[i]);
          try {
            if (k % 2 == 0)
              ShrinkPicture(*wholes[i], w, h, *made[i]);
            else
              ShrinkMask(*wholes[i], w, h, *made[i]);
          } catch (const std::exception&) {
            failed[static_cast<size_t>(k)] = 1;  // left for FrameAtSize, which reports it for the person
          }
        },
        true, tasks);
    // Only frames whose two halves both succeeded are cached; the rest are made again by
    // FrameAtSize.
    for (size_t i = 0; i < keys.size(); ++i)
      if (!failed[2 * i] && !failed[2 * i + 1]) fSized.emplace(keys[i], std::move(made[i]));
  } catch (const std::exception&) {
  }
}

int OneForAllSlot(const TalbProject& project) {
  // O2A_Index counts only when it names a person of Level 1; otherwise the result is -1, meaning
  // no slot.
  const int i = project.O2A_Index;
  const TalbPerson* p = project.FileList().GetPhFile(i);
  return p && p->Level() == 1 ? i : -1;
}

TScopedSlotPupil::TScopedSlotPupil(TalbProject& project, int pupilIndex) : fProject(project) {
  const int slot = OneForAllSlot(project);
  const TalbPerson* p = project.FileList().GetPhFile(pupilIndex);
  // With no slot, no such level-1 person, or the person already in the slot, nothing is swapped
  // here.
  if (slot < 0 || !p || p->Level() != 1 || pupilIndex == slot) return;
  SwapPlaces(project.FileList(), pupilIndex, slot);
  fPupil = pupilIndex;
  fSlot = slot;
}

TScopedSlotPupil::~TScopedSlotPupil() {
  // Repeating the same swap restores both places, so the project is as before once the scope ends.
  if (fSlot >= 0) SwapPlaces(fProject.FileList(), fPupil, fSlot);
}

TPersonLook PersonLook(const TalbProject& project, int index) {
  TPersonLook look;
  const TalbPerson* p = project.FileList().GetPhFile(index);
  if (!p) return look;
  // The slot's person takes the project's O2A settings instead of its own frame, size, font and
  // placement.
  look.Slot = index == OneForAllSlot(project);
  if (look.Slot) {
    look.FrameName = project.DefFileFrame_O2A();
    look.UseOther = true;
    look.WidthMm = project.FrameWidth_O2A();
    look.HeightMm = project.FrameHeight_O2A();
    look.SizeScale = project.O2A_Scale;
    look.Font = project.O2A_EFont;
    look.FontScale = project.O2A_Scale;
    look.TextAngle = project.O2A_TextAngle;
    look.TextArc = project.O2A_TextArc;
    look.TextCentreX = project.O2A_TextCenterX;
    look.TextCentreY = project.O2A_TextCenterY;
    look.Angle = project.O2A_Angle;
    // The project's opacity is clamped into a byte.
    look.Opacity = ClampByte(project.O2A_Transparent);
  } else {
    // Any other person uses its own frame name, as PersonFrameName gives it.
    look.FrameName = PersonFrameName(project, *p);
    look.WidthMm = p->Width_mm();
    look.HeightMm = p->Height_mm();
    look.Font = p->EFont;
    look.FontScale = p->Scale;
    look.TextAngle = p->TextAngle;
    look.TextArc = p->TextArc;
    look.TextCentreX = p->TextCenterX;
    look.TextCentreY = p->TextCenterY;
    look.Angle = p->Angle();
    look.Opacity = p->Transparent;
  }
  // An unplaced person keeps the default X and Y of TPersonLook.
  if (!IsUnplaced(p->X, p->Y)) {
    look.X = p->X;
    look.Y = p->Y;
  }
  return look;
}

TPersonJob PreparePerson(const TalbProject& project, int index, TPageFrames& frames, int dpi) {
  TPersonJob job;
  job.Index = index;
  // An index without a person gives a Failed job with a reason, rather than none.
  job.Person = project.FileList().GetPhFile(index);
  if (!job.Person) {
    job.Status = TPersonStatus::Failed;
    job.Reason = QStringLiteral("Нет такой фотографии.");
    return job;
  }
  job.Look = PersonLook(project, index);
  job.Caption = job.Person->Caption();
  job.CropLT = job.Person->FrameLeftTop;
  job.CropRB = job.Person->FrameRightBottom;
  try {
    const TPersonLook& look = job.Look;
    // With dpi > 0 the frame is fetched at the vignette's pixel size and shrunk when larger. A dpi
    // of 0 or less takes the whole frame.
    job.Frame = dpi > 0 ? frames.FrameAtSize(look.FrameName, MmToPxTrunc(look.WidthMm * look.SizeScale, dpi),
                                             MmToPxTrunc(look.HeightMm * look.SizeScale, dpi))
                        : frames.Frame(look.FrameName);
    // A missing frame is NoFrame, not a failure, and has no reason text.
    if (!job.Frame) {
      job.Status = TPersonStatus::NoFrame;
      return job;
    }
    if (!CropHasArea(job.CropLT, job.CropRB)) {
      // Not framed by hand yet: the crop the frame drawn wants for the head
      // (the one the framing tab shows); the person keeps its own value.
      TFacePlacement drawn = kNeutralFacePlacement;
      // `drawn` starts as kNeutralFacePlacement, and the call's result is not checked.
      frames.FacePlacement(look.FrameName, drawn);
      const double aspect = CropAspect(look.WidthMm * look.SizeScale, look.HeightMm * look.SizeScale,
                                       job.Frame->Picture.Width(), job.Frame->Picture.Height());
      PersonDefaultCrop(*job.Person, aspect, drawn, job.Frame->Window, job.CropLT, job.CropRB);
      // The default crop is returned as it is; the slot refit below applies only to a crop set by
      // hand.
      return job;
    }
    // The slot's crop is refitted from the person's own frame to the slot's,
    // for this drawing only; frames outside the catalogue refit nothing.
    TFacePlacement slotFrame, ownFrame;
    // The refit needs the placements of both frames. If either is missing, the stored crop is used
    // unchanged.
    if (job.Look.Slot && frames.FacePlacement(job.Look.FrameName, slotFrame) &&
        frames.FacePlacement(PersonFrameName(project, *job.Person), ownFrame))
      RefitCrop(job.CropLT, job.CropRB, ownFrame, slotFrame);
  } catch (const std::exception& e) {
    // The frame is dropped, so the job carries only the Failed status and its reason.
    job.Frame.reset();
    job.Status = TPersonStatus::Failed;
    job.Reason = PageErrorText(e);
  }
  return job;
}

std::vector<TPersonJob> PreparePersons(const TalbProject& project, TPageFrames& frames, int dpi) {
  const int count = project.FileList().Count();
  // Shrunk frames can be made ahead only when a pixel size is known.
  if (dpi > 0) {
    std::vector<std::tuple<QString, int, int>> sizes;
    for (int i = 0; i < count; ++i) {
      if (!project.FileList().GetPhFile(i)) continue;
      const TPersonLook look = PersonLook(project, i);
      // These are the same sizes PreparePerson asks FrameAtSize for, so it finds them already
      // cached.
      sizes.emplace_back(look.FrameName, MmToPxTrunc(look.WidthMm * look.SizeScale, dpi),
                         MmToPxTrunc(look.HeightMm * look.SizeScale, dpi));
    }
    frames.MakeSizes(sizes);
  }
  std::vector<TPersonJob> jobs;
  jobs.reserve(static_cast<size_t>(count));
  // Every index gets a job, even one without a person, so jobs[i] always belongs to index i.
  for (int i = 0; i < count; ++i) jobs.push_back(PreparePerson(project, i, frames, dpi));
  return jobs;
}

TBitmap32 ComposePersonParts(const TBitmap32& vignette, const TBitmap32& caption, QPoint captionAt,
                             TPersonParts parts) {
  const int w = vignette.Width(), h = vignette.Height();
  const int lw = caption.Width(), lh = caption.Height();
  const int x0 = captionAt.x(), y0 = captionAt.y();
  // The bounds start as the vignette and grow to hold a caption that sticks out on any side.
  // Example: a 100x100 vignette with a 60x20 caption at (70, -5) gives a 130x105 picture.
  int left = 0, top = 0, right = w, bottom = h;
  if (!caption.Empty()) {
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x0 + lw);
    bottom = std::max(bottom, y0 + lh);
  }
  TBitmap32 c;
  // SetSize failing is reported as lack of memory; RenderPerson's catch turns that into a Failed
  // picture.
  if (!c.SetSize(right - left, bottom - top)) throw std::bad_alloc();
  // Transparent white, so the area outside both parts stays see-through.
  c.Clear(0x00FFFFFF);
  if (parts != TPersonParts::CaptionOnly && !vignette.Empty())
    StretchDrawAs(c, QRect(-left, -top, w, h), vignette, TResamplerKind::rkLinear, TDrawMode::dmBlend);
  if (parts != TPersonParts::VignetteOnly && !caption.Empty())
    StretchDrawAs(c, QRect(x0 - left, y0 - top, lw, lh), caption, TResamplerKind::rkLinear, TDrawMode::dmBlend);
  // Blend mode and the linear resampler are left set for when the picture is later placed on the
  // page.
  c.DrawMode = TDrawMode::dmBlend;
  c.Resampler = TResamplerKind::rkLinear;
  return c;
}

QPoint PersonCaptionAt(const TBitmap32& vignette, const TBitmap32& caption, double textCentreX, double textCentreY) {
  if (caption.Empty()) return QPoint(0, 0);
  // The caption is centred on the point NormToPixel gives for the text centre on the vignette.
  return QPoint(Trunc(NormToPixel(textCentreX, vignette.Width())) - caption.Width() / 2,
                Trunc(NormToPixel(textCentreY, vignette.Height())) - caption.Height() / 2);
}

TBitmap32 ComposePersonPicture(const TBitmap32& vignette, const TBitmap32& caption, double textCentreX,
                               double textCentreY, QPoint* captionAt) {
  const QPoint at = PersonCaptionAt(vignette, caption, textCentreX, textCentreY);
  if (captionAt) *captionAt = at;
  return ComposePersonParts(vignette, caption, at, TPersonParts::Both);
}

TPageLayer PersonLayerOf(const TalbProject& project, int index, const TBitmap32& picture, int pageW, int pageH) {
  // The look is worked out again from the project, so the placement matches what PersonLook gives
  // now.
  const TPersonLook look = PersonLook(project, index);
  return PictureLayer(picture, PageCentrePx(look.X, look.Y, pageW, pageH), look.Angle, look.Opacity);
}

void MakePersonCaption(TalbPerson& person, const TPersonLook& look, int dpi, int captionQuality, bool noTextEffects,
                       TBitmap32& dst) {
  // A person whose caption lines were cleared has no caption.
  if (person.Scribe.isEmpty()) {
    // `dst` is emptied, so no old caption is left in it.
    dst.Delete();
    return;
  }
  TEFont font = look.Font;
  // The font is a copy, so the look's own shadow and glow stay as they are.
  if (noTextEffects) font.Shadow = font.Glow = false;
  person.MakeText(dpi, true, font, look.FontScale, look.TextAngle, look.TextArc, captionQuality, &dst);
}

namespace {
// A person's picture, still empty, at its place on the page (where one that
// could not be drawn stays).
TPersonPicture AtItsPlace(const TPersonLook& look, const TPersonParams& params, TPersonStatus status,
                          const QString& reason) {
  TPersonPicture out;
  out.Layer.Centre = PageCentrePx(look.X, look.Y, params.PageW, params.PageH);
  out.Layer.Angle = look.Angle;
  out.Layer.Opacity = look.Opacity;
  out.Status = status;
  out.Reason = reason;
  return out;
}
}  // namespace

TPersonPicture RenderPerson(const TPersonJob& job, const TPersonParams& params) {
  const TPersonLook& look = job.Look;
  // A job that failed in preparation keeps its status and reason.
  if (job.Status != TPersonStatus::Ok) return AtItsPlace(look, params, job.Status, job.Reason);
  // A job marked Ok but without a person or frame is shown as NoFrame.
  if (!job.Person || !job.Frame) return AtItsPlace(look, params, TPersonStatus::NoFrame, QString());
  TalbPerson& p = *job.Person;
  try {
    // A vignette without a size (the level's frame size not set) or without
    // a crop cannot be made; a photo that cannot be read is told apart.
    const bool sized = MmToPxTrunc(look.WidthMm * look.SizeScale, params.Dpi) > 0 &&
                       MmToPxTrunc(look.HeightMm * look.SizeScale, params.Dpi) > 0;
    // A crop needs a positive width and height.
    const bool cropped = job.CropRB.x() > job.CropLT.x() && job.CropRB.y() > job.CropLT.y();
    TBitmap32 v;
    if (!p.MakeVingetteInto(v, params.Dpi, job.Frame->Picture, job.Frame->Mask, look.UseOther, look.WidthMm,
                            look.HeightMm, look.SizeScale, job.CropLT, job.CropRB)) {
      // Without a crop the photo's size could not be had for the default one.
      // A photo file that is gone is told so: the user is to put it back,
      // not look for what is wrong with it.
      if (sized && (!cropped || !v.Empty())) {
        const QString gone = p.MissingPhotoFile();
        return AtItsPlace(look, params, TPersonStatus::Failed,
                          gone.isEmpty() ? MsgPhotoUnreadable : MsgPhotoFileMissing.arg(gone));
      }
      // Otherwise the failure is taken as a frame without a size, or as a missing crop where
      // nothing was made.
      return AtItsPlace(look, params, TPersonStatus::NoSize, QString());
    }
    TBitmap32 l;
    MakePersonCaption(p, look, params.Dpi, params.CaptionQuality, params.NoTextEffects, l);
    TPersonPicture out = AtItsPlace(look, params, TPersonStatus::Ok, QString());
    // The caption's position inside the combined picture is stored in out.CaptionAt.
    TBitmap32 c = ComposePersonPicture(v, l, look.TextCentreX, look.TextCentreY, &out.CaptionAt);
    // The resampler comes from the parameters, for when the picture is turned on the page.
    c.Resampler = params.Resampler;
    out.Layer.Size = QSizeF(c.Width(), c.Height());
    out.Layer.Picture = std::move(c);
    // The separate parts are kept only when asked for; otherwise they are freed when the function
    // returns.
    if (params.KeepParts) {
      out.Vignette = std::move(v);
      out.Caption = std::move(l);
    }
    return out;
  } catch (const std::exception& e) {
    return AtItsPlace(look, params, TPersonStatus::Failed, PageErrorText(e));
  } catch (...) {
    // Any other exception also gives a Failed picture, with no reason, so nothing escapes a worker
    // task.
    return AtItsPlace(look, params, TPersonStatus::Failed, QString());
  }
}

std::vector<int> LargestPersonsFirst(const std::vector<TPersonJob>& jobs) {
  std::vector<int> order(jobs.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps persons of equal cost in list order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return PersonCost(jobs[static_cast<size_t>(a)]) > PersonCost(jobs[static_cast<size_t>(b)]);
  });
  return order;
}

std::vector<TPersonPicture> RenderPersons(const std::vector<TPersonJob>& jobs, const TPersonParams& params,
                                          bool parallel) {
  // Sized before the run, so each task writes only its own entry and results stay in job order
  // whatever the run order.
  std::vector<TPersonPicture> out(jobs.size());
  const std::vector<int> order = LargestPersonsFirst(jobs);
  RunSideBySide(
      static_cast<int>(order.size()),
      [&](int k) {
        const size_t i = static_cast<size_t>(order[static_cast<size_t>(k)]);
        out[i] = RenderPerson(jobs[i], params);
      },
      parallel);
  return out;
}

// Ok gives an empty text. Every other text starts with a space and the caption, and Failed appends
// the reason as given, even an empty one.
QString PersonFailureText(TPersonStatus status, const QString& caption, const QString& reason) {
  switch (status) {
    case TPersonStatus::Ok:
      return QString();
    case TPersonStatus::NoFrame:
      return QStringLiteral(" Кадр ") + caption + QStringLiteral(" не подготовлен! Не найдена рамка.\r");
    case TPersonStatus::NoSize:
      return QStringLiteral(" Кадр ") + caption + QStringLiteral(" не подготовлен! Не определены размеры рамки.\r") +
             QStringLiteral("Задайте размеры рамки для этой фотографии на закладке \"Рамки и Подписи\"");
    case TPersonStatus::Failed:
      break;
  }
  return QStringLiteral(" Кадр ") + caption + QStringLiteral(" не подготовлен! ") + reason;
}
