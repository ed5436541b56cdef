/*
 * Replaces a person's photo through the project's file list, rescales a defined crop frame by the
 * new-to-old size ratios, then marks the project changed and queues the person's redraw event.
 */
#include "editor/core/photo_handover.h"

#include <exception>

#include "core/base/numeric.h"
#include "core/document/project.h"

bool ApplyEditedPhoto(TalbProject& project, int personIndex, const TBitmap32& picture) {
  TalbPerson* person = project.FileList().GetPhFile(personIndex);
  if (!person || picture.Empty()) return false;
  const int oldW = person->BitmapWidth, oldH = person->BitmapHeight;
  try {
    project.FileList().ReplaceFile(personIndex, picture);
  } catch (const std::exception&) {
    return false;  // the encoder refused: the old photo stays
  }
  if (person->CropDefined() && oldW > 0 && oldH > 0 && (oldW != picture.Width() || oldH != picture.Height())) {
    // Example: going from 1000 x 800 to 500 x 400 gives sx = sy = 0.5, so a frame corner at (300,
    // 240) becomes (150, 120).
    const double sx = double(picture.Width()) / oldW, sy = double(picture.Height()) / oldH;
    auto scaled = [&](QPoint p) { return QPoint(Round(p.x() * sx), Round(p.y() * sy)); };
    person->FrameLeftTop = scaled(person->FrameLeftTop);
    person->FrameRightBottom = scaled(person->FrameRightBottom);
  }
  project.SetChanged(true);
  project.ChangesList().AddEvent(personIndex, ggPhoto, csAll);
  return true;
}
